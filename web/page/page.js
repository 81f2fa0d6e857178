// The page around a program's module, put together from the ES modules
// beside it, one job each, which the build bundles with it into the site's
// one page.js. The program's module calls the page* functions (see
// platform/host/web/page.h); nothing here runs while the program waits for a
// key, unless the blink is on the screen.
import {pc_speaker} from './audio.js';
import {watch_files} from './files.js';
import {key_queue, take_keyboard} from './keys.js';
import {show_screen} from './layout.js';
import {load_program} from './loading.js';
import {pack_beside, take_packs} from './packs.js';
import {start_run} from './runs.js';
import {piece_summary, read_out_screen} from './screen_text.js';
import {show_keys} from './touch_keys.js';
import {take_text} from './typing.js';

const status = document.getElementById('status');
const failure = document.getElementById('failure');
const said = document.getElementById('said');
const program = document.body.dataset.program;
const offered = document.body.dataset.offerFiles;  // a pattern of file names
const screen = show_screen();
const screen_text = read_out_screen();
const speaker = pc_speaker();
let ended = false;
const keys = key_queue(() => ended);
const text = take_text(keys.push);
take_keyboard(keys.push, () => ended, text, speaker.start);
window.addEventListener('pointerdown', speaker.start);
show_keys((key) => {
  text.finish();
  keys.push(key);
});
const yield_channel = new MessageChannel();
let yield_done = null;
yield_channel.port1.onmessage = () => yield_done();

// What went wrong, said in plain words with what to do. Only the first
// failure is told: any later one follows from it.
function tell_failure(message) {
  if (ended)
    return;
  ended = true;
  speaker.silence();
  failure.textContent = message;
}
function failed(what) {
  tell_failure(`${program} stopped on an error (${what}). Reload the page to run it again.`);
}

let opened = null;  // the name of the other pack of the run, if any
function run(other_pack) {
  opened = other_pack && other_pack.name;
  ended = false;
  keys.clear();
  speaker.silence();
  failure.textContent = '';
  status.textContent = '';
  delete document.body.dataset.exitCode;
  start_run(base, other_pack);
}
take_packs(run, tell_failure);
const loaded = load_program({
  program,
  tell_failure,
  failed,
  other_pack: (fetch_file) => pack_beside(program, fetch_file),
  run,
});

const base = {
  ...loaded,
  canvas: screen.canvas,
  preRun: [() => watch_files(window.Module.FS, offered, (name, bytes) => {
    said.textContent = piece_summary(name, bytes);
  })],
  onAbort: failed,
  pageShow: screen.show,
  pageText: screen_text.take,
  pageKeepText: screen_text.keep,
  pageBeginText: screen_text.begin_page,
  // Timers wait at least 4 ms once nested; shorter waits yield to the page
  // through a message instead.
  pageSleep(ms) {
    return new Promise((resolve) => {
      if (ms >= 4) {
        setTimeout(resolve, ms);
      } else {
        yield_done = resolve;
        yield_channel.port2.postMessage(0);
      }
    });
  },
  pageWaitForKey(timeout_ms) {
    screen_text.settled();
    return keys.wait(timeout_ms);
  },
  pageTakeKey: keys.take,
  pageTone: speaker.tone,
  pageSilence: speaker.silence,
  pageEnded(exit_code) {
    ended = true;
    screen_text.settled();
    document.body.dataset.exitCode = exit_code;
    status.textContent = 'The program has ended. Reload the page to run it again.';
  },
  pageRefused(problem) {
    tell_failure(`${opened} ${problem}.`);
    document.body.dataset.exitCode = 1;
  },
};
window.Module = base;
