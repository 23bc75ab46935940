// The game's web page in Debian's headless Chromium, played with real key events: the
// screens read back from screenshots with the project's decoder and compared whole with the
// expected screens every host shares (tests/game_screens), in the games every host plays
// (tests/games.json) and tests of the page's own.
//
// Usage: node web_test.mjs SITE DECODER GROUP, SITE the built site (build-web/site), DECODER
// tools/decode_screenshot of the native build, GROUP one of the groups below.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {dirname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {loadGames} from './games.mjs';
import {countdown, decode, expectedScreen, fastClock, launch, placement, sameScreen, screenshot,
  serve} from './site.mjs';

const [site, decoder, group] = process.argv.slice(2);
const SCREENS = join(dirname(fileURLToPath(import.meta.url)), '..', 'game_screens');
const GREY_ON_BLACK = new Set(['0,0,0', '170,170,170']);
const END_MESSAGE = 'Press any key to continue';
// How the page is sent each named key of the games.
const PAGE_KEYS = {Enter: 'Enter', Backspace: 'Backspace', Space: 'Space', Escape: 'Escape',
  Tab: 'Tab', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight'};

// The prompt's row with what is typed on it.
const prompt = (rows) => rows.find((row) => row.startsWith('>'));

// Makes the page believe it is in a background tab while window.testHidden is set, its
// timers slowed down to once a minute as Chromium does after some minutes there; headless
// Chromium keeps every page visible and its timers on time.
function hiddenPage() {
  window.testHidden = false;
  const realSetTimeout = window.setTimeout;
  window.setTimeout = (callback, milliseconds, ...rest) =>
    realSetTimeout(callback, window.testHidden ? Math.max(milliseconds, 60000) : milliseconds,
        ...rest);
  Object.defineProperty(document, 'hidden', {get: () => window.testHidden});
  Object.defineProperty(document, 'visibilityState',
      {get: () => (window.testHidden ? 'hidden' : 'visible')});
}

let browser;
let server;

// One game on a fresh page: what it shows, what it logs and what it requests.
class Game {
  static async open({clock = false, hidden = false} = {}) {
    const game = new Game();
    game.page = await browser.context.newPage();
    if (clock) await game.page.addInitScript(fastClock);
    if (hidden) await game.page.addInitScript(hiddenPage);
    game.messages = [];
    game.page.on('console', (m) => game.messages.push(`${m.type()}: ${m.text()}`));
    game.page.on('pageerror', (e) => game.messages.push(`error: ${e.message}`));
    game.requestsBefore = server.requests.length;
    await game.page.goto(server.url);
    await game.page.waitForLoadState('load');
    game.loaded = server.requests.length;
    return game;
  }

  // The screen as 30 rows, checked crisp and grey on black, the page around it black.
  async rows() {
    const screen = decode(decoder, await screenshot(this.page), await placement(this.page));
    assert.ok([...screen.colours].every((c) => GREY_ON_BLACK.has(c)),
        `colours other than grey and black: ${[...screen.colours]}`);
    assert.ok(!screen.outside || [...screen.outside].every((c) => c === '0,0,0'),
        `the page around the screen is not black: ${[...(screen.outside ?? [])]}`);
    return screen.rows.map((row) => row.trimEnd());
  }

  async waitFor(condition, what, timeout = 5000) {
    const until = Date.now() + timeout;
    let rows = [];
    for (;;) {
      rows = await this.rows();
      if (condition(rows)) return rows;
      if (Date.now() > until) assert.fail(`no ${what}; the screen shows:\n${rows.join('\n')}`);
      await this.page.waitForTimeout(50);
    }
  }

  // Where the screen stands once the page has fitted it at `scale`.
  async waitForPlacement(scale) {
    const until = Date.now() + 3000;
    for (;;) {
      const where = await placement(this.page);
      if (where[2] === scale || Date.now() > until) return where;
      await this.page.waitForTimeout(50);
    }
  }

  shows(name, timeout) {
    const want = expectedScreen(SCREENS, name);
    return this.waitFor((rows) => sameScreen(rows, want), `screen ${name}`, timeout);
  }

  async firstTurn() {
    await this.shows('opening');
    await this.page.keyboard.press('Space');
    return this.shows('location_1');
  }

  // Types `line` and Enter at the prompt, then waits for the screen `then`.
  async command(line, then) {
    await this.page.keyboard.type(line, {delay: 40});
    await this.page.keyboard.press('Enter');
    return this.shows(then);
  }

  // The live region's text once it has settled on the screen `name`. Its row 2 is as the
  // screen was first drawn, before any countdown.
  async readsOut(name, want = expectedScreen(SCREENS, name)) {
    const until = Date.now() + 3000;
    for (;;) {
      const text = await this.page.locator('#screen-text').textContent();
      const rows = text.split('\n');
      while (rows.length < 30) rows.push('');
      if (rows[0] === want[0] && rows.slice(2).join('\n') === want.slice(2).join('\n')) return;
      if (Date.now() > until) assert.fail(`the live region holds, for ${name}:\n${text}`);
      await this.page.waitForTimeout(50);
    }
  }

  async overAndOfferedAgain() {
    await this.page.locator('#game-over').waitFor({state: 'visible', timeout: 5000});
    assert.equal(await this.page.locator('#screen-text').textContent(), 'The game is over.');
    assert.ok(await this.page.locator('#play-again').evaluate((b) => b === document.activeElement));
  }

  // Nothing on the browser's console, and no request since the page loaded.
  async close() {
    assert.deepEqual(this.messages, []);
    assert.deepEqual(server.requests.slice(this.loaded), []);
    await this.page.close();
  }
}

before(async () => {
  server = await serve(site);
  browser = await launch();
});
after(async () => {
  await browser.close();
  server.close();
});

const groups = {
  // The games every host plays, each screen read out too; the page never scrolls.
  FullGames() {
    for (const played of loadGames()) {
      test(played.name, async () => {
        const game = await Game.open();
        for (const [number, step] of played.steps.entries()) {
          for (const key of step.keys) {
            if ('text' in key) await game.page.keyboard.type(key.text, {delay: 40});
            else await game.page.keyboard.press(PAGE_KEYS[key.key]);
          }
          const what = `step ${number + 1}, ${step.screen ?? 'the end'}`;
          if (step.ends) {
            await game.overAndOfferedAgain();
            // The key that ended the game does not also press the button it leaves focused.
            await game.page.waitForTimeout(300);
            assert.ok(await game.page.locator('#game-over').isVisible(), what);
          } else if (step.still) {
            await game.page.waitForTimeout(step.still * 1000);
            const rows = await game.rows();
            assert.ok(sameScreen(rows, step.want), `${what}: not still:\n${rows.join('\n')}`);
          } else {
            await game.waitFor((rows) => sameScreen(rows, step.want), what);
          }
          // The live region reads the game's screens, not the line being typed over them.
          if (!step.ends && !Object.keys(step.rows).length) await game.readsOut(what, step.want);
          assert.equal(await game.page.evaluate(() => window.scrollY), 0, what);
        }
        await game.close();
      });
    }
  },

  Ends() {
    test('Ctrl+Break ends the game at once; playing again starts a new one', async () => {
      const game = await Game.open();
      await game.firstTurn();
      await game.command('w', 'location_2');
      await game.page.keyboard.press('Control+Pause');
      await game.overAndOfferedAgain();
      await game.page.keyboard.press('Enter');  // the focused button
      await game.page.locator('#game-over').waitFor({state: 'hidden'});
      // A new game: the opening story, then the car again, not where the last one stood.
      await game.firstTurn();
      await game.readsOut('location_1');
      await game.close();
    });

    test('Pause holds the game until the next key, which is swallowed', async () => {
      const game = await Game.open();
      await game.firstTurn();
      await game.page.keyboard.press('Pause');
      const held = await game.rows();
      await game.page.waitForTimeout(500);
      const later = await game.rows();
      assert.equal(countdown(later), countdown(held), 'the countdown moved while paused');
      await game.page.keyboard.press('w');
      const resumed = await game.waitFor((r) => countdown(r) < countdown(held) - 0.4,
          'the countdown going on with the true time');
      assert.equal(prompt(resumed), '>');
      await game.page.keyboard.press('e');
      await game.waitFor((r) => prompt(r) === '> E', 'the echo "> E"');
      await game.close();
    });

    test('the page losing focus releases a held key; a click gives the focus back', async () => {
      const game = await Game.open();
      await game.firstTurn();
      await game.command('w', 'location_2');
      await game.page.keyboard.down('s');
      await game.waitFor((r) => prompt(r) === '> S', 'the echo "> S"');
      await game.page.evaluate(() => {
        document.activeElement.blur();
        window.dispatchEvent(new Event('blur'));
      });
      // Released at the blur: the late keyup comes to nothing.
      await game.page.keyboard.up('s');
      assert.ok(await game.page.evaluate(() => document.activeElement.id !== 'typing'));
      await game.page.mouse.click(5, 5);
      assert.ok(await game.page.evaluate(() => document.activeElement.id === 'typing'));
      await game.command('', 'location_3');
      await game.close();
    });
  },

  Screen() {
    test('the screen at the largest whole scale, centred, after every resize', async () => {
      const game = await Game.open();
      assert.equal(await game.page.title(), 'Untitled');
      await game.shows('opening');
      // Each size's scale differs from the one before, so the wait sees the new fit.
      for (const [width, height, scale] of [[1400, 1000, 2], [640, 480, 1], [1920, 1440, 3],
        [700, 520, 1], [1400, 1000, 2], [800, 600, 1], [1920, 1440, 3], [1366, 768, 1]]) {
        await game.page.setViewportSize({width, height});
        const [x, y, shown] = await game.waitForPlacement(scale);
        assert.equal(shown, scale);
        assert.equal(x, Math.max(0, Math.floor((width - 640 * scale) / 2)));
        assert.equal(y, Math.max(0, Math.floor((height - 480 * scale) / 2)));
        if (width >= 640 && height >= 480) await game.shows('opening');
      }
      await game.close();
    });

    test('on a screen of two device pixels a pixel, whole device pixels a pixel', async () => {
      const game = await Game.open();
      const session = await game.page.context().newCDPSession(game.page);
      // 710 x 530 CSS pixels are 1420 x 1060 device pixels: scale 2 in device pixels, the
      // screen 640 x 480 CSS pixels at (35, 25).
      await session.send('Emulation.setDeviceMetricsOverride',
          {width: 710, height: 530, deviceScaleFactor: 2, mobile: false});
      await game.page.waitForFunction(() => window.devicePixelRatio === 2);
      const [x, y, scale] = await game.waitForPlacement(2);
      assert.deepEqual([x, y, scale], [70, 50, 2]);
      // Playwright's screenshots set their own device metrics: the DevTools protocol's here.
      await game.shows('opening');
      const {data} = await session.send('Page.captureScreenshot', {format: 'png'});
      const png = Buffer.from(data, 'base64');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1420, 1060]);
      const rgb = spawnSync('convert', ['png:-', '-depth', '8', 'rgb:-'],
          {input: png, maxBuffer: 1 << 26}).stdout;
      const screen = decode(decoder, {width: 1420, height: 1060, rgb}, [x, y, scale]);
      assert.ok(sameScreen(screen.rows.map((r) => r.trimEnd()), expectedScreen(SCREENS, 'opening')));
      assert.deepEqual([...screen.colours].sort(), ['0,0,0', '170,170,170']);
      assert.deepEqual([...screen.outside], ['0,0,0']);
      await game.close();
    });

    test('Alt+Enter enters full screen and leaves it; the game plays on', async () => {
      const game = await Game.open();
      await game.firstTurn();
      await game.page.keyboard.press('Alt+Enter');
      await game.page.waitForFunction(() => document.fullscreenElement !== null);
      await game.shows('location_1');
      await game.page.keyboard.press('Alt+Enter');
      await game.page.waitForFunction(() => document.fullscreenElement === null);
      await game.command('w', 'location_2');
      await game.close();
    });

    test('the game\'s keys stay off the browser, its shortcuts stay its own', async () => {
      const game = await Game.open();
      await game.firstTurn();
      await game.page.evaluate(() => {
        window.testPrevented = [];
        window.addEventListener('keydown', (e) => window.testPrevented.push(
            `${e.key}:${e.defaultPrevented}`));
      });
      for (const key of ['Backspace', 'Space', 'Tab', 'ArrowDown', 'F5', 'Control+l', 'Alt+d']) {
        await game.page.keyboard.press(key);
      }
      assert.deepEqual(await game.page.evaluate(() => window.testPrevented), [
        'Backspace:true', ' :true', 'Tab:true', 'ArrowDown:true', 'F5:true', 'Control:false',
        'l:false', 'Alt:false', 'd:false',
      ]);
      assert.ok(await game.page.evaluate(() => document.activeElement.id === 'typing'));
      await game.close();
    });
  },

  Time() {
    test('the time-out comes on time with the clock sped up', async () => {
      const game = await Game.open({clock: true});
      await game.firstTurn();
      await game.page.keyboard.type('wes');
      await game.page.evaluate(() => {
        window.testClockSpeed = 60;
      });
      const start = Date.now();
      await game.shows('time_out', 20000);
      const seconds = (Date.now() - start) / 1000;
      // 600 s of game at 60 times: 10 s, less the seconds already gone.
      assert.ok(seconds > 8 && seconds < 12.5, `time-out after ${seconds} s`);
      await game.readsOut('time_out');
      await game.waitFor((r) => r[29] === END_MESSAGE, 'the end message');
      await game.close();
    });

    test('in a background tab the game sleeps on the worker\'s timers and times out', async () => {
      const game = await Game.open({clock: true, hidden: true});
      await game.firstTurn();
      const hide = (hidden, speed) => game.page.evaluate(([h, s]) => {
        window.testClockSpeed = s;
        window.testHidden = h;
        document.dispatchEvent(new Event('visibilitychange'));
      }, [hidden, speed]);
      // Hidden, the clock at 200 times: the countdown runs on and the time-out comes on time
      // (about 3 s), though the page's own timers would wake the game only a minute later.
      await hide(true, 200);
      const start = Date.now();
      await game.waitFor((r) => countdown(r) !== null && countdown(r) < 400,
          'the countdown running on in the background', 3000);
      await game.shows('time_out', 6000);
      const seconds = (Date.now() - start) / 1000;
      assert.ok(seconds < 4.5, `time-out after ${seconds} s`);
      await hide(false, 1);
      await game.close();
    });
  },
};

if (!groups[group]) throw new Error(`unknown group ${group}; groups: ${Object.keys(groups)}`);
describe(group, () => groups[group]());
