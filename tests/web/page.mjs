// The real page in the system's headless Chromium: served from 127.0.0.1 on
// a free port, its clock frozen so that the world is always the same one, and
// its frames read back as pixels.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serveFolder } from '../../tools/server/serve-web.mjs';

export const pageFolder = process.env.VERDALO_WEB_SITE || process.env.VERDALO_WEB_BUILD || path.resolve('build-web/site');
export const shotFolder = process.env.VERDALO_WEB_SHOTS || path.join(pageFolder, 'shots');
export const canvasWidth = 1000, canvasHeight = 500;

// A fresh folder in the system's temporary folder, removed when the process ends.
export function tempFolder(prefix = 'verdalo-web-') {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'])
    if (fs.existsSync(name)) return name;
  throw new Error('no Chromium found (Debian: apt-get install chromium)');
}

// WebGL through SwiftShader, on the CPU, whatever the machine's GPU.
const chromiumFlags = [
  '--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
  '--hide-scrollbars', '--mute-audio', '--window-size=1100,700',
];

// A phone held upright: its viewport, density and touch screen.
export const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// Opens the page (or another file of the folder) with Date.now() frozen at
// seed seconds, which is what the program's time(0) reads. Every console
// message and page error is kept. The viewport is the canvas's size of old
// unless given (a puppeteer viewport: phone, for one); folder is the page's
// folder to serve, the build's by default.
// hostName, if given, is a name the browser takes for the loopback address:
// the page comes from another host over plain http, where no service worker
// runs.
export async function openPage(seed, file = '', { viewport = { width: canvasWidth, height: canvasHeight }, folder = pageFolder, hostName } = {}) {
  const { server, url: local, port } = await serveFolder(folder);
  const url = hostName ? `http://${hostName}:${port}/` : local;
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true,
    args: [...chromiumFlags, ...(hostName ? [`--host-resolver-rules=MAP ${hostName} 127.0.0.1`] : [])],
    defaultViewport: viewport,
  });
  const page = await browser.newPage();
  const messages = [], errors = [], loads = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => errors.push(String(e && e.message || e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
  page.on('load', () => loads.push(Date.now()));
  await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, seed * 1000);
  await page.goto(url + file);
  if (!file) await waitForSwaps(page, 1);
  const session = {
    browser, page, server, url, port, messages, errors, loads,
    async close() {
      await browser.close();
      session.server.close();  // the test may have served the folder anew
    },
  };
  return session;
}

export function swaps(page) { return page.evaluate(() => Module.swaps); }

// Waits until the program has swapped at least n times, then for the page to
// show that frame.
export async function waitForSwaps(page, n, timeout = 60000) {
  await page.waitForFunction((k) => typeof Module === 'object' && Module.swaps >= k, { timeout, polling: 20 }, n);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// The canvas as the page shows it, 8-bit RGB, at one pixel a CSS pixel; what
// the page floats above it (legend, controls, output) is hidden for the shot.
export async function grab(page, name) {
  const { width, height } = await page.evaluate(() => {
    for (const e of document.body.children) if (e.id !== 'canvas') e.style.visibility = 'hidden';
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { width: box.width, height: box.height };
  });
  const scale = 1 / (page.viewport().deviceScaleFactor || 1);
  const png = await page.screenshot({ clip: { x: 0, y: 0, width, height, scale } });
  await page.evaluate(() => { for (const e of document.body.children) e.style.visibility = ''; });
  if (name) {
    fs.mkdirSync(shotFolder, { recursive: true });
    fs.writeFileSync(path.join(shotFolder, `${name}.png`), png);
  }
  return pictureFromPng(png);
}

export function pictureFromPng(png) {
  const rgb = execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: png, maxBuffer: 1 << 26 });
  const size = execFileSync('identify', ['-format', '%w %h', 'png:-'], { input: png }).toString().split(' ');
  return { width: +size[0], height: +size[1], rgb };
}

// Pixel counts per class in the rectangle (whole picture by default), by the
// end-to-end harness's classes: the desktop build's verdalo_census counts them.
const classes = ['sky', 'water', 'land', 'tree', 'snow', 'other'];
export function census(picture, x0 = 0, y0 = 0, x1 = picture.width, y1 = picture.height) {
  const ppm = Buffer.concat([Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`), Buffer.from(picture.rgb)]);
  const line = execFileSync(process.env.VERDALO_CENSUS, ['-', `${x1 - x0}x${y1 - y0}+${x0}+${y0}`], { input: ppm })
    .toString().trim().split(' ').map(Number);
  return Object.fromEntries(classes.map((name, k) => [name, line[k]]));
}

// Pixels that differ between two pictures of the same size by more than
// tolerance in any channel.
export function differing(a, b, tolerance = 0) {
  let n = 0;
  for (let k = 0; k < a.rgb.length; k += 3)
    if (Math.abs(a.rgb[k] - b.rgb[k]) > tolerance || Math.abs(a.rgb[k + 1] - b.rgb[k + 1]) > tolerance ||
        Math.abs(a.rgb[k + 2] - b.rgb[k + 2]) > tolerance)
      n++;
  return n;
}

// Fingers on the page's touch screen, as the browser's input takes them: type
// is touchStart, touchMove, touchEnd or touchCancel, points the fingers down
// after it ({ x, y, id }, CSS pixels).
const cdpSessions = new WeakMap();
export async function touch(page, type, points = []) {
  if (!cdpSessions.has(page)) cdpSessions.set(page, await page.createCDPSession());
  await cdpSessions.get(page).send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(({ x, y, id = 0 }) => ({ x, y, id, radiusX: 1, radiusY: 1, force: 1 })),
  });
}

// One finger from (x0, y0) to (x1, y1) in steps moves, then lifted.
export async function drag(page, x0, y0, x1, y1, steps = 10) {
  await touch(page, 'touchStart', [{ x: x0, y: y0 }]);
  for (let k = 1; k <= steps; k++)
    await touch(page, 'touchMove', [{ x: x0 + (x1 - x0) * k / steps, y: y0 + (y1 - y0) * k / steps }]);
  await touch(page, 'touchEnd');
}

// Waits until the page has drawn no frame for quiet ms; the frames drawn
// meanwhile.
export async function waitForStill(page, quiet = 800, timeout = 60000) {
  const start = await swaps(page);
  const end = Date.now() + timeout;
  let last = start, since = Date.now();
  while (Date.now() - since < quiet) {
    if (Date.now() > end) throw new Error(`the page kept drawing for ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 100));
    const n = await swaps(page);
    if (n !== last) {
      last = n;
      since = Date.now();
    }
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return last - start;
}
