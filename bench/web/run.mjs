// The web page's benchmark: the game's page beside a bare page drawing a 640 x 480 canvas
// image 30 times a second (bench/web/bare.*), both in Debian's headless Chromium.
//
// Usage: node bench/web/run.mjs SITE [--runs 5] [--seconds 10] [--keys 100] [--json FILE]
//
// SITE is the built site (build-web/site). Needs tests/web's packages (npm ci --prefix
// tests/web). Every figure is the median over the runs, beside the bare page's and the target:
//   - bytes to download: every file the page loads, gzip-compressed (level 9) as a static
//     host would send it, and brotli for comparison;
//   - navigation to the first display frame showing the opening story (the bare page: its
//     first frame), read from the page's own clock; three start-ups of each page a run, after
//     one of each that is not counted (it also starts the browser's renderer);
//   - CPU (utime + stime of every process of the browser, /proc) per --seconds at the prompt
//     and on a still screen (help);
//   - key-to-screen latency p50 / p99: a key's keydown to the first display frame after the
//     canvas drawing that shows its echo;
//   - passes a second while typing (the game draws its countdown once a pass);
//   - timer callbacks a second at the prompt: every setTimeout and setInterval callback the
//     page runs (the game wakes through one a pass), the bare page's beside them.
// The page is watched by a script the benchmark adds before the page's own (it wraps the
// canvas's putImageData); the shipped page has no switch for it. Takes about five minutes.
import {readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {execFileSync} from 'node:child_process';
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';

import {launch, serve} from '../../tests/web/site.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const site = args[0];
const option = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 ? args[at + 1] : fallback;
};
const RUNS = Number(option('runs', 5));
const SECONDS = Number(option('seconds', 10));
const KEYS = Number(option('keys', 100));
const JSON_FILE = option('json', null);
const TICK = Number(execFileSync('getconf', ['CLK_TCK']).toString());
// The first turn's prompt row (24) in pixel rows: a drawing that covers it shows the echo.
const ECHO_Y = 23 * 16;
const COUNTDOWN_Y = 1 * 16;  // row 2, where the countdown is drawn once a pass
const SETTLE_MS = 1000;
const STARTS = 3;  // start-ups of each page a run

const median = (values) => {
  const ordered = [...values].sort((a, b) => a - b);
  const middle = ordered.length >> 1;
  return ordered.length % 2 ? ordered[middle] : (ordered[middle - 1] + ordered[middle]) / 2;
};
const percentile = (values, share) => {
  const ordered = [...values].sort((a, b) => a - b);
  return ordered[Math.min(ordered.length - 1, Math.floor(share * ordered.length))];
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Added to the page before its own scripts: the time of every canvas drawing and of the next
// display frame after it, and of every keydown.
function watch() {
  window.benchDraws = [];  // [drawn at, first pixel row, last pixel row, next frame at]
  window.benchKeys = [];
  window.benchFrames = true;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, x, y, ...rest) {
    // With a dirty rectangle (x, y, dirtyX, dirtyY, width, height) only its rows change.
    const top = rest.length >= 4 ? y + rest[1] : y;
    const bottom = top + (rest.length >= 4 ? rest[3] : image.height);
    // The game's page draws the enlarged picture at its place in a larger canvas: back to the
    // screen's pixel rows.
    const [, pictureTop, , pictureHeight] =
        (this.canvas.dataset.picture ?? '0 0 640 480').split(' ').map(Number);
    const row = (v) => Math.round((v - pictureTop) * 480 / pictureHeight);
    const draw = [performance.now(), row(top), row(bottom), null];
    window.benchDraws.push(draw);
    if (window.benchFrames) requestAnimationFrame(() => { draw[3] = performance.now(); });
    return put.call(this, image, x, y, ...rest);
  };
  window.addEventListener('keydown', () => window.benchKeys.push(performance.now()), true);
  // Every timer callback, counted as it runs.
  window.benchTimers = 0;
  for (const name of ['setTimeout', 'setInterval']) {
    const set = window[name];
    window[name] = function(callback, ...rest) {
      if (typeof callback !== 'function') return set.call(this, callback, ...rest);
      return set.call(this, function(...values) {
        ++window.benchTimers;
        return callback.apply(this, values);
      }, ...rest);
    };
  }
}

// CPU seconds of the browser and timer callbacks of the page over `seconds`.
async function cpuAndTimersOver(page, profile, seconds) {
  const timers = await page.evaluate(() => window.benchTimers);
  const cpu = await cpuOver(profile, seconds);
  return {cpu, timers: (await page.evaluate(() => window.benchTimers) - timers) / seconds};
}

// CPU seconds so far of the browser and all its processes (renderer, GPU, utility).
function browserCpu(profile) {
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      stats.set(Number(name), {ppid: Number(fields[1]),
        cpu: (Number(fields[11]) + Number(fields[12])) / TICK,
        root: cmdline.includes(`--user-data-dir=${profile}`) && !cmdline.includes('--type=')});
    } catch {
      // gone meanwhile
    }
  }
  const ours = new Set([...stats].filter(([, s]) => s.root).map(([pid]) => pid));
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, s] of stats) {
      if (!ours.has(pid) && ours.has(s.ppid)) {
        ours.add(pid);
        grown = true;
      }
    }
  }
  let total = 0;
  for (const pid of ours) total += stats.get(pid).cpu;
  return total;
}

async function cpuOver(profile, seconds) {
  const before = browserCpu(profile);
  await sleep(seconds * 1000);
  return browserCpu(profile) - before;
}

async function openPage(browser, url) {
  const page = await browser.context.newPage();
  await page.addInitScript(watch);
  await page.goto(url);
  await page.waitForLoadState('load');
  return page;
}

// The first display frame of what the screen settles on: the game's opening story is its
// last drawing in the first seconds; the bare page's every drawing is the same image.
async function firstFrame(page, last) {
  await sleep(2500);
  const draws = await page.evaluate(() => window.benchDraws);
  const draw = last ? draws[draws.length - 1] : draws[0];
  return draw[3] ?? draw[0];
}

// Navigation to the first frame of a fresh page, which is closed again.
async function startup(browser, url, last) {
  const page = await openPage(browser, url);
  const time = await firstFrame(page, last);
  await page.close();
  return time;
}

async function measureBare(browser, url) {
  const page = await openPage(browser, url);
  await sleep(SETTLE_MS);
  await page.evaluate(() => { window.benchFrames = false; });
  const {cpu, timers} = await cpuAndTimersOver(page, browser.profile, SECONDS);
  await page.close();
  return {cpu, timers};
}

async function measureGame(browser, url, random) {
  const page = await openPage(browser, url);
  await sleep(1500);
  await page.keyboard.press('Space');
  await sleep(SETTLE_MS);
  await page.evaluate(() => { window.benchFrames = false; });
  const {cpu: prompt, timers} = await cpuAndTimersOver(page, browser.profile, SECONDS);

  // Typing: a letter, then Backspace, and so on, at uneven gaps, so the line stays short.
  await page.evaluate(() => {
    window.benchFrames = true;
    window.benchDraws = [];
    window.benchKeys = [];
  });
  for (let i = 0; i < KEYS; ++i) {
    await page.keyboard.press(i % 2 ? 'Backspace' : 'a');
    await sleep(60 + random() * 90);
  }
  await sleep(300);
  const {draws, keys} = await page.evaluate(() => ({draws: window.benchDraws, keys: window.benchKeys}));
  const latency = [];
  for (const key of keys) {
    const echo = draws.find((d) => d[0] > key && d[1] <= ECHO_Y && d[2] > ECHO_Y);
    if (echo) latency.push((echo[3] ?? echo[0]) - key);
  }
  // A pass draws each run of rows it changed apart: the countdown's drawing counts it.
  const typing = draws.filter((d) => d[0] >= keys[0] && d[0] <= keys[keys.length - 1] &&
                                     d[1] < COUNTDOWN_Y + 16 && d[2] > COUNTDOWN_Y);
  const passes = (typing.length - 1) / ((typing[typing.length - 1][0] - typing[0][0]) / 1000);

  await page.keyboard.type('help');
  await page.keyboard.press('Enter');
  await sleep(SETTLE_MS);
  await page.evaluate(() => { window.benchFrames = false; });
  const still = await cpuOver(browser.profile, SECONDS);
  await page.close();
  return {prompt, timers, still, latency, passes, missed: keys.length - latency.length};
}

function downloadBytes(root) {
  let gzip = 0;
  let brotli = 0;
  let raw = 0;
  for (const name of readdirSync(root)) {
    const data = readFileSync(join(root, name));
    raw += data.length;
    gzip += gzipSync(data, {level: 9}).length;
    brotli += brotliCompressSync(data, {params: {[constants.BROTLI_PARAM_QUALITY]: 11}}).length;
  }
  return {raw, gzip, brotli};
}

// A small fixed-seed generator, so every run types with the same gaps.
function newRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const game = await serve(site);
const bare = await serve(here);
const raw = {bare: [], game: [], startup: {bare: [], game: []}};
const random = newRandom(5);
for (let run = 0; run < RUNS; ++run) {
  process.stderr.write(`run ${run + 1} of ${RUNS} ...\n`);
  const browser = await launch();
  try {
    // The two pages in turn, each first every other run. A fresh browser's first page also
    // starts its renderer: one load of each page first, not counted, then STARTS of each.
    const order = run % 2 ? ['game', 'bare'] : ['bare', 'game'];
    const urls = {game: game.url, bare: `${bare.url}bare.html`};
    for (let start = -1; start < STARTS; ++start) {
      for (const side of order) {
        const time = await startup(browser, urls[side], side === 'game');
        if (start >= 0) raw.startup[side].push(time);
      }
    }
    for (const side of order) {
      if (side === 'bare') raw.bare.push(await measureBare(browser, urls.bare));
      else raw.game.push(await measureGame(browser, urls.game, random));
    }
  } finally {
    await browser.close();
  }
}
game.close();
bare.close();

const bytes = downloadBytes(site);
const of = (side, field) => median(raw[side].map((r) => r[field]));
const latencies = raw.game.map((r) => r.latency);
const results = {
  bytes,
  startup: {game: median(raw.startup.game), bare: median(raw.startup.bare)},
  cpu: {prompt: of('game', 'prompt'), still: of('game', 'still'), bare: of('bare', 'cpu')},
  timers: {game: of('game', 'timers'), bare: of('bare', 'timers')},
  latency: {p50: median(latencies.map((l) => percentile(l, 0.5))),
    p99: median(latencies.map((l) => percentile(l, 0.99)))},
  passes: of('game', 'passes'),
  missed: raw.game.reduce((sum, r) => sum + r.missed, 0),
};

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const ms = (n) => `${n.toFixed(1)} ms`;
const s = (n) => `${n.toFixed(3)} s`;
const lines = [
  ['measure', 'game', 'bare page', 'target', 'met'],
  ['download, gzip (brotli)', `${kb(bytes.gzip)} (${kb(bytes.brotli)})`, '', '<= 150 KB',
    bytes.gzip <= 150 * 1024],
  ['navigation to first frame', ms(results.startup.game), ms(results.startup.bare),
    `<= ${ms(1.5 * results.startup.bare)}`, results.startup.game <= 1.5 * results.startup.bare],
  [`CPU per ${SECONDS} s at the prompt`, s(results.cpu.prompt), s(results.cpu.bare),
    `<= ${s(0.9 * results.cpu.bare)}`, results.cpu.prompt <= 0.9 * results.cpu.bare],
  ['timer callbacks a second, prompt', results.timers.game.toFixed(1),
    results.timers.bare.toFixed(1), '<= 35', results.timers.game <= 35],
  [`CPU per ${SECONDS} s on a still screen`, s(results.cpu.still), s(results.cpu.bare),
    `<= ${s(0.25 * results.cpu.bare)}`, results.cpu.still <= 0.25 * results.cpu.bare],
  ['key-to-screen latency p50', ms(results.latency.p50), '', '', ''],
  ['key-to-screen latency p99', ms(results.latency.p99), '', '<= 83.3 ms',
    results.latency.p99 <= 2 * 1000 / 30 + 1000 / 60],
  ['passes a second while typing', results.passes.toFixed(2), '', '30.0 +- 0.3',
    Math.abs(results.passes - 30) <= 0.3],
];
for (const line of lines) {
  console.log(line.map((cell, i) => String(cell === true ? 'yes' : cell === false ? 'NO' : cell)
      .padEnd([30, 20, 12, 14, 4][i])).join(' ').trimEnd());
}
console.log(`(${RUNS} runs, medians; keys without a seen echo: ${results.missed})`);
if (JSON_FILE) writeFileSync(JSON_FILE, JSON.stringify({results, raw}, null, 1));
