// The page around a program's module: its files loaded, or what keeps it
// from starting said in plain words; the screen on a canvas, the keys typed
// or tapped on screen, text from input methods and pastes, the screen's text
// for screen readers, the PC speaker through Web Audio, and, where the page
// asks for it, each finished file that the program saves offered as a
// download. The module calls the page* functions (see
// platform/host/web/page.h); nothing here runs while the program waits for a
// key, unless the blink is on the screen.
'use strict';

// The screen on the page's canvas at the device's own pixels, the PC's
// pixels drawn nearest-neighbour so that every edge stays sharp: at the
// largest whole multiple of them that fits, in the 4:3 shape of the PC's
// monitor. Where device pixels are small (two or more to a CSS pixel, as on
// a phone) it fills what fits instead: a pixel one device pixel wider than
// its neighbour is too small to see there, and the larger screen is what
// makes 80 columns readable.
function show_screen() {
  const view = document.getElementById('view');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  // The PC's own pixels, as the program last showed them.
  const pixels = document.createElement('canvas');
  const pixels_context = pixels.getContext('2d');
  pixels.width = pixels.height = 0;
  // The monitor's height to its width.
  const shape = 3 / 4;

  let frame = 0;
  function draw_now() {
    frame = 0;
    context.imageSmoothingEnabled = false;
    context.drawImage(pixels, 0, 0, canvas.width, canvas.height);
  }
  // Once a frame at most: a program may show many pictures in one task, and
  // scaling each costs more than making it.
  function draw() {
    if (!frame)
      frame = requestAnimationFrame(draw_now);
  }

  // In device pixels: the largest box of the monitor's shape in `width` by
  // `height`.
  function screen_size(width, height, ratio) {
    const step = pixels.width;
    const fit = Math.min(width / step, height / (step * shape));
    const wide = fit >= 1 && ratio < 2 ? Math.floor(fit) * step :
                                         Math.floor(Math.min(width, height / shape));
    return [wide, Math.floor(wide * shape)];
  }

  function place() {
    if (!pixels.width)
      return;
    const ratio = window.devicePixelRatio || 1;
    const box = view.getBoundingClientRect();
    const room = [Math.floor(box.width * ratio), Math.floor(box.height * ratio)];
    const [width, height] = screen_size(room[0], room[1], ratio);
    // Centred on whole device pixels of the page, so that nothing between
    // the canvas and the glass resamples it.
    const left = Math.round(box.left * ratio + (room[0] - width) / 2);
    const top = Math.round(box.top * ratio + (room[1] - height) / 2);
    canvas.style.left = `${left / ratio - box.left}px`;
    canvas.style.top = `${top / ratio - box.top}px`;
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      draw();
    }
  }
  new ResizeObserver(place).observe(view);
  // A window moved to a screen of other pixels keeps its size in CSS pixels.
  (function watch_ratio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => {
          place();
          watch_ratio();
        }, {once: true});
  })();

  return {
    canvas,
    show(rgba, width, height) {
      if (pixels.width !== width || pixels.height !== height) {
        pixels.width = width;
        pixels.height = height;
        place();
      }
      const data = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      pixels_context.putImageData(new ImageData(data, width, height), 0, 0);
      draw();
    },
  };
}

// The screen's text for screen readers: a page of lines, those that
// scrolled off the top since the screen was last filled above the screen's
// own rows, the rows of a bar marked, so that a piece longer than the screen
// can be read whole, at the reader's own pace, until the next screen. The
// region is live: the lines that changed are read out once the screen has
// stood still for a moment, at once when the program waits for a key, and,
// while the text keeps moving (a piece being paced out), at most every two
// seconds, so that the reading follows the text without a line at a time.
function read_out_screen() {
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
function piece_summary(name, bytes) {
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

// Text that comes as text rather than as keys (an input method, a dead
// key's character, a paste, a phone's keyboard) arrives in the typing
// element and is taken from it as the keys that type it. While an input
// method composes, its plain letters and digits are taken as they come, and
// what it then changes of them is undone with Backspace; the rest waits for
// the composition's end.
function take_text(push_key) {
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

// The keys on screen, for fingers: shown where the pointer is coarse or
// cannot hover (the page's head says so before it is drawn), once the page
// is touched, or when the reader asks for them.
// A key tapped leaves the focus where it was, so that a phone's keyboard
// stays up.
function show_keys(press) {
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

var Module = (function() {
  const status = document.getElementById('status');
  const failure = document.getElementById('failure');
  const said = document.getElementById('said');
  const offered = document.body.dataset.offerFiles;  // a pattern of file names
  const screen = show_screen();
  const screen_text = read_out_screen();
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
  // Paste is the browser's: its text comes to the typing element, wherever
  // the focus was.
  function pastes(e) {
    return (e.ctrlKey && !e.altKey && /^v$/i.test(e.key)) || (e.shiftKey && e.key === 'Insert');
  }

  // A key for the program: the DOM's key and code values, and the modifiers.
  function push_key(key) {
    if (ended || keys.length >= key_capacity)
      return;
    keys.push(key);
    if (wake_program) {
      clearTimeout(wake_timer);
      const wake = wake_program;
      wake_program = null;
      wake();
    }
  }

  // Keys whose text comes as input events instead: an input method at work,
  // a dead key, a phone's keyboard.
  function brings_text(e) {
    return e.isComposing || /^(Process|Dead|Unidentified)$/.test(e.key);
  }

  function on_key(e) {
    start_audio();
    if (ended || brings_text(e) || leaves_page(e))
      return;
    if (pastes(e))
      return text.focus();
    // Taken here, the key brings no input event as well.
    e.preventDefault();
    // AltGr types a character of its own, not Ctrl or Alt with one.
    const alt_graph = e.getModifierState && e.getModifierState('AltGraph');
    push_key({
      key: e.key,
      code: e.code,
      shift: e.shiftKey,
      alt: e.altKey && !alt_graph,
      ctrl: e.ctrlKey && !alt_graph
    });
  }
  const text = take_text(push_key);
  window.addEventListener('keydown', on_key);
  window.addEventListener('pointerdown', start_audio);
  show_keys((key) => {
    text.finish();
    push_key(key);
  });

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
  // moved into place under its name. A file of the pack opened to be read is
  // a piece, which a screen reader is told of.
  function watch_files() {
    const fs = Module.FS;
    const open = fs.open;
    let reading = false;  // the file read whole opens it again
    fs.open = function() {
      const stream = open.apply(this, arguments);
      if (!reading && (stream.flags & 3) === 0 && stream.path.startsWith('/pack/')) {
        reading = true;
        try {
          said.textContent =
              piece_summary(stream.path.split('/').pop(), fs.readFile(stream.path));
        } finally {
          reading = false;
        }
      }
      return stream;
    };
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
    failure.textContent = text;
  }
  const try_again = 'Reload the page to try again; if that does not help, try again ' +
      'later, as the site may be in the middle of an update.';
  // A file by its name, without the version the page asks for it under.
  const name_of = (address) => address.split('?')[0].split('/').pop();
  const missing = (file, why) => `${program} cannot start: the file ${name_of(file)} of this ` +
      `site could not be loaded (${why}). ${try_again}`;
  const damaged = (file, why) => `${program} cannot start: the file ${name_of(file)} of this ` +
      `site is damaged (${why}). ${try_again}`;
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
  const {module: module_file, wasm: wasm_file} = document.body.dataset;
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
  function load_module(other_pack) {
    const script = document.createElement('script');
    script.src = module_file;
    // A script that does not run through (its own error is told too) has
    // defined no program.
    script.onload = () => typeof litpack_module === 'function' ?
        run(other_pack) :
        tell_failure(damaged(module_file, 'it defines no program'));
    script.onerror = () => tell_failure(missing(module_file, 'no answer'));
    document.body.append(script);
  }
  // Another pack than the module's, to open first: one beside the site that
  // the address names (?pack=NAME.ZIP), a plain file name, no folder.
  function pack_beside() {
    const name = new URLSearchParams(location.search).get('pack');
    if (name === null || !('opensPacks' in document.body.dataset))
      return Promise.resolve(null);
    if (!/^[^/\\.][^/\\]*$/.test(name))
      return Promise.reject(new LoadFailure(
          `${program} cannot open ${name}: ?pack= names a file beside the site, with no folder.`));
    return fetch_file(encodeURIComponent(name)).then((bytes) => ({name, bytes}));
  }
  function load_program() {
    if (typeof WebAssembly !== 'object')
      return tell_failure(no_webassembly);
    wasm = fetch_file(wasm_file);
    wasm.catch(load_failed);
    const pack_file = document.body.dataset.pack;
    const packs = pack_file ? fetch_file(pack_file) : Promise.resolve(null);
    Promise.all([packs, pack_beside()]).then(([bytes, other_pack]) => {
      pack = {file: pack_file, bytes};
      load_module(other_pack);
    }, load_failed);
  }

  // A run of the program, on another pack than its own when one is given:
  // the pack's file in the module's file system, named by its one argument.
  // A run that a later one replaces stays suspended for good: the page
  // functions answer it no more, and what it waits for never comes.
  let opened = null;  // the name of the other pack of the run, if any
  function run(other_pack) {
    const options = Object.assign({}, base);
    for (const name of Object.keys(base).filter((key) => key.startsWith('page'))) {
      const waits = name === 'pageSleep' || name === 'pageWaitForKey';
      options[name] = (...args) => {
        if (Module !== options)
          return waits ? new Promise(() => {}) : null;
        const result = base[name](...args);
        return waits ? result.then((value) => Module === options ? value : new Promise(() => {})) :
                       result;
      };
    }
    // The module takes its preRun functions out of the list it is given.
    options.preRun = [...base.preRun];
    opened = other_pack && other_pack.name;
    if (other_pack) {
      const path = `/packs/${other_pack.name}`;
      options.arguments = [path];
      options.preRun.push(() => {
        options.FS.mkdir('/packs');
        options.FS.writeFile(path, new Uint8Array(other_pack.bytes));
      });
    }
    ended = false;
    keys.length = 0;
    silence();
    failure.textContent = '';
    status.textContent = '';
    delete document.body.dataset.exitCode;
    Module = options;
    litpack_module(options);
  }
  // A pack from the disk, picked or dropped: its name as the screen can
  // show it, no folder in it.
  const largest_pack = 256 * 1024 * 1024;
  function open_file(file) {
    const name = file.name.replace(/[\x00-\x1f\x7f/\\]/g, '_').replace(/^\./, '_') || 'PACK.ZIP';
    if (file.size > largest_pack)
      return tell_failure(`${name} is larger than the ${largest_pack >> 20} MB a pack may be.`);
    file.arrayBuffer().then((bytes) => run({name, bytes}),
                            (e) => tell_failure(`${name} cannot be read (${e.message}).`));
  }
  if ('opensPacks' in document.body.dataset) {
    const picker = document.getElementById('pack-file');
    picker.addEventListener('change', () => {
      if (picker.files.length > 0)
        open_file(picker.files[0]);
      picker.value = '';
    });
    const carries_files = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
    window.addEventListener('dragover', (e) => {
      if (carries_files(e))
        e.preventDefault();
    });
    window.addEventListener('drop', (e) => {
      if (!carries_files(e))
        return;
      e.preventDefault();
      if (e.dataTransfer.files.length > 0)
        open_file(e.dataTransfer.files[0]);
    });
  }
  // A script that cannot run before the program starts is damaged; an error
  // after that is the program's.
  window.addEventListener('error', (e) => {
    const file = name_of(e.filename || '');
    if (!module_started && file)
      tell_failure(damaged(file, e.message));
    else
      failed(e.message);
  });
  load_program();

  const base = {
    canvas: screen.canvas,
    preRun: [watch_files],
    onAbort: failed,
    onRuntimeInitialized() { module_started = true; },
    instantiateWasm(imports, receive) {
      wasm.then((bytes) => WebAssembly.instantiate(bytes, imports).catch((e) => {
            throw new LoadFailure(damaged(wasm_file, e.message));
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
      screen_text.settled();
      document.body.dataset.exitCode = exit_code;
      status.textContent = 'The program has ended. Reload the page to run it again.';
    },
    pageRefused(problem) {
      tell_failure(`${opened} ${problem}.`);
      document.body.dataset.exitCode = 1;
    },
  };
  return base;
})();
