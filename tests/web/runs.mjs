// What the browser tests of both programs share: waiting for the screen to
// show what a step needs, the program's good end, the viewer's catalogue and
// pieces, and the form generator's writer sample with the file the terminal
// build saved for it.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {grab, read_atlas, screen_text} from './screen_reader.mjs';
import {scaled} from './time_scale.mjs';

const source = process.env.LITPACK_SOURCE_DIR;
export const atlas = read_atlas(process.env.LITPACK_GLYPH_ATLAS);

// A wait's deadline, generous: a busy machine makes the test wait longer,
// not fail.
export const wait_ms = scaled(30000);
// The first screen waits for the module to load and compile, which a busy
// machine can make slow.
export const first_screen_ms = scaled(60000);

// Waits until the screen satisfies `ready`; answers the pixels then.
export async function until(page, what, ready, timeout_ms = wait_ms) {
  const give_up = Date.now() + timeout_ms;
  for (;;) {
    const pixels = await grab(page);
    const text = screen_text(pixels, atlas);
    if (ready(text, pixels))
      return {pixels, text};
    if (Date.now() > give_up)
      assert.fail(
          `no ${what} within ${timeout_ms} ms; the page said: ${
              JSON.stringify([...page.errors, ...page.said])}; ` +
          `the screen:\n${text.join('\n')}`);
    await page.waitForTimeout(20);
  }
}

// Waits for the program to end with exit code 0; the page must have raised
// no error meanwhile.
export async function ended_well(page) {
  await page.waitForFunction(
      () => document.body.dataset.exitCode === '0', null, {timeout: wait_ms});
  assert.deepEqual(page.errors, []);
  await page.context().close();
}

export const shows = (needle) => (text) => text.some((row) => row.includes(needle));

export function catalogue() {
  return readFileSync(join(source, 'data/catalogue/catalogue.txt'), 'utf8')
      .split('\n')
      .filter((line) => line && !line.startsWith('#'))
      .map((line) => line.split('\t'));
}

// The lines of a piece that are plain ASCII text, trimmed.
export function piece_lines(base_name) {
  return readFileSync(join(source, 'pack', `${base_name}.lit`), 'latin1')
      .split(/\r?\n/)
      .map((line) => line.trim())
      .filter((line) => /^[ -~]+$/.test(line));
}

// The writer form's values that the terminal run which made the fixture typed,
// one for each field.
const fixtures = join(source, 'tests/appform/fixtures');
export function writer_sample() {
  const values = readFileSync(join(fixtures, 'writer_sample.fields'), 'utf8').split('\n').slice(1);
  values.pop();
  return values;
}

// Saves the filled writer form with `save`; the file downloaded must be the
// terminal build's, byte for byte.
export async function saved_as_the_terminal_saves(page, save) {
  const download = page.waitForEvent('download');
  await save();
  const file = await download;
  assert.equal(file.suggestedFilename(), 'Ni-MORV.APP');
  const bytes = readFileSync(await file.path());
  assert.ok(
      bytes.equals(readFileSync(join(fixtures, 'writer_sample.app'))),
      'the downloaded file differs from the terminal build\'s');
}

// Waits until the screen reader's region holds `text`.
export async function until_readable(page, what, text) {
  await page
      .waitForFunction(
          (text) => document.getElementById('screen-text').textContent.includes(text), text,
          {timeout: wait_ms})
      .catch(() => assert.fail(`the screen reader's region never held the ${what}`));
}

// After a save, leaves the form generator through its closing panels with
// `press` (which takes a DOM key name); a screen reader can read each.
export async function leave_form_generator(page, press) {
  await until(page, 'kind selection again', shows('Apply for position of: Dist Site'));
  await press('Escape');
  for (const [panel, text] of [
           ['thank-you panel', 'Thank you for your interest in Morvane.'],
           ['upload panel', 'Please upload this .ZIP file to:']]) {
    await until(page, panel, shows(text));
    await until_readable(page, panel, text);
    await press('Enter');
  }
  await ended_well(page);
}
