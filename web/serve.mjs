// Serves the web edition's site on 127.0.0.1 and prints its address.
//   node web/serve.mjs <site directory> [port]
// With no port, 8037 or, where that is taken, any free one; port 0: any.
//
// Only regular files inside the site are served, after their links are
// resolved, and only to GET and HEAD: a link out of the site, a device, a
// FIFO or a file too big to be the site's is refused without being read.
import {createHash} from 'node:crypto';
import {constants} from 'node:fs';
import {open, realpath} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, sep} from 'node:path';
import {pipeline} from 'node:stream/promises';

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
  '.zip': 'application/zip',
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
// and small enough; answers its handle and its stat, or null. The open does not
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
  return {handle, stat};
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

// A file's version: a strong tag from its size and time, which change with
// any new copy; the compressed copy's tag says so.
function entity_tag(stat, compressed) {
  return `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${
      compressed ? '-gz' : ''}"`;
}

// Whether the browser's copy is still this one: If-None-Match first, else
// If-Modified-Since, as HTTP has it.
function not_modified(request, tag, stat) {
  const tags = request.headers['if-none-match'];
  if (tags !== undefined)
    return tags.trim() === '*' ||
        tags.split(',').some((each) => each.trim().replace(/^W\//, '') === tag);
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
}

// The one range of bytes a Range header asks for, as [first, last]; null
// to send the whole file (no header, a form not understood, several ranges,
// or an If-Range for another version), 'unsatisfiable' for a range past the
// end.
function wanted_range(request, size, tag, modified) {
  const header = request.headers['range'];
  const if_range = request.headers['if-range'];
  if (!header || (if_range !== undefined && if_range !== tag && if_range !== modified))
    return null;
  const match = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!match || (match[1] === '' && match[2] === ''))
    return null;
  let first, last;
  if (match[1] === '') {
    if (Number(match[2]) === 0)
      return 'unsatisfiable';
    first = Math.max(0, size - Number(match[2]));
    last = size - 1;
  } else {
    first = Number(match[1]);
    last = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (last < first && match[2] !== '')
      return null;
  }
  return first < size ? [first, last] : 'unsatisfiable';
}

// The hash of a file's bytes, read as a stream, remembered while the file
// keeps its identity, size and time.
const hashes = new Map();
const most_hashes = 1000;
async function content_hash(handle, stat) {
  const key = `${stat.dev}:${stat.ino}:${stat.size}:${stat.mtimeMs}`;
  if (!hashes.has(key)) {
    const hash = createHash('sha256');
    const chunk = Buffer.alloc(64 * 1024);
    for (let at = 0; at < stat.size;) {
      const {bytesRead} = await handle.read(chunk, 0, Math.min(chunk.length, stat.size - at), at);
      if (bytesRead === 0)
        break;
      hash.update(chunk.subarray(0, bytesRead));
      at += bytesRead;
    }
    if (hashes.size >= most_hashes)
      hashes.clear();
    hashes.set(key, hash.digest('hex'));
  }
  return hashes.get(key);
}

// How long a browser may keep a file without asking again. The site's pages
// name each file they load with the start of its content's hash (?v=...):
// asked for under the hash it has, the file cannot change, and is kept a
// year. Anything else, the pages, the offline worker and a file under an
// old hash among them, is asked for again each time, at the cost of a 304.
async function caching(request, file) {
  const version = new URL(request.url, 'http://host').searchParams.get('v');
  if (version && /^[0-9a-f]{8,64}$/.test(version) &&
      (await content_hash(file.handle, file.stat)).startsWith(version))
    return 'public, max-age=31536000, immutable';
  return 'no-cache';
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
  // The compressed copy only ever stands for a file that is there; a range
  // is of the file's own bytes.
  const original = await open_in_site(root, file);
  if (!original)
    return refuse(response, 404, headers);
  let cache_control;
  try {
    cache_control = await caching(request, original);
  } catch (error) {
    await original.handle.close();
    throw error;
  }
  const compressed = accepts_gzip(request) && !request.headers['range'] ?
      await open_in_site(root, `${file}.gz`) :
      null;
  if (compressed)
    await original.handle.close();
  const found = compressed || original;
  let handed_on = false;
  try {
    const tag = entity_tag(found.stat, compressed);
    const modified = found.stat.mtime.toUTCString();
    Object.assign(headers, {
      'ETag': tag,
      'Last-Modified': modified,
      'Cache-Control': cache_control,
      'Vary': 'Accept-Encoding',
    });
    if (not_modified(request, tag, found.stat)) {
      response.writeHead(304, headers);
      return response.end();
    }
    Object.assign(headers, {
      'Content-Type': types[extname(file).toLowerCase()] || 'application/octet-stream',
      'Accept-Ranges': 'bytes',
      'X-Content-Type-Options': 'nosniff',
    });
    if (compressed)
      headers['Content-Encoding'] = 'gzip';
    const size = found.stat.size;
    const range = request.method === 'GET' ? wanted_range(request, size, tag, modified) : null;
    if (range === 'unsatisfiable')
      return refuse(response, 416, {...headers, 'Content-Range': `bytes */${size}`});
    const [first, last] = range || [0, size - 1];
    headers['Content-Length'] = last - first + 1;
    if (range)
      headers['Content-Range'] = `bytes ${first}-${last}/${size}`;
    response.writeHead(range ? 206 : 200, headers);
    if (request.method === 'HEAD' || size === 0)
      return response.end();
    // Streamed at the pace the client reads, however much the file has grown
    // since; the stream closes the file.
    handed_on = true;
    await pipeline(
        found.handle.createReadStream({start: first, end: last, highWaterMark: 64 * 1024}),
        response);
  } finally {
    if (!handed_on)
      await found.handle.close();
  }
}

// The bounds that keep the server answering: at most this many connections,
// the longest-open one closed to make room for a new one, so that slow or
// stalled clients cannot hold every socket; a request's headers within 10 s,
// the whole request within 30 s, and a connection closed after 30 s with
// nothing sent either way.
export const most_connections = 256;
const usual_port = 8037;
const header_ms = 10000;
const request_ms = 30000;
const idle_ms = 30000;

// Answers the server once it listens; its address is in `server.url`.
// Fails when it cannot listen, as on a port already taken, or when the site
// is not a directory that can be read.
export async function serve(site, port = 0) {
  const root = await realpath(site);
  const server = createServer(
      {headersTimeout: header_ms, requestTimeout: request_ms, connectionsCheckingInterval: 1000},
      (request, response) => {
        answer(root, request, response).catch(() => {
          if (!response.headersSent)
            refuse(response, 500);
          else
            response.destroy();
        });
      });
  server.timeout = idle_ms;
  // In the order they came: the first is the longest open.
  const open_connections = new Set();
  server.on('connection', (socket) => {
    open_connections.add(socket);
    socket.once('close', () => open_connections.delete(socket));
    if (open_connections.size > most_connections)
      open_connections.values().next().value.destroy();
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
  const cannot_serve = (error) => {
    console.error(`serve.mjs: cannot serve the site: ${error.message}`);
    process.exit(1);
  };
  // The usual port keeps the address, and with it the offline copy, from
  // one run to the next; where it is taken, any free one.
  const server = port ? await serve(site, Number(port)).catch(cannot_serve) :
                        await serve(site, usual_port)
                            .catch((error) => {
                              if (error.code !== 'EADDRINUSE')
                                throw error;
                              return serve(site, 0);
                            })
                            .catch(cannot_serve);
  console.log(`The web edition is at ${server.url} (Ctrl+C stops the server)`);
}
