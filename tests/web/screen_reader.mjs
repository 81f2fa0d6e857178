// Reads the PC's screen back from the page's canvas: each 8x16 cell's pixels
// matched against the glyph atlas the build made, and its two colours.
import {readFileSync} from 'node:fs';

export const columns = 80;
export const rows = 25;

// The atlas as the build wrote it: 256 lines of 16 bytes in C++.
export function read_atlas(path) {
  const glyphs =
      [...readFileSync(path, 'utf8').matchAll(/\{(0x[0-9A-F]{2}(?:, 0x[0-9A-F]{2}){15})\}/g)].map(
          (m) => m[1].split(', ').map(Number));
  if (glyphs.length !== 256)
    throw new Error(`${path}: ${glyphs.length} glyphs, not 256`);
  return glyphs;
}

// The PC's pixels as the page's canvas shows them, each read at its centre
// from the canvas's device pixels.
export async function grab(page) {
  const data = await page.evaluate(([width, height]) => {
    const canvas = document.getElementById('screen');
    const pixels = new Uint8Array(width * height * 4);
    // Nothing is drawn before the first picture.
    const shown = canvas.width > 0 ?
        canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data :
        null;
    for (let y = 0; shown && y < height; ++y) {
      const from_y = Math.floor((y + 0.5) * canvas.height / height);
      for (let x = 0; x < width; ++x) {
        const from = (from_y * canvas.width + Math.floor((x + 0.5) * canvas.width / width)) * 4;
        pixels.set(shown.subarray(from, from + 4), (y * width + x) * 4);
      }
    }
    let text = '';
    for (let i = 0; i < pixels.length; i += 8192)
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 8192));
    return btoa(text);
  }, [columns * 8, rows * 16]);
  return Buffer.from(data, 'base64');
}

function colour_at(pixels, x, y) {
  const i = (y * columns * 8 + x) * 4;
  return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
}

// One cell: its code (-1 when no glyph matches), foreground and background
// colours as 0xRRGGBB.
export function cell(pixels, atlas, row, column) {
  const x0 = column * 8, y0 = row * 16;
  const first = colour_at(pixels, x0, y0);
  const lines = [];
  let other = first;
  for (let y = 0; y < 16; ++y) {
    let bits = 0;
    for (let x = 0; x < 8; ++x) {
      const c = colour_at(pixels, x0 + x, y0 + y);
      if (c !== first) {
        bits |= 0x80 >> x;
        other = c;
      }
    }
    lines.push(bits);
  }
  const same = (glyph, invert) =>
      glyph.every((bits, y) => bits === (invert ? ~lines[y] & 0xFF : lines[y]));
  let code = atlas.findIndex((g) => same(g, false));
  if (code >= 0)
    return {code, fg: other, bg: first};
  code = atlas.findIndex((g) => same(g, true));
  return {code, fg: first, bg: other};
}

// A row's text: ASCII as itself, any other code as '?'.
export function row_text(pixels, atlas, row) {
  let text = '';
  for (let column = 0; column < columns; ++column) {
    const {code} = cell(pixels, atlas, row, column);
    text += code === 0 || code === 0xFF ? ' ' :
        code >= 0x20 && code < 0x7F     ? String.fromCharCode(code) :
                                          '?';
  }
  return text;
}

export function screen_text(pixels, atlas) {
  return Array.from({length: rows}, (_, row) => row_text(pixels, atlas, row));
}
