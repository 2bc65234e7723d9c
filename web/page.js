// The page around the program: the canvas sized to the viewport at the
// screen's density, the touch controls, the legend and the service worker.
// Keys and buttons reach the program through its own handlers (pageKey,
// pageClick in page_web.cpp); loaded before verdalo.js, so that its touch
// listeners run before GLUT's.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const running = () => typeof Module === 'object' && Module.calledRun && Module.exitStatus === undefined;

  // --- The drawing buffer: CSS size times the density, up to densityCap. --
  // Past 2 a phone's buffer holds 2.25 times the pixels for a sharpness few
  // eyes tell apart. Most of the frame is its vertices, but each step of
  // density costs a fifth or so more in SwiftShader, and a phone's GPU pays
  // for every pixel.
  const densityCap = 2;
  function fit() {
    if (!running()) return;
    const ratio = Math.min(window.devicePixelRatio || 1, densityCap);
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (w !== canvas.width || h !== canvas.height) Module._pageResize(w, h);
  }
  // A move to a screen of another density changes no size: it is watched apart.
  function watchDensity() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => { fit(); watchDensity(); }, { once: true });
  }
  window.addEventListener('resize', fit);
  if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(canvas);
  watchDensity();

  // --- Keys held, from the keyboard and from the controls. ----------------
  // GLUT's codes for the keys that move while held: a character, or a
  // special key plus 256 (the down arrow).
  const sink = 256 + 103;
  const heldCodes = { w: 119, s: 115, a: 97, d: 100, r: 114, f: 102, ' ': 32, ArrowDown: sink };
  const held = new Set();
  function key(code, down) {
    if (!running()) return;
    if (down) held.add(code); else held.delete(code);
    Module._pageKey(code, down ? 1 : 0);
  }
  // The keyboard's own presses go to GLUT; only which are down is noted here.
  window.addEventListener('keydown', (e) => { if (e.key in heldCodes) held.add(heldCodes[e.key]); }, true);
  window.addEventListener('keyup', (e) => { if (e.key in heldCodes) held.delete(heldCodes[e.key]); }, true);

  // --- Steps owed to drags: one tap of a key per step, one step a frame. ---
  // Each axis holds a signed count (positive: the first key) and is paid
  // one tap a frame; a drag back cancels what is still owed.
  const axes = {
    yaw: { keys: [100, 97], owed: 0 },    // d, a
    pitch: { keys: [114, 102], owed: 0 }, // r, f
    walk: { keys: [119, 115], owed: 0 },  // w, s
    zoom: { keys: [120, 122], owed: 0 },  // x, z
  };
  const mostOwed = 100;
  let pumping = false;
  function owe(axis, steps) {
    if (!steps) return;
    const a = axes[axis];
    a.owed = Math.max(-mostOwed, Math.min(mostOwed, a.owed + steps));
    if (!pumping) {
      pumping = true;
      requestAnimationFrame(pump);
    }
  }
  function pump() {
    pumping = false;
    if (!running()) return;
    let more = false;
    for (const a of Object.values(axes)) {
      if (!a.owed) continue;
      const code = a.keys[a.owed > 0 ? 0 : 1];
      a.owed -= Math.sign(a.owed);
      // A tap: the press moves one step and draws, the release draws.
      Module._pageKey(code, 1);
      Module._pageKey(code, 0);
      more = more || a.owed !== 0;
    }
    if (more) {
      pumping = true;
      requestAnimationFrame(pump);
    }
  }

  // --- Touch on the canvas. ----------------------------------------------
  // One finger drags to turn (across) and look (up and down); two slide to
  // walk and pinch to zoom. What a drag does depends on how far it goes, in
  // whole steps from where it began: the same drag back undoes it.
  const dragStep = 10, walkStep = 24, pinchStep = 24;  // CSS pixels a step
  let gesture = null;
  function begin(touches) {
    if (touches.length === 1) {
      const t = touches[0];
      gesture = { fingers: 1, x: t.clientX, y: t.clientY, across: 0, up: 0 };
    } else if (touches.length >= 2) {
      const [p, q] = touches;
      gesture = {
        fingers: 2, y: (p.clientY + q.clientY) / 2,
        spread: Math.hypot(p.clientX - q.clientX, p.clientY - q.clientY), forward: 0, closer: 0,
      };
    } else {
      gesture = null;
    }
  }
  function follow(touches) {
    if (!gesture) return;
    if (gesture.fingers === 1) {
      const t = touches[0];
      const across = Math.trunc((t.clientX - gesture.x) / dragStep);
      const up = Math.trunc((gesture.y - t.clientY) / dragStep);
      owe('yaw', across - gesture.across);
      owe('pitch', up - gesture.up);
      gesture.across = across;
      gesture.up = up;
    } else {
      const [p, q] = touches;
      const forward = Math.trunc((gesture.y - (p.clientY + q.clientY) / 2) / walkStep);
      const spread = Math.hypot(p.clientX - q.clientX, p.clientY - q.clientY);
      const closer = Math.trunc((spread - gesture.spread) / pinchStep);
      owe('walk', forward - gesture.forward);
      owe('zoom', closer - gesture.closer);
      gesture.forward = forward;
      gesture.closer = closer;
    }
  }
  // Registered on the window before GLUT's, which would turn the first finger
  // into a left click: touches on the canvas stop here, never becoming mouse
  // events, and the page does not scroll or zoom under them.
  function onTouch(event) {
    if (event.target !== canvas) return;
    event.stopImmediatePropagation();
    if (event.cancelable) event.preventDefault();
    if (!running()) return;
    if (event.type === 'touchcancel') {
      release();
      return;
    }
    const touches = Array.from(event.touches).filter((t) => t.target === canvas);
    if (event.type === 'touchmove' && gesture && touches.length === gesture.fingers) follow(touches);
    else begin(touches);  // a finger more or fewer: the gesture starts anew from here
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    window.addEventListener(type, onTouch, { capture: true, passive: false });

  // --- The controls: a held one repeats as a held key does. ---------------
  const repeatDelay = 500, repeatEvery = 1000 / 30;
  const pressed = new Map();  // button -> its repeat timer
  function press(button) {
    if (!running() || pressed.has(button)) return;
    button.classList.add('held');
    if (button.dataset.click !== undefined) {
      pressed.set(button, 0);
      Module._pageClick(+button.dataset.click);
      return;
    }
    const code = +button.dataset.key;
    key(code, true);
    if (button.dataset.hold === undefined) {
      key(code, false);
      pressed.set(button, 0);
      return;
    }
    const repeat = () => {
      if (!pressed.has(button)) return;
      key(code, true);
      pressed.set(button, setTimeout(repeat, repeatEvery));
    };
    pressed.set(button, setTimeout(repeat, repeatDelay));
  }
  function unpress(button) {
    if (!pressed.has(button)) return;
    clearTimeout(pressed.get(button));
    pressed.delete(button);
    button.classList.remove('held');
    if (button.dataset.hold !== undefined) key(+button.dataset.key, false);
  }
  const controls = document.getElementById('controls');
  for (const button of controls.querySelectorAll('button')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (e.pointerType !== 'mouse' || e.button === 0) {
        button.setPointerCapture(e.pointerId);
        press(button);
      }
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(type, () => unpress(button));
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // GLUT hears a mouse button's release anywhere on the page; the page's own
  // buttons keep theirs.
  for (const type of ['mousedown', 'mouseup']) {
    window.addEventListener(type, (e) => {
      if (e.target instanceof Element && e.target.closest('#legend, #legend-show, #controls')) e.stopImmediatePropagation();
    }, true);
  }

  // --- The legend's new world: the program's own F5, for a browser whose ---
  // reload keeps F5 for itself (WebKit's). Pressing it takes no focus, so
  // that space, which rises, never presses it again.
  const newWorld = document.getElementById('new-world');
  newWorld.addEventListener('pointerdown', (e) => e.preventDefault());
  newWorld.addEventListener('click', () => {
    newWorld.blur();
    key(256 + 5, true);
    key(256 + 5, false);
  });

  // --- Nothing stays held once the fingers are gone. ----------------------
  function release() {
    gesture = null;
    for (const a of Object.values(axes)) a.owed = 0;
    for (const button of Array.from(pressed.keys())) unpress(button);
    for (const code of Array.from(held)) key(code, false);
  }
  window.addEventListener('blur', release);
  window.addEventListener('pagehide', release);
  document.addEventListener('visibilitychange', () => { if (document.hidden) release(); });

  // --- The legend: the touch controls on a touch screen, else the keys. ---
  const touchScreen = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  document.documentElement.classList.toggle('touch', touchScreen);
  controls.hidden = !touchScreen;
  const legend = document.getElementById('legend');
  const showLegend = document.getElementById('legend-show');
  const remembered = () => { try { return localStorage.getItem('verdalo.legend'); } catch { return null; } };
  function setLegend(shown) {
    legend.hidden = !shown;
    showLegend.hidden = shown;
    try { localStorage.setItem('verdalo.legend', shown ? 'shown' : 'hidden'); } catch { /* not kept: no storage */ }
  }
  legend.hidden = remembered() === 'hidden';
  showLegend.hidden = !legend.hidden;
  document.getElementById('legend-hide').addEventListener('click', () => setLegend(false));
  showLegend.addEventListener('click', () => setLegend(true));

  // --- Start: the buffer fitted before the first frame is drawn. ----------
  Module.postRun = [].concat(Module.postRun || [], fit);

  // --- Offline: a service worker, where one can run. ----------------------
  // Over plain http from another host there is none, and the page flies as
  // it is, without a word.
  if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    });
  }
})();
