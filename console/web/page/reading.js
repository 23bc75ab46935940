// What the page gives a screen reader: the screen's text in its live region, the time left in
// words in its timer, said aloud when the module says so, and the end of a game. The module
// decides what is news (console/web/web_host.cpp); this file decides when the page reads it.
'use strict';

// The page's reading, for one game after another: `newGame` before each, `gameOver` after.
function createReading() {
  // How long a new screen may still be drawn on before its text is read out.
  const TEXT_SETTLE_MS = 120;
  // How long after the page's load a screen held back for it is given: the reader handles the
  // load's completion first (Orca starts its live regions afresh then).
  const AFTER_LOAD_MS = 500;
  // What the module's screenText says a screen's text is (console/web/web_host.cpp).
  const TEXT_NEW_SCREEN = 1;
  const TEXT_FINAL = 2;

  const screenText = document.getElementById('screen-text');
  const timeLeftText = document.getElementById('time-left');
  const timeLeftSaid = document.getElementById('time-left-said');
  const finalScreen = document.getElementById('final-screen');
  // A new screen's text not yet read out, and its timer.
  let pendingText = null;
  let textTimer = 0;
  // The last screen's text, read out or about to be.
  let lastText = '';
  // Readers take no notice of a live region while its page is still loading: Orca drops its
  // changes, and starts its live regions afresh once it has seen the load complete. On a slow
  // machine the game can draw its opening before then, so no screen's text is given before
  // the page has loaded and a little after.
  let readyAt = document.readyState === 'complete' ? 0 : Infinity;
  if (readyAt !== 0) {
    window.addEventListener('load', () => {
      readyAt = performance.now() + AFTER_LOAD_MS;
      if (pendingText !== null) {
        clearTimeout(textTimer);
        textTimer = setTimeout(givePending, AFTER_LOAD_MS);
      }
    }, {once: true});
  }

  function givePending() {
    if (pendingText === null) return;
    const wait = readyAt - performance.now();
    if (wait > 0) {
      if (wait !== Infinity) textTimer = setTimeout(givePending, wait);
      return;  // until the load, whose listener gives it
    }
    screenText.textContent = pendingText;
    pendingText = null;
  }

  function stop() {
    clearTimeout(textTimer);
    pendingText = null;
  }

  return {
    newGame() {
      stop();
      lastText = '';
      screenText.textContent = '';
      timeLeftText.textContent = '';
      timeLeftSaid.textContent = '';
      finalScreen.textContent = '';
    },

    // A new screen's text is read out once it has settled. With a final message up it is
    // read out at once: the next key ends the game. Otherwise a continuation of the screen
    // (a line being typed), read out only with a screen not yet read out.
    screenText(text, kind) {
      if (kind === TEXT_FINAL) {
        stop();
        lastText = text;
        pendingText = text;
        givePending();
      } else if (kind === TEXT_NEW_SCREEN) {
        stop();
        pendingText = text;
        lastText = text;
        textTimer = setTimeout(givePending, TEXT_SETTLE_MS);
      } else if (pendingText !== null) {
        pendingText = text;
        lastText = text;
      }
    },

    // The time left in words, empty when the screen shows none: always there to be read, and
    // said aloud when `announce`.
    timeLeft(words, announce) {
      timeLeftText.textContent = words;
      if (announce) timeLeftSaid.textContent = words;
    },

    // The game is over, said so; `withLastScreen`: the screen it ended on stays with the
    // "Play again" button, read out even when the last key came before the live region was.
    gameOver(withLastScreen) {
      stop();
      screenText.textContent = 'The game is over.';
      timeLeftText.textContent = '';
      finalScreen.textContent = withLastScreen ? lastText : '';
    },
  };
}
