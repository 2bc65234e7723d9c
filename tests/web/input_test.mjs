// Keys, buttons and the wheel played to the desktop program and to the page,
// row by row: after each row both must show the same picture and must have
// drawn the same number of frames, since each handler call draws one. The
// desktop program runs under Xvfb with the web's random source preloaded, so
// both fly over the same world.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { census, differing, engines, openPage, pictureFromPng, shotFolder } from './page.mjs';

const seed = 1700000300;
// Scripts of rows, each played from the start view on a fresh page and a
// fresh desktop program, so that an input an engine's driver cannot send
// ends only its own script. A row's inputs, written once for both sides:
//   down:KEY, up:KEY   a key held from one row to a later one
//   KEY, MOD+KEY       a tap, with shift, ctrl or alt held around it
//   click:BUTTON       left, middle, right, back or forward
//   wheel:WAY          one notch up, down, left or right
//   burst:WAY          a touchpad's scroll: small deltas that add up to two notches
// A row judged by 'lines' shows the wireframe, which two rasterizers draw a
// pixel apart here and there: its pixel classes are compared instead.
const scripts = {
  letters: [
    ['turning', 'down:d'],
    // Alt with a letter is the letter: the view narrows as the turn goes on.
    ['alt-x', 'alt+x'],
    // Ctrl with a letter is its control character, bound to nothing: a
    // frame, and so a step, for each of its press and release.
    ['ctrl-w', 'ctrl+w'],
    ['shift-w', 'shift+w'],
    ['turned', 'up:d'],
  ],
  digits: [
    ['sinking', 'down:Down'],
    // Shift+1 is '!', not '1', which would end the descent (level mode).
    ['shift-1', 'shift+1'],
    ['ctrl-2', 'ctrl+2'],
    ['alt-1', 'alt+1'],
    ['ctrl-shift-2', 'ctrl+shift+2'],
    ['sunk', 'up:Down'],
  ],
  buttons: [
    ['walking', 'down:w'],
    ['left-click', 'click:left', 'lines'],
    ['left-again', 'click:left'],
    ['middle-click', 'click:middle'],
    ['right-click', 'click:right'],
    // X's buttons 8 and 9: the page is not left for the one before it.
    ['back-forward', 'click:back click:forward'],
    ['walked', 'up:w'],
  ],
  wheel: [
    ['turning', 'down:d'],
    ['walking', 'down:w'],
    ['up', 'wheel:up'],
    ['down', 'wheel:down'],
    ['left', 'wheel:left'],
    ['right', 'wheel:right'],
    ['touchpad', 'burst:down'],
    ['still', 'up:w up:d'],
  ],
  held: [
    ['f5', 'F5'],
    ['f5-walking', 'down:w F5 up:w'],
    ['rising', 'down:space x up:space'],
    // Keys held across one another: releasing either of a pair stops it.
    ['overlapping', 'alt+2 down:w down:a up:w down:s down:f up:a up:s up:f'],
  ],
};

const desktopKeys = { space: 'space', Down: 'Down' };
const pageKeys = { space: ' ', Down: 'ArrowDown', shift: 'Shift', ctrl: 'Control', alt: 'Alt' };
const wheelButtons = { up: 4, down: 5, left: 6, right: 7 };
const wheelDeltas = { up: [0, -120], down: [0, 120], left: [-120, 0], right: [120, 0] };
const tokens = (inputs) => inputs.split(' ').filter(Boolean);

// The row as verdalo_frames steps, the picture taken after the last.
function desktopSteps(name, inputs) {
  const steps = tokens(inputs).flatMap((token) => {
    const [kind, what] = token.split(':');
    if (kind === 'down' || kind === 'up') return [`key${kind}:${desktopKeys[what] || what}`];
    if (kind === 'click') return [`click:${{ left: 1, middle: 2, right: 3, back: 8, forward: 9 }[what]}`];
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
      const key = keys.pop();
      for (const m of keys) await session.keyDown(m);
      await session.press(key);
      for (const m of keys.reverse()) await session.keyUp(m);
    }
  }
}

// Each script's desktop pictures, and the frames the program drew for each
// row; the first row is the start view.
// CTest runs each engine's table in a process of its own, side by side: the
// desktop pictures are named for the engines so that none overwrites another's.
const desktop = {};
const desktopTag = engines.join('+');
before(() => {
  for (const need of ['VERDALO_NATIVE_FRAMES', 'VERDALO_MUSL_RAND', 'VERDALO_CENSUS'])
    assert.ok(fs.existsSync(process.env[need] || ''), `${need} (${process.env[need]}) not built: make test builds build/ first`);
  for (const [script, rows] of Object.entries(scripts)) {
    const all = [['start', ''], ...rows];
    const lines = execFileSync(process.env.VERDALO_NATIVE_FRAMES,
      [String(seed), shotFolder, ...all.flatMap(([name, inputs]) => desktopSteps(`input-desktop-${desktopTag}-${script}-${name}`, inputs))],
      { env: { ...process.env, VERDALO_PRELOAD: process.env.VERDALO_MUSL_RAND }, stdio: ['ignore', 'pipe', 'inherit'] })
      .toString().trim().split('\n').map((line) => line.split('\t'));
    assert.equal(lines.length, all.length, `the desktop program gave a picture for every row of ${script}`);
    desktop[script] = all.map((row, k) => ({
      picture: pictureFromPng(fs.readFileSync(lines[k][0])),
      frames: +lines[k][1] - (k ? +lines[k - 1][1] : 0),
    }));
  }
});

for (const engine of engines) {
  for (const [script, rows] of Object.entries(scripts)) {
    describe(`${engine}, ${script}: the page and the desktop program after each input`, { concurrency: false }, () => {
      let session, unable;
      before(async () => { session = await openPage(engine, seed); });
      after(async () => { if (session) await session.close(); });

      [['start', ''], ...rows].forEach(([name, inputs, judge], k) => {
        it(`${name}${inputs ? ` (${inputs})` : ''}`, async (t) => {
          if (unable) return t.skip(unable);
          const n = await session.swaps();
          try {
            await playToPage(session, inputs);
          } catch (e) {
            // An input the engine's driver cannot send: recorded, and the
            // script's rows after it, which begin where it left the view, are
            // not played.
            if (!/cannot/.test(e.message)) throw e;
            unable = e.message;
            return t.skip(unable);
          }
          await session.waitForStill(400);
          const frames = await session.swaps() - n;
          const web = await session.grab(`input-${script}-${name}`);
          assert.equal(await session.swaps() - n, frames, 'taking the picture drew a frame');
          const { picture, frames: wanted } = desktop[script][k];
          const off = differing(web, picture, 24);
          t.diagnostic(`frames: page ${frames}, desktop ${wanted}; ${off} pixels differ by more than 24`);
          // The desktop's start row holds its first frame, which the page drew
          // before the rows began.
          if (k) assert.equal(frames, wanted, 'frames drawn: the page against the desktop');
          const counts = `page ${JSON.stringify(census(web))}, desktop ${JSON.stringify(census(picture))}`;
          if (judge === 'lines') {
            const seen = census(web), shown = census(picture);
            assert.deepEqual(Object.keys(seen).filter((c) => Math.abs(seen[c] - shown[c]) > 1000), [], counts);
          } else {
            assert.ok(off < 500, `${off} pixels differ by more than 24; ${counts}`);
          }
          assert.deepEqual(await session.newProblems(), [], 'console errors or warnings');
        });
      });
    });
  }
}
