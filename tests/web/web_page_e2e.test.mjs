// The page for every reader, in headless Chromium: both programs on a phone
// by taps alone (the form's text through the system keyboard's way in), the
// screen sharp at any window size, text from every input path, and the
// screen's text for a screen reader.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {inflateSync} from 'node:zlib';

import {desktop, phone, start} from './browser.mjs';
import {
  catalogue, ended_well, first_screen_ms, leave_form_generator, piece_lines,
  saved_as_the_terminal_saves, shows, until, wait_ms, writer_sample
} from './runs.mjs';
import {columns, rows} from './screen_reader.mjs';
import {scaled} from './time_scale.mjs';

let chrome;

before(async () => {
  chrome = await start(process.env.LITPACK_WEB_SITE, process.env.LITPACK_CHROMIUM);
});
after(async () => {
  await chrome.stop();
});

// The names of the keys on screen, by the DOM key they give.
const key_names = {
  Escape: 'Esc',
  Enter: 'Enter',
  Tab: 'Tab',
  F10: 'F10',
  ArrowDown: 'Down',
  1: '1',
};

async function tap(page, key) {
  await page.getByRole('button', {name: key_names[key], exact: true}).tap();
}

// The screen reader's region: its rows, each with whether it is marked.
async function read_out(page) {
  return page.evaluate(
      () => [...document.querySelectorAll('#screen-text > *')].map(
          (row) => ({text: row.textContent, marked: row.getAttribute('aria-current') === 'true'})));
}

async function until_read(page, what, ready, timeout_ms = wait_ms) {
  const give_up = Date.now() + timeout_ms;
  for (;;) {
    const region = await read_out(page);
    if (ready(region))
      return region;
    if (Date.now() > give_up)
      assert.fail(`no ${what} read out within ${timeout_ms} ms; the region:\n${
          region.map((row) => `${row.marked ? '*' : ' '} ${row.text}`).join('\n')}`);
    await page.waitForTimeout(20);
  }
}

const reads = (needle) => (region) => region.some((row) => row.text.includes(needle));

// Nothing on the page can be scrolled: it fits its window.
async function fits(page) {
  const [width, height, inner_width, inner_height] = await page.evaluate(
      () => [document.documentElement.scrollWidth, document.documentElement.scrollHeight,
             innerWidth, innerHeight]);
  assert.ok(
      width <= inner_width && height <= inner_height,
      `the page is ${width}x${height} in a ${inner_width}x${inner_height} window`);
}

test('a phone: the viewer by taps alone, its screen read out', async () => {
  const page = await chrome.page('litview.html', null, phone);
  await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
  const region = page.getByRole('region', {name: 'The screen\'s text'});
  assert.equal(await region.getAttribute('aria-live'), 'polite');
  await until_read(page, 'prompt', reads('Choose menu interface :'));
  await fits(page);

  await tap(page, '1');
  const entries = catalogue();
  await until(page, 'menu', shows(entries[0][1]));
  // The list read out, the bar's row marked: the first entry, then the second.
  const menu = await until_read(
      page, 'menu with its bar',
      (region) => region.some((row) => row.marked && row.text.includes(entries[0][1])));
  for (const [base_name, title, author] of entries.slice(0, 8))
    assert.ok(
        menu.some((row) => [base_name, title, author].every((field) => row.text.includes(field))),
        `no row reads ${base_name}, ${title}, ${author}`);
  assert.equal(menu.filter((row) => row.marked).length, 1);
  await tap(page, 'ArrowDown');
  await until_read(
      page, 'bar on the second entry',
      (region) => region.filter((row) => row.marked).length === 1 &&
          region.some((row) => row.marked && row.text.includes(entries[1][1])));

  await tap(page, 'Enter');
  await until(page, 'end of the piece', shows('[[ Press Any Key ]]'), scaled(60000));
  const piece = piece_lines(entries[1][0]);
  await until_read(page, 'the piece', reads(piece[piece.length - 1]));
  await tap(page, 'Enter');
  await until(page, 'menu again', shows(entries[0][1]));
  await tap(page, 'Escape');
  await until(page, 'credits', shows('Viewer programmed by : Tarn Vesk [Morvane]'));
  await until_read(page, 'credits', reads('Viewer programmed by : Tarn Vesk [Morvane]'));
  await fits(page);
  await ended_well(page);
});

// The words of each line of a piece whose only escape sequences set colours,
// as a screen reader should read them: its box lines and shades left out.
function piece_words(base_name) {
  return readFileSync(join(process.env.LITPACK_SOURCE_DIR, 'pack', `${base_name}.lit`), 'latin1')
      .split(/\r?\n/)
      .map((line) => words(line.replace(/\x1B\[[0-9;]*m/g, '').replace(/[\x80-\xFF]/g, ' ')))
      .filter((line) => line);
}
const words = (text) => text.replace(/\s+/g, ' ').trim();

test(
    'a screen reader is told which piece opened and how long it is, and can read every line of it',
    async () => {
      const page = await chrome.page('litview.html');
      await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
      await page.keyboard.press('1');
      const entries = catalogue();
      const chosen = entries.findIndex(([base_name]) => base_name === 'AS-LETTR');
      await until_read(page, 'menu', reads(entries[0][1]));
      for (let i = 1; i <= chosen; ++i) {
        await page.keyboard.press('ArrowDown');
        await until_read(
            page, `bar on entry ${i + 1}`,
            (region) => region.some((row) => row.marked && row.text.includes(entries[i][1])));
      }
      await page.keyboard.press('Enter');
      const said = page.getByRole('status').filter({hasText: 'opens'});
      await said.waitFor({timeout: wait_ms});
      assert.equal(
          await said.textContent(),
          'AS-LETTR.lit opens: 47 lines, kept in the screen\'s text until the next screen.');
      await until(page, 'end of the piece', shows('[[ Press Any Key ]]'), scaled(60000));
      await until_read(page, 'the end of the piece', reads('[[ Press Any Key ]]'));

      // Every line, the first screenful's among them, in Chromium's
      // accessibility tree, in the order of the piece.
      const cdp = await page.context().newCDPSession(page);
      const {nodes} = await cdp.send('Accessibility.getFullAXTree');
      const read = nodes.filter((node) => node.role?.value === 'StaticText')
                       .map((node) => words(node.name?.value ?? ''))
                       .filter((text) => text);
      const lines = piece_words('AS-LETTR');
      assert.ok(lines.includes('LETTER TO LOWER MILL') && lines.length > 30, 'the fixture changed');
      let at = 0;
      for (const line of lines) {
        const found = read.indexOf(line, at);
        assert.ok(found >= 0, `"${line}" is not read, or not after the line before it`);
        at = found + 1;
      }
      await page.context().close();
    });

test(
    'a phone: a writer form typed on the system keyboard and saved by taps is downloaded as the terminal build writes it',
    async () => {
      const page = await chrome.page('appform.html', null, phone);
      await until(page, 'kind selection', shows('Apply for position of: Writer'), first_screen_ms);
      await tap(page, 'Enter');
      await until(page, 'writer form', shows('Morvane Writer Application'));
      // A tap on the screen gives the system keyboard its field.
      await page.evaluate(() => document.activeElement.blur());
      const screen = await page.locator('#screen').boundingBox();
      await page.touchscreen.tap(screen.x + screen.width / 2, screen.y + screen.height / 2);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
      for (const value of writer_sample()) {
        // The system keyboard's text comes as input, not as keys.
        if (value)
          await page.keyboard.insertText(value);
        await tap(page, 'Tab');
      }
      assert.equal(
          await page.evaluate(() => document.activeElement.id), 'typing',
          'a key on screen took the focus from the system keyboard');
      await saved_as_the_terminal_saves(page, () => tap(page, 'F10'));
      await fits(page);
      await leave_form_generator(page, (key) => tap(page, key));
    });

// The layout shifts of the page so far, from before its own scripts run;
// all of them, as nothing is typed or tapped meanwhile (Chromium takes the
// page's own focus on its typing field for input).
function note_layout_shifts() {
  window.layout_shift = 0;
  new PerformanceObserver((list) => {
    for (const shift of list.getEntries())
      window.layout_shift += shift.value;
  }).observe({type: 'layout-shift', buffered: true});
}

test(
    'every page has a heading, a main part and a description, stands still once drawn, ' +
        'and on a phone a program\'s controls are large enough for a finger',
    async () => {
      // [page, device, what its first screen shows, or null for the index]
      const cases = [
        ['litview.html', desktop, 'Choose menu interface :'],
        ['litview.html', phone, 'Choose menu interface :'],
        ['appform.html', desktop, 'Apply for position of: Writer'],
        ['appform.html', phone, 'Apply for position of: Writer'],
        ['', desktop, null],
        ['', phone, null],
      ];
      for (const [name, device, first_screen] of cases) {
        const what = `${name || 'index'} on ${device === phone ? 'a phone' : 'a desktop'}`;
        const page = await chrome.page(name, note_layout_shifts, device);
        if (first_screen)
          await until(page, `${what}: first screen`, shows(first_screen), first_screen_ms);
        else
          await page.waitForLoadState('load');
        assert.equal(await page.getByRole('main').count(), 1, what);
        assert.equal(await page.getByRole('heading', {level: 1}).count(), 1, what);
        assert.ok(
            (await page.locator('meta[name=description]').getAttribute('content')).length > 40,
            what);
        // Lighthouse's bound for a page that stands still.
        const shift = await page.evaluate(() => window.layout_shift);
        assert.ok(shift < 0.1, `${what}: the layout shifted by ${shift}`);
        // A program's controls; the index's links stand in its sentences.
        if (device === phone && first_screen) {
          const small = await page.evaluate(
              () => [...document.querySelectorAll('button, a')]
                        .map((control) => [control.textContent, control.getBoundingClientRect()])
                        .filter(([, box]) => box.width > 0 && (box.width < 44 || box.height < 44))
                        .map(([text, box]) => `${text}: ${box.width}x${box.height}`));
          assert.deepEqual(small, [], `${what}: controls smaller than 44x44`);
        }
        await page.context().close();
      }
    });

test('the index shows each program\'s screen in the monitor\'s 4:3, pixel for pixel', async () => {
  const page = await chrome.page('', null, {viewport: {width: 1280, height: 1024}});
  await page.waitForLoadState('load');
  const shots = await page.evaluate(
      () => [...document.images].map((image) => ({
                                       natural: [image.naturalWidth, image.naturalHeight],
                                       shown: [image.width, image.height],
                                       rendering: getComputedStyle(image).imageRendering,
                                     })));
  assert.equal(shots.length, 2);
  for (const {natural, shown, rendering} of shots) {
    assert.equal(natural[0] * 3, natural[1] * 4, `${natural} is not 4:3`);
    assert.deepEqual(shown, natural);
    assert.equal(rendering, 'pixelated');
  }
  await page.context().close();
});

test(
    'on a desktop the keys on screen come when the reader asks, and a click on one is that key',
    async () => {
      // A window with room for the screen at its own size beside the keys.
      const page =
          await chrome.page('litview.html', null, {viewport: {width: 1280, height: 1024}});
      await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
      const keys = page.getByRole('group', {name: 'The PC\'s keys'});
      const toggle = page.getByRole('button', {name: 'Keys on screen'});
      assert.equal(await keys.isVisible(), false);
      assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
      await toggle.click();
      assert.equal(await keys.isVisible(), true);
      assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
      await page.getByRole('button', {name: '1', exact: true}).click();
      await until(page, 'menu', shows(catalogue()[0][1]));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
      await page.context().close();
    });

// The colours of a PNG as Chromium writes its screenshots: 8 bits a
// channel, no interlace.
function png_colours(png) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.equal(body[8], 8, 'bits a channel');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels && body[12] === 0, `PNG colour type ${body[9]}, interlace ${body[12]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    assert.ok(filter <= 4, `PNG filter ${filter}`);
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const guess = left + up - corner;
      const [to_left, to_up, to_corner] = [left, up, corner].map((c) => Math.abs(guess - c));
      const paeth = to_left <= to_up && to_left <= to_corner ? left :
          to_up <= to_corner                             ? up :
                                                           corner;
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      pixels[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  const colours = new Set();
  for (let i = 0; i < pixels.length; i += channels)
    colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
  return colours;
}

// Notes the colours of each picture the program shows, from before the
// page's own scripts run.
function note_screen_colours() {
  window.screen_colours = new Set();
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
    const data = image.data;
    for (let i = 0; i < data.length; i += 4)
      window.screen_colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return put.call(this, image, ...rest);
  };
}

test('the screen is sharp: its prompt shows only the PC\'s own colours at every size', async () => {
  const sizes = [
    ['800x600', desktop],
    ['1366x768', {viewport: {width: 1366, height: 768}}],
    ['1920x1080', {viewport: {width: 1920, height: 1080}}],
    ['a phone', phone],
  ];
  for (const [name, device] of sizes) {
    const page = await chrome.page('litview.html', note_screen_colours, device);
    await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
    const {box, ratio, size} = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const r = canvas.getBoundingClientRect();
      return {
        box: {x: r.x, y: r.y, width: r.width, height: r.height},
        ratio: devicePixelRatio,
        size: [canvas.width, canvas.height],
      };
    });
    // Whole multiples of the PC's pixels where device pixels are large; in
    // the monitor's 4:3 either way.
    if (ratio < 2)
      assert.equal(size[0] % (columns * 8), 0, `${name}: ${size[0]} device pixels wide`);
    assert.ok(Math.abs(size[1] - size[0] * 3 / 4) < 1, `${name}: ${size} is not 4:3`);
    // The prompt's rows, text in three colours on black.
    const clip =
        {x: box.x, y: box.y, width: box.width * 45 / columns, height: box.height * 7 / rows};
    const shown = png_colours(await page.screenshot({clip}));
    const own = await page.evaluate(() => [...window.screen_colours]);
    const foreign = [...shown].filter((colour) => !own.includes(colour));
    assert.ok(shown.size >= 3, `${name}: the prompt shows ${shown.size} colours`);
    assert.deepEqual(
        foreign.map((c) => c.toString(16).padStart(6, '0')), [],
        `${name}: colours the screen does not have, of ${shown.size}`);
    await page.context().close();
  }
});

test('text from every input path becomes the keys that type it, each once', async () => {
  const page = await chrome.page('appform.html');
  await until(page, 'kind selection', shows('Apply for position of: Writer'), first_screen_ms);
  await page.keyboard.press('Enter');
  await until(page, 'writer form', shows('Morvane Writer Application'));
  await page.context().grantPermissions(
      ['clipboard-read', 'clipboard-write'], {origin: chrome.server.url});
  const cdp = await page.context().newCDPSession(page);
  const key = async (type, key, text) => cdp.send('Input.dispatchKeyEvent', {type, key, text});
  // [what, how, the Handle field then]
  const steps = [
    ['keys that type, each also an input', () => page.keyboard.type('Ni'), 'Ni'],
    ['an input method\'s text', () => cdp.send('Input.insertText', {text: 'ë'}), 'Nië'],
    [
      'a composition, changed as it goes', async () => {
        for (const text of ['x', 'xy', 'xé'])
          await cdp.send(
              'Input.imeSetComposition',
              {text, selectionStart: text.length, selectionEnd: text.length});
        await cdp.send('Input.insertText', {text: 'xé'});
      },
      'Niëxé'
    ],
    [
      'a dead key, then its letter', async () => {
        await key('keyDown', 'Dead');
        await key('keyUp', 'Dead');
        await key('keyDown', 'é', 'é');
        await key('keyUp', 'é');
      },
      'Niëxéé'
    ],
    [
      'a paste with the focus elsewhere, a character outside the code page and an Escape dropped',
      async () => {
        await page.evaluate(() => {
          document.activeElement.blur();
          return navigator.clipboard.writeText('Ab€\x1Bc');
        });
        await page.keyboard.press('Control+V');
      },
      'NiëxééAbc'
    ],
    [
      'Backspace from a phone\'s keyboard, which deletes nothing in the field',
      () => page.evaluate(() => {
        const backspace = {inputType: 'deleteContentBackward', cancelable: true};
        document.getElementById('typing').dispatchEvent(new InputEvent('beforeinput', backspace));
      }),
      'NiëxééAb'
    ],
  ];
  for (const [what, how, field] of steps) {
    await how();
    await until_read(
        page, `${what}: the field ${field}`,
        (region) => region.some((row) => / Handle: (\S*)/.exec(row.text)?.[1] === field));
  }
  await page.context().close();
});
