// Keeps the game for play without a network: registers the page's service worker where the
// browser allows one (https, or http on this machine). Elsewhere (a file: page, plain http
// from another host) there is none, and the page plays online as it always did.
'use strict';

(() => {
  if (!window.isSecureContext || !('serviceWorker' in navigator) ||
      (location.protocol !== 'https:' && location.protocol !== 'http:')) {
    return;
  }
  // The worker fetches and checks the whole site again: only once the game's first screen
  // has been drawn and read out, so that it never competes with the game's start.
  const screenText = document.getElementById('screen-text');
  const register = new MutationObserver(() => {
    if (!screenText.textContent) return;
    register.disconnect();
    // A browser that refuses (storage full, workers turned off) leaves the page as it is.
    navigator.serviceWorker.register('offline_worker.js').catch(() => {});
  });
  register.observe(screenText, {childList: true, characterData: true, subtree: true});
})();
