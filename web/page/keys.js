// The keyboard's keys for the program, the browser's own shortcuts left to
// it, and the keys waiting for the program to take them.

// Shortcuts that would take the user away from the page stay the browser's:
// neither program needs them.
function leaves_page(e) {
  if (e.metaKey)
    return true;
  if (e.ctrlKey && !e.altKey && /^([1-9]|w|t|n|q|r|l|Tab|PageUp|PageDown|F4|F5)$/i.test(e.key))
    return true;
  // Alt and a digit picks a tab in Chromium on Linux.
  if (e.altKey && !e.ctrlKey && /^([1-9]|ArrowLeft|ArrowRight|Home|F4)$/.test(e.key))
    return true;
  // The keyboard's own Back, Forward, Home, Refresh and the like.
  return /^(F1|F5|F6|Browser.*)$/.test(e.key);
}
// Paste is the browser's: its text comes to the typing element, wherever
// the focus was.
function pastes(e) {
  return (e.ctrlKey && !e.altKey && /^v$/i.test(e.key)) || (e.shiftKey && e.key === 'Insert');
}
// Keys whose text comes as input events instead: an input method at work,
// a dead key, a phone's keyboard.
function brings_text(e) {
  return e.isComposing || /^(Process|Dead|Unidentified)$/.test(e.key);
}

// The keys for the program, each the DOM's key and code values and the
// modifiers, as many as the BIOS keyboard buffer holds; none is kept once
// the run has `ended()`.
export function key_queue(ended) {
  const capacity = 4096;
  const keys = [];
  let wake_program = null;
  let wake_timer = null;
  return {
    push(key) {
      if (ended() || keys.length >= capacity)
        return;
      keys.push(key);
      if (wake_program) {
        clearTimeout(wake_timer);
        const wake = wake_program;
        wake_program = null;
        wake();
      }
    },
    // Done once a key waits, or after `timeout_ms` unless that is negative.
    wait(timeout_ms) {
      return new Promise((resolve) => {
        if (keys.length > 0)
          return resolve();
        wake_program = resolve;
        if (timeout_ms >= 0)
          wake_timer = setTimeout(() => {
            wake_program = null;
            resolve();
          }, timeout_ms);
      });
    },
    take() { return keys.shift() || null; },
    clear() { keys.length = 0; },
  };
}

// The keyboard's keys go to `push`, but for those whose text comes to the
// typing element `text`; each key lets the page make sound (`on_gesture`).
export function take_keyboard(push, ended, text, on_gesture) {
  window.addEventListener('keydown', (e) => {
    on_gesture();
    if (ended() || brings_text(e) || leaves_page(e))
      return;
    if (pastes(e))
      return text.focus();
    // Taken here, the key brings no input event as well.
    e.preventDefault();
    // AltGr types a character of its own, not Ctrl or Alt with one.
    const alt_graph = e.getModifierState && e.getModifierState('AltGraph');
    push({
      key: e.key,
      code: e.code,
      shift: e.shiftKey,
      alt: e.altKey && !alt_graph,
      ctrl: e.ctrlKey && !alt_graph
    });
  });
}
