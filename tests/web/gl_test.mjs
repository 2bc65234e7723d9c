// The page's own GL over WebGL: nothing of emscripten's GL emulation is in the
// emitted JavaScript, and a WebGL context lost in the middle of a flight and
// restored draws the same picture again, with no error on the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { differing, grab, openPage, pageFolder, swaps, waitForSwaps } from './page.mjs';

const seed = 1700000300;

describe('the page\'s GL', { concurrency: false }, () => {
  let session, page;
  before(async () => {
    session = await openPage(seed);
    page = session.page;
  });
  after(async () => { if (session) await session.close(); });

  it('the emitted JavaScript holds none of the legacy GL emulation', () => {
    const js = fs.readFileSync(path.join(pageFolder, 'verdalo.js'), 'utf8');
    // The emulation's own objects and what it announces itself with.
    const found = ['GLImmediate', 'GLEmulation', 'newRenderingFrameStarted', 'using emscripten GL', '_glBegin']
      .filter((name) => js.includes(name));
    assert.deepEqual(found, []);
  });

  it('survives a lost context: once restored, a key draws the picture drawn before the loss', async () => {
    const press = async (key) => {
      const n = await swaps(page);
      await page.keyboard.press(key);
      await waitForSwaps(page, n + 2);
    };
    for (const key of ['d', 'd', 'w', 'f']) await press(key);
    const before = await grab(page, 'before-loss');
    const events = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      window.contextEvents = [];
      for (const type of ['webglcontextlost', 'webglcontextrestored'])
        canvas.addEventListener(type, () => window.contextEvents.push(type));
      window.loseContext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
      return new Promise((resolve) => setTimeout(() => resolve(window.contextEvents), 200));
    });
    assert.deepEqual(events, ['webglcontextlost']);
    // The flight goes on in the dark: a step forward and one back, and a click each way.
    for (const key of ['w', 's']) await press(key);
    for (let k = 0; k < 2; k++) {
      const n = await swaps(page);
      await page.mouse.click(500, 250);
      await waitForSwaps(page, n + 1);
    }
    await page.evaluate(() => new Promise((resolve) => {
      document.getElementById('canvas').addEventListener('webglcontextrestored', () => setTimeout(resolve, 50), { once: true });
      window.loseContext.restoreContext();
    }));
    await press('q');  // bound to nothing: the frame as it stands
    const after = await grab(page, 'after-restore');
    assert.equal(differing(before, after), 0, 'the restored context draws another picture');
    const consoleErrors = session.messages.filter((m) => m.type === 'error').map((m) => m.text);
    assert.deepEqual({ pageErrors: session.errors, consoleErrors }, { pageErrors: [], consoleErrors: [] });
  });
});
