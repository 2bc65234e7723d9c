// The page against the desktop program: with the web's random source
// preloaded into the desktop program, both grow the same world for the same
// clock second, so after the same keys and clicks their frames must agree up
// to what two rasterizers (llvmpipe, SwiftShader) do differently. A wrong
// camera, a black mesh or missing trees differ by thousands of pixels.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, afterEach, before, describe, it } from 'node:test';

import { census, differing, engines, openPage, pictureFromPng } from './page.mjs';

const seed = 1700000300;
// Name, then xdotool keys or a click, as verdalo_frames takes them.
const steps = [
  ['start', ''], ['turn', 'd d d'], ['look-down', 'f f f'], ['walk', 'w w w'],
  ['billboards-off', 'click:3'], ['rise', 'space space'], ['zoom', 'x x x'], ['f5', 'F5'],
  // Two rasterizers put one-pixel lines a pixel apart here and there: the
  // wireframe is judged by how many pixels of each class it shows.
  ['wireframe', 'click:1', 'lines'],
  // Close on trees that stand in front of one another: where a tree's cut-out
  // texels wrote depth, the tree behind would lose its crown.
  ['solid', 'click:1'], ['trees-close', 'd*10 f*3 x*14'],
];
const pageKeys = { space: ' ', F5: 'F5' };

let native;
before(() => {
  for (const need of ['VERDALO_NATIVE_FRAMES', 'VERDALO_MUSL_RAND', 'VERDALO_CENSUS'])
    assert.ok(fs.existsSync(process.env[need] || ''), `${need} (${process.env[need]}) not built: make test builds build/ first`);
  const files = execFileSync(process.env.VERDALO_NATIVE_FRAMES, [String(seed), process.env.VERDALO_WEB_SHOTS, ...steps.map(([n, a]) => `native-${engines.join('+')}-${n}=${a}`)],
    { env: { ...process.env, VERDALO_PRELOAD: process.env.VERDALO_MUSL_RAND }, stdio: ['ignore', 'pipe', 'inherit'] })
    .toString().trim().split('\n').map((line) => line.split('\t')[0]);
  native = new Map(steps.map(([name], k) => [name, pictureFromPng(fs.readFileSync(files[k]))]));
});

for (const engine of engines) describe(`the page in ${engine} and the desktop program`, { concurrency: false }, () => {
  let session, unable;
  before(async () => { session = await openPage(engine, seed); });
  after(async () => { if (session) await session.close(); });
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  for (const [name, action, judge] of steps) {
    it(`agree after ${name}${action ? ` (${action})` : ''}`, async (t) => {
      if (unable) return t.skip(unable);
      const n = await session.swaps();
      let frames = 0;
      if (action.startsWith('click:')) {
        // A button the engine's driver cannot send: the steps from here on
        // begin where it left the view, and are not played.
        try {
          await session.click(500, 250, action === 'click:3' ? 'right' : 'left');
        } catch (e) {
          if (!/cannot/.test(e.message)) throw e;
          unable = e.message;
          return t.skip(unable);
        }
        frames = 2;
      } else if (action) {
        for (const key of action.split(' ').flatMap((k) => Array(+(k.split('*')[1] || 1)).fill(k.split('*')[0]))) {
          await session.press(pageKeys[key] || key);
          frames += 2;
        }
      }
      await session.waitForSwaps(n + frames);
      const web = await session.grab(`compare-${name}`);
      const desktop = native.get(name);
      const off = differing(web, desktop, 24);
      const counts = `page ${JSON.stringify(census(web))}, desktop ${JSON.stringify(census(desktop))}`;
      t.diagnostic(`${off} pixels differ by more than 24`);
      if (judge === 'lines') {
        const seen = census(web), wanted = census(desktop);
        const apart = Object.keys(seen).filter((k) => Math.abs(seen[k] - wanted[k]) > 1000);
        assert.deepEqual(apart, [], counts);
      } else {
        assert.ok(off < 500, `${off} pixels differ by more than 24; ${counts}`);
      }
    });
  }
});
