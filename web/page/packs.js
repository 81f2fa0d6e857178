// Another pack than the module's, on a page that opens packs: one beside
// the site that the address names (?pack=NAME.ZIP), or one from the disk,
// picked or dropped.
import {LoadFailure} from './loading.js';

const opens_packs = () => 'opensPacks' in document.body.dataset;

// The pack beside the site to open first, fetched by `fetch_file`, or null:
// a plain file name, no folder.
export function pack_beside(program, fetch_file) {
  const name = new URLSearchParams(location.search).get('pack');
  if (name === null || !opens_packs())
    return Promise.resolve(null);
  if (!/^[^/\\.][^/\\]*$/.test(name))
    return Promise.reject(new LoadFailure(
        `${program} cannot open ${name}: ?pack= names a file beside the site, with no folder.`));
  return fetch_file(encodeURIComponent(name)).then((bytes) => ({name, bytes}));
}

// A pack picked or dropped is read, then `run({name, bytes})`: its name as
// the screen can show it, no folder in it.
export function take_packs(run, tell_failure) {
  if (!opens_packs())
    return;
  const largest_pack = 256 * 1024 * 1024;
  function open_file(file) {
    const name = file.name.replace(/[\x00-\x1f\x7f/\\]/g, '_').replace(/^\./, '_') || 'PACK.ZIP';
    if (file.size > largest_pack)
      return tell_failure(`${name} is larger than the ${largest_pack >> 20} MB a pack may be.`);
    file.arrayBuffer().then((bytes) => run({name, bytes}),
                            (e) => tell_failure(`${name} cannot be read (${e.message}).`));
  }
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
