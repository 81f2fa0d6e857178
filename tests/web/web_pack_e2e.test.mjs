// Another pack on the viewer's page, in headless Chromium: a zip the test
// makes itself (its own pieces, SAUCE records and iCE colours), opened from
// the disk, dropped on the page and named beside the site (?pack=), read by
// the same C++ as in the terminal; a damaged zip and what is no zip; the
// list and a piece read whole reaching a screen reader; what the page weighs.
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {deflateRawSync} from 'node:zlib';

import {start} from './browser.mjs';
import {atlas, first_screen_ms, shows, until, until_readable, wait_ms} from './runs.mjs';
import {cell} from './screen_reader.mjs';

// ---- the pack

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >>> 1) ^ 0xEDB88320 : crc >>> 1;
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A zip of `files` ({name, bytes, deflated}), as archivers write one.
function zip(files) {
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const {name, bytes, deflated} of files) {
    const stored = deflated ? deflateRawSync(bytes) : bytes;
    const common = Buffer.alloc(26);
    common.writeUInt16LE(20, 0);  // version needed
    common.writeUInt16LE(deflated ? 8 : 0, 4);
    common.writeUInt32LE(0x21, 6);  // 1980-01-01
    common.writeUInt32LE(crc32(bytes), 10);
    common.writeUInt32LE(stored.length, 14);
    common.writeUInt32LE(bytes.length, 18);
    common.writeUInt16LE(name.length, 22);
    const local = Buffer.concat([Buffer.from('PK\x03\x04', 'latin1'), common, Buffer.from(name)]);
    parts.push(local, stored);
    const tail = Buffer.alloc(14);  // comment, disk, attributes: none
    tail.writeUInt32LE(offset, 10);
    directory.push(Buffer.from('PK\x01\x02\x14\x00', 'latin1'), common, tail, Buffer.from(name));
    offset += local.length + stored.length;
  }
  const listing = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.write('PK\x05\x06', 0, 'latin1');
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(listing.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, listing, end]);
}

// A piece with its SAUCE record: ANSI, 80 columns, iCE colours.
function with_sauce(text, {title, author, group}) {
  const record = Buffer.alloc(128, ' ');
  const field = (value, at, size) => record.write(value.padEnd(size), at, size, 'latin1');
  field('SAUCE00', 0, 7);
  field(title, 7, 35);
  field(author, 42, 20);
  field(group, 62, 20);
  field('19960301', 82, 8);
  const body = Buffer.from(text, 'latin1');
  record.writeUInt32LE(body.length, 90);
  record.writeUInt8(1, 94);  // character data
  record.writeUInt8(1, 95);  // ANSI
  record.writeUInt16LE(80, 96);
  record.writeUInt16LE(text.split('\n').length, 98);
  record.writeUInt32LE(0, 100);
  record.writeUInt8(0, 104);  // no comments
  record.writeUInt8(1, 105);  // iCE colours
  record.fill(0, 106);
  field('IBM VGA', 106, 7);
  return Buffer.concat([body, Buffer.from([0x1A]), record]);
}

const ice_line = 'the lantern burns in iCE';
const harbour_lines = ['\x1B[0;5;44;97m' + ice_line + '\x1B[0m'];
for (let i = 1; i <= 40; ++i)
  harbour_lines.push(`line ${i} of the harbour`);
harbour_lines.push('the last line of the harbour');
const pack_files = [
  {name: 'FILE_ID.DIZ', bytes: Buffer.from('A TEST PACK OF THE PAGE\r\n')},
  {
    name: 'HARBOUR.ANS',
    bytes: with_sauce(harbour_lines.join('\r\n') + '\r\n',
                      {title: 'Harbour at Dawn', author: 'Gull', group: 'Tide'}),
    deflated: true,
  },
  {name: 'KILN.ASC', bytes: Buffer.from('the kiln at night\r\n'), deflated: false},
];
const pack = zip(pack_files);

// ---- the site, with the pack beside it

let chrome;
let site;

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'litview-pack-site-'));
  cpSync(process.env.LITPACK_WEB_SITE, site, {recursive: true});
  writeFileSync(join(site, 'TIDE.ZIP'), pack);
  chrome = await start(site, process.env.LITPACK_CHROMIUM);
});
after(async () => {
  await chrome.stop();
  rmSync(site, {recursive: true, force: true});
});

// Waits for the pack's list: its description, its pieces by SAUCE.
async function until_listed(page) {
  await until(page, 'the pack\'s list', (text) => shows('A TEST PACK OF THE PAGE')(text) &&
      shows('Harbour at Dawn')(text) && shows('KILN')(text), first_screen_ms);
}

async function pick(page, name, bytes) {
  await page.locator('#pack-file').setInputFiles({name, mimeType: 'application/zip', buffer: bytes});
}

// The text Chromium's accessibility tree gives a screen reader.
async function read_by_screen_reader(page) {
  const cdp = await page.context().newCDPSession(page);
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((node) => node.role?.value === 'StaticText')
      .map((node) => (node.name?.value ?? '').replace(/\s+/g, ' ').trim())
      .filter((text) => text);
}

const reads = (lines, needle) => lines.some((line) => line.includes(needle));

test('a pack picked from the disk: its list and a piece read whole reach a screen reader', async () => {
  const page = await chrome.page('litview.html');
  await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
  const picker = page.getByLabel('Open a pack (zip)');
  await picker.waitFor({timeout: wait_ms});
  await pick(page, 'TIDE.ZIP', pack);
  await until_listed(page);
  await until_readable(page, 'list', 'Harbour at Dawn');
  const list = await read_by_screen_reader(page);
  for (const needle of ['A TEST PACK OF THE PAGE', 'HARBOUR', 'Harbour at Dawn', 'Gull', 'KILN'])
    assert.ok(reads(list, needle), `the list does not read "${needle}"`);
  assert.ok(reads(list, 'Highlighted:'), 'the bar\'s row is not marked');

  // The piece, shown at once by a key: its end, then its top with the iCE
  // row, then its end again.
  await page.keyboard.press('h');
  await page.keyboard.press('Enter');
  await until(page, 'the piece', shows(ice_line));
  await page.keyboard.press('Space');
  await until(page, 'the piece shown whole', shows('the last line of the harbour'));
  await page.keyboard.press('Home');
  const {pixels, text} = await until(page, 'the top of the piece', shows(ice_line));
  const row = text.findIndex((line) => line.includes(ice_line));
  const lantern = cell(pixels, atlas, row, text[row].indexOf(ice_line));
  assert.equal(lantern.bg, 0x5555FF, 'the iCE row\'s blink bit is not a bright background');
  await until_readable(page, 'iCE row', ice_line);
  await page.keyboard.press('End');
  await until(page, 'the end of the piece', shows('the last line of the harbour'));
  await until_readable(page, 'end of the piece', 'the last line of the harbour');
  const piece = await read_by_screen_reader(page);
  assert.ok(reads(piece, 'the last line of the harbour') && reads(piece, 'line 40 of the harbour'),
            'the piece\'s end is not read');
  await page.keyboard.press('Escape');
  await until_listed(page);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a pack dropped on the page, and another after it, each opens in place', async () => {
  const page = await chrome.page('litview.html');
  await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
  const drop = async (name, bytes) => {
    const transfer = await page.evaluateHandle(([name, bytes]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      return transfer;
    }, [name, [...bytes]]);
    await page.dispatchEvent('#screen', 'dragover', {dataTransfer: transfer});
    await page.dispatchEvent('#screen', 'drop', {dataTransfer: transfer});
  };
  await drop('TIDE.ZIP', pack);
  await until_listed(page);
  const other = zip([{name: 'GULL.ANS', bytes: with_sauce('a gull over the quay\r\n',
                                                         {title: 'Gull Alone', author: 'Tern', group: 'Tide'})}]);
  await drop('GULL.ZIP', other);
  await until(page, 'the second pack', shows('Gull Alone'));
  await page.keyboard.press('Enter');
  await until(page, 'its piece', shows('a gull over the quay'));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a pack beside the site, named by ?pack=; only a plain name of the site is fetched', async () => {
  const page = await chrome.page('litview.html?pack=TIDE.ZIP');
  await until_listed(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.exitCode === '0', null, {timeout: wait_ms});
  await page.context().close();

  for (const [name, said] of [
           ['../litview.html', '?pack= names a file beside the site, with no folder.'],
           ['MISSING.ZIP', 'the file MISSING.ZIP of this site could not be loaded (the server answered 404)']]) {
    const refused = await chrome.page(`litview.html?pack=${encodeURIComponent(name)}`);
    const alert = refused.getByRole('alert');
    await alert.filter({hasText: said}).waitFor({timeout: wait_ms});
    await refused.context().close();
  }
});

test('a damaged zip lists what it can and says which files it cannot; what is no zip is refused in a line', async () => {
  const page = await chrome.page('litview.html');
  await until(page, 'prompt', shows('Choose menu interface :'), first_screen_ms);
  // The stored KILN.ASC's first byte changed: its CRC no longer matches.
  const damaged = Buffer.from(pack);
  damaged[damaged.indexOf('the kiln at night')] = 'T'.charCodeAt(0);
  await pick(page, 'DAMAGED.ZIP', damaged);
  await until(page, 'the damaged pack', (text) => shows('Harbour at Dawn')(text) &&
      text.some((line) => line.includes('KILN') && line.includes('(unreadable)')));
  // Cut inside its second file: no central directory, listed from the start.
  await pick(page, 'CUT.ZIP', pack.subarray(0, pack.indexOf('HARBOUR.ANS') + 40));
  await until(page, 'the cut pack', shows('cannot be read past its first 2 files'));

  await pick(page, 'TIDE.LZH', Buffer.from('not a zip at all'));
  await page.getByRole('alert')
      .filter({hasText: 'TIDE.LZH is not a zip archive: only zip packs open on the page.'})
      .waitFor({timeout: wait_ms});
  assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '1');
  // The page still opens a good pack after that.
  await pick(page, 'TIDE.ZIP', pack);
  await until_listed(page);
  assert.equal(await page.locator('#failure').textContent(), '');
  await page.context().close();
});

test('the viewer\'s page weighs at most 20 KB more, compressed, than before it opened other packs', () => {
  // What a visit to the viewer's page fetched, gzip -9n, before: 70,149 bytes.
  const before_other_packs = 70149;
  const files = ['litview.html', 'page.js', 'page.css', 'litview.js', 'litview.wasm', 'offline.js'];
  const weight = files.reduce(
      (sum, file) => sum + readFileSync(join(process.env.LITPACK_WEB_SITE, `${file}.gz`)).length, 0);
  console.log(`the viewer's page: ${weight} bytes compressed, ${weight - before_other_packs} more`);
  assert.ok(weight - before_other_packs <= 20 * 1024, `${weight - before_other_packs} bytes more`);
});
