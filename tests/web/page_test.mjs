// The page as a person uses it, in each engine: what it shows first, F5,
// every key and button, Escape, and (in Chromium, whose GPU process can be
// weighed) the GPU memory over many frames.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, afterEach, before, describe, it } from 'node:test';

import { canvasWidth, census, differing, engines, openPage, shotFolder } from './page.mjs';

// A second whose world shows water, land, snow and trees from the start view.
const seed = 1700000300;
let session, firstFrameMiB;

// Non-sky pixels of the picture, the first row and column holding one.
function terrainExtent(picture) {
  let count = 0, top = picture.height, left = picture.width;
  for (let y = 0; y < picture.height; y++)
    for (let x = 0; x < picture.width; x++) {
      const k = (y * picture.width + x) * 3;
      const [r, g, b] = [picture.rgb[k], picture.rgb[k + 1], picture.rgb[k + 2]];
      if (!((r === 127 || r === 128) && (g === 127 || g === 128) && b === 255)) {
        count++;
        top = Math.min(top, y);
        left = Math.min(left, x);
      }
    }
  // Zooming scales the picture about its centre: the terrain's top edge moves
  // away from the middle row or towards it.
  return { count, top, left, spread: Math.abs(top - picture.height / 2) };
}

// Presses and releases a key (two frames: GLUT draws on both) and grabs the result.
async function press(key, name) {
  const n = await session.swaps();
  await session.press(key);
  await session.waitForSwaps(n + 2);
  return session.grab(name);
}

async function click(button, name) {
  const n = await session.swaps();
  await session.click(500, 250, button);
  await session.waitForSwaps(n + 2);
  return session.grab(name);
}

// The resident memory of Chromium's GPU process, where SwiftShader keeps
// every GL buffer, in MiB.
function gpuProcessMiB() {
  const root = session.browser.process().pid;
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(+pid, +stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch { /* ended meanwhile */ }
  }
  const descends = (pid) => { for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true; return false; };
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    let command = '';
    try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
    if (command.includes('--type=gpu-process')) {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      return +/VmRSS:\s+(\d+)/.exec(status)[1] / 1024;
    }
  }
  throw new Error('no GPU process found under the browser');
}

for (const engine of engines) describe(`the page in ${engine}`, { concurrency: false }, () => {
  before(async () => {
    session = await openPage(engine, seed);
    if (engine === 'chromium') firstFrameMiB = gpuProcessMiB();
  });
  after(async () => { if (session) await session.close(); });
  // Whatever raised an error or a warning fails.
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  it('is the window: title, a 1000 x 500 canvas at the top left, no border, scroll bars or context menu', async () => {
    assert.equal(await session.evaluate(() => document.title), 'Verdalo');
    const layout = await session.evaluate(() => {
      const c = document.getElementById('canvas');
      const box = c.getBoundingClientRect();
      const style = getComputedStyle(c);
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
      c.dispatchEvent(menu);
      return {
        box: [box.left, box.top, box.width, box.height], size: [c.width, c.height],
        border: style.borderTopWidth, scrolls: document.documentElement.scrollHeight > innerHeight ||
          document.documentElement.scrollWidth > innerWidth || getComputedStyle(document.body).overflow !== 'hidden',
        menuShown: !menu.defaultPrevented,
        legend: [document.getElementById('legend').getBoundingClientRect().left, document.getElementById('legend').getBoundingClientRect().top],
      };
    });
    // The legend 8 px from the corner: its place is reckoned with the screen's
    // safe area, which a desktop's is none of.
    assert.deepEqual(layout, {
      box: [0, 0, 1000, 500], size: [1000, 500], border: '0px', scrolls: false, menuShown: false, legend: [8, 8],
    });
  });

  it('draws the first frame: sky above, water, land and trees cut out below', async () => {
    const first = await session.grab('first');
    const all = census(first), top = census(first, 0, 0, canvasWidth, 50);
    const black = (() => {
      let n = 0;
      for (let k = 0; k < first.rgb.length; k += 3) if (first.rgb[k] < 4 && first.rgb[k + 1] < 4 && first.rgb[k + 2] < 4) n++;
      return n;
    })();
    assert.ok(top.sky >= 49500, `top rows: ${JSON.stringify(top)}`);
    assert.ok(all.water >= 500 && all.land >= 500 && all.tree >= 20, JSON.stringify(all));
    // A black mesh, or trees drawn as black or opaque quads, darken whole areas.
    assert.ok(black < 500, `${black} black pixels`);
  });

  it('F5 prints one "N trees" line, N as the world code counts for that second, without reloading', async () => {
    // The world code built for the web, run by this same node.
    const expected = execFileSync(process.execPath, ['--no-experimental-fetch', process.env.VERDALO_TREE_COUNT, String(seed)],
      { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().trim();
    assert.match(expected, /^\d+ trees$/);
    await session.evaluate(() => { window.beforeF5 = true; });
    const before = await session.grab();
    const after = await press('F5', 'after-f5');
    assert.deepEqual(await session.printed(), [expected]);
    const shown = await session.evaluate(() => document.getElementById('output').textContent);
    assert.equal(shown, expected);
    assert.equal(await session.evaluate(() => window.beforeF5), true, 'the page reloaded');
    assert.equal(session.loads, 1);
    assert.ok(differing(before, after) > 10000, 'F5 drew the same world');
    // The page as a person sees it, for the README.
    await session.screenshot(`${shotFolder}/${engine === 'chromium' ? 'page' : `page-${engine}`}.png`);
  });

  it("the legend's new-world entry, clicked, grows a new world through F5's handler", async () => {
    const before = await session.grab(), printed = (await session.printed()).length;
    const entry = await session.evaluate(() => {
      const r = document.getElementById('new-world').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, visible: r.width > 0 && r.height > 0 };
    });
    assert.ok(entry.visible, 'no new-world entry in the legend');
    const n = await session.swaps();
    await session.click(entry.x, entry.y);
    await session.waitForSwaps(n + 2, 10000);
    const after = await session.grab('after-new-world');
    const lines = (await session.printed()).slice(printed);
    assert.equal(lines.length, 1, `printed: ${JSON.stringify(lines)}`);
    assert.match(lines[0], /^\d+ trees$/);
    assert.ok(differing(before, after) > 10000, 'the click drew the same world');
    // Neither the page's focus nor the click's button stays with the program:
    // space still rises, and the picture is no wireframe.
    assert.equal(await session.evaluate(() => document.activeElement === document.getElementById('new-world')), false);
    assert.ok(terrainExtent(after).count > terrainExtent(before).count * 0.5, 'the click toggled the wireframe');
    assert.equal(session.loads, 1);
  });

  it('the buttons toggle wireframe and billboards, and toggle back', async (t) => {
    const start = await session.grab();
    const wire = await click('left', 'wireframe');
    assert.ok(terrainExtent(wire).count < terrainExtent(start).count * 0.9, 'wireframe leaves the sky between its lines');
    assert.equal(differing(await click('left'), start), 0);
    let flat;
    try {
      flat = await click('right', 'billboards-off');
    } catch (e) {
      // A button the engine's driver cannot send: the left one was checked.
      if (!/cannot/.test(e.message)) throw e;
      return t.skip(e.message);
    }
    const changed = differing(flat, start);
    // Only the trees turn: some pixels, far fewer than the terrain holds.
    assert.ok(changed > 0 && changed < terrainExtent(start).count / 4, `${changed} pixels changed`);
    assert.equal(differing(await click('right'), start), 0);
  });

  it('the walk, turn, look, rise, zoom and mode keys move the view as bound', async () => {
    // A step forward and one back come home exactly: the view looks along -z.
    const home = await session.grab();
    assert.ok(differing(await press('w'), home) > 1000, "'w' did not walk");
    assert.equal(differing(await press('s'), home), 0, "'s' did not walk back");
    const cases = [
      // key, then what must grow (+) or shrink (-) of count, top, left
      ['d', { left: '-' }], ['a', { left: '+' }],
      ['f', { top: '-' }], ['r', { top: '+' }],
      [' ', { top: '+' }], ['ArrowDown', { top: '-' }],
      ['x', { spread: '+' }], ['z', { spread: '-' }],
    ];
    for (const [key, wanted] of cases) {
      const before = terrainExtent(await session.grab());
      const now = terrainExtent(await press(key));
      for (const [what, sign] of Object.entries(wanted)) {
        const grew = now[what] > before[what], shrank = now[what] < before[what];
        assert.ok(sign === '+' ? grew : shrank, `'${key}': ${what} ${before[what]} -> ${now[what]}`);
      }
    }
    // Level mode holds the height: no rise. Free mode rises again.
    const held = await session.grab();
    await press('1');
    assert.equal(differing(await press(' '), held), 0, 'space rose in level mode');
    await press('2');
    assert.ok(differing(await press(' '), held) > 0, 'space did not rise in free mode');
  });

  it('keeps the GPU memory flat over 300 frames', { skip: engine !== 'chromium' && 'only Chromium keeps its GL in a process of its own' }, async (t) => {
    const n = await session.swaps();
    for (let k = 0; k < 150; k++) await session.click(500, 250, 'left');
    await session.waitForSwaps(n + 300);
    const end = gpuProcessMiB();
    const growth = `GPU process ${firstFrameMiB.toFixed(0)} MiB at the first frame, ${end.toFixed(0)} MiB ${await session.swaps()} frames later`;
    t.diagnostic(growth);
    // Each frame's mesh is 8 MiB: a buffer held per frame would add hundreds.
    assert.ok(end - firstFrameMiB < 128, growth);
  });

  it('Escape ends the program with status 1, no error reaching a listener; later keys and clicks are ignored', async () => {
    // A host page's script listening for errors, as any could.
    await session.evaluate(() => {
      window.heard = [];
      window.addEventListener('error', (e) => window.heard.push(String(e.error && e.error.message || e.message)));
      window.addEventListener('unhandledrejection', (e) => window.heard.push(String(e.reason)));
    });
    await session.press('Escape');
    await session.waitFor(() => Module.exitStatus !== undefined, 10000);
    assert.equal(await session.evaluate(() => Module.exitStatus), 1);
    const lines = (await session.evaluate(() => document.getElementById('output').textContent));
    assert.match(lines, /The flight has ended \(status 1\)\. Reload the page to start a new one\.$/);
    const n = await session.swaps();
    await session.press('w');
    await session.press('F5');
    await session.click(500, 250);
    await session.evaluate(() => new Promise((r) => setTimeout(r, 300)));
    assert.equal(await session.swaps(), n, 'frames drawn after the end');
    assert.deepEqual(await session.evaluate(() => window.heard), []);
  });
});

// Where WebGL is off, the page says so in one sentence in the canvas's place,
// and the program draws nothing, counts no frame and says nothing of its tree
// images.
for (const engine of engines) describe(`the page in ${engine} without WebGL`, () => {
  const unable = engine === 'webkit' && 'MiniBrowser under automation cannot turn WebGL off';
  it('says that this browser cannot draw WebGL, and nothing else', { skip: unable }, async () => {
    const session = await openPage(engine, seed, '', { webgl: false, firstFrame: false });
    try {
      // The end, a frame or a line: whichever comes first tells.
      await session.waitFor(() => typeof Module === 'object' &&
        (Module.exitStatus !== undefined || Module.swaps > 0 || document.getElementById('output').textContent !== ''), 30000);
      await new Promise((r) => setTimeout(r, 500));
      const seen = await session.evaluate(() => {
        const shown = (id) => { const e = document.getElementById(id); return !e.hidden && e.getBoundingClientRect().height > 0; };
        return {
          sentence: shown('no-webgl') && document.getElementById('no-webgl').textContent,
          canvas: shown('canvas'), legend: shown('legend'), output: document.getElementById('output').textContent,
          swaps: Module.swaps,
        };
      });
      assert.deepEqual(seen, {
        sentence: 'This browser cannot draw WebGL, which Verdalo needs: turn on WebGL (or hardware acceleration) in its settings, or open the page in another browser.',
        canvas: false, legend: false, output: '', swaps: 0,
      });
      assert.deepEqual(await session.printed(), []);
      // The engine's own word that it made no context is no fault of the page.
      const problems = (await session.problems()).filter((p) => !/Failed to create WebGL context: WebGL is currently disabled/.test(p));
      assert.deepEqual(problems, []);
    } finally {
      await session.close();
    }
  });
});

// The page starts the browser's GPU side in a worker before the program
// starts; where that cannot run, or never answers, the program starts all
// the same.
const gpuCases = [
  ['no workers', () => { delete window.Worker; }],
  ['a worker that never answers', () => { window.Worker = class { terminate() {} }; }],
];
for (const engine of engines) describe(`the page in ${engine}, its GPU not started ahead`, () => {
  const unable = engine === 'webkit' && 'WebKitWebDriver runs no script before the page';
  for (const [name, before] of gpuCases) it(name, { skip: unable }, async () => {
    const session = await openPage(engine, seed, '', { before, firstFrame: false });
    try {
      await session.waitForSwaps(1, 20000);
      const picture = census(await session.grab(`${engine}-gpu-${name.replace(/ /g, '-')}`));
      assert.ok(picture.water > 0 && picture.land > 0, JSON.stringify(picture));
      assert.deepEqual(await session.problems(), []);
    } finally {
      await session.close();
    }
  });
});

