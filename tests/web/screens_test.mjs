// The page on screens of other sizes and densities: a desktop window resized,
// a phone held upright and flown by touch, and the legend of keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import {
  census, differing, drag, grab, openPage, phone, pictureFromPng, shotFolder, swaps, touch, waitForStill, waitForSwaps,
} from './page.mjs';

const seed = 1700000300;

// The canvas's size on the page and its drawing buffer's.
const canvasSizes = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const box = c.getBoundingClientRect();
  return { css: [box.left, box.top, box.width, box.height], buffer: [c.width, c.height] };
});

const blackPixels = (p) => {
  let n = 0;
  for (let k = 0; k < p.rgb.length; k += 3) if (p.rgb[k] < 4 && p.rgb[k + 1] < 4 && p.rgb[k + 2] < 4) n++;
  return n;
};

describe('a desktop window', { concurrency: false }, () => {
  let session, page;
  before(async () => {
    session = await openPage(seed);
    page = session.page;
  });
  after(async () => { if (session) await session.close(); });

  for (const [width, height] of [[1600, 900], [800, 400]]) {
    it(`resized to ${width} x ${height}, draws a new frame filling the canvas at that size`, async () => {
      const n = await swaps(page);
      await page.setViewport({ width, height });
      await waitForSwaps(page, n + 1);
      await waitForStill(page);
      assert.deepEqual(await canvasSizes(page), { css: [0, 0, width, height], buffer: [width, height] });
      const frame = await grab(page, `desktop-${width}x${height}`);
      assert.equal(frame.width, width);
      // Sky across the whole top, land below, nothing left unpainted.
      const top = census(frame, 0, 0, width, 20), all = census(frame);
      assert.ok(top.sky >= width * 20 * 0.99, JSON.stringify(top));
      assert.ok(all.land > 1000, JSON.stringify(all));
      assert.ok(blackPixels(frame) < 200, `${blackPixels(frame)} black pixels`);
      await page.screenshot({ path: `${shotFolder}/page-${width}x${height}.png` });
    });
  }

  // Headless Chromium's emulation changes the density without telling the
  // page (no resize, no media query change), so the move comes with a new size.
  it('moved to a screen of twice the density, draws a new frame at twice the pixels', async () => {
    const n = await swaps(page);
    await page.setViewport({ width: 900, height: 450, deviceScaleFactor: 2 });
    await waitForSwaps(page, n + 1);
    await waitForStill(page);
    assert.deepEqual(await canvasSizes(page), { css: [0, 0, 900, 450], buffer: [1800, 900] });
    const frame = await grab(page);
    assert.ok(census(frame, 0, 0, 900, 20).sky >= 900 * 20 * 0.99 && blackPixels(frame) < 200);
    await page.setViewport({ width: 1000, height: 500 });
    await waitForStill(page);
  });

  it('shows the keys, not the touch controls; the legend hides, and stays hidden after a reload', async () => {
    await page.setViewport({ width: 1000, height: 500 });
    await waitForStill(page);
    const shown = () => page.evaluate(() => ({
      legend: !document.getElementById('legend').hidden,
      keys: getComputedStyle(document.getElementById('keys-desktop')).display !== 'none',
      touch: getComputedStyle(document.getElementById('keys-touch')).display !== 'none',
      controls: !document.getElementById('controls').hidden,
      show: !document.getElementById('legend-show').hidden,
    }));
    assert.deepEqual(await shown(), { legend: true, keys: true, touch: false, controls: false, show: false });
    // Clicking the legend's button toggles no wireframe: the frame stays.
    const n = await swaps(page);
    await page.click('#legend-hide');
    assert.deepEqual(await shown(), { legend: false, keys: true, touch: false, controls: false, show: true });
    assert.equal(await swaps(page), n, 'the click reached the program');
    await page.reload();
    await waitForSwaps(page, 1);
    assert.equal((await shown()).legend, false, 'the legend came back after a reload');
    await page.click('#legend-show');
    await page.reload();
    await waitForSwaps(page, 1);
    assert.equal((await shown()).legend, true);
  });
});

describe('a desktop window of 1200 x 800 and the desktop program in one', { concurrency: false }, () => {
  it('draw the same first frame', async (t) => {
    for (const need of ['VERDALO_NATIVE_FRAMES', 'VERDALO_MUSL_RAND'])
      assert.ok(fs.existsSync(process.env[need] || ''), `${need} (${process.env[need]}) not built: make test builds build/ first`);
    const file = execFileSync(process.env.VERDALO_NATIVE_FRAMES, [String(seed), process.env.VERDALO_WEB_SHOTS, 'native-1200x800=size:1200x800'],
      { env: { ...process.env, VERDALO_PRELOAD: process.env.VERDALO_MUSL_RAND }, stdio: ['ignore', 'pipe', 'inherit'] })
      .toString().trim().split('\t')[0];
    const desktop = pictureFromPng(fs.readFileSync(file));
    const session = await openPage(seed, '', { viewport: { width: 1200, height: 800 } });
    try {
      const web = await grab(session.page, 'compare-1200x800');
      assert.deepEqual([web.width, web.height, desktop.width, desktop.height], [1200, 800, 1200, 800]);
      // As at 1000 x 500: channels within 24, all but a thousandth of the pixels.
      const off = differing(web, desktop, 24);
      t.diagnostic(`${off} pixels differ by more than 24`);
      assert.ok(off < 1200 * 800 / 1000, `${off} pixels differ; page ${JSON.stringify(census(web))}, desktop ${JSON.stringify(census(desktop))}`);
    } finally {
      await session.close();
    }
  });
});

describe('a phone', { concurrency: false }, () => {
  let session, page, start;
  before(async () => {
    session = await openPage(seed, '', { viewport: phone });
    page = session.page;
    await waitForStill(page);
  });
  after(async () => { if (session) await session.close(); });

  // The middle of a control.
  const control = (label) => page.$eval(`#controls [aria-label="${label}"]`,
    (b) => { const r = b.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });

  // Touches a control's middle and lifts the finger after ms.
  async function tapControl(label, ms = 0) {
    await touch(page, 'touchStart', [await control(label)]);
    if (ms) await new Promise((r) => setTimeout(r, ms));
    await touch(page, 'touchEnd');
    return waitForStill(page);
  }

  it('fills the screen at its density, up to twice the CSS pixels, and shows land', async () => {
    const sizes = await canvasSizes(page);
    assert.deepEqual(sizes, { css: [0, 0, 390, 844], buffer: [780, 1688] });
    start = await grab(page, 'phone-start');
    const all = census(start);
    assert.ok(all.land > 2000 && all.sky > 2000, JSON.stringify(all));
  });

  it('turns with a drag, and the same drag back returns the view; no touch toggles the wireframe', async () => {
    await touch(page, 'touchStart', [{ x: 200, y: 500 }]);
    await touch(page, 'touchEnd');
    await waitForStill(page);
    assert.ok(differing(await grab(page), start, 24) < 100, 'a tap changed the picture');
    await drag(page, 80, 500, 300, 500);
    await waitForStill(page);
    const turned = await grab(page, 'phone-turned');
    assert.ok(differing(turned, start, 24) > 5000, 'a drag to the right did not turn');
    // The page as a person holds it, for the README.
    await page.screenshot({ path: `${shotFolder}/phone.png` });
    // Back slowly, in more moves: the length counts, not the speed.
    await drag(page, 300, 520, 80, 520, 40);
    await waitForStill(page);
    const back = await grab(page, 'phone-back');
    assert.ok(differing(back, start, 24) < 200, `${differing(back, start, 24)} pixels off after the drag back`);
    await drag(page, 200, 600, 200, 450);
    await drag(page, 200, 450, 200, 600);
    await waitForStill(page);
    assert.ok(differing(await grab(page), start, 24) < 200, 'look up and back down did not return');
  });

  it('each control changes the picture as its key does', async () => {
    const here = () => grab(page);
    const pairs = [['walk forward', 'walk back'], ['rise', 'sink'], ['narrow the view', 'widen the view']];
    for (const [there, backAgain] of pairs) {
      const before = await here();
      await tapControl(there);
      assert.ok(differing(await here(), before, 24) > 1000, `'${there}' did nothing`);
      await tapControl(backAgain);
      assert.ok(differing(await here(), before, 24) < 100, `'${backAgain}' did not undo '${there}'`);
    }
    // Level mode holds the height, free mode rises again.
    const before = await here();
    await tapControl('level');
    await tapControl('rise');
    assert.ok(differing(await here(), before, 24) < 100, 'rose in level mode');
    await tapControl('free');
    await tapControl('rise');
    assert.ok(differing(await here(), before, 24) > 1000, 'did not rise in free mode');
    await tapControl('sink');
    // The toggles, each twice.
    const wireBefore = census(await here());
    await tapControl('wire');
    assert.ok(census(await here()).land < wireBefore.land * 0.9, 'no wireframe');
    await tapControl('wire');
    await tapControl('trees');
    assert.ok(differing(await here(), before, 24) > 0, 'billboards did not turn off');
    await tapControl('trees');
    assert.ok(differing(await here(), before, 24) < 100, 'the toggles did not return');
    // Held, walking repeats as a held key does, and stops on release.
    const n = await swaps(page);
    await tapControl('walk forward', 2500);
    // A tap draws two frames; a hold repeats after half a second, at most
    // once a frame however slow the frames.
    assert.ok(await swaps(page) - n > 4, `${await swaps(page) - n} frames in a 2.5 s hold`);
    await tapControl('new');
    const printed = session.messages.filter((m) => m.type === 'log').map((m) => m.text);
    assert.equal(printed.length, 1);
    assert.match(printed[0], /^\d+ trees$/);
  });

  it('after a storm of touches, two fingers and a cancel among them, nothing stays held', async () => {
    let state = 12345;
    const random = (n) => { state = (state * 1103515245 + 12345) % 2147483648; return state % n; };
    const spot = (id) => ({ x: random(390), y: random(844), id });
    let down = 0;
    for (let k = 0; k < 120; k++) {
      const kind = random(10);
      if (!down) {
        down = 1 + random(2);
        await touch(page, 'touchStart', [spot(0), spot(1)].slice(0, down));
      } else if (kind < 7) {
        down = Math.max(down, 1 + random(2));  // now and then a second finger comes
        await touch(page, 'touchMove', [spot(0), spot(1)].slice(0, down));
      } else {
        await touch(page, kind < 9 ? 'touchEnd' : 'touchCancel');
        down = 0;
      }
    }
    if (down) await touch(page, 'touchEnd');
    // A finger held on a control and one on the canvas, then the touch cancelled.
    await touch(page, 'touchStart', [{ ...await control('walk forward'), id: 0 }, { x: 100, y: 300, id: 1 }]);
    await new Promise((r) => setTimeout(r, 700));
    await touch(page, 'touchCancel');
    await waitForStill(page, 1500, 120000);
    const a = await grab(page), n = await swaps(page);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await swaps(page), n, 'frames drawn with no finger down');
    // A frame now (releasing '1' draws one and does nothing else) moves
    // nothing unless a key is still held.
    await page.evaluate(() => Module._pageKey(49, 0));
    await waitForSwaps(page, n + 1);
    assert.equal(differing(await grab(page), a), 0, 'a key was still held');
  });

  it('nothing stays held when the page loses focus, from a finger or a key', async () => {
    await touch(page, 'touchStart', [await control('walk forward')]);
    await page.keyboard.down('d');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await waitForStill(page);
    const a = await grab(page), n = await swaps(page);
    // Any frame now (the finger is still down) must not move the view.
    await page.evaluate(() => Module._pageKey(49, 0));
    await waitForSwaps(page, n + 1);
    assert.equal(differing(await grab(page), a), 0, 'a key was still held');
    await touch(page, 'touchEnd');
    await page.keyboard.up('d');
    await waitForStill(page);
  });

  it('shows the touch controls in the legend, and raised no page or console error', async () => {
    const touchShown = await page.evaluate(() => getComputedStyle(document.getElementById('keys-touch')).display !== 'none' &&
      !document.getElementById('controls').hidden);
    assert.ok(touchShown);
    const consoleErrors = session.messages.filter((m) => m.type === 'error').map((m) => m.text);
    assert.deepEqual({ pageErrors: session.errors, consoleErrors }, { pageErrors: [], consoleErrors: [] });
  });
});
