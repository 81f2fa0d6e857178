// Both programs on their pages in headless Chromium, read back from the
// canvas: the viewer from its prompt through a piece to the credits, and the
// form generator through a writer's form to the downloaded application file,
// which must equal byte for byte the terminal build's for the same keys.
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {serve} from '../../web/serve.mjs';

import {start, watch} from './browser.mjs';
import {
  atlas, catalogue, ended_well, first_screen_ms, leave_form_generator, piece_lines,
  saved_as_the_terminal_saves, shows, until, writer_sample
} from './runs.mjs';
import {cell} from './screen_reader.mjs';
import {scaled} from './time_scale.mjs';

const site = process.env.LITPACK_WEB_SITE;
let chrome;

before(async () => {
  chrome = await start(site, process.env.LITPACK_CHROMIUM);
});
after(async () => {
  await chrome.stop();
});

const blue = 0x0000AA, black = 0x000000;

test('the viewer: prompt, menu and bar, a piece at its pace, the credits', async () => {
  // What the page asks of its audio context, in order: a state read when
  // its change is told can be a later one's.
  const page = await chrome.page('litview.html', () => {
    window.audio_calls = [];
    const Context = window.AudioContext;
    window.AudioContext = function() {
      const audio = window.audio = new Context();
      for (const name of ['resume', 'suspend']) {
        const call = audio[name];
        audio[name] = () => {
          window.audio_calls.push(name);
          return window.audio_settled = call.call(audio);
        };
      }
      return audio;
    };
  });
  await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
  await page.keyboard.press('1');

  // The list's first eight entries, the first under the bar.
  const entries = catalogue();
  const menu = await until(page, 'menu', shows(`${entries[0][1]}`));
  const first_row = menu.text.findIndex((row) => row.includes(entries[0][0]));
  assert.ok(first_row > 0);
  for (let i = 0; i < 8; ++i) {
    const row = menu.text[first_row + i];
    for (const field of entries[i])
      assert.ok(row.includes(field), `row ${first_row + i} "${row}" lacks "${field}"`);
  }
  const column = menu.text[first_row].indexOf(entries[0][1]);
  const bar = cell(menu.pixels, atlas, first_row, column);
  const below = cell(menu.pixels, atlas, first_row + 1, column);
  assert.equal(bar.bg, blue, 'the bar is blue');
  assert.equal(bar.fg, 0xFFFFFF, 'the bar\'s text is white');
  assert.equal(below.bg, black);
  assert.notEqual(below.fg, bar.fg);

  // Down, then Enter: the second piece, its lines 50 ms apart. The page
  // notes when each picture it is shown has one more row of text.
  await page.evaluate(() => {
    window.tones = [];
    const tone = Module.pageTone;
    Module.pageTone = (hz) => {
      window.tones.push(hz);
      tone(hz);
    };
    window.row_times = [];
    const show = Module.pageShow;
    Module.pageShow = (rgba, width, height) => {
      show(rgba, width, height);
      const row_bytes = width * 16 * 4;
      let rows = 0;
      for (let row = 0; row < 25; ++row) {
        const line = rgba.subarray(row * row_bytes, (row + 1) * row_bytes);
        if (line.some((byte, i) => i % 4 !== 3 && byte !== 0))
          rows = row + 1;
      }
      window.row_times.push([performance.now(), rows]);
    };
  });
  // The menu waits for a key: once its fade in is over, the program stays
  // suspended and nothing is drawn.
  await page.evaluate(() => {
    window.calls = 0;
    for (const name of ['pageShow', 'pageSleep', 'pageWaitForKey']) {
      const call = Module[name];
      Module[name] = (...args) => {
        ++window.calls;
        return call(...args);
      };
    }
  });
  await page.waitForTimeout(scaled(2000));
  const calls_before = await page.evaluate(() => window.calls);
  await page.waitForTimeout(scaled(1000));
  assert.equal(
      await page.evaluate(() => window.calls), calls_before,
      'the program ran while the menu waits for a key');
  await page.keyboard.press('ArrowDown');
  await until(
      page, 'bar on the second entry',
      (text, pixels) => cell(pixels, atlas, first_row + 1, column).bg === blue);
  await page.evaluate(() => {
    window.row_times = [];
  });
  await page.keyboard.press('Enter');
  const piece = piece_lines(entries[1][0]);
  const ended =
      await until(page, 'end of the piece', shows('[[ Press Any Key ]]'), scaled(60000));
  assert.ok(shows(piece[piece.length - 1])(ended.text), 'the piece\'s last line is shown');
  // Each picture in which the text reached a lower row: when, and how low.
  const growth = await page.evaluate(() => {
    const steps = [];
    let rows = 0;
    for (const [t, r] of window.row_times) {
      if (r > rows && rows > 0)
        steps.push([t, r]);
      rows = Math.max(rows, r);
    }
    return steps;
  });
  assert.ok(growth.length >= 8, `only ${growth.length} rows seen appear`);
  // Over the whole piece, so that one late picture does not decide it.
  const [first, last] = [growth[0], growth[growth.length - 1]];
  const pace = (last[0] - first[0]) / (last[1] - first[1]);
  assert.ok(pace > 40 && pace < 70, `lines ${pace.toFixed(1)} ms apart, not 50`);
  assert.deepEqual(await page.evaluate(() => window.tones), [2000]);
  // Suspended while silent, resumed for the tone and suspended once it has
  // ended, which can be after the piece's end shows.
  await page.waitForFunction(() => window.audio_calls.length >= 3, null, {timeout: scaled(10000)})
      .catch(() => {});
  const audio = await page.evaluate(async () => {
    await window.audio_settled;
    return {calls: window.audio_calls, state: window.audio.state};
  });
  assert.deepEqual(audio, {calls: ['suspend', 'resume', 'suspend'], state: 'suspended'});
  await page.keyboard.press('Space');
  await until(page, 'menu again', shows(entries[0][1]));
  await page.keyboard.press('Escape');
  await until(page, 'credits', shows('Viewer programmed by : Tarn Vesk [Morvane]'));
  await ended_well(page);
});

test(
    'the form generator: a writer form saved with F10 is downloaded as the terminal build writes it',
    async () => {
      const page = await chrome.page('appform.html');
      await until(page, 'kind selection', shows('Apply for position of: Writer'), first_screen_ms);
      await page.keyboard.press('Enter');
      await until(page, 'writer form', shows('Morvane Writer Application'));
      // The same keys as the terminal run that made the fixture: each value, Tab.
      const cdp = await page.context().newCDPSession(page);
      for (const value of writer_sample()) {
        for (const text of value) {
          // A key that types `text`, as a keyboard with that character on it.
          await cdp.send(
              'Input.dispatchKeyEvent', {type: 'keyDown', key: text, text, unmodifiedText: text});
          await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: text});
        }
        await page.keyboard.press('Tab');
      }
      await saved_as_the_terminal_saves(page, () => page.keyboard.press('F10'));
      await leave_form_generator(page, (key) => page.keyboard.press(key));
    });

test(
    'keys: the browser keeps its shortcuts, paste and the keys whose text comes as input; ' +
        'the programs\' keys are taken',
    async () => {
      const page = await chrome.page('litview.html');
      await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
      // [key, modifiers, taken by the program]
      const cases = [
        ['w', {ctrlKey: true}, false],                    // close the tab
        ['Tab', {ctrlKey: true, shiftKey: true}, false],  // the tab before
        ['1', {ctrlKey: true}, false],                    // the first tab
        ['9', {ctrlKey: true}, false],                    // the last tab
        ['3', {altKey: true}, false],                     // the third tab, on Linux
        ['ArrowLeft', {altKey: true}, false],             // back
        ['BrowserBack', {}, false],
        ['BrowserForward', {}, false],
        ['BrowserHome', {}, false],
        ['BrowserRefresh', {}, false],
        ['F5', {}, false],
        ['v', {ctrlKey: true}, false],       // paste, whose text comes as input
        ['Insert', {shiftKey: true}, false],  // paste
        ['Dead', {}, false],                  // its character comes with the next key
        ['Process', {}, false],               // an input method's, which brings the text
        ['Unidentified', {}, false],          // a phone keyboard's, which brings the text
        ['F10', {}, true],
        ['Backspace', {}, true],
        ['Tab', {shiftKey: true}, true],
        ['x', {altKey: true}, true],
        ['1', {}, true],
      ];
      const taken = await page.evaluate(
          (cases) => cases.map(([key, modifiers]) => {
            const event = new KeyboardEvent('keydown', {key, ...modifiers, cancelable: true});
            window.dispatchEvent(event);
            return event.defaultPrevented;
          }),
          cases);
      cases.forEach(
          ([key, modifiers, program], i) =>
              assert.equal(taken[i], program, `${JSON.stringify(modifiers)} ${key}`));
      await page.context().close();
    });

test(
    'the speaker: a beep sounds whole when the audio starts late, then the audio is suspended',
    async () => {
      const page = await chrome.page('appform.html', () => {
        // An audio output slow to start: each resume takes effect 100 ms late.
        const resume = AudioContext.prototype.resume;
        AudioContext.prototype.resume = function() {
          return new Promise((done) => setTimeout(done, 100)).then(() => resume.call(this));
        };
        // How long each tone lasts on the audio clock.
        window.tones = [];
        const start = OscillatorNode.prototype.start, stop = OscillatorNode.prototype.stop;
        OscillatorNode.prototype.start = function(when = 0) {
          this.from = Math.max(when, this.context.currentTime);
          return start.call(this, when);
        };
        OscillatorNode.prototype.stop = function(when = 0) {
          window.tones.push(Math.max(when, this.context.currentTime) - this.from);
          return stop.call(this, when);
        };
        const Context = window.AudioContext;
        window.AudioContext = function() {
          window.audio = new Context();
          return window.audio;
        };
      });
      await until(page, 'kind selection', shows('Apply for position of: Writer'), first_screen_ms);
      // A key that the program does not take lets the page make sound.
      await page.keyboard.press('Shift');
      await page.evaluate(async () => {
        Module.pageTone(2000);
        await new Promise((done) => setTimeout(done, 50));
        Module.pageSilence();
      });
      await page.waitForTimeout(scaled(500));
      const [tones, state] = await page.evaluate(() => [window.tones, window.audio.state]);
      assert.equal(tones.length, 1);
      assert.ok(tones[0] > 0.04, `the beep lasted ${tones[0]} s on the audio clock`);
      assert.equal(state, 'suspended', 'the audio runs on after the beep');
      await page.context().close();
    });

// Each way a program's page can fail to start, with what the page must say
// in the middle of the page: [page, what is wrong, the files it changes
// (name: answer), script run before the page's, what it says].
const not_javascript = {
  status: 200,
  contentType: 'text/javascript',
  body: 'this is not ( JavaScript'
};
const start_failures = [
  [
    'litview.html', 'no pack', {'litview.data': {status: 404}}, null,
    /^litview cannot start: the file litview\.data of this site could not be loaded \(the server answered 404\)\. Reload the page/
  ],
  [
    'litview.html', 'a pack cut short', {'litview.data': 'cut'}, null,
    /^litview cannot start: the file litview\.data of this site is damaged \(.*bytes.*\)\. Reload the page/
  ],
  [
    'appform.html', 'no WebAssembly file', {'appform.wasm': {status: 404}}, null,
    /^appform cannot start: the file appform\.wasm of this site could not be loaded \(the server answered 404\)/
  ],
  [
    'litview.html', 'a damaged WebAssembly file',
    {'litview.wasm': {status: 200, contentType: 'application/wasm', body: 'not WebAssembly'}}, null,
    /^litview cannot start: the file litview\.wasm of this site is damaged \(.+\)\. Reload the page/
  ],
  [
    'litview.html', 'no module', {'litview.js': {status: 404}}, null,
    /^litview cannot start: the file litview\.js of this site could not be loaded/
  ],
  [
    'appform.html', 'a damaged module', {'appform.js': not_javascript}, null,
    /^appform cannot start: the file appform\.js of this site is damaged \(.+\)\. Reload the page/
  ],
  [
    'appform.html', 'no page script', {'page.js': {status: 404}}, null,
    /^appform cannot start: the file page\.js of this site is missing or damaged\. Reload the page/
  ],
  [
    'litview.html', 'a damaged page script', {'page.js': not_javascript}, null,
    /^litview cannot start: the file page\.js of this site is missing or damaged/
  ],
  [
    'appform.html', 'a page script cut short', {'page.js': 'cut'}, null,
    /^appform cannot start: the file page\.js of this site is missing or damaged\. Reload/
  ],
  [
    'litview.html', 'a page script that stops as it runs',
    {'page.js': {status: 200, contentType: 'text/javascript', body: 'throw new Error("damaged")'}},
    null, /^litview cannot start: the file page\.js of this site is missing or damaged\. Reload/
  ],
  [
    'appform.html', 'no WebAssembly in the browser', {}, () => delete window.WebAssembly,
    /^appform needs WebAssembly, which this browser lacks or has turned off\. Open the page in/
  ],
];

test(
    'a page whose program cannot start says why and what to do, in front of the screen',
    async () => {
      for (const [name, what, answers, init, says] of start_failures) {
        const context = await chrome.browser.newContext({serviceWorkers: 'block'});
        for (const [file, answer] of Object.entries(answers)) {
          await context.route((url) => url.pathname.endsWith(`/${file}`), async (route) => {
            if (answer !== 'cut')
              return route.fulfill(answer);
            const response = await route.fetch();
            return route.fulfill({response, body: (await response.body()).subarray(0, 1000)});
          });
        }
        if (init)
          await context.addInitScript(init);
        const page = await context.newPage();
        await page.goto(chrome.server.url + name);
        // Announced as an alert, in a visitor's words.
        const alert = page.getByRole('alert');
        await page.waitForFunction(
            () => document.getElementById('failure').textContent !== '', null,
            {timeout: first_screen_ms});
        const told = await alert.textContent();
        assert.match(told, says, `${name}, ${what}`);
        assert.doesNotMatch(told, /\bmake\b|build/, `${name}, ${what}: words for a developer`);
        const in_front = await alert.evaluate((failure) => {
          const box = failure.getBoundingClientRect();
          return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) ===
              failure;
        });
        assert.ok(in_front, `${name}, ${what}: the message is hidden`);
        await context.close();
      }
    });

test(
    'with JavaScript off, each page says what it needs, and no black screen hides it', async () => {
      const context = await chrome.browser.newContext({javaScriptEnabled: false});
      const page = await context.newPage();
      for (const [name, says] of [
               ['litview.html', /^litview runs in your browser with JavaScript, which is\s+off/],
               ['appform.html', /^appform runs in your browser with JavaScript, which is\s+off/],
               ['index.html', /^They need JavaScript, which is off for this page:\s+turn it on/]]) {
        await page.goto(chrome.server.url + name);
        const notice = page.getByText(says);
        assert.ok(await notice.isVisible(), `${name}: no notice`);
        if (name !== 'index.html')
          assert.ok(!(await page.locator('#screen').isVisible()), `${name}: the screen shows`);
      }
      await context.close();
    });

// The offline worker's caches, once the one named in the worker's file is
// the only one left.
async function caches_settle(page, worker_file) {
  const version = readFileSync(worker_file, 'utf8').match(/cache_prefix \+ '(\w+)'/)[1];
  await page.waitForFunction(
      async (name) => JSON.stringify(await caches.keys()) === JSON.stringify([name]),
      `litpack-${version}`, {timeout: first_screen_ms, polling: 100});
}

test(
    'a program opened once runs again with the server gone, and so does the other one; ' +
        'a new build\'s files replace the old ones',
    async () => {
      // A copy of the site, so that it can be built anew.
      const copy = mkdtempSync(join(tmpdir(), 'offline-site-'));
      cpSync(site, copy, {recursive: true});
      const worker = join(copy, 'offline_worker.js');
      const server = await serve(copy);
      const context = await chrome.browser.newContext({viewport: {width: 800, height: 600}});
      const page = watch(await context.newPage());
      await page.goto(server.url + 'litview.html');
      await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
      // The worker has kept the site's files once it answers for the page.
      await page.waitForFunction(
          () => navigator.serviceWorker.controller !== null, null, {timeout: first_screen_ms});
      await caches_settle(page, worker);

      writeFileSync(
          worker, readFileSync(worker, 'utf8').replace(/(cache_prefix \+ ')\w+'/, '$1next\''));
      rmSync(`${worker}.gz`);
      await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
      await caches_settle(page, worker);

      server.close();
      server.closeAllConnections();
      await context.setOffline(true);
      await page.reload();
      await until(page, 'prompt with no server', shows('Choose menu interface :'), first_screen_ms);
      await page.keyboard.press('1');
      await until(page, 'menu with no server', shows('LIT Artist'));
      await page.goto(server.url + 'appform.html');
      await until(
          page, 'kind selection with no server', shows('Apply for position of: Writer'),
          first_screen_ms);
      assert.deepEqual(page.errors, []);
      await context.close();
      rmSync(copy, {recursive: true, force: true});
    });

// What the server sends: the bytes written to every connection so far, and
// the answers finished, as status and path.
function watch_server(server) {
  const open = new Set();
  let closed_bytes = 0;
  const answers = [];
  server.on('connection', (socket) => {
    open.add(socket);
    socket.once('close', () => {
      closed_bytes += socket.bytesWritten;
      open.delete(socket);
    });
  });
  server.on('request', (request, response) => response.once(
                           'finish', () => answers.push(`${response.statusCode} ${request.url}`)));
  return {
    answers,
    bytes: () => closed_bytes + [...open].reduce((sum, socket) => sum + socket.bytesWritten, 0),
  };
}

test(
    'a reload of either page, its offline worker in place, costs the server a few hundred bytes',
    async () => {
      const server = await serve(site);
      const sent = watch_server(server);
      for (const [name, first_screen] of [
               ['litview.html', 'Choose menu interface :'],
               ['appform.html', 'Apply for position of: Writer']]) {
        const context = await chrome.browser.newContext();
        const page = watch(await context.newPage());
        await page.goto(server.url + name);
        await until(page, 'first screen', shows(first_screen), first_screen_ms);
        await page.waitForFunction(
            () => navigator.serviceWorker.controller !== null, null, {timeout: first_screen_ms});
        await caches_settle(page, join(site, 'offline_worker.js'));
        sent.answers.length = 0;
        const before = sent.bytes();
        await page.reload();
        await until(page, 'first screen again', shows(first_screen), first_screen_ms);
        // The worker is checked for a new build on each visit.
        const give_up = Date.now() + first_screen_ms;
        while (!sent.answers.some((answer) => answer.endsWith('/offline_worker.js')) &&
               Date.now() < give_up)
          await page.waitForTimeout(50);
        const bytes = sent.bytes() - before;
        assert.deepEqual(
            sent.answers.toSorted(), [`304 /${name}`, '304 /offline_worker.js'], name);
        assert.ok(bytes < 1024, `${name}: a reload sent ${bytes} bytes`);
        assert.deepEqual(page.errors, []);
        await context.close();
      }
      server.close();
    });

test('every page loads whole, its icon the M of the programs\' bar', async () => {
  const context = await chrome.browser.newContext({serviceWorkers: 'block'});
  const page = await context.newPage();
  const failures = [];
  page.on('response', (response) => {
    if (!response.ok())
      failures.push(`${response.status()} ${response.url()}`);
  });
  for (const name of ['', 'litview.html', 'appform.html', 'font-licence.txt', 'favicon.ico'])
    await page.goto(chrome.server.url + name);
  // What each icon shows at its own size: the bar's white on its blue, and
  // nothing else.
  await page.goto(chrome.server.url);
  const colours = await page.evaluate(async () => {
    const icons = {};
    for (const link of document.querySelectorAll('link[rel=icon]')) {
      const image = new Image();
      image.src = link.href;
      await image.decode();
      const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const counts = {};
      for (let i = 0; i < pixels.length; i += 4) {
        const rgb = (pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]).toString(16);
        counts[rgb] = (counts[rgb] ?? 0) + 1;
      }
      icons[link.getAttribute('href').split('?')[0]] = counts;
    }
    return icons;
  });
  assert.deepEqual(failures, []);
  for (const icon of ['icon.svg', 'favicon.ico']) {
    const {ffffff: white, aa: blue, ...others} = colours[icon];
    assert.ok(
        white > 0 && blue > white && Object.keys(others).length === 0,
        `${icon}: ${JSON.stringify(colours[icon])}`);
  }
  await context.close();
});
