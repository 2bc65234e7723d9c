// Keys, buttons and the wheel played to the desktop program and to the page,
// row by row: after each row both must show the same picture and must have
// drawn the same number of frames, since each handler call draws one. The
// desktop program runs under Xvfb with the web's random source preloaded, so
// both fly over the same world.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import * as layer from './page.mjs';
import { census, differing, pictureFromPng } from './page.mjs';

const seed = 1700000300;
// A row's inputs, written once for both sides:
//   down:KEY, up:KEY   a key held from one row to a later one
//   KEY, MOD+KEY       a tap, with shift, ctrl or alt held around it
//   click:BUTTON       left, middle or right
//   wheel:WAY          one notch up, down, left or right
//   burst:WAY          a touchpad's scroll: small deltas that add up to two notches
// A row judged by 'lines' shows the wireframe, which two rasterizers draw a
// pixel apart here and there: its pixel classes are compared instead.
const rows = [
  ['start', ''],
  ['turning', 'down:d'],
  // Alt with a letter is the letter: the view narrows as the turn goes on.
  ['alt-x', 'alt+x'],
  // Ctrl with a letter is its control character, bound to nothing: a frame,
  // and so a step, for each of its press and release.
  ['ctrl-w', 'ctrl+w'],
  ['shift-w', 'shift+w'],
  ['turned', 'up:d'],
  ['sinking', 'down:Down'],
  // Shift+1 is '!', not '1', which would end the descent (level mode).
  ['shift-1', 'shift+1'],
  ['ctrl-2', 'ctrl+2'],
  ['alt-1', 'alt+1'],
  ['ctrl-shift-2', 'ctrl+shift+2'],
  ['sunk', 'up:Down'],
  ['walking', 'down:w'],
  ['left-click', 'click:left', 'lines'],
  ['middle-click', 'click:middle', 'lines'],
  ['left-again', 'click:left'],
  ['right-click', 'click:right'],
  ['turning-too', 'down:d'],
  ['wheel-up', 'wheel:up'],
  ['wheel-down', 'wheel:down'],
  ['wheel-left', 'wheel:left'],
  ['wheel-right', 'wheel:right'],
  ['touchpad', 'burst:down'],
  ['still', 'up:w up:d'],
  // Keys held across one another: releasing either of a pair stops it.
  ['overlapping', 'alt+2 down:w down:a up:w down:s down:f up:a up:s up:f'],
  ['rising', 'down:space x up:space'],
  ['f5', 'F5'],
  ['f5-walking', 'down:w F5 up:w'],
];

const desktopKeys = { space: 'space', Down: 'Down' };
const pageKeys = { space: ' ', Down: 'ArrowDown', shift: 'Shift', ctrl: 'Control', alt: 'Alt' };
// With Shift down a key gives its shifted character (on a US layout), as
// xdotool's does under X.
const shifted = { 1: '!', 2: '@' };
const wheelButtons = { up: 4, down: 5, left: 6, right: 7 };
const wheelDeltas = { up: [0, -120], down: [0, 120], left: [-120, 0], right: [120, 0] };
const tokens = (inputs) => inputs.split(' ').filter(Boolean);

// The row as verdalo_frames steps, the picture taken after the last.
function desktopSteps(name, inputs) {
  const steps = tokens(inputs).flatMap((token) => {
    const [kind, what] = token.split(':');
    if (kind === 'down' || kind === 'up') return [`key${kind}:${desktopKeys[what] || what}`];
    if (kind === 'click') return [`click:${{ left: 1, middle: 2, right: 3 }[what]}`];
    if (kind === 'wheel') return [`click:${wheelButtons[what]}`];
    if (kind === 'burst') return [`click:${wheelButtons[what]}`, `click:${wheelButtons[what]}`];
    return [token.split('+').map((k) => desktopKeys[k] || k).join('+')];
  });
  if (!steps.length) steps.push('');
  return steps.map((step, k) => `${k === steps.length - 1 ? name : ''}=${step}`);
}

async function playToPage(session, inputs) {
  for (const token of tokens(inputs)) {
    const [kind, what] = token.split(':');
    if (kind === 'down') await session.keyDown(pageKeys[what] || what);
    else if (kind === 'up') await session.keyUp(pageKeys[what] || what);
    else if (kind === 'click') await session.click(500, 250, what);
    else if (kind === 'wheel') await session.wheel(500, 250, ...wheelDeltas[what]);
    else if (kind === 'burst') {
      const [dx, dy] = wheelDeltas[what];
      for (let k = 0; k < 12; k++) await session.wheel(500, 250, dx / 6, dy / 6);
    } else {
      const keys = token.split('+').map((k) => pageKeys[k] || k);
      let key = keys.pop();
      if (keys.includes('Shift')) key = shifted[key] || key.toUpperCase();
      for (const m of keys) await session.keyDown(m);
      await session.press(key);
      for (const m of keys.reverse()) await session.keyUp(m);
    }
  }
}

// The desktop's pictures and the frames it had drawn after each row.
let desktop;
before(() => {
  for (const need of ['VERDALO_NATIVE_FRAMES', 'VERDALO_MUSL_RAND', 'VERDALO_CENSUS'])
    assert.ok(fs.existsSync(process.env[need] || ''), `${need} (${process.env[need]}) not built: make test builds build/ first`);
  const lines = execFileSync(process.env.VERDALO_NATIVE_FRAMES,
    [String(seed), layer.shotFolder, ...rows.flatMap(([name, inputs]) => desktopSteps(`input-desktop-${name}`, inputs))],
    { env: { ...process.env, VERDALO_PRELOAD: process.env.VERDALO_MUSL_RAND }, stdio: ['ignore', 'pipe', 'inherit'] })
    .toString().trim().split('\n').map((line) => line.split('\t'));
  assert.equal(lines.length, rows.length, 'the desktop program gave a picture for every row');
  desktop = rows.map(([name], k) => ({
    picture: pictureFromPng(fs.readFileSync(lines[k][0])),
    frames: +lines[k][1] - (k ? +lines[k - 1][1] : 0),
  }));
});

for (const engine of engines()) {
  describe(`${engine}: the page and the desktop program after each input`, { concurrency: false }, () => {
    let session, unable;
    before(async () => { session = await open(engine, seed); });
    after(async () => { if (session) await session.close(); });

    rows.forEach(([name, inputs, judge], k) => {
      it(`${name}${inputs ? ` (${inputs})` : ''}`, async (t) => {
        if (unable) return t.skip(unable);
        const problems = (await session.problems()).length;
        const n = await session.swaps();
        try {
          await playToPage(session, inputs);
        } catch (e) {
          // An input the engine's driver cannot send: recorded, and the rows
          // after it, which begin where it left the view, are not played.
          if (!/cannot/.test(e.message)) throw e;
          unable = `${engine} ${e.message}`;
          return t.skip(unable);
        }
        await session.waitForStill(400);
        const frames = await session.swaps() - n;
        const web = await session.grab(`input-${engine}-${name}`);
        assert.equal(await session.swaps() - n, frames, 'taking the picture drew a frame');
        const { picture, frames: wanted } = desktop[k];
        const off = differing(web, picture, 24);
        t.diagnostic(`frames: page ${frames}, desktop ${wanted}; ${off} pixels differ by more than 24`);
        // The desktop's first row holds its first frame, which the page drew
        // before the rows began.
        if (k) assert.equal(frames, wanted, 'frames drawn: the page against the desktop');
        const counts = `page ${JSON.stringify(census(web))}, desktop ${JSON.stringify(census(picture))}`;
        if (judge === 'lines') {
          const seen = census(web), shown = census(picture);
          assert.deepEqual(Object.keys(seen).filter((c) => Math.abs(seen[c] - shown[c]) > 1000), [], counts);
        } else {
          assert.ok(off < 500, `${off} pixels differ by more than 24; ${counts}`);
        }
        assert.deepEqual((await session.problems()).slice(problems), [], 'console errors or warnings');
      });
    });
  });
}

// Until the page tests' engine layer is here: Chromium through the old calls,
// with the same session methods.
function engines() { return layer.engines || ['chromium']; }
async function open(engine, seed) {
  if (layer.engines) return layer.openPage(engine, seed);
  const s = await layer.openPage(seed);
  const page = s.page;
  const buttons = { left: 'left', middle: 'middle', right: 'right' };
  return {
    engine,
    swaps: () => layer.swaps(page),
    waitForStill: (quiet) => layer.waitForStill(page, quiet),
    async grab(name) {
      await page.evaluate(() => { for (const e of document.body.children) if (e.id !== 'canvas') e.style.visibility = 'hidden'; });
      const png = await page.screenshot({ clip: { x: 0, y: 0, width: 1000, height: 500 }, captureBeyondViewport: false });
      await page.evaluate(() => { for (const e of document.body.children) e.style.visibility = ''; });
      fs.mkdirSync(layer.shotFolder, { recursive: true });
      fs.writeFileSync(`${layer.shotFolder}/${name}.png`, png);
      return pictureFromPng(png);
    },
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    press: (key) => page.keyboard.press(key),
    click: (x, y, button) => page.mouse.click(x, y, { button: buttons[button] }),
    async wheel(x, y, deltaX, deltaY) {
      await page.mouse.move(x, y);
      await page.mouse.wheel({ deltaX, deltaY });
    },
    problems: () => [...s.errors, ...s.messages.filter((m) => m.type === 'error' || m.type === 'warn').map((m) => m.text)],
    close: () => s.close(),
  };
}
