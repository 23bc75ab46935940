// The games every host's end-to-end tests play, read from tests/games.json.
import {existsSync, readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {expectedScreen} from './site.mjs';

const TESTS = join(dirname(fileURLToPath(import.meta.url)), '..');
export const GAMES = join(TESTS, 'games.json');
export const SCREENS = join(TESTS, 'game_screens');
// The named keys a step may press; each driver says how its host sends them.
export const KEY_NAMES = new Set(['Enter', 'Backspace', 'Space', 'Escape', 'Tab', 'Up', 'Down',
  'Left', 'Right']);
const FIELDS = new Set(['keys', 'screen', 'rows', 'still', 'ends']);

function key(entry, where) {
  const fields = entry && typeof entry === 'object' ? Object.keys(entry) : [];
  if (fields.length === 1 && typeof entry.text === 'string') return {text: entry.text};
  if (fields.length === 1 && KEY_NAMES.has(entry.key)) return {key: entry.key};
  throw new Error(`${where}: a key is {"text": ...} or {"key": one of ${[...KEY_NAMES]}}, ` +
      `not ${JSON.stringify(entry)}`);
}

// A step checked whole: a misspelt field must fail the run, not drop a check.
function step(entry, where) {
  const unknown = Object.keys(entry).filter((field) => !FIELDS.has(field));
  if (unknown.length) throw new Error(`${where}: unknown fields ${unknown}`);
  const keys = (entry.keys ?? []).map((k) => key(k, where));
  if ('ends' in entry) {
    if (entry.ends !== true || Object.keys(entry).some((f) => f !== 'keys' && f !== 'ends')) {
      throw new Error(`${where}: "ends": true stands alone after the keys`);
    }
    return {keys, ends: true};
  }
  const name = entry.screen;
  if (typeof name !== 'string' || !existsSync(join(SCREENS, `${name}.txt`))) {
    throw new Error(`${where}: no expected screen ${JSON.stringify(name)} in ${SCREENS}`);
  }
  const want = expectedScreen(SCREENS, name);
  for (const [row, text] of Object.entries(entry.rows ?? {})) {
    if (!/^\d+$/.test(row) || Number(row) < 1 || Number(row) > 30 || typeof text !== 'string') {
      throw new Error(`${where}: rows maps "1" to "30" to the row's text`);
    }
    want[Number(row) - 1] = text;
  }
  const still = entry.still ?? null;
  if (still !== null && !(typeof still === 'number' && still > 0)) {
    throw new Error(`${where}: still is a number of seconds`);
  }
  return {keys, screen: name, rows: entry.rows ?? {}, want, still, ends: false};
}

// Every game: {name, steps, ends}, each step {keys, screen, rows (those replaced), want (30
// rows), still, ends}; a game `ends` when it is played to the program's end.
export function loadGames(path = GAMES) {
  const table = JSON.parse(readFileSync(path, 'utf8'));
  if (!table.games?.length) throw new Error(`${path}: no games`);
  const games = [];
  for (const entry of table.games) {
    const steps = entry.steps.map((s, i) => step(s, `${path}: ${entry.name}, step ${i + 1}`));
    if (!steps.length || steps.slice(0, -1).some((s) => s.ends)) {
      throw new Error(`${path}: ${entry.name}: only the last step may end the program`);
    }
    if (games.some((g) => g.name === entry.name)) {
      throw new Error(`${path}: two games named ${entry.name}`);
    }
    games.push({name: entry.name, steps, ends: steps[steps.length - 1].ends});
  }
  return games;
}
