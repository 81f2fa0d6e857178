// The local server on an untidy site directory: what it serves, and what it
// refuses without reading (links out of the site, devices, FIFOs, other
// methods, paths that climb out).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, truncateSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {largest_file_bytes, serve} from '../../web/serve.mjs';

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
