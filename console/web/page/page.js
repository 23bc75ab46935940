// The game's web page: loads and starts the game's module, shows its frames on the canvas,
// hands it the page's keys and settles its waits; when the game ends, offers another. The
// picture's fit is screen_view.js's, the soft keyboard typing.js's, reading aloud reading.js's.
// The focus rests on the page's text field, a hardware keyboard's keys and a soft keyboard's
// text alike: screen readers go into their focus mode there by themselves and pass every key
// on (on a canvas they keep to browse mode and take letters as their own commands).
//
// Run before the page is shown (a script in its head, not deferred): the page says by
// default that this file could not be loaded, and its style leaves that unshown once this
// script runs (the page-runs class). The rest waits for the page's other scripts.
'use strict';

document.documentElement.classList.add('page-runs');

document.addEventListener('DOMContentLoaded', () => {
  const WIDTH = 640;
  const HEIGHT = 480;
  // What the module's WebKeyDown says a press was (console/web/web_keys.h).
  const KIND_PAUSE = 2;
  const KIND_BREAK = 3;
  const KIND_FULL_SCREEN = 4;
  const OWN_KEY = 16;

  const canvas = document.getElementById('screen');
  const loadError = document.getElementById('load-error');
  const gameOver = document.getElementById('game-over');
  const playAgain = document.getElementById('play-again');
  const typing = document.getElementById('typing');
  const encoder = new TextEncoder();
  // The game being played; null before the first, between games and with none to be had.
  let game = null;

  // The game could not be had: said on the page, in place of the screen. With no game the
  // page is a plain page: no keys taken, no soft keyboard opened, its text can be selected.
  function showLoadError(what) {
    if (loadError.classList.contains('failed')) return;
    loadError.querySelector('.what').textContent = what;
    loadError.classList.add('failed');
    loadError.hidden = false;
    canvas.hidden = true;
    gameOver.hidden = true;
    if (game) game.stop();
    game = null;
    if (document.activeElement === typing) typing.blur();
  }

  // The page's other scripts, loaded before this part runs; missing, the page names them.
  const missing = [['screen_view.js', typeof createScreenView],
    ['typing.js', typeof listenForTyping], ['reading.js', typeof createReading]]
      .find(([, type]) => type !== 'function');
  if (missing) {
    showLoadError(`${missing[0]} could not be loaded.`);
    return;
  }
  loadError.hidden = true;
  canvas.hidden = false;
  // The screen as the game last drew it; the canvas shows it fitted to the page.
  const frame = new ImageData(WIDTH, HEIGHT);
  const view = createScreenView(canvas, frame);
  const reading = createReading();

  // In a background tab the page's timers fire at most once a second, and after some minutes
  // once a minute; a worker's timers keep time. Sleeps go through it while the page is hidden,
  // so a game against the clock keeps time.
  const timerWorker = new Worker('timer.js');
  const workerTimers = new Map();
  let nextWorkerTimer = 1;
  timerWorker.onmessage = (event) => {
    const done = workerTimers.get(event.data);
    workerTimers.delete(event.data);
    if (done) done();
  };

  // The module is the one the page names: its script, which defines the function that makes
  // an instance (data-factory), and its compiled code, fetched from the address the page
  // preloads so that the fetch takes the preloaded response.
  const moduleScript = document.querySelector('script[data-factory]');
  const moduleFile = moduleScript.getAttribute('src');
  const moduleFactory = moduleScript.dataset.factory;
  const wasmFile = document.querySelector('link[rel="preload"][as="fetch"]').getAttribute('href');

  // The compiled module, fetched once: every game is a new instance of it. A host that
  // serves it under another type than application/wasm cannot have it compiled while it
  // downloads; it is compiled from its bytes instead.
  async function compileGame() {
    let response;
    try {
      response = await fetch(wasmFile);
    } catch (error) {
      throw new Error(`${wasmFile} could not be fetched (${error.message}).`);
    }
    if (!response.ok) {
      throw new Error(`${wasmFile} could not be fetched: the server answered ${
        response.status} ${response.statusText}`.trimEnd() + '.');
    }
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    try {
      if (type === 'application/wasm') return await WebAssembly.compileStreaming(response);
      return await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      throw new Error(`${wasmFile} is not a WebAssembly module this browser can run (${
        error.message}).`);
    }
  }
  const compiled = compileGame();
  compiled.catch((error) => showLoadError(error.message));

  // One game: one instance of the module, and every wait of it the page has to settle.
  class Game {
    constructor() {
      this.alive = true;
      this.module = null;
      this.sleeps = new Set();  // {wake, timer, workerTimer}
      this.keyWaiters = [];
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

    screenText(text, kind) {
      if (this.alive) reading.screenText(text, kind);
    }

    timeLeft(words, announce) {
      if (this.alive) reading.timeLeft(words, announce);
    }

    // The program ended (at a key after its end message): that screen stays with the
    // button.
    ended() {
      end(this, true);
    }

    // --- the page's events for the module ---
    key(event, down) {
      if (!this.module) return 0;
      const heap = this.module.HEAPU8;
      const buffer = this.module._WebKeyText();
      let at = buffer;
      for (const text of [event.code, event.key]) {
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

    // Text from the soft keyboard (typing.js), as UTF-8 of at most 255 bytes.
    type(bytes) {
      if (!this.module) return;
      const at = this.module._WebTypedTextBuffer();
      this.module.HEAPU8.set(bytes, at);
      this.module.HEAPU8[at + bytes.length] = 0;
      this.module._WebTypeText();
      this.wakeKeyWaiters();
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
    // screen shows the true time.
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
    }
  }

  function start() {
    const current = new Game();
    game = current;
    gameOver.hidden = true;
    reading.newGame();
    frame.data.fill(0);
    for (let alpha = 3; alpha < frame.data.length; alpha += 4) frame.data[alpha] = 255;
    view.show(0, HEIGHT);
    typing.focus();
    // The module's script defines its factory as a global of the page.
    const createModule = window[moduleFactory];
    if (typeof createModule !== 'function') {
      showLoadError(`${moduleFile} could not be loaded.`);
      return;
    }
    createModule({
      page: current,
      instantiateWasm(imports, done) {
        compiled.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => done(instance),
                (error) => showLoadError(error.message));
        return {};
      },
      onRuntimeInitialized() {
        current.module = this;
      },
    });
  }

  // `withLastScreen`: the screen the game ended on describes the button.
  function end(finished, withLastScreen = false) {
    if (game !== finished) return;
    finished.stop();
    game = null;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    reading.gameOver(withLastScreen);
    keysHeldAtEnd = new Set(keysHeld);
    pressOnButton = null;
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

  // Every key down on the page, whatever has the focus; the capture phase sees them first.
  const keysHeld = new Set();
  // Those down when the last game ended, until each is let go.
  let keysHeldAtEnd = new Set();
  // The code of the press on "Play again" that starts a game when let go.
  let pressOnButton = null;
  window.addEventListener('keydown', (event) => keysHeld.add(event.code), true);
  window.addEventListener('keyup', (event) => {
    keysHeld.delete(event.code);
    keysHeldAtEnd.delete(event.code);
  }, true);

  window.addEventListener('keydown', (event) => {
    if (!game || event.target === playAgain) return;
    // A soft keyboard's key while it composes: its text comes as input (typing.js).
    if (event.isComposing || event.keyCode === 229) return;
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
    keysHeld.clear();
    keysHeldAtEnd.clear();
    pressOnButton = null;
    if (game) game.blur();
  });
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && game) game.wakeSleeps();
  });
  document.addEventListener('pointerdown', (event) => {
    if (game && event.target !== playAgain) {
      event.preventDefault();
      if (!touches(event)) typing.focus();
    }
  });
  // A tap gives the focus to the text field anew, which opens the soft keyboard; only a tap's
  // end lets a page open it, and a field focused already (since the page loaded) opens none.
  const touches = (event) => event.pointerType === 'touch' || event.pointerType === 'pen';
  document.addEventListener('pointerup', (event) => {
    if (game && event.target !== playAgain && touches(event)) {
      if (document.activeElement === typing) typing.blur();
      typing.focus();
    }
  });
  listenForTyping(typing, (bytes) => {
    if (game) game.type(bytes);
  });
  // "Play again" starts a game only when asked to on purpose. The key that ended the game,
  // still held, must not press it, nor its auto-repeats, nor keys typed on through the end:
  // from the keyboard only a fresh Enter or Space that goes down and up on the button, once
  // every key held at the end was let go. The browser's own keyboard clicks are kept off.
  const activates = (event) => event.key === 'Enter' || event.key === ' ';
  playAgain.addEventListener('keydown', (event) => {
    if (!activates(event)) return;
    event.preventDefault();
    if (event.repeat) return;
    const alone = keysHeldAtEnd.size === 0 && keysHeld.size === 1;
    pressOnButton = alone ? event.code : null;
  });
  playAgain.addEventListener('keyup', (event) => {
    if (!activates(event)) return;
    event.preventDefault();
    if (event.code !== pressOnButton) return;
    pressOnButton = null;
    start();
  });
  // A click or a tap; one with no pointer (detail 0) comes from assistive technology, or
  // from a key the browser still turned into a click, which counts only with no key down.
  playAgain.addEventListener('click', (event) => {
    if (event.detail === 0 && keysHeld.size > 0) return;
    start();
  });

  start();
});
