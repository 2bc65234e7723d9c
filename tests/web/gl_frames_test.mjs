// What the page's GL keeps from one frame to the next (the vertices the
// buffer holds already, uploaded again only where they differ) never shows:
// a frame that changes one thing against the one before is the picture the
// same frame gives when every vertex is new, and so is a frame after a lost
// context, drawn in the dark or not.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { engines, openPage, pageFolder, tempFolder } from './page.mjs';

// The test page's files, beside the site in the build folder.
const buildFolder = process.env.VERDALO_WEB_BUILD || path.dirname(pageFolder);
function testPage() {
  const folder = tempFolder();
  for (const name of ['gl_frames.html', 'web_gl_frames.js', 'web_gl_frames.wasm'])
    fs.copyFileSync(path.join(buildFolder, name), path.join(folder, name));
  return folder;
}

const base = 0, scramble = 8;
// The variants of tests/web/gl_frames.cpp, each one change against the base frame.
const changes = [
  [1, 'one colour byte of the last vertex of a long run'],
  [2, 'one colour byte of the first vertex'],
  [3, 'one vertex in the middle of the run moved'],
  [4, 'the long run\'s matrix'],
  [5, 'the matrix of one short run drawn with others'],
  [6, 'one texture coordinate'],
  [7, 'the run one cell shorter'],
  [9, 'a short run\'s vertices where it stood, under a matrix that moves it on'],
  [10, 'the red of one vertex alone'],
  [11, 'the green of one vertex alone'],
  [12, 'the blue of one vertex by less than one 8-bit step', { same: true }],
  [13, 'a black vertex at the origin, past every vertex drawn before'],
];

for (const engine of engines) describe(`the page's GL from frame to frame in ${engine}`, { concurrency: false }, () => {
  let session;
  before(async () => {
    session = await openPage(engine, 0, 'gl_frames.html', { folder: testPage() });
    await session.waitFor(() => typeof Module === 'object' && Module.started);
  });
  after(async () => { if (session) await session.close(); });

  // The variants drawn in turn; the picture of the last.
  const draw = (...variants) => session.evaluate((list) => {
    for (const v of list) Module._drawFrame(v);
    const at = Module._readPicture();
    return Array.from(Module.HEAPU8.subarray(at, at + 64 * 64 * 4));
  }, variants);
  const differing = (a, b) => a.reduce((n, value, k) => n + (value !== b[k] ? 1 : 0), 0);
  // Every colour is opaque, and so is the clear colour.
  const seeThrough = (picture) => picture.filter((value, k) => k % 4 === 3 && value !== 255).length;

  it('draws each change, after the frame it changes, as it draws it after a frame whose every vertex differs', async () => {
    const first = await draw(scramble, base);
    for (const [variant, change, { same = false } = {}] of changes) {
      const fresh = await draw(scramble, variant);
      if (same)
        assert.equal(differing(fresh, first), 0, `${change}: the variant shows a change`);
      else
        assert.ok(differing(fresh, first) > 0, `${change}: the variant shows nothing new`);
      assert.equal(seeThrough(fresh), 0, `${change}: pixels drawn see-through`);
      assert.equal(differing(await draw(base, variant), fresh), 0, `${change}: drawn after the base frame`);
      assert.equal(differing(await draw(variant, base), first), 0, `${change}: the base frame drawn after it`);
    }
  });

  it('draws after a lost context what it drew before, whatever was drawn in the dark', async () => {
    const picture = await draw(scramble, base);
    for (const dark of [[], [1, 3, 5]]) {
      await session.evaluate(() => {
        window.loseContext = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      });
      await session.waitFor(() => document.getElementById('canvas').getContext('webgl').isContextLost());
      if (dark.length) await draw(...dark);
      await session.evaluate(() => new Promise((resolve) => {
        document.getElementById('canvas').addEventListener('webglcontextrestored', () => setTimeout(resolve, 0), { once: true });
        window.loseContext.restoreContext();
      }));
      assert.equal(differing(await draw(base), picture), 0, `after a loss with ${dark.length} frames in the dark`);
    }
    // Firefox says that a context was lost, whoever lost it; Chromium, now
    // and then on a busy machine, that reading the picture back stalls its GPU.
    const problems = (await session.problems()).filter((p) => !/WebGL context was lost|GL Driver Message \(OpenGL, Performance, [^)]*\): GPU stall due to ReadPixels/.test(p));
    assert.deepEqual(problems, []);
  });
});
