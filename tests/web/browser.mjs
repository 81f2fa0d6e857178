// Headless Chromium for the tests and the benchmark, over the DevTools
// protocol (playwright-core, driving the browser the system has), and the
// web edition's site served on 127.0.0.1.
import {chromium} from 'playwright-core';

import {serve} from '../../web/serve.mjs';

// Keeps the page's errors and what it says on the console, for a test to
// check or show.
export function watch(page) {
  page.errors = [];
  page.said = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (message) => page.said.push(message.text()));
  return page;
}

// The browser contexts the pages are tried in: a desktop window, and a
// phone as Chromium emulates one (touch, three device pixels to a CSS pixel).
export const desktop = {viewport: {width: 800, height: 600}};
export const phone = {
  viewport: {width: 390, height: 844},
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
};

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
    // Opens a page in a context of its own on `device`, with no offline
    // worker, so that each page loads from the server; `init`, if given,
    // runs in the page before its own scripts.
    async page(name, init, device = desktop) {
      const context = await browser.newContext(
          {acceptDownloads: true, ...device, serviceWorkers: 'block'});
      if (init)
        await context.addInitScript(init);
      const page = watch(await context.newPage());
      await page.goto(server.url + name);
      return page;
    },
    async stop() {
      await browser.close();
      server.close();
    },
  };
}
