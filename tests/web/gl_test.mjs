// The page's own GL over WebGL: nothing of emscripten's GL emulation is in the
// emitted JavaScript, and a WebGL context lost in the middle of a flight and
// restored draws the same picture again, with no error on the page or in
// WebGL's error flag.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { differing, engines, openPage, pageFolder } from './page.mjs';

const seed = 1700000300;

it('the emitted JavaScript holds none of the legacy GL emulation', () => {
  const js = fs.readFileSync(path.join(pageFolder, 'verdalo.js'), 'utf8');
  // The emulation's own objects and what it announces itself with.
  const found = ['GLImmediate', 'GLEmulation', 'newRenderingFrameStarted', 'using emscripten GL', '_glBegin']
    .filter((name) => js.includes(name));
  assert.deepEqual(found, []);
});

for (const engine of engines) describe(`the page's GL in ${engine}`, { concurrency: false }, () => {
  let session;
  before(async () => { session = await openPage(engine, seed); });
  after(async () => { if (session) await session.close(); });
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  it('survives a lost context: once restored, a key draws the picture drawn before the loss, and WebGL holds no error', async () => {
    const press = async (key) => {
      const n = await session.swaps();
      await session.press(key);
      await session.waitForSwaps(n + 2);
    };
    for (const key of ['d', 'd', 'w', 'f']) await press(key);
    const before = await session.grab('before-loss');
    const events = await session.evaluate(() => {
      const canvas = document.getElementById('canvas');
      window.contextEvents = [];
      for (const type of ['webglcontextlost', 'webglcontextrestored'])
        canvas.addEventListener(type, () => window.contextEvents.push(type));
      window.loseContext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
      return new Promise((resolve) => setTimeout(() => resolve(window.contextEvents), 200));
    });
    assert.deepEqual(events, ['webglcontextlost']);
    // Firefox announces any loss, the test's own too, with this warning.
    const announced = (await session.newProblems()).filter((p) => !/: WebGL context was lost\.$/.test(p));
    assert.deepEqual(announced, []);
    // The flight goes on in the dark: a step forward and one back, and a click each way.
    for (const key of ['w', 's']) await press(key);
    for (let k = 0; k < 2; k++) {
      const n = await session.swaps();
      await session.click(500, 250);
      await session.waitForSwaps(n + 1);
    }
    // The error flag as the program's restore leaves it (its listener came
    // first), read before a frame's own glGetError could take it.
    const flag = await session.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('canvas');
      canvas.addEventListener('webglcontextrestored', () => resolve(canvas.getContext('webgl').getError()), { once: true });
      window.loseContext.restoreContext();
    }));
    assert.equal(flag, 0, `WebGL's error flag after the restore: 0x${flag.toString(16)}`);
    await press('q');  // bound to nothing: the frame as it stands
    const after = await session.grab('after-restore');
    assert.equal(differing(before, after), 0, 'the restored context draws another picture');
  });
});
