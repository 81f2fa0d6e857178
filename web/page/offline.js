// Lets the offline worker keep the site's files, where the browser has
// service workers (a page served over HTTPS or from this machine). Without
// one the page still runs, only not offline. The worker fetches the whole
// site, so it starts once the page has loaded, not competing with it.
'use strict';

if ('serviceWorker' in navigator)
  window.addEventListener(
      'load', () => navigator.serviceWorker.register('offline_worker.js').catch(() => {}));
