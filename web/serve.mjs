// Serves the web edition's site on 127.0.0.1 and prints its address.
//   node web/serve.mjs <site directory> [port]   (port 0: any free one)
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

// Answers the server once it listens; its address is in `server.url`.
// Fails when it cannot listen, as on a port already taken.
export function serve(site, port = 0) {
  const root = resolve(site);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache'
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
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
