// The game's web page on a phone, in Debian's headless Chromium with playwright-core's phone
// emulation: typed from the soft keyboard (input events, no key events), and kept by its
// service worker for play with no network. The screen is the canvas read back with the
// project's decoder and compared whole with the expected screens (tests/game_screens).
//
// Usage: node phone_test.mjs SITE DECODER GROUP CMAKE, SITE the built site (build-web/site),
// DECODER tools/decode_screenshot of the native build, GROUP one of the groups below, CMAKE
// the cmake that writes a second build's service worker.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {after, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {decode, expectedScreen, launch, sameScreen, serve} from './site.mjs';

const [site, decoder, group, cmake] = process.argv.slice(2);
const HERE = dirname(fileURLToPath(import.meta.url));
const SCREENS = join(HERE, '..', 'game_screens');
const WORKER_TEMPLATE = join(HERE, '..', '..', 'console', 'web', 'page', 'offline_worker.js.in');
const WORKER_WRITER = join(HERE, '..', '..', 'tools', 'make_offline_worker.cmake');
const GREY_ON_BLACK = new Set(['0,0,0', '170,170,170']);
const END_MESSAGE = 'Press any key to continue';
// The shortest walk from the car to the hotel, and the screen after each step.
const WALK_TO_HOTEL = [['w', 2], ['s', 3], ['e', 6], ['s', 7], ['e', 8], ['e', 9]];
// A phone held upright: 390 x 844 CSS pixels, three device pixels to one, touch.
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true,
  hasTouch: true};

const prompt = (rows) => rows.find((row) => row.startsWith('>'));

// What is open now, closed when the group ends.
const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

// A copy of the built site in each of `folders` of one root, served on loopback (`options`
// as site.mjs's serve); a test may put a second build in the place of one.
async function servedCopy(folders = [''], options = {}) {
  const root = mkdtempSync(join(tmpdir(), 'gravenhold-site-'));
  for (const folder of folders) cpSync(site, join(root, folder), {recursive: true});
  const server = await serve(root, options);
  cleanups.push(async () => {
    server.close();
    rmSync(root, {recursive: true, force: true});
  });
  return {root, server};
}

async function browser(options) {
  const opened = await launch(options);
  cleanups.push(opened.close);
  return opened.context;
}

// One page of the game: what it shows and what it logs.
class Phone {
  static async open(context, url) {
    const phone = new Phone();
    phone.page = await context.newPage();
    phone.messages = [];
    phone.page.on('console', (m) => phone.messages.push(`${m.type()}: ${m.text()}`));
    phone.page.on('pageerror', (e) => phone.messages.push(`error: ${e.message}`));
    await phone.page.goto(url);
    return phone;
  }

  // The canvas's picture as 30 rows, whatever size the page shows it at: each of its 640 x
  // 480 pixels read at its centre in the canvas's device pixels (data-picture places it).
  async rows() {
    const [url, place] = await this.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [canvas.toDataURL(), canvas.dataset.picture];
    });
    const png = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
    const rgb = spawnSync('convert', ['png:-', '-depth', '8', 'rgb:-'],
        {input: png, maxBuffer: 1 << 26});
    if (rgb.status !== 0) throw new Error(`convert failed: ${rgb.stderr}`);
    const width = png.readUInt32BE(16);
    const [x, y, w, h] = place.split(' ').map(Number);
    const picture = Buffer.alloc(640 * 480 * 3);
    for (let row = 0; row < 480; ++row) {
      const from = y + Math.floor((row + 0.5) * h / 480);
      for (let column = 0; column < 640; ++column) {
        const at = (from * width + x + Math.floor((column + 0.5) * w / 640)) * 3;
        rgb.stdout.copy(picture, (row * 640 + column) * 3, at, at + 3);
      }
    }
    const screen = decode(decoder, {width: 640, height: 480, rgb: picture});
    assert.ok([...screen.colours].every((c) => GREY_ON_BLACK.has(c)),
        `colours other than grey and black: ${[...screen.colours]}`);
    return screen.rows.map((row) => row.trimEnd());
  }

  async waitFor(condition, what, timeout = 5000) {
    const until = Date.now() + timeout;
    for (;;) {
      const rows = await this.rows();
      if (condition(rows)) return rows;
      if (Date.now() > until) assert.fail(`no ${what}; the screen shows:\n${rows.join('\n')}`);
      await this.page.waitForTimeout(50);
    }
  }

  shows(name) {
    const want = expectedScreen(SCREENS, name);
    return this.waitFor((rows) => sameScreen(rows, want), `screen ${name}`);
  }

  echoes(line) {
    return this.waitFor((rows) => prompt(rows) === line, `the echo "${line}"`);
  }

  // The live region's text once it has settled on the screen `name`.
  async readsOut(name) {
    const want = expectedScreen(SCREENS, name);
    const until = Date.now() + 3000;
    for (;;) {
      const rows = (await this.page.locator('#screen-text').textContent()).split('\n');
      while (rows.length < 30) rows.push('');
      if (rows[0] === want[0] && rows.slice(2).join('\n') === want.slice(2).join('\n')) return;
      if (Date.now() > until) assert.fail(`the live region holds, for ${name}:\n${rows.join('\n')}`);
      await this.page.waitForTimeout(50);
    }
  }

  // A tap on the screen, which opens the soft keyboard: the text field has the focus.
  async tap() {
    const box = await this.page.locator('#screen').boundingBox();
    await this.page.touchscreen.tap(box.x + 20, box.y + 20);
    assert.equal(await this.page.evaluate(() => document.activeElement.id), 'typing');
  }

  // What the soft keyboard types, as input events only, as Android's keyboards send it.
  type(text) {
    return this.page.keyboard.insertText(text);
  }

  // The opening story until a key; the first turn at the car.
  async firstTurn() {
    await this.shows('opening');
    await this.tap();
    await this.type(' ');
    return this.shows('location_1');
  }

  // As Android's keyboards in Chrome and Firefox send it: no physical key named, a letter as
  // key code 229 with the text in an input event, Enter and Backspace as keys of their own
  // with no input event.
  async android(...presses) {
    this.devtools ??= await this.page.context().newCDPSession(this.page);
    const key = (type, fields) => this.devtools.send('Input.dispatchKeyEvent', {type, ...fields});
    for (const press of presses) {
      const named = {Enter: 13, Backspace: 8}[press];
      const fields = named ? {key: press, windowsVirtualKeyCode: named}
        : {key: 'Unidentified', windowsVirtualKeyCode: 229};
      await key('rawKeyDown', fields);
      if (!named) await this.devtools.send('Input.insertText', {text: press});
      await key('keyUp', fields);
    }
  }

  async fieldText() {
    return this.page.locator('#typing').inputValue();
  }

  // Nothing on the browser's console.
  async close() {
    assert.deepEqual(this.messages, []);
    await this.page.close();
  }
}

// The names of the caches the page's origin holds.
const cacheNames = (page) => page.evaluate(() => caches.keys());

// The cache of the build `version` of the copy of the site in the page's folder.
const cacheOf = (page, version) => `gravenhold-${version} ${new URL('./', page.url())}`;

// Waits until the page is in the hands of its service worker and the origin holds one cache
// for the page's folder, then gives that cache's name.
async function kept(page, name = null) {
  const until = Date.now() + 15000;
  const scope = ` ${new URL('./', page.url())}`;
  for (;;) {
    const state = await page.evaluate(async () => ({
      controlled: navigator.serviceWorker.controller !== null,
      caches: await caches.keys(),
    }));
    const own = state.caches.filter((cache) => cache.endsWith(scope));
    if (state.controlled && own.length === 1 && (name === null || own[0] === name)) return own[0];
    if (Date.now() > until) assert.fail(`the site is not kept: ${JSON.stringify(state)}`);
    await page.waitForTimeout(100);
  }
}

// The build version and files the service worker of the site in `root` keeps.
function workerOf(root) {
  const source = readFileSync(join(root, 'offline_worker.js'), 'utf8');
  return {
    cache: /const CACHE = `\$\{PREFIX\}([0-9a-f]+) /.exec(source)[1],
    files: [...source.matchAll(/^ {2}'([^']+)': '[0-9a-f]{64}',$/gm)].map((m) => m[1]),
  };
}

// Makes the site in `root` a second build: one file changed, and its worker made by the
// build's own step.
function secondBuild(root) {
  const first = workerOf(root);
  appendFileSync(join(root, 'page.css'), '/* the second build */\n');
  const made = spawnSync(cmake, [`-DSITE=${root}`, `-DFILES=${first.files.join(',')}`,
    '-DPAGE_MODULE=gravenhold', `-DTEMPLATE=${WORKER_TEMPLATE}`,
    `-DOUTPUT=${join(root, 'offline_worker.js')}`, '-P', WORKER_WRITER]);
  assert.equal(made.status, 0, made.stderr?.toString());
  const second = workerOf(root);
  assert.notEqual(second.cache, first.cache);
  return second;
}

const groups = {
  Typing() {
    test('a tap, then the walk to the hotel typed as input events only', async () => {
      const {server} = await servedCopy();
      const phone = await Phone.open(await browser(PHONE), server.url);
      await phone.firstTurn();
      // What the soft keyboard is told: no capitals, corrections or suggestions; Enter sends.
      assert.deepEqual(await phone.page.locator('#typing').evaluate((field) => [
        field.autocapitalize, field.autocomplete, field.spellcheck,
        field.getAttribute('autocorrect'), field.enterKeyHint]), ['none', 'off', false, 'off', 'send']);
      await phone.readsOut('location_1');
      for (const [move, location] of WALK_TO_HOTEL) {
        await phone.type(move);
        await phone.echoes(`> ${move.toUpperCase()}`);
        assert.equal(await phone.fieldText(), '');
        await phone.page.keyboard.press('Enter');
        await phone.shows(`location_${location}`);
        await phone.readsOut(`location_${location}`);
      }
      // A swipe or a paste: many characters in one input, typed as their keys in order.
      await phone.type('enter hotel');
      await phone.echoes('> ENTER HOTEL');
      assert.equal(await phone.fieldText(), '');
      await phone.page.keyboard.press('Enter');
      await phone.shows('hotel_ending');
      await phone.readsOut('hotel_ending');
      await phone.close();
    });

    test('Android\'s keyboard: letters as key 229, Enter and Backspace with no key code',
        async () => {
          const {server} = await servedCopy();
          const phone = await Phone.open(await browser(PHONE), server.url);
          await phone.firstTurn();
          await phone.page.evaluate(() => {
            window.testEnterKept = [];
            addEventListener('keydown', (event) => {
              if (event.key === 'Enter') window.testEnterKept.push(event.defaultPrevented);
            });
          });
          await phone.android('w', 'x');
          await phone.echoes('> WX');
          await phone.android('Backspace');
          await phone.echoes('> W');
          await phone.android('Enter');
          await phone.shows('location_2');
          await phone.android('s', 'Enter');
          await phone.shows('location_3');
          // The browser was left nothing to do with Enter.
          assert.deepEqual(await phone.page.evaluate(() => window.testEnterKept), [true, true]);
          assert.equal(await phone.fieldText(), '');
          await phone.close();
        });

    test('a line break pasted or typed in one piece with the text sends the command',
        async () => {
          const {server} = await servedCopy();
          const context = await browser(PHONE);
          await context.grantPermissions(['clipboard-read', 'clipboard-write']);
          const phone = await Phone.open(context, server.url);
          await phone.firstTurn();
          await phone.page.evaluate(() => navigator.clipboard.writeText('w\n'));
          await phone.page.keyboard.press('Control+V');
          await phone.shows('location_2');
          await phone.type('s\n');
          await phone.shows('location_3');
          await phone.close();
        });

    test('Backspace, compositions and odd characters from the soft keyboard; a hardware ' +
        'keyboard as on a desktop', async () => {
      const {server} = await servedCopy();
      const phone = await Phone.open(await browser(PHONE), server.url);
      await phone.firstTurn();
      const ime = await phone.page.context().newCDPSession(phone.page);
      const compose = (text) => ime.send('Input.imeSetComposition',
          {text, selectionStart: text.length, selectionEnd: text.length});
      const steps = [
        ['letters', () => phone.type('quix'), '> QUIX'],
        // Backspace as a soft keyboard sends it: an input event and no key.
        ['a deletion backward', () => phone.page.locator('#typing').evaluate((field) => {
          field.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
        }), '> QUI'],
        // A word being typed or swiped shows as it grows and shrinks, as typed keys would;
        // committed, it is not typed again.
        ['a composition growing', async () => {
          await compose('z');
          await compose('ze');
          await compose('zek');
        }, '> QUIZEK', 'zek'],
        ['a composition shrinking', () => compose('ze'), '> QUIZE', 'ze'],
        ['a composition cancelled', () => compose(''), '> QUI'],
        ['a composition committed', async () => {
          await compose('t');
          await ime.send('Input.insertText', {text: 't'});
        }, '> QUIT'],
        ['a composition committed as another word', async () => {
          await compose('ab');
          await ime.send('Input.insertText', {text: 'e'});
        }, '> QUITE'],
        ['a hardware Backspace after it', () => phone.page.keyboard.press('Backspace'),
          '> QUIT'],
        // No key of the game types these: nothing reaches the line, nothing sticks.
        ['accents and emoji', () => phone.type('é😀'), '> QUIT'],
        // Keys of a hardware keyboard reach the game once, not again through the field.
        ['a hardware Backspace', () => phone.page.keyboard.press('Backspace'), '> QUI'],
        ['a hardware letter', () => phone.page.keyboard.press('t'), '> QUIT'],
        // A key the page leaves to the browser (here with Alt) that also types its character
        // into the field, as AltGr keys do: the game has it from the key event alone.
        ['a hardware key the field also takes', async () => {
          const key = {key: 'e', code: 'KeyE', windowsVirtualKeyCode: 69, modifiers: 1};
          await ime.send('Input.dispatchKeyEvent', {type: 'keyDown', text: 'e', ...key});
          await ime.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
        }, '> QUITE'],
        ['a hardware Backspace again', () => phone.page.keyboard.press('Backspace'), '> QUIT'],
      ];
      // The field holds nothing but a composition going on.
      for (const [what, step, echo, field = ''] of steps) {
        await step();
        const rows = await phone.echoes(echo);
        await phone.page.waitForTimeout(200);
        assert.equal(prompt(await phone.rows()), prompt(rows), `after ${what}`);
        assert.equal(await phone.fieldText(), field, `the field's text after ${what}`);
      }
      await phone.page.keyboard.press('Enter');
      await phone.waitFor((rows) => rows[29] === END_MESSAGE, 'the end message');
      await phone.close();
    });
  },

  Offline() {
    test('installable; after one visit the game loads and plays with no network', async () => {
      const {server} = await servedCopy();
      const context = await browser({...PHONE, serviceWorkers: 'allow'});
      const phone = await Phone.open(context, server.url);
      await phone.shows('opening');
      await kept(phone.page);
      const devtools = await context.newCDPSession(phone.page);
      const {errors, data} = await devtools.send('Page.getAppManifest');
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.equal(manifest.display, 'fullscreen');
      assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
      const {installabilityErrors} = await devtools.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);

      await context.setOffline(true);
      const before = server.requests.length;
      await phone.page.reload();
      await phone.firstTurn();
      await phone.type('w');
      await phone.page.keyboard.press('Enter');
      await phone.shows('location_2');
      assert.deepEqual(server.requests.slice(before), []);
      await phone.close();
    });

    test('a second build served in place of the first is taken; the old cache is gone',
        async () => {
          const {root, server} = await servedCopy();
          const context = await browser({...PHONE, serviceWorkers: 'allow'});
          const phone = await Phone.open(context, server.url);
          await phone.shows('opening');
          const first = workerOf(root);
          assert.equal(await kept(phone.page), cacheOf(phone.page, first.cache));
          const second = secondBuild(root);

          // The next visit finds the new worker, which keeps the new build and drops the old.
          const fetched = server.installRequests.length;
          await phone.page.reload();
          await kept(phone.page, cacheOf(phone.page, second.cache));
          const taken = new Set(server.installRequests.slice(fetched));
          assert.deepEqual(second.files.filter((file) => !taken.has(`/${file}`)), []);
          assert.deepEqual(await cacheNames(phone.page), [cacheOf(phone.page, second.cache)]);
          await context.setOffline(true);
          await phone.page.reload();
          await phone.firstTurn();
          const css = await phone.page.evaluate(() => fetch('page.css').then((r) => r.text()));
          assert.ok(css.endsWith('/* the second build */\n'), 'the first build\'s page.css');
          await phone.close();
        });

    test('a host that redirects index.html to its folder: the page loads again, online ' +
        'and offline, at the root and in a folder', async () => {
      for (const folder of ['', 'games/gravenhold/']) {
        const {server} = await servedCopy([folder], {redirectIndex: true});
        const context = await browser({...PHONE, serviceWorkers: 'allow'});
        const phone = await Phone.open(context, server.url + folder);
        await phone.shows('opening');
        await kept(phone.page);
        await phone.page.reload();
        await phone.firstTurn();
        await context.setOffline(true);
        await phone.page.reload();
        await phone.firstTurn();
        // The installed game's start page, opened anew.
        const again = await Phone.open(context, server.url + folder);
        await again.firstTurn();
        await again.close();
        await phone.close();
      }
    });

    test('two copies of the game on one origin keep each their own cache', async () => {
      const {root, server} = await servedCopy(['gravenhold', 'gravenhold-beta']);
      const context = await browser({...PHONE, serviceWorkers: 'allow'});
      const phone = await Phone.open(context, `${server.url}gravenhold/`);
      await phone.shows('opening');
      const mine = await kept(phone.page);
      // Caches as builds before this one named them, without their folder: one of each copy.
      await phone.page.evaluate(async (url) => {
        for (const [name, folder] of [['gravenhold-00000000000000ee', 'gravenhold'],
          ['gravenhold-00000000000000ff', 'gravenhold-beta']]) {
          await (await caches.open(name)).put(`${url}${folder}/page.css`, new Response(''));
        }
      }, server.url);
      secondBuild(join(root, 'gravenhold-beta'));
      const beta = await Phone.open(context, `${server.url}gravenhold-beta/`);
      await beta.shows('opening');
      const theirs = await kept(beta.page);
      assert.deepEqual((await cacheNames(beta.page)).sort(),
          [mine, theirs, 'gravenhold-00000000000000ee'].sort());
      await beta.close();
      await context.setOffline(true);
      await phone.page.reload();
      await phone.firstTurn();
      await phone.close();
    });

    test('over plain HTTP from a host name: no worker, and the game plays', async () => {
      const {server} = await servedCopy();
      const context = await browser({serviceWorkers: 'allow',
        args: ['--host-resolver-rules=MAP gravenhold.test 127.0.0.1']});
      const url = server.url.replace('127.0.0.1', 'gravenhold.test');
      const phone = await Phone.open(context, url);
      await phone.shows('opening');
      await phone.page.waitForLoadState('load');
      const loaded = server.requests.length;
      assert.equal(await phone.page.evaluate(() => 'serviceWorker' in navigator), false);
      await phone.page.keyboard.press('Space');
      await phone.shows('location_1');
      await phone.page.keyboard.type('w');
      await phone.page.keyboard.press('Enter');
      await phone.shows('location_2');
      assert.deepEqual(server.requests.slice(loaded), []);
      await phone.close();
    });
  },
};

if (!groups[group]) throw new Error(`unknown group ${group}; groups: ${Object.keys(groups)}`);
describe(group, () => groups[group]());
