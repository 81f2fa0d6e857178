// The screen's text for screen readers: a page of lines, those that
// scrolled off the top since the screen was last filled above the screen's
// own rows, the rows of a bar marked, so that a piece longer than the screen
// can be read whole, at the reader's own pace, until the next screen. The
// region is live: the lines that changed are read out once the screen has
// stood still for a moment, at once when the program waits for a key, and,
// while the text keeps moving (a piece being paced out), at most every two
// seconds, so that the reading follows the text without a line at a time.
export function read_out_screen() {
  const region = document.getElementById('screen-text');
  const settle_ms = 300;
  const longest_wait_ms = 2000;
  // Far more than any piece; beyond it the oldest lines go.
  const most_lines = 10000;
  const lines = [];  // the region's lines: those kept, then the screen's rows
  let kept = [];
  let screen = {text: '', marked: 0};
  let timer = null;
  let waiting_since = null;  // when the oldest change not yet shown came

  function show() {
    clearTimeout(timer);
    timer = null;
    waiting_since = null;
    // A line leaves from the top with its element, so that none of those
    // after it changes and is read again.
    const rows = [...kept, ...screen.text.split('\n')];
    rows.forEach((row, i) => {
      if (!lines[i]) {
        lines[i] = document.createElement('div');
        region.append(lines[i]);
      }
      const marked = i >= kept.length && (screen.marked >>> (i - kept.length) & 1) === 1;
      // Only the lines that changed are read out again.
      const text = marked ? `Highlighted: ${row}` : row;
      if (lines[i].textContent !== text)
        lines[i].textContent = text;
      if (marked)
        lines[i].setAttribute('aria-current', 'true');
      else
        lines[i].removeAttribute('aria-current');
    });
    lines.splice(rows.length).forEach((line) => line.remove());
  }
  function changed() {
    const now = performance.now();
    waiting_since ??= now;
    clearTimeout(timer);
    timer = setTimeout(show, Math.max(0, Math.min(settle_ms, waiting_since + longest_wait_ms - now)));
  }

  return {
    take(text, marked) {
      if (text === screen.text && marked === screen.marked)
        return;
      screen = {text, marked};
      changed();
    },
    keep(text) {
      kept.push(text);
      if (kept.length > most_lines) {
        kept.shift();
        lines.shift()?.remove();
      }
      changed();
    },
    begin_page() {
      kept = [];
      changed();
    },
    settled() {
      if (timer)
        show();
    },
  };
}

// What a piece opened is said to be: its SAUCE title if it has one, else its
// name, and its length in lines up to the end-of-file mark (26) that ends
// what the console shows of it.
export function piece_summary(name, bytes) {
  const end = bytes.indexOf(26);
  const shown = end < 0 ? bytes : bytes.subarray(0, end);
  let count = 0;
  for (const byte of shown)
    count += byte === 10 ? 1 : 0;
  if (shown.length > 0 && shown[shown.length - 1] !== 10)
    ++count;
  let title = '';
  const record = bytes.subarray(bytes.length - 128);
  if (bytes.length >= 128 && new TextDecoder('latin1').decode(record.subarray(0, 7)) === 'SAUCE00')
    title = new TextDecoder('latin1').decode(record.subarray(7, 42)).trim();
  const lines = `${count} ${count === 1 ? 'line' : 'lines'}`;
  return `${title ? `${title} (${name})` : name} opens: ${lines}, kept in the screen's text ` +
      'until the next screen.';
}
