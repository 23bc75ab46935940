// The game's web page: starts the game's module, shows its frames on the canvas, hands it
// the page's keys and settles its waits; when the game ends, offers another.
'use strict';

(() => {
  const WIDTH = 640;
  const HEIGHT = 480;
  // What the module's WebKeyDown says a press was (console/web/web_keys.h).
  const KIND_PAUSE = 2;
  const KIND_BREAK = 3;
  const KIND_FULL_SCREEN = 4;
  const OWN_KEY = 16;
  // How long a new screen may still be drawn on before its text is read out.
  const TEXT_SETTLE_MS = 120;

  const canvas = document.getElementById('screen');
  // The game's frames at one pixel a pixel; the canvas shows it fitted to the page.
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  const context = picture.getContext('2d', {alpha: false});
  const view = createScreenView(canvas, picture);
  const screenText = document.getElementById('screen-text');
  const gameOver = document.getElementById('game-over');
  const playAgain = document.getElementById('play-again');
  const encoder = new TextEncoder();
  // The screen as the canvas last had it.
  const frame = new ImageData(WIDTH, HEIGHT);

  // In a background tab the page's timers fire at most once a second, and after some minutes
  // once a minute; a worker's timers keep time. Sleeps go through it while the page is hidden,
  // so the countdown runs out on time.
  const timerWorker = new Worker('timer.js');
  const workerTimers = new Map();
  let nextWorkerTimer = 1;
  timerWorker.onmessage = (event) => {
    const done = workerTimers.get(event.data);
    workerTimers.delete(event.data);
    if (done) done();
  };

  // The compiled module, fetched once: every game is a new instance of it.
  const compiled = WebAssembly.compileStreaming(fetch('gravenhold.wasm'));

  // One game: one instance of the module, and every wait of it the page has to settle.
  class Game {
    constructor() {
      this.alive = true;
      this.module = null;
      this.sleeps = new Set();  // {wake, timer, workerTimer}
      this.keyWaiters = [];
      this.pendingText = null;
      this.textTimer = 0;
    }

    // --- called by the module (console/web/web_host.cpp) ---
    sleep(milliseconds) {
      return new Promise((resolve) => {
        const sleep = {wake: null, timer: 0, workerTimer: 0};
        sleep.wake = () => {
          if (!this.sleeps.delete(sleep)) return;
          clearTimeout(sleep.timer);
          workerTimers.delete(sleep.workerTimer);
          if (this.alive) resolve();
        };
        this.sleeps.add(sleep);
        if (document.hidden) {
          sleep.workerTimer = nextWorkerTimer++;
          workerTimers.set(sleep.workerTimer, sleep.wake);
          timerWorker.postMessage({id: sleep.workerTimer, milliseconds});
        }
        sleep.timer = setTimeout(sleep.wake, milliseconds);
      });
    }

    keyEvent() {
      return new Promise((resolve) => this.keyWaiters.push(resolve));
    }

    // Copied out of the module's memory first: drawing straight from a view of it is slower.
    draw(heap, rgba, firstRow, lastRow) {
      const start = firstRow * WIDTH * 4;
      frame.data.set(heap.subarray(rgba + start, rgba + lastRow * WIDTH * 4), start);
      context.putImageData(frame, 0, 0, 0, firstRow, WIDTH, lastRow - firstRow);
      view.show(firstRow, lastRow);
    }

    // Settles once the browser has painted what was drawn; a hidden page paints nothing, so
    // then at once.
    shown() {
      return new Promise((resolve) => {
        const settle = () => {
          if (this.alive) resolve();
        };
        requestAnimationFrame(settle);
        this.sleep(document.hidden ? 0 : 100).then(settle);
      });
    }

    // A new screen's text is read out once it has settled; `newScreen` false: a continuation
    // of it (the end message below an ending) or a command being typed.
    screenText(text, newScreen) {
      if (newScreen) {
        this.pendingText = text;
        clearTimeout(this.textTimer);
        this.textTimer = setTimeout(() => {
          if (this.alive && this.pendingText !== null) screenText.textContent = this.pendingText;
          this.pendingText = null;
        }, TEXT_SETTLE_MS);
      } else if (this.pendingText !== null) {
        this.pendingText = text;
      }
    }

    ended() {
      end(this);
    }

    // --- the page's events for the module ---
    key(event, down) {
      if (!this.module) return 0;
      const heap = this.module.HEAPU8;
      const buffer = this.module._WebKeyText();
      let at = buffer;
      for (const text of [event.code, down ? event.key : '']) {
        const bytes = encoder.encode(text).subarray(0, 60);
        heap.set(bytes, at);
        heap[at + bytes.length] = 0;
        at += bytes.length + 1;
      }
      let result = 0;
      if (down) {
        const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) |
            (event.metaKey ? 4 : 0) | (event.repeat ? 8 : 0);
        result = this.module._WebKeyDown(modifiers);
      } else {
        this.module._WebKeyUp();
      }
      this.wakeKeyWaiters();
      return result;
    }

    blur() {
      if (!this.module) return;
      this.module._WebBlur();
      this.wakeKeyWaiters();
    }

    wakeKeyWaiters() {
      const waiters = this.keyWaiters;
      this.keyWaiters = [];
      for (const resolve of waiters) resolve();
    }

    // Coming back to the page: a game asleep behind throttled timers goes on at once, so the
    // countdown shows the true time left.
    wakeSleeps() {
      for (const sleep of [...this.sleeps]) sleep.wake();
    }

    // The module is never resumed again: its waits stay unsettled and it is dropped.
    stop() {
      this.alive = false;
      for (const sleep of this.sleeps) {
        clearTimeout(sleep.timer);
        workerTimers.delete(sleep.workerTimer);
      }
      this.sleeps.clear();
      this.keyWaiters = [];
      clearTimeout(this.textTimer);
    }
  }

  let game = null;

  function start() {
    const current = new Game();
    game = current;
    gameOver.hidden = true;
    screenText.textContent = '';
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    view.show(0, HEIGHT);
    canvas.focus();
    createGravenhold({
      page: current,
      instantiateWasm(imports, done) {
        compiled.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => done(instance));
        return {};
      },
      onRuntimeInitialized() {
        current.module = this;
      },
    });
  }

  function end(finished) {
    if (game !== finished) return;
    finished.stop();
    game = null;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    screenText.textContent = 'The game is over.';
    gameOver.hidden = false;
    playAgain.focus();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener('keydown', (event) => {
    if (!game || event.target === playAgain) return;
    const result = game.key(event, true);
    if (result & OWN_KEY) event.preventDefault();
    const kind = result & 15;
    if (kind === KIND_BREAK) {
      end(game);
    } else if (kind === KIND_FULL_SCREEN) {
      toggleFullScreen();
    } else if (kind === KIND_PAUSE) {
      event.preventDefault();
    }
  });
  window.addEventListener('keyup', (event) => {
    if (game && event.target !== playAgain) game.key(event, false);
  });
  window.addEventListener('blur', () => {
    if (game) game.blur();
  });
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && game) game.wakeSleeps();
  });
  document.addEventListener('pointerdown', (event) => {
    if (game && event.target !== playAgain) {
      event.preventDefault();
      canvas.focus();
    }
  });
  // The key that ended the game must not also press the button it leaves focused (Space
  // clicks a button when let go, Enter when pressed): a click from the keyboard counts only
  // after a key went down on the button itself.
  let keyOnButton = false;
  playAgain.addEventListener('keydown', () => {
    keyOnButton = true;
  });
  playAgain.addEventListener('click', (event) => {
    if (event.detail === 0 && !keyOnButton) return;
    keyOnButton = false;
    start();
  });

  start();
})();
