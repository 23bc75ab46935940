// What the browser tests and measurements share: the built site served on loopback, Debian's
// Chromium driven by playwright-core, and the screen read back as text with the project's
// decoder (tools/decode_screenshot).
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';

import {chromium} from 'playwright-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Serves the files of `root` on 127.0.0.1, as any static host would, on a free port: a
// folder as its index.html, or with `redirectIndex`, as hosts with "clean URLs" do, the
// folder alone, index.html answered with a redirect to it. Every request is recorded: tests
// check that none comes after the page has loaded. What makes the page installable is
// recorded apart: after the first visit the service worker fetches the site once more to
// keep it (its own script, and the requests that name it as their referrer), and the browser
// fetches the manifest and its icons when it likes.
export async function serve(root, {redirectIndex = false} = {}) {
  const requests = [];
  const installRequests = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const forInstalling = request.headers['service-worker'] === 'script' ||
        /\/offline_worker\.js$/.test(request.headers.referer ?? '') ||
        /\/(manifest\.webmanifest|icon-\d+\.png)$/.test(path);
    (forInstalling ? installRequests : requests).push(path);
    if (redirectIndex && path.endsWith('/index.html')) {
      response.writeHead(308, {Location: path.slice(0, -'index.html'.length)}).end();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    let body = null;
    if (file.startsWith(normalize(root))) {
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream'});
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {url: `http://127.0.0.1:${port}/`, requests, installRequests, close: () => server.close()};
}

// Debian's Chromium, headless, with a fresh profile that is removed on close. `args` and the
// other options go to Chromium and the browser context.
export async function launch({args = [], ...options} = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'gravenhold-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', ...args],
    // A desktop window where the screen shows at one pixel a pixel (a whole scale).
    viewport: {width: 700, height: 520},
    ...options,
  });
  const close = async () => {
    await context.close();
    rmSync(profile, {recursive: true, force: true});
  };
  return {context, close, profile};
}

// What the page shows, as RGB pixels: a screenshot of the whole viewport, as the player sees it.
export async function screenshot(page) {
  const png = await page.screenshot({type: 'png', animations: 'allow', caret: 'initial'});
  const result = spawnSync('convert', ['png:-', '-depth', '8', 'rgb:-'], {input: png, maxBuffer: 1 << 26});
  if (result.status !== 0) throw new Error(`convert failed: ${result.stderr}`);
  // The PNG's own size (its IHDR chunk): in device pixels, whatever the viewport says.
  return {width: png.readUInt32BE(16), height: png.readUInt32BE(20), rgb: result.stdout};
}

// Reads an RGB image back as the console's screen with the project's decoder. With
// `placement` ([x, y, scale]) the screen is the scaled picture at (x, y) of a larger image.
export function decode(decoder, image, placement = []) {
  const ppm = Buffer.concat([Buffer.from(`P6\n${image.width} ${image.height}\n255\n`), image.rgb]);
  const result = spawnSync(decoder, placement.map(String), {input: ppm, maxBuffer: 1 << 26});
  if (result.status !== 0) throw new Error(`decode_screenshot failed: ${result.stderr}`);
  const lines = result.stdout.toString().split('\n');
  const colours = (prefix) => {
    const line = lines.find((l) => l.startsWith(prefix + ' ') || l === prefix);
    return line === undefined ? null : new Set(line.split(' ').slice(1).filter(Boolean));
  };
  return {rows: lines.slice(0, 30), colours: colours('colours'), outside: colours('outside')};
}

// An expected screen from tests/game_screens, as 30 rows.
export function expectedScreen(screens, name) {
  const rows = readFileSync(join(screens, `${name}.txt`), 'utf8').split('\n').slice(0, 30);
  while (rows.length < 30) rows.push('');
  return rows;
}

// Row 2 while a command is typed: " ###:##.###" from column 32.
const COUNTDOWN = /^ {32}([ \d]{2}\d):([ \d]\d\.\d{3})$/;

// Seconds left shown on row 2, or null when row 2 holds no countdown.
export function countdown(rows) {
  const match = COUNTDOWN.exec(rows[1]);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

// Whether `rows` are the screen `want`, any countdown standing in for the recorded one.
export function sameScreen(rows, want) {
  if (countdown(want) !== null) {
    return countdown(rows) !== null && rows[0] === want[0] &&
        rows.slice(2).join('\n') === want.slice(2).join('\n');
  }
  return rows.join('\n') === want.join('\n');
}

// Where the page shows the 640 x 480 screen, in screenshot pixels: [x, y, scale]. The canvas
// covers the visible area; its data-picture attribute places the picture in it.
export async function placement(page) {
  const [x, y, width] = await pictureRect(page);
  return [x, y, Math.round(width / 640)];
}

// The picture's [x, y, width, height] in screenshot pixels.
export async function pictureRect(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const [x, y, width, height] = (canvas.dataset.picture ?? '0 0 640 480').split(' ').map(Number);
    return [Math.round(rect.left * ratio) + x, Math.round(rect.top * ratio) + y, width, height];
  });
}

// Speeds the page's clock up by the factor the test sets in window.testClockSpeed; the test's
// own script, run before the page's, never a part of the page.
export function fastClock() {
  const realNow = performance.now.bind(performance);
  const realDateNow = Date.now;
  let speed = 1;
  let realAtChange = realNow();
  let fakeAtChange = realAtChange;
  const now = () => fakeAtChange + (realNow() - realAtChange) * speed;
  Object.defineProperty(window, 'testClockSpeed', {
    set(value) {
      fakeAtChange = now();
      realAtChange = realNow();
      speed = value;
    },
  });
  const dateOffset = realDateNow() - realNow();
  performance.now = now;
  Date.now = () => Math.floor(dateOffset + now());
}
