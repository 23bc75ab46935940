// Keeps the game for play without a network: registers the page's service worker where the
// browser allows one (https, or http on this machine). Elsewhere (a file: page, plain http
// from another host) there is none, and the page plays online as it always did.
'use strict';

if (window.isSecureContext && 'serviceWorker' in navigator &&
    (location.protocol === 'https:' || location.protocol === 'http:')) {
  // After the load, so that keeping the site never slows the first frame.
  window.addEventListener('load', () => {
    // A browser that refuses (storage full, workers turned off) leaves the page as it is.
    navigator.serviceWorker.register('offline_worker.js').catch(() => {});
  });
}
