// The local server on an untidy site directory: what it serves, and what it
// refuses without reading (links out of the site, devices, FIFOs, other
// methods, paths that climb out); how browsers may keep its files, and the
// ranges of them it sends; that it answers while idle clients hold
// connections.
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, truncateSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {connect, createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {largest_file_bytes, most_connections, serve} from '../../web/serve.mjs';

import {scaled} from './time_scale.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'serve-test-'));
const site = join(scratch, 'site');
let server;

before(async () => {
  mkdirSync(join(site, 'pages'), {recursive: true});
  writeFileSync(join(site, 'index.html'), '<p>index</p>');
  writeFileSync(join(site, 'pages', 'index.html'), '<p>pages</p>');
  writeFileSync(join(site, 'page.js'), 'plain();');
  writeFileSync(join(site, 'page.js.gz'), gzipSync('packed();'));
  writeFileSync(join(site, 'gone.js.gz'), gzipSync('left behind'));
  writeFileSync(join(site, '.hidden'), 'hidden');
  writeFileSync(join(scratch, 'outside.txt'), 'outside the site');
  symlinkSync(join(scratch, 'outside.txt'), join(site, 'outside.txt'));
  symlinkSync('page.js', join(site, 'inside.js'));
  symlinkSync('/dev/zero', join(site, 'zero.data'));
  symlinkSync(join(site, 'missing'), join(site, 'dangling.txt'));
  // A sparse file bigger than any file of the site.
  writeFileSync(join(site, 'huge.data'), '');
  truncateSync(join(site, 'huge.data'), largest_file_bytes + 1);
  assert.equal(spawnSync('mkfifo', [join(site, 'fifo.txt')]).status, 0, 'mkfifo failed');
  server = await serve(site);
});
after(() => {
  server.close();
  rmSync(scratch, {recursive: true, force: true});
});

// Sends `path` as it is, unnormalised; answers status, headers and body.
function get(path, {method = 'GET', headers = {}} = {}) {
  return new Promise((done, fail) => {
    const call = request(server.url, {method, path, headers, agent: false}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => done({
                           status: response.statusCode,
                           headers: response.headers,
                           body: Buffer.concat(chunks).toString()
                         }));
    });
    call.on('error', fail);
    call.end();
  });
}

test('the site\'s files are served, and a link that stays inside the site', async () => {
  for (const [path, body] of [
           ['/', '<p>index</p>'], ['/index.html', '<p>index</p>'], ['/pages/', '<p>pages</p>'],
           ['/page.js', 'plain();'], ['/inside.js', 'plain();'], ['/page.js?v=2', 'plain();'],
           ['/%70age.js', 'plain();']]) {
    const answer = await get(path);
    assert.equal(answer.status, 200, path);
    assert.equal(answer.body, body, path);
  }
  const head = await get('/page.js', {method: 'HEAD'});
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-length'], '8');
  assert.equal(head.body, '');
});

test('the compressed copy beside a file goes to a client that accepts gzip', async () => {
  const cases = [
    ['gzip, deflate, br', 'gzip'],
    ['deflate', undefined],
    ['gzip;q=0', undefined],
    [undefined, undefined],
  ];
  for (const [accept, encoding] of cases) {
    const answer = await get('/page.js', {headers: accept ? {'Accept-Encoding': accept} : {}});
    assert.equal(answer.status, 200, accept);
    assert.equal(answer.headers['content-encoding'], encoding, accept);
    assert.equal(answer.headers['content-type'], 'text/javascript; charset=utf-8', accept);
    assert.equal(answer.headers['vary'], 'Accept-Encoding', accept);
  }
  // No compressed copy: the file itself; a copy without its file: nothing.
  const plain = await get('/index.html', {headers: {'Accept-Encoding': 'gzip'}});
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.equal(plain.body, '<p>index</p>');
  assert.equal((await get('/gone.js', {headers: {'Accept-Encoding': 'gzip'}})).status, 404);
});

test('methods other than GET and HEAD are refused with the ones allowed', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'TRACE', 'OPTIONS', 'PATCH']) {
    const answer = await get('/index.html', {method});
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers['allow'], 'GET, HEAD', method);
    assert.ok(!answer.body.includes('index'), method);
  }
});

test('what is not a regular file inside the site is refused without being read', async () => {
  // [path, status]
  const cases = [
    ['/outside.txt', 404],   // a link out of the site
    ['/zero.data', 404],     // a link to an endless device
    ['/fifo.txt', 404],      // a FIFO with no writer
    ['/huge.data', 404],     // bigger than any file of the site
    ['/dangling.txt', 404],  // a link to nothing
    ['/pages', 404],         // a directory
    ['/.hidden', 404], ['/missing.html', 404],
    ['/../outside.txt', 404],  // climbs no higher than the site
    ['/%2e%2e/outside.txt', 404], ['/pages/%2e%2e/%2e%2e/outside.txt', 404],
    ['/pages/..%2f..%2foutside.txt', 400], ['/pages/..%5c..%5coutside.txt', 400],
    ['/index.html%00.txt', 400], ['/%E0%A4%A', 400],  // not UTF-8
  ];
  for (const [path, status] of cases) {
    const answer = await get(path);
    assert.equal(answer.status, status, path);
    assert.ok(!answer.body.includes('outside'), path);
  }
});

test('requests for a FIFO do not hold up the ones after them', async () => {
  const fifo = await Promise.all([1, 2, 3, 4].map(() => get('/fifo.txt')));
  assert.deepEqual(fifo.map((answer) => answer.status), [404, 404, 404, 404]);
  assert.equal((await get('/index.html')).status, 200);
});

test('a port already taken is said in one line, with status 1', async () => {
  const port = String(new URL(server.url).port);
  const run = spawnSync(
      process.execPath,
      [fileURLToPath(new URL('../../web/serve.mjs', import.meta.url)), site, port],
      {encoding: 'utf8', timeout: scaled(10000)});
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^serve\.mjs: cannot serve the site: .*EADDRINUSE.*\n$/);
});

test('every file has its version and date, and a browser\'s copy still current gets a 304', async () => {
  for (const accept of [undefined, 'gzip']) {
    const headers = accept ? {'Accept-Encoding': accept} : {};
    const first = await get('/page.js', {headers});
    const {etag, 'last-modified': modified} = first.headers;
    assert.match(etag, /^"[^"]+"$/, accept);
    assert.ok(Date.parse(modified) > 0, accept);
    // [conditions, status]
    const cases = [
      [{'If-None-Match': etag}, 304],
      [{'If-None-Match': `"other", W/${etag}`}, 304],
      [{'If-None-Match': '*'}, 304],
      [{'If-None-Match': '"other"'}, 200],
      [{'If-Modified-Since': modified}, 304],
      [{'If-Modified-Since': new Date(Date.parse(modified) + 60000).toUTCString()}, 304],
      [{'If-Modified-Since': new Date(Date.parse(modified) - 60000).toUTCString()}, 200],
      [{'If-Modified-Since': 'not a date'}, 200],
      // The version decides where both are sent.
      [{'If-None-Match': '"other"', 'If-Modified-Since': modified}, 200],
    ];
    for (const [conditions, status] of cases) {
      const answer = await get('/page.js', {headers: {...headers, ...conditions}});
      const what = `${accept} ${JSON.stringify(conditions)}`;
      assert.equal(answer.status, status, what);
      assert.equal(answer.headers['etag'], etag, what);
      if (status === 304)
        assert.equal(answer.body, '', what);
      else
        assert.equal(answer.body, first.body, what);
    }
  }
  // The compressed copy is a version of its own.
  const plain = await get('/page.js');
  const packed = await get('/page.js', {headers: {'Accept-Encoding': 'gzip'}});
  assert.notEqual(plain.headers['etag'], packed.headers['etag']);
});

test('a file asked for under its content\'s hash is kept long, anything else is asked for again', async () => {
  const hash = createHash('sha256').update('plain();').digest('hex');
  // [path, Cache-Control]
  const cases = [
    [`/page.js?v=${hash.slice(0, 16)}`, 'public, max-age=31536000, immutable'],
    [`/page.js?v=${hash}`, 'public, max-age=31536000, immutable'],
    ['/page.js?v=0123456789abcdef', 'no-cache'],  // an old version's hash
    ['/page.js?v=', 'no-cache'],
    ['/page.js', 'no-cache'],
    ['/index.html', 'no-cache'],
  ];
  for (const [path, caching] of cases) {
    const answer = await get(path, {headers: {'Accept-Encoding': 'gzip'}});
    assert.equal(answer.status, 200, path);
    assert.equal(answer.headers['cache-control'], caching, path);
  }
});

test('a range of a file is sent as asked, one past its end is refused with 416', async () => {
  const {etag} = (await get('/page.js')).headers;
  // [Range, If-Range, status, body, Content-Range]; the file is 'plain();'.
  const cases = [
    ['bytes=0-3', undefined, 206, 'plai', 'bytes 0-3/8'],
    ['bytes=5-', undefined, 206, '();', 'bytes 5-7/8'],
    ['bytes=-2', undefined, 206, ');', 'bytes 6-7/8'],
    ['bytes=-20', undefined, 206, 'plain();', 'bytes 0-7/8'],
    ['bytes=6-100', undefined, 206, ');', 'bytes 6-7/8'],
    ['bytes=8-', undefined, 416, null, 'bytes */8'],
    ['bytes=-0', undefined, 416, null, 'bytes */8'],
    // Not understood, or more than one: the whole file.
    ['bytes=5-2', undefined, 200, 'plain();', undefined],
    ['bytes=0-1,4-5', undefined, 200, 'plain();', undefined],
    ['lines=1-2', undefined, 200, 'plain();', undefined],
    // For another version: the whole file.
    ['bytes=0-3', etag, 206, 'plai', 'bytes 0-3/8'],
    ['bytes=0-3', '"other"', 200, 'plain();', undefined],
  ];
  for (const [range, if_range, status, body, content_range] of cases) {
    // A range is of the file's own bytes, whatever the client accepts.
    const headers = {'Range': range, 'Accept-Encoding': 'gzip'};
    if (if_range)
      headers['If-Range'] = if_range;
    const answer = await get('/page.js', {headers});
    const what = `${range} ${if_range}`;
    assert.equal(answer.status, status, what);
    assert.equal(answer.headers['content-range'], content_range, what);
    assert.equal(answer.headers['content-encoding'], undefined, what);
    if (body !== null) {
      assert.equal(answer.body, body, what);
      assert.equal(answer.headers['content-length'], String(body.length), what);
    }
  }
});

// Runs serve.mjs on the site with `args` under the open-file limit `files`;
// answers the process and the address it printed.
async function run_server(args, files) {
  const script = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
  const run = spawn(
      'sh', ['-c', `ulimit -n ${files} && exec "$0" "$@"`, process.execPath, script, site, ...args],
      {stdio: ['ignore', 'pipe', 'inherit']});
  let said = '';
  const address = await new Promise((done, fail) => {
    const give_up =
        setTimeout(() => fail(new Error(`no address within the time: ${said}`)), scaled(10000));
    run.stdout.on('data', (chunk) => {
      said += chunk;
      const found = /at (http:\S+)/.exec(said);
      if (found) {
        clearTimeout(give_up);
        done(found[1]);
      }
    });
  });
  return {run, address};
}

test('a request is answered while idle clients hold more connections than files can be open', async () => {
  // Room for the connections the server keeps, not for the idle ones.
  const {run, address} = await run_server(['0'], most_connections + 64);
  const idle = [];
  try {
    for (let i = 0; i < most_connections + 100; ++i) {
      const socket = connect(new URL(address).port, '127.0.0.1');
      socket.on('error', () => {});
      await new Promise((done) => socket.once('connect', done));
      idle.push(socket);
    }
    const answer = await fetch(`${address}index.html`);
    assert.equal(answer.status, 200);
    assert.equal(await answer.text(), '<p>index</p>');
  } finally {
    idle.forEach((socket) => socket.destroy());
    run.kill();
  }
});

test('with no port given, the usual one is taken, or any free one where it is not', async () => {
  // The usual port held here, unless something else holds it already.
  const holder = createServer();
  await new Promise((done) => {
    holder.once('error', done);
    holder.listen(8037, '127.0.0.1', done);
  });
  const {run, address} = await run_server([], 1024);
  try {
    assert.notEqual(new URL(address).port, '8037');
    const answer = await fetch(address);
    assert.equal(await answer.text(), '<p>index</p>');
  } finally {
    run.kill();
    holder.close();
  }
});
