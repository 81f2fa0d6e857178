// The keys on screen, for fingers: shown where the pointer is coarse or
// cannot hover (the page's head says so before it is drawn), once the page
// is touched, or when the reader asks for them.
// A key tapped leaves the focus where it was, so that a phone's keyboard
// stays up.
export function show_keys(press) {
  const toggle = document.getElementById('keys-toggle');
  function shown(on) {
    document.documentElement.classList.toggle('keys-shown', on);
    toggle.setAttribute('aria-pressed', String(on));
  }
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => press({
      key: button.dataset.key,
      code: button.dataset.code || '',
      shift: 'shift' in button.dataset,
      alt: 'alt' in button.dataset,
      ctrl: false
    }));
  }
  toggle.addEventListener('mousedown', (e) => e.preventDefault());
  const showing = () => document.documentElement.classList.contains('keys-shown');
  toggle.addEventListener('click', () => shown(!showing()));
  function on_touch(e) {
    if (e.target === toggle)
      return;
    window.removeEventListener('touchstart', on_touch);
    shown(true);
  }
  window.addEventListener('touchstart', on_touch, {passive: true});
  shown(showing());
}
