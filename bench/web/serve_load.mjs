// The local server under load, from outside: its memory (resident set, from
// /proc) and the time a normal request takes while 40 clients ask for a
// 15 MB file and never read it, then while 1,100 sockets send a request's
// headers a byte at a time, under an open-file limit of 1024.
//   node bench/web/serve_load.mjs
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

const stalled_clients = 40;
const big_bytes = 15 * 1024 * 1024;
const slow_sockets = 1100;
const file_limit = 1024;

const site = mkdtempSync(join(tmpdir(), 'serve-load-'));
writeFileSync(join(site, 'index.html'), '<p>index</p>');
writeFileSync(join(site, 'big.data'), Buffer.alloc(big_bytes, 1));

const script = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
const server = spawn(
    'sh', ['-c', `ulimit -n ${file_limit} && exec "$0" "$@"`, process.execPath, script, site, '0'],
    {stdio: ['ignore', 'pipe', 'inherit']});
const address = await new Promise((done) => {
  let said = '';
  server.stdout.on('data', (chunk) => {
    said += chunk;
    const found = /at (http:\S+)/.exec(said);
    if (found)
      done(new URL(found[1]));
  });
});

const resident_mb = () =>
    Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]) / 1024;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

async function normal_request_ms() {
  const from = performance.now();
  const answer = await fetch(`${address.href}index.html`, {signal: AbortSignal.timeout(20000)})
                     .then((response) => response.text())
                     .catch((error) => `failed: ${error.cause?.code ?? error.message}`);
  const ms = performance.now() - from;
  return answer === '<p>index</p>' ? `${ms.toFixed(1)} ms` : answer;
}

function open_socket(first_bytes) {
  return new Promise((done) => {
    const socket = connect(address.port, '127.0.0.1');
    socket.on('error', () => {});
    socket.once('connect', () => {
      socket.write(first_bytes);
      done(socket);
    });
    socket.once('close', () => done(socket));
  });
}

function report(what) {
  return normal_request_ms().then((time) =>
      console.log(`${what}: resident ${resident_mb().toFixed(0)} MB, a normal request ${time}`));
}

await report('idle');

// Clients that ask for the big file and never read: their sockets stop.
const stalled = [];
for (let i = 0; i < stalled_clients; ++i) {
  const socket = await open_socket(`GET /big.data HTTP/1.1\r\nHost: ${address.host}\r\n\r\n`);
  socket.pause();
  stalled.push(socket);
}
await pause(2000);
await report(`${stalled_clients} clients not reading ${big_bytes >> 20} MB`);
stalled.forEach((socket) => socket.destroy());
await pause(1000);
await report('after them');

// Sockets that send their request's headers a byte every second.
const slow = [];
for (let i = 0; i < slow_sockets; ++i)
  slow.push(await open_socket('G'));
const drip = setInterval(() => slow.forEach((socket) => socket.writable && socket.write('E')), 1000);
await pause(2000);
await report(`${slow_sockets} slow sockets under a limit of ${file_limit} open files`);
clearInterval(drip);
slow.forEach((socket) => socket.destroy());
await pause(1000);
await report('after them');

server.kill();
rmSync(site, {recursive: true, force: true});
