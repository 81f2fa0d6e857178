// Headless Chromium for the tests and the benchmark, over the DevTools
// protocol (playwright-core, driving the browser the system has), and the
// web edition's site served on 127.0.0.1.
import {chromium} from 'playwright-core';

import {serve} from '../../web/serve.mjs';

export async function start(site, chromium_path) {
  const server = await serve(site);
  const browser = await chromium.launch({
    executablePath: chromium_path,
    headless: true,
    // The sandbox cannot run as root; anyone else keeps it.
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    args: [
      '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'
    ],
  });
  return {
    server,
    browser,
    // Opens a page in a context of its own; `init`, if given, runs in the
    // page before its own scripts.
    async page(name, init) {
      const context =
          await browser.newContext({acceptDownloads: true, viewport: {width: 800, height: 600}});
      if (init)
        await context.addInitScript(init);
      const page = await context.newPage();
      page.errors = [];
      page.said = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      page.on('console', (message) => page.said.push(message.text()));
      await page.goto(server.url + name);
      return page;
    },
    async stop() {
      await browser.close();
      server.close();
    },
  };
}
