// A run of the program, on another pack than its own when one is given: the
// pack's file in the module's file system, named by its one argument. A run
// that a later one replaces stays suspended for good: the page functions
// answer it no more, and what it waits for never comes. `base` is the
// module's options with the page functions; the run's own copy of them is
// the page's Module while it lasts.
export function start_run(base, other_pack) {
  const options = Object.assign({}, base);
  for (const name of Object.keys(base).filter((key) => key.startsWith('page'))) {
    const waits = name === 'pageSleep' || name === 'pageWaitForKey';
    options[name] = (...args) => {
      if (window.Module !== options)
        return waits ? new Promise(() => {}) : null;
      const result = base[name](...args);
      return waits ?
          result.then((value) => window.Module === options ? value : new Promise(() => {})) :
          result;
    };
  }
  // The module takes its preRun functions out of the list it is given.
  options.preRun = [...base.preRun];
  if (other_pack) {
    const path = `/packs/${other_pack.name}`;
    options.arguments = [path];
    options.preRun.push(() => {
      options.FS.mkdir('/packs');
      options.FS.writeFile(path, new Uint8Array(other_pack.bytes));
    });
  }
  window.Module = options;
  litpack_module(options);
}
