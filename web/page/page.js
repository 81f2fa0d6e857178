// The page around a program's module: its files loaded, or what keeps it
// from starting said in plain words; the screen on a canvas, the keys typed,
// the PC speaker through Web Audio, and, where the page asks for it, each
// finished file that the program saves offered as a download. The module
// calls the page* functions (see platform/host/web/page.h); nothing here runs
// while the program waits for a key, unless the blink is on the screen.
'use strict';

var Module = (function() {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const status = document.getElementById('status');
  const offered = document.body.dataset.offerFiles;  // a pattern of file names
  // As many as the BIOS keyboard buffer holds.
  const key_capacity = 4096;
  const keys = [];
  let wake_program = null;
  let wake_timer = null;
  let ended = false;
  const yield_channel = new MessageChannel();
  let yield_done = null;
  yield_channel.port1.onmessage = () => yield_done();

  // The speaker: a square wave, once a gesture has let the page make sound.
  // A running audio context works even when silent, so it is suspended
  // whenever the speaker is off, once the last tone has been heard.
  let audio = null;
  let speaker = null;
  function start_audio() {
    if (audio || !window.AudioContext)
      return;
    audio = new AudioContext();
    audio.suspend();
  }
  // The audio clock stands still until the output has started, which can
  // take longer than a short beep: a tone lasts on that clock as long as it
  // was on.
  function stop_tone() {
    if (speaker) {
      speaker.stop(speaker.from + (performance.now() - speaker.since) / 1000);
      speaker = null;
    }
  }
  function silence() {
    const last = speaker;
    stop_tone();
    if (last)
      last.onended = () => {
        if (!speaker)
          audio.suspend();
      };
  }
  function tone(hz) {
    if (!audio || (speaker && speaker.frequency.value === hz))
      return;
    stop_tone();
    audio.resume();
    const gain = audio.createGain();
    gain.gain.value = 0.05;
    gain.connect(audio.destination);
    speaker = audio.createOscillator();
    speaker.type = 'square';
    speaker.frequency.value = hz;
    speaker.connect(gain);
    speaker.from = audio.currentTime;
    speaker.since = performance.now();
    speaker.start(speaker.from);
  }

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

  function on_key(e) {
    start_audio();
    if (ended || e.isComposing || leaves_page(e))
      return;
    e.preventDefault();
    if (keys.length >= key_capacity)
      return;
    // AltGr types a character of its own, not Ctrl or Alt with one.
    const alt_graph = e.getModifierState && e.getModifierState('AltGraph');
    keys.push({
      key: e.key,
      code: e.code,
      shift: e.shiftKey,
      alt: e.altKey && !alt_graph,
      ctrl: e.ctrlKey && !alt_graph
    });
    if (wake_program) {
      clearTimeout(wake_timer);
      const wake = wake_program;
      wake_program = null;
      wake();
    }
  }
  window.addEventListener('keydown', on_key);
  window.addEventListener('pointerdown', start_audio);

  function offer(path) {
    const name = path.split('/').pop();
    if (!offered || !new RegExp(offered, 'i').test(name))
      return;
    const url = URL.createObjectURL(
        new Blob([Module.FS.readFile(path)], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // A file is finished when a handle that wrote it is closed, or when it is
  // moved into place under its name.
  function watch_files() {
    const fs = Module.FS;
    const close = fs.close;
    fs.close = function(stream) {
      const written = (stream.flags & 3) !== 0 ? stream.path : null;
      const result = close.apply(this, arguments);
      if (written)
        offer(written);
      return result;
    };
    const rename = fs.rename;
    fs.rename = function(old_path, new_path) {
      const result = rename.apply(this, arguments);
      offer(new_path);
      return result;
    };
  }

  // What went wrong, said in plain words with what to do. Only the first
  // failure is told: any later one follows from it.
  const program = document.body.dataset.program;
  function tell_failure(text) {
    if (ended)
      return;
    ended = true;
    silence();
    status.className = 'failure';
    status.textContent = text;
  }
  const try_again = 'Reload the page to try again; if that does not help, the site ' +
      'needs its files built again (make web).';
  const missing = (file, why) => `${program} cannot start: the file ${file} of this site ` +
      `could not be loaded (${why}). ${try_again}`;
  const damaged = (file, why) =>
      `${program} cannot start: the file ${file} of this site is damaged (${why}). ${try_again}`;
  const no_webassembly = `${program} needs WebAssembly, which this browser lacks or has ` +
      'turned off. Open the page in a recent Firefox, Chrome, Edge or Safari, or turn ' +
      'WebAssembly on in this one, then reload the page.';
  function failed(what) {
    tell_failure(`${program} stopped on an error (${what}). Reload the page to run it again.`);
  }
  // A failure while loading, its message already in the page's words.
  class LoadFailure extends Error {}

  // The module's files are fetched here rather than by the module, so that
  // a file missing or damaged is told as such: the pack (where the page has
  // one) before the module's script runs, as the script takes it at once;
  // the WebAssembly meanwhile.
  let module_started = false;
  let wasm = null;
  let pack = null;
  function fetch_file(file) {
    return fetch(file).then(
        (response) => {
          if (!response.ok)
            throw new LoadFailure(missing(file, `the server answered ${response.status}`));
          return response.arrayBuffer();
        },
        () => {
          throw new LoadFailure(missing(file, 'the connection failed; check the network'));
        });
  }
  function load_failed(error) {
    if (error instanceof LoadFailure)
      tell_failure(error.message);
    else
      failed(error.message);
  }
  function load_module() {
    const script = document.createElement('script');
    script.src = `${program}.js`;
    script.onerror = () => tell_failure(missing(`${program}.js`, 'no answer'));
    document.body.append(script);
  }
  function load_program() {
    if (typeof WebAssembly !== 'object')
      return tell_failure(no_webassembly);
    wasm = fetch_file(`${program}.wasm`);
    wasm.catch(load_failed);
    const pack_file = document.body.dataset.pack;
    if (!pack_file)
      return load_module();
    fetch_file(pack_file).then((bytes) => {
      pack = {file: pack_file, bytes};
      load_module();
    }, load_failed);
  }
  // A script that cannot run before the program starts is damaged; an error
  // after that is the program's.
  window.addEventListener('error', (e) => {
    const file = (e.filename || '').split('/').pop();
    if (!module_started && file)
      tell_failure(damaged(file, e.message));
    else
      failed(e.message);
  });
  load_program();

  return {
    canvas: canvas,
    preRun: [watch_files],
    onAbort: failed,
    onRuntimeInitialized() { module_started = true; },
    instantiateWasm(imports, receive) {
      wasm.then((bytes) => WebAssembly.instantiate(bytes, imports).catch((e) => {
            throw new LoadFailure(damaged(`${program}.wasm`, e.message));
          }))
          .then((result) => receive(result.instance, result.module))
          .catch(load_failed);
      return {};
    },
    // The pack as fetched; one of another size than the module was built
    // with is damaged.
    getPreloadedPackage(file, size) {
      if (pack.bytes.byteLength !== size) {
        const why = `${pack.bytes.byteLength} bytes where ${size} were expected`;
        tell_failure(damaged(pack.file, why));
        throw new LoadFailure(why);
      }
      return pack.bytes;
    },
    pageShow(rgba, width, height) {
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    },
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
    pageTakeKey() { return keys.shift() || null; },
    pageTone: tone,
    pageSilence: silence,
    pageEnded(exit_code) {
      ended = true;
      document.body.dataset.exitCode = exit_code;
      status.textContent = 'The program has ended. Reload the page to run it again.';
    },
  };
})();
