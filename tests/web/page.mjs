// The real page in the browser engines people use: Chromium (headless, through
// puppeteer-core), Firefox ESR (under the tests' Xvfb, through puppeteer-core's
// WebDriver BiDi) and WebKitGTK's MiniBrowser (under Xvfb, through
// WebKitWebDriver and selenium-webdriver). One session shape hides which is at
// hand, so each check is written once and runs in each engine. The page is
// served from 127.0.0.1 on a free port, its clock frozen so that the world is
// always the same one, and its frames are read back as pixels.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serveFolder } from '../../tools/server/serve-web.mjs';

export const pageFolder = process.env.VERDALO_WEB_SITE || process.env.VERDALO_WEB_BUILD || path.resolve('build-web/site');
export const shotFolder = process.env.VERDALO_WEB_SHOTS || path.join(pageFolder, 'shots');
export const canvasWidth = 1000, canvasHeight = 500;

// The engines the checks run in: all three unless VERDALO_WEB_ENGINES (a
// comma list) narrows them.
const allEngines = ['chromium', 'firefox', 'webkit'];
export const engines = (() => {
  const wanted = (process.env.VERDALO_WEB_ENGINES || '').split(',').map((e) => e.trim()).filter(Boolean);
  const unknown = wanted.filter((e) => !allEngines.includes(e));
  if (unknown.length) throw new Error(`VERDALO_WEB_ENGINES: no engine ${unknown.join(', ')} (known: ${allEngines.join(', ')})`);
  return wanted.length ? allEngines.filter((e) => wanted.includes(e)) : allEngines;
})();

// A fresh folder in the system's temporary folder, removed when the process ends.
export function tempFolder(prefix = 'verdalo-web-') {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

const firstFound = (names, what) => {
  const found = names.find((name) => name && fs.existsSync(name));
  if (!found) throw new Error(`no ${what} found`);
  return found;
};

// WebGL through SwiftShader, on the CPU, whatever the machine's GPU.
const chromiumFlags = [
  '--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
  '--hide-scrollbars', '--mute-audio', '--window-size=1100,700',
];

// A phone held upright: its viewport, density and touch screen.
export const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Two animation frames: the page has shown what was drawn before.
const twoFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));

// Opens the page (or another file of the folder) in engine with Date.now()
// frozen at seed seconds, which is what the program's time(0) reads, and waits
// for its first frame. Options: viewport ({ width, height } and, in Chromium,
// puppeteer's deviceScaleFactor, hasTouch, isMobile; the canvas's size of old
// by default); folder, the page's folder to serve (the build's by default);
// hostName, a name the browser takes for the loopback address, so that the
// page comes from another host over plain http where no service worker runs
// (Chromium and Firefox); webgl: false, an engine with WebGL turned off
// (Chromium and Firefox);
// firstFrame: false, not waiting for a frame; before, a function run in the
// page before its own scripts (Chromium and Firefox).
// Every console error or warning, WebGL error or warning and page error is
// kept, from each engine's own channel: problems() returns them.
export async function openPage(engine, seed, file = '', options = {}) {
  const opener = { chromium: openChromium, firefox: openFirefox, webkit: openWebKit }[engine];
  if (!opener) throw new Error(`no engine ${engine}`);
  const { viewport = { width: canvasWidth, height: canvasHeight }, folder = pageFolder } = options;
  const served = engine === 'webkit' ? clockedCopy(folder, seed) : folder;
  const { server, url: local, port } = await serveFolder(served);
  const url = options.hostName ? `http://${options.hostName}:${port}/` : local;
  const session = Object.assign(Object.create(sessionMethods), {
    engine, server, url, port, folder: served, viewport, logs: [], found: [], loads: 0,
  });
  try {
    await opener(session, { ...options, seed, viewport });
    await session.open(url + file);
    if (!file && options.firstFrame !== false) await session.waitForSwaps(1);
  } catch (error) {
    await session.close().catch(() => {});
    throw error;
  }
  return session;
}

// What every engine's session does alike, on top of its own evaluate, shot,
// keys and mouse.
const sessionMethods = {
  swaps() { return this.evaluate(() => Module.swaps); },

  // Waits until the program has swapped at least n times, then for the page
  // to show that frame.
  async waitForSwaps(n, timeout = 60000) {
    const end = Date.now() + timeout;
    for (;;) {
      const done = await this.evaluate((k) => typeof Module === 'object' && Module.swaps >= k, n);
      if (done) break;
      if (Date.now() > end) throw new Error(`${this.engine}: fewer than ${n} frames in ${timeout} ms`);
      await sleep(20);
    }
    await this.evaluate(twoFrames);
  },

  // Waits until the page has drawn no frame for quiet ms; the frames drawn
  // meanwhile.
  async waitForStill(quiet = 800, timeout = 60000) {
    const start = await this.swaps();
    const end = Date.now() + timeout;
    let last = start, since = Date.now();
    while (Date.now() - since < quiet) {
      if (Date.now() > end) throw new Error(`${this.engine}: the page kept drawing for ${timeout} ms`);
      await sleep(100);
      const n = await this.swaps();
      if (n !== last) {
        last = n;
        since = Date.now();
      }
    }
    await this.evaluate(twoFrames);
    return last - start;
  },

  // Waits until fn (run in the page) returns something true.
  async waitFor(fn, timeout = 60000, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > end) throw new Error(`${this.engine}: waited ${timeout} ms for ${fn}`);
      await sleep(50);
    }
  },

  // The canvas as the page shows it, 8-bit RGB, at one pixel a CSS pixel; what
  // the page floats above it (legend, controls, output) is hidden for the shot.
  // The view is never resized for it.
  async grab(name) {
    const box = await this.evaluate(() => {
      for (const e of document.body.children) if (e.id !== 'canvas') e.style.visibility = 'hidden';
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height, ratio: window.devicePixelRatio || 1 };
    });
    let png;
    try {
      png = await this.shot(box);
    } finally {
      await this.evaluate(() => { for (const e of document.body.children) e.style.visibility = ''; });
    }
    if (name) {
      fs.mkdirSync(shotFolder, { recursive: true });
      fs.writeFileSync(path.join(shotFolder, `${this.engine}-${name}.png`), png);
    }
    return pictureFromPng(png);
  },

  // The whole viewport as it stands, legend and all, as a PNG file.
  async screenshot(file) {
    const { width, height } = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    fs.writeFileSync(file, await this.shot({ x: 0, y: 0, width, height, ratio: 1 }));
  },

  // A key pressed and released.
  async press(key) {
    await this.keyDown(key);
    await this.keyUp(key);
  },

  // Every console error or warning, WebGL error or warning, failed request
  // and page error seen so far.
  async problems() {
    await this.collect?.();
    return [...this.found];
  },

  // The problems seen since the last call: a check that ends with none new
  // caused none. Firefox and WebKit write theirs on their standard output,
  // a moment after the call that raised them.
  async newProblems() {
    if (this.engine !== 'chromium') await sleep(200);
    await this.collect?.();
    const seen = this.found.slice(this.reported || 0);
    this.reported = this.found.length;
    return seen;
  },

  // What the page logged with console.log, in order.
  async printed() {
    await this.collect?.();
    return [...this.logs];
  },

  touch() { throw new Error(`${this.engine} emulates no touch screen`); },

  setSafeArea() { throw new Error(`${this.engine} emulates no safe area`); },

  // One finger from (x0, y0) to (x1, y1) in steps moves, then lifted.
  async drag(x0, y0, x1, y1, steps = 10) {
    await this.touch('touchStart', [{ x: x0, y: y0 }]);
    for (let k = 1; k <= steps; k++)
      await this.touch('touchMove', [{ x: x0 + (x1 - x0) * k / steps, y: y0 + (y1 - y0) * k / steps }]);
    await this.touch('touchEnd');
  },

  async close() {
    try {
      await this.quit?.();
    } finally {
      this.server.close();  // the test may have served the folder anew
      this.server.closeAllConnections?.();
    }
  },
};

// --- Chromium and Firefox: puppeteer-core. -----------------------------------

// The session's calls onto a puppeteer page.
function puppeteerMethods(session, browser, page) {
  page.on('console', (m) => {
    if (m.type() === 'log') session.logs.push(m.text());
    else if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') session.found.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => session.found.push(`page error: ${e && e.message || e}`));
  page.on('requestfailed', (r) => session.found.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) session.found.push(`${r.status()} for ${r.url()}`); });
  page.on('load', () => session.loads++);
  const buttons = { left: 'left', middle: 'middle', right: 'right', back: 'back', forward: 'forward' };
  // puppeteer's keyboard over Chromium's protocol types a key's own character
  // whatever modifier is held, where Firefox and WebKit (and a person's
  // keyboard) type Shift's: a letter or digit under Shift is sent as the US
  // layout's shifted key.
  const shiftedDigits = { 1: '!', 2: '@', 3: '#', 4: '$', 5: '%', 6: '^', 7: '&', 8: '*', 9: '(', 0: ')' };
  let shift = false;
  const typed = (key) => (!shift || key.length !== 1 || session.engine !== 'chromium' ? key
    : /[a-z]/.test(key) ? key.toUpperCase() : shiftedDigits[key] ?? key);
  Object.assign(session, {
    browser, page,
    async open(url) { await page.goto(url); },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async keyDown(key) {
      if (key === 'Shift') shift = true;
      await page.keyboard.down(typed(key));
    },
    async keyUp(key) {
      const sent = typed(key);
      if (key === 'Shift') shift = false;
      await page.keyboard.up(sent);
    },
    async click(x, y, button = 'left') { await page.mouse.click(x, y, { button: buttons[button] }); },
    async wheel(x, y, deltaX, deltaY) {
      await page.mouse.move(x, y);
      await page.mouse.wheel({ deltaX, deltaY });
    },
    async setViewport(width, height, more = {}) {
      await page.setViewport({ width, height, ...more });
      session.viewport = { width, height, ...more };
    },
    async reload() { await page.reload(); },
    quit: () => browser.close(),
  });
}

async function openChromium(session, { seed, viewport, hostName, webgl = true, before }) {
  const browser = await puppeteer.launch({
    executablePath: firstFound([process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'],
      'Chromium (Debian: apt-get install chromium)'),
    headless: true,
    args: [...chromiumFlags, ...(hostName ? [`--host-resolver-rules=MAP ${hostName} 127.0.0.1`] : []),
      ...(webgl ? [] : ['--disable-webgl'])],
    defaultViewport: viewport,
  });
  session.browser = browser;
  session.quit = () => browser.close();
  session.version = await browser.version();
  const page = await browser.newPage();
  puppeteerMethods(session, browser, page);
  await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, seed * 1000);
  if (before) await page.evaluateOnNewDocument(before);
  // The viewport as the page shows it, at its density, clipped to the box.
  session.shot = (box) => page.screenshot({
    clip: { x: box.x, y: box.y, width: box.width, height: box.height, scale: 1 / (page.viewport()?.deviceScaleFactor || 1) },
    captureBeyondViewport: false,
  });
  // Fingers on the touch screen, as the browser's input takes them: type is
  // touchStart, touchMove, touchEnd or touchCancel, points the fingers down
  // after it ({ x, y, id }, CSS pixels).
  let cdp;
  session.touch = async (type, points = []) => {
    cdp ??= await page.createCDPSession();
    await cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(({ x, y, id = 0 }) => ({ x, y, id, radiusX: 1, radiusY: 1, force: 1 })),
    });
  };
  session.setOffline = (offline) => page.setOfflineMode(offline);
  // A screen's safe area, as a phone with a notch and a home indicator has:
  // env(safe-area-inset-*) in CSS pixels.
  session.setSafeArea = async ({ top = 0, right = 0, bottom = 0, left = 0 }) => {
    cdp ??= await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top, right, bottom, left } });
  };
}

// Firefox's WebGL warnings reach no BiDi event: they come on its standard
// error as "JavaScript warning" lines, with its page errors; console messages
// come on its standard output with devtools.console.stdout.content, and those
// of the console's API reach the BiDi events too. Its own chrome's lines are
// not the page's: only those naming WebGL or the page's address count.
async function openFirefox(session, { seed, viewport, hostName, webgl = true, before }) {
  if (!process.env.DISPLAY) throw new Error('Firefox needs an X display here (headless Firefox has no WebGL): run under tools/launch/with-xvfb.sh');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firstFound([process.env.FIREFOX, '/usr/bin/firefox-esr', '/usr/bin/firefox'], 'Firefox (Debian: apt-get install firefox-esr)'),
    headless: false,
    extraPrefsFirefox: {
      'devtools.console.stdout.content': true,
      ...(hostName ? { 'network.dns.forceResolve': '127.0.0.1' } : {}),
      ...(webgl ? {} : { 'webgl.disabled': true }),
    },
  });
  session.browser = browser;
  session.quit = () => browser.close();
  session.version = await browser.version();
  for (const stream of [browser.process().stdout, browser.process().stderr]) {
    let pending = '';
    stream.on('data', (chunk) => {
      const lines = (pending + chunk).split('\n');
      pending = lines.pop();
      for (const line of lines)
        if (/^JavaScript (error|warning): /.test(line) && (line.includes(session.url) || /WebGL/.test(line)))
          session.found.push(`firefox: ${line}`);
    });
  }
  // The first tab takes no viewport from the launch: a new one is sized.
  const page = await browser.newPage();
  puppeteerMethods(session, browser, page);
  await session.setViewport(viewport.width, viewport.height, viewport.deviceScaleFactor ? { deviceScaleFactor: viewport.deviceScaleFactor } : {});
  await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, seed * 1000);
  if (before) await page.evaluateOnNewDocument(before);
  session.shot = async (box) => {
    const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } });
    return box.ratio === 1 ? png : execFileSync('convert', ['png:-', '-sample', `${box.width}x${box.height}!`, 'png:-'], { input: png });
  };
}

// --- WebKitGTK: MiniBrowser through WebKitWebDriver. ------------------------

// WebDriver runs nothing before the page's own scripts: the page is served
// from a copy of its folder whose HTML files set the clock first. MiniBrowser
// under automation writes no console message anywhere, and WebDriver reads
// none: the same first script keeps the console's errors, warnings and logs
// and the page's uncaught errors for the session to take. WebGL's own
// warnings, which WebKit's console shows, stay out of its reach.
const recorder = `(() => {
  window.verdaloProblems = [];
  window.verdaloLogs = [];
  const text = (args) => args.map(String).join(' ');
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = function (...args) { verdaloProblems.push('console ' + level + ': ' + text(args)); return original.apply(this, args); };
  }
  const log = console.log;
  console.log = function (...args) { verdaloLogs.push(text(args)); return log.apply(this, args); };
  addEventListener('error', (e) => verdaloProblems.push('page error: ' + (e.error && e.error.message || e.message)));
  addEventListener('unhandledrejection', (e) => verdaloProblems.push('page error: ' + String(e.reason)));
})();`;
function clockedCopy(folder, seed) {
  const copy = tempFolder('verdalo-webkit-');
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    // A page's compressed forms would be sent in place of the clocked page.
    if (!entry.isFile() || /\.html\.(br|gz)$/.test(entry.name)) continue;
    const from = path.join(folder, entry.name), to = path.join(copy, entry.name);
    if (entry.name.endsWith('.html')) {
      const html = fs.readFileSync(from, 'utf8');
      fs.writeFileSync(to, html.replace(/<head>/i, `<head><script>Date.now = () => ${seed * 1000};\n${recorder}</script>`));
    } else {
      fs.copyFileSync(from, to);
    }
  }
  return copy;
}

const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer();
  s.once('error', reject);
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

function miniBrowser() {
  const listed = execFileSync('dpkg', ['-S', 'MiniBrowser'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  return firstFound([process.env.MINIBROWSER, ...listed.split('\n').map((l) => l.split(': ')[1]).filter((f) => f?.endsWith('/MiniBrowser'))],
    'WebKitGTK MiniBrowser (Debian: apt-get install webkit2gtk-driver)');
}

const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'Meta']);

// WebDriver's key names for the ones puppeteer names.
let webdriver;
const webKitKey = (key) => ({
  Shift: webdriver.Key.SHIFT, Control: webdriver.Key.CONTROL, Alt: webdriver.Key.ALT, Meta: webdriver.Key.META,
  Escape: webdriver.Key.ESCAPE, Enter: webdriver.Key.ENTER, Tab: webdriver.Key.TAB, Backspace: webdriver.Key.BACK_SPACE,
  ArrowDown: webdriver.Key.ARROW_DOWN, ArrowUp: webdriver.Key.ARROW_UP, ArrowLeft: webdriver.Key.ARROW_LEFT,
  ArrowRight: webdriver.Key.ARROW_RIGHT, Space: ' ',
  ...Object.fromEntries([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((n) => [`F${n}`, webdriver.Key[`F${n}`]])),
}[key] ?? (key.length === 1 ? key : (() => { throw new Error(`webkit: no WebDriver key for '${key}'`); })()));

async function openWebKit(session, { viewport, webgl = true }) {
  if (!process.env.DISPLAY) throw new Error('WebKitGTK needs an X display: run under tools/launch/with-xvfb.sh');
  webdriver ??= await import('selenium-webdriver');
  const port = await freePort();
  const driverProcess = spawn(firstFound([process.env.WEBKIT_WEBDRIVER, '/usr/bin/WebKitWebDriver'], 'WebKitWebDriver (Debian: apt-get install webkit2gtk-driver)'),
    [`--port=${port}`, '--host=local'], { stdio: ['ignore', 'pipe', 'pipe'] });
  session.driverProcess = driverProcess;
  const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
  // The driver ends with the tests however they end (a timeout's signal
  // too); its browser ends with the session, or with the tests' X server.
  // Its browser goes first, so that none is left behind with the driver gone,
  // and the driver's pipes are let go, so that nothing of it keeps this
  // process.
  const stop = () => {
    try {
      execFileSync('pkill', ['-KILL', '-P', String(driverProcess.pid)], { stdio: 'ignore' });
    } catch {
      // no browser left
    }
    driverProcess.kill('SIGKILL');
    driverProcess.stdout.destroy();
    driverProcess.stderr.destroy();
    driverProcess.unref();
  };
  const stopped = (signal) => {
    stop();
    process.exit(128 + os.constants.signals[signal]);
  };
  const signals = ['SIGINT', 'SIGTERM', 'SIGHUP'];
  process.on('exit', stop);
  for (const signal of signals) process.on(signal, stopped);
  const forget = () => {
    process.off('exit', stop);
    for (const signal of signals) process.off(signal, stopped);
  };
  session.quit = async () => {
    stop();
    await exited;
    forget();
  };
  driverProcess.stdout.resume();
  driverProcess.stderr.resume();
  // Under automation MiniBrowser takes none of its settings' options (the
  // console's lines on standard output, WebGL turned off).
  if (!webgl) throw new Error('webkit: MiniBrowser under automation cannot turn WebGL off');
  const options = { binary: miniBrowser(), args: ['--automation'] };
  let driver;
  for (let attempt = 0; ; attempt++) {
    try {
      driver = await new webdriver.Builder().usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({ browserName: 'MiniBrowser', 'webkitgtk:browserOptions': options }).build();
      break;
    } catch (error) {
      if (attempt >= 50 || driverProcess.exitCode !== null) throw new Error(`webkit: no WebDriver session: ${error.message}`);
      await sleep(100);
    }
  }
  session.driver = driver;
  session.version = (await driver.getCapabilities()).get('browserVersion');
  const { Button, Origin } = webdriver;
  const buttons = { left: Button.LEFT, middle: Button.MIDDLE, right: Button.RIGHT };
  Object.assign(session, {
    async open(url) {
      await driver.get(url);
      session.loads++;
    },
    // WebDriver takes a function's body: the function is sent as text and
    // called with the arguments; a promise is awaited.
    evaluate: (fn, ...args) => driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
         .then((v) => done({ v }), (e) => done({ e: String(e && e.stack || e) }));`, ...args)
      .then((r) => { if (r && 'e' in r) throw new Error(`webkit: ${r.e}`); return r ? r.v : undefined; }),
    // WebKitWebDriver releases only the key pressed last (Shift, Ctrl, Alt
    // and Meta apart): the release of a key held under a later one never
    // reaches the page, and a middle or right button's release comes as the
    // left button's. Those are refused, not sent wrong.
    async keyDown(key) {
      if (!modifierKeys.has(key)) session.lastKey = key;
      await driver.actions().keyDown(webKitKey(key)).perform();
    },
    async keyUp(key) {
      if (!modifierKeys.has(key) && key !== session.lastKey)
        throw new Error(`webkit cannot release '${key}' through WebDriver once '${session.lastKey}' was pressed after it`);
      await driver.actions().keyUp(webKitKey(key)).perform();
    },
    async press(key) {
      if (!modifierKeys.has(key)) session.lastKey = key;
      await driver.actions().keyDown(webKitKey(key)).keyUp(webKitKey(key)).perform();
    },
    async click(x, y, button = 'left') {
      if (button !== 'left') throw new Error(`webkit cannot release the ${button} button through WebDriver: it reports the left one`);
      await driver.actions().move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT })
        .press(buttons[button]).release(buttons[button]).perform();
    },
    // WebKitWebDriver hands the page the difference between this scroll's
    // deltas and the last one's, as if they were a position: the running
    // sum is sent, so that the page gets the deltas asked for.
    async wheel(x, y, deltaX, deltaY) {
      const scrolled = session.scrolled ??= { x: 0, y: 0 };
      try {
        await driver.actions().scroll(Math.round(x), Math.round(y), scrolled.x + deltaX, scrolled.y + deltaY, Origin.VIEWPORT).perform();
        scrolled.x += deltaX;
        scrolled.y += deltaY;
      } catch (error) {
        throw new Error(`webkit cannot send a wheel event through WebDriver: ${error.message}`);
      }
    },
    // The window is the viewport plus what the browser draws around it.
    async setViewport(width, height) {
      for (let attempt = 0; attempt < 5; attempt++) {
        const inner = await session.evaluate(() => [innerWidth, innerHeight]);
        if (inner[0] === width && inner[1] === height) break;
        const outer = await driver.manage().window().getRect();
        await driver.manage().window().setRect({ width: outer.width + width - inner[0], height: outer.height + height - inner[1] });
        await sleep(100);
      }
      session.viewport = { width, height };
    },
    async reload() {
      await session.collect();
      await driver.navigate().refresh();
      session.loads++;
    },
    // WebKit's snapshot of the view may lag the canvas's last frame on a busy
    // machine: a shot counts once the next one shows the same.
    async shot(box) {
      let png = Buffer.from(await driver.takeScreenshot(), 'base64');
      for (let k = 0; k < 10; k++) {
        const again = Buffer.from(await driver.takeScreenshot(), 'base64');
        if (again.equals(png)) break;
        png = again;
      }
      const scale = box.ratio === 1 ? [] : ['-sample', `${Math.round(100 / box.ratio)}%`];
      return execFileSync('convert', ['png:-', ...scale, '-crop', `${box.width}x${box.height}+${box.x}+${box.y}`, '+repage', 'png:-'], { input: png });
    },
    // The recorder the clocked copy's pages carry; what it holds is taken
    // away, so that a reload loses nothing already seen.
    async collect() {
      const { problems, logs } = await session.evaluate(() => {
        const taken = { problems: window.verdaloProblems || [], logs: window.verdaloLogs || [] };
        window.verdaloProblems = [];
        window.verdaloLogs = [];
        return taken;
      }).catch(() => ({ problems: [], logs: [] }));
      session.found.push(...problems.map((p) => `webkit: ${p}`));
      session.logs.push(...logs);
    },
    async quit() {
      try {
        // A browser that stopped answering never ends its session (a check
        // then waited for CTest's timeout): a few seconds, then it is killed.
        await Promise.race([driver.quit().catch(() => {}), sleep(10000)]);
      } finally {
        stop();
        await Promise.race([exited, sleep(5000)]);
        forget();
      }
    },
  });
  await session.setViewport(viewport.width, viewport.height);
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
