// The program's files as the page sees them. A file is finished when a
// handle that wrote it is closed, or when it is moved into place under its
// name: one whose name matches the pattern `offered` is then offered as a
// download. A file of the pack opened to be read is a piece, told to
// `opened` with its name and bytes.
export function watch_files(fs, offered, opened) {
  function offer(path) {
    const name = path.split('/').pop();
    if (!offered || !new RegExp(offered, 'i').test(name))
      return;
    const url = URL.createObjectURL(
        new Blob([fs.readFile(path)], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  const open = fs.open;
  let reading = false;  // the file read whole opens it again
  fs.open = function() {
    const stream = open.apply(this, arguments);
    if (!reading && (stream.flags & 3) === 0 && stream.path.startsWith('/pack/')) {
      reading = true;
      try {
        opened(stream.path.split('/').pop(), fs.readFile(stream.path));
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
