// The page on screens of other sizes and densities, in each engine: a desktop
// window resized, a phone held upright and flown by touch (where the engine
// emulates a touch screen: Chromium), and the legend of keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, afterEach, before, describe, it } from 'node:test';

import { census, differing, engines, openPage, phone, pictureFromPng, shotFolder } from './page.mjs';

const seed = 1700000300;

// The canvas's size on the page and its drawing buffer's.
const canvasSizes = (session) => session.evaluate(() => {
  const c = document.getElementById('canvas');
  const box = c.getBoundingClientRect();
  return { css: [box.left, box.top, box.width, box.height], buffer: [c.width, c.height] };
});

const blackPixels = (p) => {
  let n = 0;
  for (let k = 0; k < p.rgb.length; k += 3) if (p.rgb[k] < 4 && p.rgb[k + 1] < 4 && p.rgb[k + 2] < 4) n++;
  return n;
};

for (const engine of engines) describe(`a desktop window in ${engine}`, { concurrency: false }, () => {
  let session;
  before(async () => { session = await openPage(engine, seed); });
  after(async () => { if (session) await session.close(); });
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  for (const [width, height] of [[1600, 900], [800, 400]]) {
    it(`resized to ${width} x ${height}, draws a new frame filling the canvas at that size`, async () => {
      const n = await session.swaps();
      await session.setViewport(width, height);
      await session.waitForSwaps(n + 1);
      await session.waitForStill();
      assert.deepEqual(await canvasSizes(session), { css: [0, 0, width, height], buffer: [width, height] });
      const frame = await session.grab(`desktop-${width}x${height}`);
      assert.equal(frame.width, width);
      // Sky across the whole top, land below, nothing left unpainted.
      const top = census(frame, 0, 0, width, 20), all = census(frame);
      assert.ok(top.sky >= width * 20 * 0.99, JSON.stringify(top));
      assert.ok(all.land > 1000, JSON.stringify(all));
      assert.ok(blackPixels(frame) < 200, `${blackPixels(frame)} black pixels`);
      if (engine === 'chromium') await session.screenshot(`${shotFolder}/page-${width}x${height}.png`);
    });
  }

  // Headless Chromium's emulation changes the density without telling the
  // page (no resize, no media query change), so the move comes with a new size.
  const noDensity = engine === 'webkit' && 'WebDriver cannot change the screen\'s density';
  it('moved to a screen of twice the density, draws a new frame at twice the pixels', { skip: noDensity }, async () => {
    const n = await session.swaps();
    await session.setViewport(900, 450, { deviceScaleFactor: 2 });
    await session.waitForSwaps(n + 1);
    await session.waitForStill();
    assert.deepEqual(await canvasSizes(session), { css: [0, 0, 900, 450], buffer: [1800, 900] });
    const frame = await session.grab();
    assert.ok(census(frame, 0, 0, 900, 20).sky >= 900 * 20 * 0.99 && blackPixels(frame) < 200);
    await session.setViewport(1000, 500, { deviceScaleFactor: 1 });
    await session.waitForStill();
  });

  it('shows the keys, not the touch controls; the legend hides, and stays hidden after a reload', async () => {
    await session.setViewport(1000, 500);
    await session.waitForStill();
    const clickOn = async (id) => {
      const r = await session.evaluate((i) => { const b = document.getElementById(i).getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; }, id);
      await session.click(r[0], r[1]);
    };
    const shown = () => session.evaluate(() => ({
      legend: !document.getElementById('legend').hidden,
      keys: getComputedStyle(document.getElementById('keys-desktop')).display !== 'none',
      touch: getComputedStyle(document.getElementById('keys-touch')).display !== 'none',
      controls: !document.getElementById('controls').hidden,
      show: !document.getElementById('legend-show').hidden,
    }));
    assert.deepEqual(await shown(), { legend: true, keys: true, touch: false, controls: false, show: false });
    // Clicking the legend's button toggles no wireframe: the frame stays.
    const n = await session.swaps();
    await clickOn('legend-hide');
    assert.deepEqual(await shown(), { legend: false, keys: true, touch: false, controls: false, show: true });
    assert.equal(await session.swaps(), n, 'the click reached the program');
    await session.reload();
    await session.waitForSwaps(1);
    assert.equal((await shown()).legend, false, 'the legend came back after a reload');
    await clickOn('legend-show');
    await session.reload();
    await session.waitForSwaps(1);
    assert.equal((await shown()).legend, true);
  });
});

for (const engine of engines) describe(`a desktop window of 1200 x 800 in ${engine} and the desktop program in one`, () => {
  it('draw the same first frame', async (t) => {
    for (const need of ['VERDALO_NATIVE_FRAMES', 'VERDALO_MUSL_RAND'])
      assert.ok(fs.existsSync(process.env[need] || ''), `${need} (${process.env[need]}) not built: make test builds build/ first`);
    const file = execFileSync(process.env.VERDALO_NATIVE_FRAMES, [String(seed), process.env.VERDALO_WEB_SHOTS, `native-${engine}-1200x800=size:1200x800`],
      { env: { ...process.env, VERDALO_PRELOAD: process.env.VERDALO_MUSL_RAND }, stdio: ['ignore', 'pipe', 'inherit'] })
      .toString().trim().split('\t')[0];
    const desktop = pictureFromPng(fs.readFileSync(file));
    const session = await openPage(engine, seed, '', { viewport: { width: 1200, height: 800 } });
    try {
      const web = await session.grab('compare-1200x800');
      assert.deepEqual([web.width, web.height, desktop.width, desktop.height], [1200, 800, 1200, 800]);
      // As at 1000 x 500: channels within 24, all but a thousandth of the pixels.
      const off = differing(web, desktop, 24);
      t.diagnostic(`${off} pixels differ by more than 24`);
      assert.ok(off < 1200 * 800 / 1000, `${off} pixels differ; page ${JSON.stringify(census(web))}, desktop ${JSON.stringify(census(desktop))}`);
      assert.deepEqual(await session.problems(), []);
    } finally {
      await session.close();
    }
  });
});

// Touch is emulated in Chromium only: Firefox takes no touch screen from
// WebDriver BiDi (navigator.maxTouchPoints stays 0), and WebKitGTK's driver
// turns a touch into a mouse click.
for (const engine of engines) describe(`a phone in ${engine}`, { concurrency: false, skip: engine !== 'chromium' && `${engine} emulates no touch screen here` }, () => {
  let session, start;
  const touch = (...args) => session.touch(...args);
  const drag = (...args) => session.drag(...args);
  const grab = (name) => session.grab(name);
  const waitForStill = (...args) => session.waitForStill(...args);
  before(async () => {
    session = await openPage(engine, seed, '', { viewport: phone });
    await waitForStill();
  });
  after(async () => { if (session) await session.close(); });
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  // The middle of a control.
  const control = (label) => session.evaluate((l) => {
    const r = document.querySelector(`#controls [aria-label="${l}"]`).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, label);

  // Touches a control's middle and lifts the finger after ms.
  async function tapControl(label, ms = 0) {
    await touch('touchStart', [await control(label)]);
    if (ms) await new Promise((r) => setTimeout(r, ms));
    await touch('touchEnd');
    return waitForStill();
  }

  it('fills the screen at its density, up to twice the CSS pixels, and shows land', async () => {
    const sizes = await canvasSizes(session);
    assert.deepEqual(sizes, { css: [0, 0, 390, 844], buffer: [780, 1688] });
    start = await grab('phone-start');
    const all = census(start);
    assert.ok(all.land > 2000 && all.sky > 2000, JSON.stringify(all));
  });

  it('turns with a drag, and the same drag back returns the view; no touch toggles the wireframe', async () => {
    await touch('touchStart', [{ x: 200, y: 500 }]);
    await touch('touchEnd');
    await waitForStill();
    assert.ok(differing(await grab(), start, 24) < 100, 'a tap changed the picture');
    await drag(80, 500, 300, 500);
    await waitForStill();
    const turned = await grab('phone-turned');
    assert.ok(differing(turned, start, 24) > 5000, 'a drag to the right did not turn');
    // The page as a person holds it, for the README.
    await session.screenshot(`${shotFolder}/phone.png`);
    // Back slowly, in more moves: the length counts, not the speed.
    await drag(300, 520, 80, 520, 40);
    await waitForStill();
    const back = await grab('phone-back');
    assert.ok(differing(back, start, 24) < 200, `${differing(back, start, 24)} pixels off after the drag back`);
    await drag(200, 600, 200, 450);
    await drag(200, 450, 200, 600);
    await waitForStill();
    assert.ok(differing(await grab(), start, 24) < 200, 'look up and back down did not return');
  });

  it('each control changes the picture as its key does', async () => {
    const here = () => grab();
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
    const n = await session.swaps();
    await tapControl('walk forward', 2500);
    // A tap draws two frames; a hold repeats after half a second, at most
    // once a frame however slow the frames.
    assert.ok(await session.swaps() - n > 4, `${await session.swaps() - n} frames in a 2.5 s hold`);
    await tapControl('new');
    const printed = await session.printed();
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
        await touch('touchStart', [spot(0), spot(1)].slice(0, down));
      } else if (kind < 7) {
        down = Math.max(down, 1 + random(2));  // now and then a second finger comes
        await touch('touchMove', [spot(0), spot(1)].slice(0, down));
      } else {
        await touch(kind < 9 ? 'touchEnd' : 'touchCancel');
        down = 0;
      }
    }
    if (down) await touch('touchEnd');
    // A finger held on a control and one on the canvas, then the touch cancelled.
    await touch('touchStart', [{ ...await control('walk forward'), id: 0 }, { x: 100, y: 300, id: 1 }]);
    await new Promise((r) => setTimeout(r, 700));
    await touch('touchCancel');
    await  waitForStill(1500, 120000);
    const a = await grab(), n = await session.swaps();
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await session.swaps(), n, 'frames drawn with no finger down');
    // A frame now (releasing '1' draws one and does nothing else) moves
    // nothing unless a key is still held.
    await session.evaluate(() => Module._pageKey(49, 0));
    await session.waitForSwaps(n + 1);
    assert.equal(differing(await grab(), a), 0, 'a key was still held');
  });

  it('nothing stays held when the page loses focus, from a finger or a key', async () => {
    await touch('touchStart', [await control('walk forward')]);
    await session.keyDown('d');
    await session.evaluate(() => window.dispatchEvent(new Event('blur')));
    await waitForStill();
    const a = await grab(), n = await session.swaps();
    // Any frame now (the finger is still down) must not move the view.
    await session.evaluate(() => Module._pageKey(49, 0));
    await session.waitForSwaps(n + 1);
    assert.equal(differing(await grab(), a), 0, 'a key was still held');
    await touch('touchEnd');
    await session.keyUp('d');
    await waitForStill();
  });

  it("keeps the legend, the output and the controls inside a notched screen's safe area; the canvas runs under it", async () => {
    const layout = () => session.evaluate(() => {
      const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
      document.getElementById('output').textContent = 'a line';
      return {
        fit: document.querySelector('meta[name=viewport]').content.includes('viewport-fit=cover'),
        canvas: box('canvas'), legend: box('legend'), output: box('output'), controls: box('controls'),
      };
    });
    const plain = await layout();
    assert.equal(plain.fit, true, 'the page does not ask for viewport-fit=cover');
    assert.deepEqual([plain.legend[0], plain.legend[1], 390 - plain.controls[2], 844 - plain.controls[3]], [8, 8, 8, 8]);
    // Upright, then on its side: notch and home indicator at the edges.
    for (const insets of [{ top: 47, bottom: 34 }, { left: 47, right: 47, bottom: 21 }]) {
      const { top = 0, right = 0, bottom = 0, left = 0 } = insets;
      await session.setSafeArea(insets);
      const seen = await layout();
      const where = JSON.stringify({ insets, seen });
      assert.deepEqual(seen.canvas, [0, 0, 390, 844], where);
      assert.deepEqual([seen.legend[0], seen.legend[1]], [8 + left, 8 + top], where);
      assert.deepEqual([390 - seen.controls[2], 844 - seen.controls[3]], [8 + right, 8 + bottom], where);
      assert.ok(seen.output[0] >= left && 844 - seen.output[3] >= bottom && 390 - seen.output[2] >= right, where);
      assert.ok(seen.legend[3] <= 844 - bottom && seen.legend[2] <= 390 - right, where);
    }
    await session.setSafeArea({});
    await session.evaluate(() => { document.getElementById('output').textContent = ''; });
  });

  it('shows the touch controls in the legend', async () => {
    const touchShown = await session.evaluate(() => getComputedStyle(document.getElementById('keys-touch')).display !== 'none' &&
      !document.getElementById('controls').hidden);
    assert.ok(touchShown);
  });
});

// Only Chromium emulates a touch screen and a pinch here.
describe('a phone\'s page in chromium', { skip: !engines.includes('chromium') && 'Chromium is not among the engines run' }, () => {
  // The page zooms as any page does, for a person who needs larger text,
  // while two fingers on the canvas still zoom the view (its touch-action).
  // Headless Chromium zooms no page for a touch pinch, only for a
  // touchpad's, which the viewport's limits govern all the same.
  it('zooms the view with a pinch on the canvas, and the page with a pinch elsewhere', async () => {
    const session = await openPage('chromium', seed, '', { viewport: phone });
    const page = session.page;
    try {
      await session.waitForStill();
      const cdp = await page.createCDPSession();
      const pinch = async (x, y, scaleFactor, gestureSourceType) => {
        await cdp.send('Input.synthesizePinchGesture', { x, y, scaleFactor, gestureSourceType });
        await session.waitForStill();
      };
      const before = await session.grab();
      const x = phone.width / 2, y = phone.height / 2;
      await session.touch('touchStart', [{ x, y: y - 40, id: 0 }, { x, y: y + 40, id: 1 }]);
      for (let k = 1; k <= 10; k++)
        await session.touch('touchMove', [{ x, y: y - 40 - 10 * k, id: 0 }, { x, y: y + 40 + 10 * k, id: 1 }]);
      await session.touch('touchEnd');
      await session.waitForStill();
      assert.ok(differing(await session.grab(), before) > 0, 'a pinch on the canvas left the view as it was');
      const legend = await page.$eval('#legend', (e) => { const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
      await pinch(legend.x, legend.y, 2, 'mouse');
      const scale = await page.evaluate(() => window.visualViewport.scale);
      assert.ok(scale > 1.5, `a pinch left the page at scale ${scale}`);
    } finally {
      await session.close();
    }
  });
});
