// What the page gives a screen reader: the screen's text in its live region, the time left in
// words in its timer, said aloud when the module says so, and the end of a game. The module
// decides what is news (console/web/web_host.cpp); this file decides when the page reads it.
'use strict';

// The page's reading, for one game after another: `newGame` before each, `gameOver` after.
function createReading() {
  // How long a new screen may still be drawn on before its text is read out.
  const TEXT_SETTLE_MS = 120;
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
        screenText.textContent = text;
      } else if (kind === TEXT_NEW_SCREEN) {
        stop();
        pendingText = text;
        lastText = text;
        textTimer = setTimeout(() => {
          if (pendingText !== null) screenText.textContent = pendingText;
          pendingText = null;
        }, TEXT_SETTLE_MS);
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
