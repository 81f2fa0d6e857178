// Serves the web edition's site on 127.0.0.1 and prints its address.
//   node web/serve.mjs <site directory> [port]   (port 0: any free one)
//
// Only regular files inside the site are served, after their links are
// resolved, and only to GET and HEAD: a link out of the site, a device, a
// FIFO or a file too big to be the site's is refused without being read.
import {constants} from 'node:fs';
import {open, realpath} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
  '.gz': 'application/gzip',
};
// Far more than any file of the site.
export const largest_file_bytes = 16 * 1024 * 1024;
const methods = 'GET, HEAD';

// The file that a request's path names below `root`, or the status that
// refuses it: 400 for a path no address of a file has (badly encoded, an
// encoded slash or NUL), 404 for dot segments and hidden names.
function path_in_site(root, url) {
  let path;
  try {
    path = new URL(url, 'http://host').pathname;
    if (/%(2f|5c|00)/i.test(path))
      return {status: 400};
    path = decodeURIComponent(path);
  } catch {
    return {status: 400};
  }
  if (path.endsWith('/'))
    path += 'index.html';
  const parts = path.split('/').slice(1);
  if (parts.some((part) => /[\0\\]/.test(part)))
    return {status: 400};
  if (parts.some((part) => part === '' || part.startsWith('.')))
    return {status: 404};
  return {file: join(root, ...parts)};
}

// Opens `file` when, links resolved, it is a regular file inside `root`
// and small enough; answers its handle and size, or null. The open does not
// wait for a FIFO's writer, and the last component must not have become a
// link since it was resolved.
async function open_in_site(root, file) {
  let real;
  try {
    real = await realpath(file);
  } catch {
    return null;
  }
  if (!real.startsWith(root + sep))
    return null;
  let handle;
  try {
    handle = await open(real, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
  } catch {
    return null;
  }
  const stat = await handle.stat().catch(() => null);
  if (!stat || !stat.isFile() || stat.size > largest_file_bytes) {
    await handle.close();
    return null;
  }
  return {handle, size: stat.size};
}

// Reads at most `size` bytes, however much the file has grown since.
async function read_whole(handle, size) {
  const body = Buffer.alloc(size);
  let filled = 0;
  while (filled < size) {
    const {bytesRead} = await handle.read(body, filled, size - filled, filled);
    if (bytesRead === 0)
      break;
    filled += bytesRead;
  }
  return body.subarray(0, filled);
}

function accepts_gzip(request) {
  return (request.headers['accept-encoding'] || '')
      .split(',')
      .some((coding) => /^\s*gzip\s*(;\s*q\s*=\s*(?!0(\.0*)?\s*$)[\d.]+\s*)?$/i.test(coding));
}

// A plain answer with no file.
function refuse(response, status, headers) {
  response.writeHead(status, {...headers, 'Content-Type': 'text/plain; charset=utf-8'});
  response.end(`${status}\n`);
}

async function answer(root, request, response) {
  // A body sent with the request is never read: the connection ends with
  // the answer instead of draining it.
  const headers = {};
  if (request.headers['content-length'] || request.headers['transfer-encoding'])
    headers['Connection'] = 'close';
  if (request.method !== 'GET' && request.method !== 'HEAD')
    return refuse(response, 405, {...headers, 'Allow': methods});
  const {file, status} = path_in_site(root, request.url);
  if (status)
    return refuse(response, status, headers);
  // The compressed copy only ever stands for a file that is there.
  const original = await open_in_site(root, file);
  if (!original)
    return refuse(response, 404, headers);
  const compressed = accepts_gzip(request) ? await open_in_site(root, `${file}.gz`) : null;
  if (compressed)
    await original.handle.close();
  const found = compressed || original;
  try {
    const body = await read_whole(found.handle, found.size);
    Object.assign(headers, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    });
    if (compressed)
      headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } finally {
    await found.handle.close();
  }
}

// Answers the server once it listens; its address is in `server.url`.
// Fails when it cannot listen, as on a port already taken, or when the site
// is not a directory that can be read.
export async function serve(site, port = 0) {
  const root = await realpath(site);
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      if (!response.headersSent)
        refuse(response, 500);
      else
        response.destroy();
    });
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}/`;
      done(server);
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [site, port] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node web/serve.mjs <site directory> [port]');
    process.exit(2);
  }
  const server = await serve(site, Number(port || 8037)).catch((error) => {
    console.error(`serve.mjs: cannot serve the site: ${error.message}`);
    process.exit(1);
  });
  console.log(`The web edition is at ${server.url} (Ctrl+C stops the server)`);
}
