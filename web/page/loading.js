// The program's files loaded, or what keeps it from starting said in plain
// words with what to do.

// A failure while loading, its message already in the page's words.
export class LoadFailure extends Error {}

const try_again = 'Reload the page to try again; if that does not help, try again ' +
    'later, as the site may be in the middle of an update.';
// A file by its name, without the version the page asks for it under.
const name_of = (address) => address.split('?')[0].split('/').pop();

// The module's files are fetched here rather than by the module, so that a
// file missing or damaged is told as such (to `tell_failure`): the pack
// (where the page has one) and `other_pack(fetch_file)`, the pack to open
// first if any, before the module's script runs, as the script takes it at
// once; the WebAssembly meanwhile. Then `run(other_pack)` starts the
// program. An error that is the program's own goes to `failed`. Returns the
// module's options that take its files.
export function load_program({program, tell_failure, failed, other_pack, run}) {
  const missing = (file, why) => `${program} cannot start: the file ${name_of(file)} of this ` +
      `site could not be loaded (${why}). ${try_again}`;
  const damaged = (file, why) => `${program} cannot start: the file ${name_of(file)} of this ` +
      `site is damaged (${why}). ${try_again}`;
  const no_webassembly = `${program} needs WebAssembly, which this browser lacks or has ` +
      'turned off. Open the page in a recent Firefox, Chrome, Edge or Safari, or turn ' +
      'WebAssembly on in this one, then reload the page.';
  const {module: module_file, wasm: wasm_file, pack: pack_file} = document.body.dataset;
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
  function load_module(other) {
    const script = document.createElement('script');
    script.src = module_file;
    // A script that does not run through (its own error is told too) has
    // defined no program.
    script.onload = () => typeof litpack_module === 'function' ?
        run(other) :
        tell_failure(damaged(module_file, 'it defines no program'));
    script.onerror = () => tell_failure(missing(module_file, 'no answer'));
    document.body.append(script);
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

  if (typeof WebAssembly !== 'object') {
    tell_failure(no_webassembly);
  } else {
    wasm = fetch_file(wasm_file);
    wasm.catch(load_failed);
    const packs = pack_file ? fetch_file(pack_file) : Promise.resolve(null);
    Promise.all([packs, other_pack(fetch_file)]).then(([bytes, other]) => {
      pack = {file: pack_file, bytes};
      load_module(other);
    }, load_failed);
  }

  return {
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
  };
}
