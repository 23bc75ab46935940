// The game's web page as real hands and real screens meet it, in Debian's headless Chromium:
// keys held and typed on through the end, what assistive technology reads, the screen fitted
// at any pixel ratio and on a phone, and a site that serves the module wrongly. Screens are
// read back from screenshots with the project's decoder and compared whole.
//
// Usage: node hands_test.mjs SITE DECODER GROUP, as web_test.mjs.
import assert from 'node:assert/strict';
import {readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, extname, join, normalize} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {countdown, decode, expectedScreen, fastClock, pictureRect, placement, sameScreen,
  screenshot} from './site.mjs';

const [site, decoder, group] = process.argv.slice(2);
const SCREENS = join(dirname(fileURLToPath(import.meta.url)), '..', 'game_screens');
const END_MESSAGE = 'Press any key to continue';
const TWO_COLOURS = ['0,0,0', '170,170,170'];

// Serves the site on loopback; `wasmType`: the module's type (application/octet-stream, as
// many static hosts send it, is a wrong one); `missing`: a file of it answered with 404.
async function serve({wasmType = 'application/wasm', missing: lost = null} = {}) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': wasmType};
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    const file = normalize(join(site, path === '/' ? 'index.html' : path));
    const missing = lost !== null && path === `/${lost}`;
    let body = null;
    try {
      if (!missing && file.startsWith(normalize(site)) && statSync(file).isFile()) {
        body = readFileSync(file);
      }
    } catch {
      body = null;
    }
    if (body === null) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] ?? 'application/octet-stream'});
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// Every text the live regions and the button's description take, in order, as a screen
// reader would be told of them.
function recordTexts() {
  window.testTexts = {'screen-text': [], 'time-left-said': [], 'final-screen': []};
  addEventListener('DOMContentLoaded', () => {
    for (const id of Object.keys(window.testTexts)) {
      const element = document.getElementById(id);
      // Each change by itself: several may come to one call.
      new MutationObserver((changes) => {
        for (const change of changes) {
          if (change.target === element) {
            window.testTexts[id].push([...change.addedNodes].map((n) => n.textContent).join(''));
          }
        }
      }).observe(element, {childList: true});
    }
  });
}

let browser;
let server;

// One page in a context of its own (`options`: the viewport, pixel ratio, phone emulation).
class Page {
  static async open({options = {}, clock = false, url = server.url} = {}) {
    const self = new Page();
    self.context = await browser.newContext({viewport: {width: 700, height: 520}, ...options});
    self.page = await self.context.newPage();
    await self.page.addInitScript(recordTexts);
    if (clock) await self.page.addInitScript(fastClock);
    self.messages = [];
    self.page.on('console', (m) => self.messages.push(`${m.type()}: ${m.text()}`));
    self.page.on('pageerror', (e) => self.messages.push(`error: ${e.message}`));
    await self.page.goto(url);
    return self;
  }

  // The screen as the player sees it, and its colours inside and around it. At a whole scale
  // the decoder checks every block of device pixels; at any other scale each screen pixel is
  // read at its centre, and every device pixel of the picture must still be one of the two.
  async screen() {
    const image = await screenshot(this.page);
    const [x, y, width, height] = await pictureRect(this.page);
    if (width === 640 * Math.round(width / 640) && height * 4 === width * 3) {
      const found = decode(decoder, image, await placement(this.page));
      return {rows: found.rows.map((r) => r.trimEnd()), colours: [...found.colours].sort(),
        outside: [...found.outside], rect: [x, y, width, height]};
    }
    const sampled = Buffer.alloc(640 * 480 * 3);
    const colours = new Set();
    const outside = new Set();
    for (let row = 0; row < image.height; ++row) {
      for (let column = 0; column < image.width; ++column) {
        const at = (row * image.width + column) * 3;
        const colour = `${image.rgb[at]},${image.rgb[at + 1]},${image.rgb[at + 2]}`;
        const inside = column >= x && column < x + width && row >= y && row < y + height;
        (inside ? colours : outside).add(colour);
      }
    }
    for (let row = 0; row < 480; ++row) {
      const from = y + Math.floor((row + 0.5) * height / 480);
      for (let column = 0; column < 640; ++column) {
        const at = (from * image.width + x + Math.floor((column + 0.5) * width / 640)) * 3;
        image.rgb.copy(sampled, (row * 640 + column) * 3, at, at + 3);
      }
    }
    const found = decode(decoder, {width: 640, height: 480, rgb: sampled});
    return {rows: found.rows.map((r) => r.trimEnd()), colours: [...colours].sort(),
      outside: [...outside], rect: [x, y, width, height]};
  }

  // Waits for the screen `name`, crisp: grey on black, the page around it black.
  async shows(name, timeout = 8000) {
    const want = expectedScreen(SCREENS, name);
    const until = Date.now() + timeout;
    for (;;) {
      const screen = await this.screen();
      if (sameScreen(screen.rows, want)) {
        assert.deepEqual(screen.colours, TWO_COLOURS, `${name}: not only grey and black`);
        assert.ok(screen.outside.every((c) => c === '0,0,0'), `${name}: not black around`);
        return screen;
      }
      if (Date.now() > until) assert.fail(`no ${name}; the screen shows:\n${screen.rows.join('\n')}`);
      await this.page.waitForTimeout(50);
    }
  }

  async waitFor(condition, what, timeout = 8000) {
    const until = Date.now() + timeout;
    for (;;) {
      const screen = await this.screen();
      if (condition(screen.rows)) return screen.rows;
      if (Date.now() > until) assert.fail(`no ${what}; the screen shows:\n${screen.rows.join('\n')}`);
      await this.page.waitForTimeout(50);
    }
  }

  async firstTurn() {
    await this.shows('opening');
    await this.page.keyboard.press('Space');
    return this.shows('location_1');
  }

  async command(line, then) {
    await this.page.keyboard.type(line, {delay: 30});
    await this.page.keyboard.press('Enter');
    return this.shows(then);
  }

  // Sends `count` auto-repeats of the held key `key`, as a held key gives them.
  async repeat(key, count) {
    for (let i = 0; i < count; ++i) {
      await this.page.keyboard.down(key);
      await this.page.waitForTimeout(30);
    }
  }

  over() {
    return this.page.locator('#game-over').isVisible();
  }

  texts(id) {
    return this.page.evaluate((which) => window.testTexts[which], id);
  }

  async close(allowed = []) {
    assert.deepEqual(this.messages.filter((m) => !allowed.some((a) => m.includes(a))), []);
    await this.context.close();
  }
}

// A text of the live region as the 30 rows it reads.
const asRows = (text) => {
  const rows = text.split('\n');
  while (rows.length < 30) rows.push('');
  return rows;
};

// "9 minutes 56 seconds left" as 596.
function secondsInWords(words) {
  const match = /^(?:(\d+) minutes?)? ?(?:(\d+) seconds?)? left$/.exec(words);
  assert.ok(match, `not a time left: "${words}"`);
  return Number(match[1] ?? 0) * 60 + Number(match[2] ?? 0);
}

before(async () => {
  server = await serve();
  browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run']});
});
after(async () => {
  await browser.close();
  server.close();
});

const groups = {
  HeldKeys() {
    test('a held Enter or Space ends the game at the end message and starts no other', async () => {
      const game = await Page.open();
      for (const key of ['Enter', 'Space']) {
        await game.firstTurn();
        await game.page.keyboard.type('quit', {delay: 30});
        await game.page.keyboard.press('Enter');
        await game.waitFor((r) => r[29] === END_MESSAGE, 'the end message');
        await game.page.keyboard.down(key);
        await game.page.locator('#game-over').waitFor({state: 'visible', timeout: 5000});
        await game.repeat(key, 15);
        assert.ok(await game.over(), `auto-repeats of ${key} started a game`);
        await game.page.keyboard.up(key);
        await game.page.waitForTimeout(300);
        assert.ok(await game.over(), `letting ${key} go started a game`);
        // Now on purpose: a new game, from its opening story.
        await game.page.keyboard.press(key);
        await game.page.locator('#game-over').waitFor({state: 'hidden', timeout: 5000});
      }
      await game.shows('opening');
      await game.close();
    });

    test('Enter held on "Play again" starts the game once let go; a held key does nothing in it',
        async () => {
          const game = await Page.open();
          await game.firstTurn();
          await game.page.keyboard.press('Control+Pause');
          await game.page.locator('#game-over').waitFor({state: 'visible', timeout: 5000});
          await game.page.keyboard.down('Enter');
          await game.repeat('Enter', 15);
          assert.ok(await game.over(), 'a held Enter on the button started a game');
          await game.page.keyboard.up('Enter');
          await game.shows('opening');
          await game.page.waitForTimeout(500);
          await game.shows('opening');
          // A key held as the button is clicked: its repeats reach the new game, which waits
          // for a fresh press before it leaves the opening story.
          await game.page.keyboard.press('Control+Pause');
          await game.page.locator('#game-over').waitFor({state: 'visible', timeout: 5000});
          await game.page.keyboard.down('a');
          await game.page.locator('#play-again').click();
          await game.page.locator('#game-over').waitFor({state: 'hidden', timeout: 5000});
          await game.repeat('a', 20);
          await game.shows('opening');
          await game.page.keyboard.up('a');
          await game.page.waitForTimeout(300);
          await game.shows('opening');
          await game.page.keyboard.press('a');
          await game.shows('location_1');
          await game.close();
        });

    test('typing on through the time-out: no new game, and the time-out is read out', async () => {
      const game = await Page.open({clock: true});
      await game.firstTurn();
      await game.page.evaluate(() => {
        window.testClockSpeed = 60;
      });
      // Typing on and on, until well after the game has ended.
      let typedAfterEnd = 0;
      for (let i = 0; typedAfterEnd < 30; ++i) {
        assert.ok(i < 2000, 'the game never timed out');
        await game.page.keyboard.press(i % 2 ? 'Backspace' : 'w', {delay: 20});
        if (await game.over()) ++typedAfterEnd;
      }
      assert.ok(await game.over(), 'typing on started a new game');
      assert.ok(await game.page.locator('#play-again').evaluate((b) => b === document.activeElement));
      const want = expectedScreen(SCREENS, 'time_out');
      const read = await game.texts('screen-text');
      assert.ok(read.some((text) => asRows(text).join('\n') === want.join('\n')),
          `the time-out never reached the live region:\n${read.join('\n--\n')}`);
      assert.deepEqual(asRows(await game.page.locator('#final-screen').textContent()), want);
      await game.page.keyboard.press('Enter');
      await game.shows('opening');
      await game.close();
    });
  },

  Reading() {
    test('after a quit word the live region reads the screen and the end message', async () => {
      const game = await Page.open();
      await game.firstTurn();
      await game.page.keyboard.type('quit', {delay: 30});
      await game.page.keyboard.press('Enter');
      const rows = await game.waitFor((r) => r[29] === END_MESSAGE, 'the end message');
      await game.page.waitForFunction((end) =>
        document.getElementById('screen-text').textContent.endsWith(end), END_MESSAGE);
      const read = asRows(await game.page.locator('#screen-text').textContent());
      // The screen as shown, but for the countdown.
      assert.ok(countdown(rows) !== null);
      assert.deepEqual(read, rows.map((row, i) => (i === 1 ? '' : row)));
      await game.close();
    });

    test('the time left in words, matching the countdown, said at each minute, 30 and 10 s',
        async () => {
          const game = await Page.open({clock: true});
          await game.firstTurn();
          const words = () => game.page.locator('#time-left').textContent();
          for (let i = 0; i < 3; ++i) {
            const before = secondsInWords(await words());
            const shown = countdown((await game.screen()).rows);
            const later = secondsInWords(await words());
            assert.ok(before >= Math.floor(shown) && Math.floor(shown) >= later,
                `${before} s and ${later} s in words around ${shown} s shown`);
          }
          assert.deepEqual(await game.texts('time-left-said'), []);
          // Slower than the other time-outs: a pass of the page may take a second of a
          // loaded machine, which must not pass over two of the moments.
          await game.page.evaluate(() => {
            window.testClockSpeed = 30;
          });
          await game.shows('time_out', 40000);
          // Each moment once, as the time left then: the moment itself, or a little less
          // where a slow pass went over it (never the time of the next moment).
          const said = (await game.texts('time-left-said')).map(secondsInWords);
          const moments = [540, 480, 420, 360, 300, 240, 180, 120, 60, 30, 10];
          assert.equal(said.length, moments.length, `said: ${said}`);
          moments.forEach((moment, i) => assert.ok(said[i] <= moment &&
              said[i] > (moments[i + 1] ?? 0), `said: ${said}`));
          // No countdown on the screen: none in words.
          assert.equal(await words(), '');
          for (const text of await game.texts('screen-text')) {
            assert.ok(!/\d:[ \d]\d\.\d{3}/.test(text), `a countdown read out: ${text}`);
          }
          await game.close();
        });

    test('a minute passed on the help screen: back at the prompt, the time truly left',
        async () => {
          const game = await Page.open({clock: true});
          await game.firstTurn();
          await game.command('help', 'help');
          // A minute and a half on the help screen, past the nine minutes.
          await game.page.evaluate(() => {
            window.testClockSpeed = 60;
          });
          await game.page.waitForTimeout(1500);
          await game.page.evaluate(() => {
            window.testClockSpeed = 1;
          });
          await game.page.keyboard.press('Space');
          await game.page.waitForTimeout(100);
          await game.page.keyboard.press('Space');
          const rows = await game.waitFor((r) => countdown(r) !== null && countdown(r) < 540,
              'the prompt again');
          // The first said since the help screen came up is the one at the return (a moment
          // may follow soon after it).
          const said = await game.texts('time-left-said');
          assert.ok(said.length >= 1, 'nothing said at the return');
          const left = secondsInWords(said[0]);
          assert.ok(Math.abs(left - countdown(rows)) <= 2, `"${said[0]}" at ${countdown(rows)} s`);
          await game.close();
        });
  },

  Fit() {
    test('at pixel ratios 1.25, 1.5 and 1.75 every screen pixel is whole device pixels',
        async () => {
          // Windows where twice the screen fills the height; its place in CSS pixels falls
          // between device pixels.
          for (const [ratio, width, height] of [[1.25, 1120, 832], [1.5, 933, 693],
            [1.75, 800, 594]]) {
            const game = await Page.open({options: {viewport: {width, height},
              deviceScaleFactor: ratio}});
            const screen = await game.shows('opening');
            assert.deepEqual(screen.rect.slice(2), [1280, 960], `at ${ratio}`);
            await game.close();
          }
        });

    test('a window too small for the screen shows it whole, scaled down', async () => {
      const game = await Page.open();
      await game.firstTurn();
      await game.page.keyboard.type('quit', {delay: 30});
      await game.page.keyboard.press('Enter');
      await game.waitFor((r) => r[29] === END_MESSAGE, 'the end message');
      // [width, height] to the picture's [x, y, width, height]: the whole screen, below one
      // pixel a pixel. Its last row still shows the end message's 25 characters, and only
      // them (ink up to column 25, none after).
      for (const [width, height, rect] of [[1000, 400, [233, 0, 533, 400]],
        [500, 300, [50, 0, 400, 300]]]) {
        await game.page.setViewportSize({width, height});
        await game.page.waitForFunction((w) =>
          document.getElementById('screen').dataset.picture.split(' ')[2] === String(w), rect[2]);
        assert.deepEqual(await pictureRect(game.page), rect);
        const image = await screenshot(game.page);
        assert.deepEqual([image.width, image.height], [width, height]);
        const [x, y, w, h] = rect;
        const ink = (from, to) => {
          let count = 0;
          for (let row = y + Math.floor(h * 29 / 30); row < y + h; ++row) {
            for (let column = x + Math.floor(w * from / 80); column < x + Math.ceil(w * to / 80);
              ++column) {
              if (image.rgb[(row * width + column) * 3] > 20) ++count;
            }
          }
          return count;
        };
        assert.ok(ink(0, 25) > 100, `row 30 not shown in ${width} x ${height}`);
        assert.equal(ink(25.5, 80), 0);
      }
      // Back to a window the screen fits in: at one pixel a pixel again, with black bars.
      await game.page.setViewportSize({width: 800, height: 600});
      await game.waitFor((r) => r[29] === END_MESSAGE, 'the end message');
      assert.deepEqual(await pictureRect(game.page), [80, 60, 640, 480]);
      await game.close();
    });

    test('on a phone, upright and turned, and with the soft keyboard up', async () => {
      const game = await Page.open({options: {viewport: {width: 390, height: 844},
        deviceScaleFactor: 3, isMobile: true, hasTouch: true}});
      const scroll = () => game.page.evaluate(() => [
        document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth,
        window.scrollX, window.scrollY, window.visualViewport.scale]);
      // Upright the width is the limit: all of it, 1170 device pixels.
      let screen = await game.firstTurn();
      assert.equal(screen.rect[2], 1170);
      assert.ok(screen.rect[1] + screen.rect[3] <= 844 * 3);
      assert.deepEqual(await scroll(), [0, 0, 0, 1]);
      // Turned: the height.
      await game.page.setViewportSize({width: 844, height: 390});
      screen = await game.shows('location_1');
      assert.equal(screen.rect[3], 1170);
      assert.ok(screen.rect[0] + screen.rect[2] <= 844 * 3);
      assert.deepEqual(await scroll(), [0, 0, 0, 1]);
      // Upright with a keyboard over the lower half: the prompt row still in view.
      await game.page.setViewportSize({width: 390, height: 360});
      await game.page.keyboard.type('w', {delay: 30});
      const rows = await game.waitFor((r) => r.some((row) => row === '> W'), 'the echo "> W"');
      screen = await game.screen();
      assert.ok(screen.rect[1] + screen.rect[3] <= 360 * 3);
      assert.ok(rows.includes('> W'));
      assert.deepEqual(await scroll(), [0, 0, 0, 1]);
      await game.page.keyboard.press('Enter');
      await game.shows('location_2');
      await game.page.setViewportSize({width: 390, height: 844});
      await game.shows('location_2');
      await game.close();
    });
  },

  Loading() {
    test('a module served as application/octet-stream still plays', async () => {
      const other = await serve({wasmType: 'application/octet-stream'});
      const game = await Page.open({url: other.url});
      await game.firstTurn();
      assert.ok(await game.page.locator('#load-error').isHidden());
      await game.close();
      other.close();
    });

    test('a missing module: a message saying what failed and what to serve', async () => {
      const other = await serve({missing: 'gravenhold.wasm'});
      const game = await Page.open({url: other.url});
      const message = game.page.locator('#load-error');
      await message.waitFor({state: 'visible', timeout: 5000});
      const text = await message.textContent();
      for (const part of ['could not be loaded', 'gravenhold.wasm', '404', 'application/wasm']) {
        assert.ok(text.includes(part), `"${part}" not in: ${text}`);
      }
      assert.ok(await game.page.locator('#screen').isHidden());
      // The browser's own line about the 404, nothing uncaught.
      await game.page.waitForTimeout(500);
      await game.close(['Failed to load resource: the server responded with a status of 404']);
      other.close();
    });

    test('a missing script of the page: the message names it, whichever it is', async () => {
      for (const file of ['page.js', 'typing.js', 'screen_view.js', 'reading.js',
        'gravenhold.js']) {
        const other = await serve({missing: file});
        const game = await Page.open({url: other.url});
        const message = game.page.locator('#load-error');
        await message.waitFor({state: 'visible', timeout: 5000});
        await game.page.waitForLoadState('load');
        const text = await message.textContent();
        assert.ok(text.includes(`${file} could not be loaded`), `${file} missing: ${text}`);
        assert.ok(await game.page.locator('#screen').isHidden(), `${file} missing`);
        await game.close(['Failed to load resource: the server responded with a status of 404']);
        other.close();
      }
    });

    test('the message is a plain page: no soft keyboard on a tap, its text can be selected',
        async () => {
          const other = await serve({missing: 'gravenhold.wasm'});
          const phone = await Page.open({url: other.url, options: {viewport: {width: 390,
            height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true}});
          const message = phone.page.locator('#load-error');
          await message.waitFor({state: 'visible', timeout: 5000});
          const box = await message.boundingBox();
          await phone.page.touchscreen.tap(box.x + 10, box.y + 10);
          await phone.page.waitForTimeout(200);
          assert.equal(await phone.page.evaluate(() => document.activeElement.id), '');
          await phone.close(['status of 404']);

          const desk = await Page.open({url: other.url});
          const shown = desk.page.locator('#load-error');
          await shown.waitFor({state: 'visible', timeout: 5000});
          const {x, y, width, height} = await shown.boundingBox();
          await desk.page.mouse.move(x + 1, y + 1);
          await desk.page.mouse.down();
          await desk.page.mouse.move(x + width - 1, y + height - 1, {steps: 5});
          await desk.page.mouse.up();
          const selected = await desk.page.evaluate(() => getSelection().toString());
          assert.ok(selected.includes('gravenhold.wasm could not be fetched'), `selected: "${selected}"`);
          await desk.close(['status of 404']);
          other.close();
        });
  },
};

if (!groups[group]) throw new Error(`unknown group ${group}; groups: ${Object.keys(groups)}`);
describe(group, () => groups[group]());
