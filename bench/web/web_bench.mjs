// The web edition's figures in headless Chromium: the bytes each page loads,
// the time from the start of loading to the program's first screen, and the
// CPU the viewer costs while its menu waits for a key, read through the
// DevTools protocol; the times on a desktop window and on a phone.
import {gzipSync} from 'node:zlib';

import {desktop, phone, start} from '../../tests/web/browser.mjs';
import {grab, read_atlas, screen_text} from '../../tests/web/screen_reader.mjs';

const atlas = read_atlas(process.env.LITPACK_GLYPH_ATLAS);
const loads = 5;
const idle_s = 10;
const goal_bytes = 300 * 1024;
const goal_idle_percent = 1;

const profiles = [
  {name: 'desktop 800x600', context: desktop},
  {name: 'phone 390x844', context: phone},
];

const programs = [
  {page: 'litview.html', first_screen: ['Choose menu interface :', '[S] will switch']},
  {page: 'appform.html', first_screen: ['Apply for position of: Writer']},
];

// Notes the page time of every picture put on the canvas, from before the
// page's own scripts run.
function note_pictures() {
  window.picture_times = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    window.picture_times.push(performance.now());
    return put.apply(this, args);
  };
}

async function open(chrome, profile, name) {
  const context = await chrome.browser.newContext(profile.context);
  await context.addInitScript(note_pictures);
  const page = await context.newPage();
  const responses = [];
  page.on('response', (response) => responses.push(response));
  await page.goto(chrome.server.url + name);
  return {page, responses};
}

// Waits until every text in `texts` is on the screen; answers the page time
// of the picture that showed it, counted from the start of navigation.
async function time_to_screen(page, texts) {
  const give_up = Date.now() + 20000;
  for (;;) {
    const text = screen_text(await grab(page), atlas);
    const read_at = await page.evaluate(() => performance.now());
    if (texts.every((needle) => text.some((row) => row.includes(needle))))
      return page.evaluate((t) => Math.max(...window.picture_times.filter((p) => p <= t)), read_at);
    if (Date.now() > give_up)
      throw new Error(`no ${texts[0]}; the screen:\n${text.join('\n')}`);
    await page.waitForTimeout(5);
  }
}

async function bytes_loaded(responses) {
  const files = [];
  for (const response of responses) {
    const body = await response.body();
    files.push({
      name: new URL(response.url()).pathname.slice(1),
      bytes: body.length,
      gzipped: gzipSync(body).length
    });
  }
  return files;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// Each of Chromium's processes: its kind and the CPU seconds it has used.
async function processes(browser_cdp) {
  const {processInfo} = await browser_cdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [p.id, p]));
}

// CPU over `idle_s` seconds, in % of a core: the page's main thread, and
// Chromium's processes by kind (those that lived through the whole time).
async function cpu_while_idle(chrome, page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const browser_cdp = await chrome.browser.newBrowserCDPSession();
  const task_s = async () => (await cdp.send('Performance.getMetrics'))
                                 .metrics.find((m) => m.name === 'TaskDuration')
                                 .value;
  const pictures = () => page.evaluate(() => window.picture_times?.length ?? 0);
  const [task0, before, pictures0] =
      [await task_s(), await processes(browser_cdp), await pictures()];
  await page.waitForTimeout(idle_s * 1000);
  const [task1, after, pictures1] =
      [await task_s(), await processes(browser_cdp), await pictures()];
  const by_kind = {};
  for (const [id, p] of after) {
    if (before.has(id))
      by_kind[p.type] =
          (by_kind[p.type] ?? 0) + (p.cpuTime - before.get(id).cpuTime) / idle_s * 100;
  }
  return {page_percent: (task1 - task0) / idle_s * 100, by_kind, pictures: pictures1 - pictures0};
}

const percents = (by_kind) =>
    Object.entries(by_kind).map(([kind, percent]) => `${kind} ${percent.toFixed(1)}%`).join(', ');

// Waits until no picture has been drawn for `quiet_ms`.
async function settle(page, quiet_ms = 1000) {
  for (;;) {
    const last = await page.evaluate(() => performance.now() - (window.picture_times.at(-1) ?? 0));
    if (last >= quiet_ms)
      return;
    await page.waitForTimeout(quiet_ms - last + 10);
  }
}

const chrome = await start(process.env.LITPACK_WEB_SITE, process.env.LITPACK_CHROMIUM);
function print_files(files) {
  const code = files.filter((f) => !f.name.endsWith('.data'));
  const sum = (list, key) => list.reduce((total, f) => total + f[key], 0);
  for (const f of files)
    console.log(`  ${f.name.padEnd(14)} ${kb(f.bytes).padStart(9)}  (gzip ${kb(f.gzipped)})`);
  console.log(
      `  page and module: ${kb(sum(code, 'bytes'))} (gzip ${kb(sum(code, 'gzipped'))}), ` +
      `goal under ${kb(goal_bytes)}: ${sum(code, 'bytes') < goal_bytes ? 'met' : 'MISSED'}`);
  if (code.length !== files.length)
    console.log(
        `  with the pieces: ${kb(sum(files, 'bytes'))} (gzip ${kb(sum(files, 'gzipped'))})`);
}

async function measure_loads(profile, program) {
  const times = [];
  let files = [];
  for (let i = 0; i < loads; ++i) {
    const {page, responses} = await open(chrome, profile, program.page);
    times.push(await time_to_screen(page, program.first_screen));
    files = await bytes_loaded(responses);
    await page.context().close();
  }
  if (profile === profiles[0])
    print_files(files);
  console.log(
      `  load to first screen, ${profile.name}: median ${median(times).toFixed(0)} ms of ` +
      `${loads} loads (${Math.min(...times).toFixed(0)} to ${Math.max(...times).toFixed(0)} ms)`);
}

async function measure_menu(profile) {
  const {page} = await open(chrome, profile, 'litview.html');
  await time_to_screen(page, programs[0].first_screen);
  await page.keyboard.press('1');
  await time_to_screen(page, ['LIT Artist']);
  await settle(page);
  const menu = await cpu_while_idle(chrome, page);
  await page.context().close();
  console.log(
      `litview at its menu for ${idle_s} s, ${profile.name}: the page ` +
      `${menu.page_percent.toFixed(3)}% of a core, ${menu.pictures} pictures drawn; ` +
      `goal under ${goal_idle_percent}%: ` +
      `${menu.page_percent < goal_idle_percent ? 'met' : 'MISSED'}`);
  console.log(`  Chromium's processes: ${percents(menu.by_kind)}`);
}

try {
  for (const program of programs) {
    console.log(`${program.page}`);
    for (const profile of profiles)
      await measure_loads(profile, program);
  }
  for (const profile of profiles)
    await measure_menu(profile);
} finally {
  await chrome.stop();
}
