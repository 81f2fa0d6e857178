// Lets the offline worker keep the site's files, where the browser has
// service workers (a page served over HTTPS or from this machine). Without
// one the page still runs, only not offline.
'use strict';

if ('serviceWorker' in navigator)
  navigator.serviceWorker.register('offline_worker.js').catch(() => {});
