// Text that comes as text rather than as keys (an input method, a dead
// key's character, a paste, a phone's keyboard) arrives in the typing
// element and is taken from it as the keys that type it. While an input
// method composes, its plain letters and digits are taken as they come, and
// what it then changes of them is undone with Backspace; the rest waits for
// the composition's end.
export function take_text(push_key) {
  const typing = document.getElementById('typing');
  const named = (key) => ({key, code: '', shift: false, alt: false, ctrl: false});
  // A line break types Enter and a tab Tab; the key table drops any other
  // control character, which no key typed as text.
  const key_of = (character) =>
      named(character === '\n' ? 'Enter' : character === '\t' ? 'Tab' : character);
  let composing = false;
  let taken = [];  // the characters of the composition taken so far

  function take() {
    const text = [...typing.value];
    let same = 0;
    while (same < taken.length && same < text.length && taken[same] === text[same])
      ++same;
    for (let i = same; i < taken.length; ++i)
      push_key(named('Backspace'));
    let end = text.length;
    if (composing) {
      end = same;
      while (end < text.length && /^[A-Za-z0-9]$/.test(text[end]))
        ++end;
    }
    text.slice(same, end).forEach((character) => push_key(key_of(character)));
    taken = text.slice(0, end);
    if (!composing) {
      typing.value = '';
      taken = [];
    }
  }

  typing.addEventListener('compositionstart', () => {
    composing = true;
  });
  typing.addEventListener('compositionend', () => {
    composing = false;
    take();
  });
  typing.addEventListener('input', take);
  // Backspace in an empty field deletes nothing, so it brings no input.
  typing.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'deleteContentBackward' && typing.value === '') {
      e.preventDefault();
      push_key(named('Backspace'));
    }
  });
  const focus = () => typing.focus({preventScroll: true});
  focus();

  return {
    focus,
    // Ends a composition that a key on screen interrupts.
    finish() {
      if (composing) {
        composing = false;
        take();
      }
    },
  };
}
