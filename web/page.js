// The page around the program: the canvas sized to the viewport at the
// screen's density, the keyboard, mouse and touch input, the legend and the
// service worker. Keys, buttons and wheel steps reach the program through its
// own handlers (pageKey, pageButton, pageClick in page_web.cpp); loaded before
// verdalo.js, so that its listeners run before GLUT's and stop them.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const alive = () => typeof Module === 'object' && Module.calledRun && Module.exitStatus === undefined;
  // The program hears input once it flies: its start runs in steps, and its
  // world and handlers come only in the last two.
  const running = () => alive() && Module.swaps > 0;

  // --- The drawing buffer: CSS size times the density, up to densityCap. --
  // Past 2 a phone's buffer holds 2.25 times the pixels for a sharpness few
  // eyes tell apart. Most of the frame is its vertices, but each step of
  // density costs a fifth or so more in SwiftShader, and a phone's GPU pays
  // for every pixel.
  const densityCap = 2;
  function fit() {
    if (!alive()) return;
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

  // --- Keys held by the controls: GLUT's codes, a character or a special
  // key plus 256 (the down arrow). -----------------------------------------
  const held = new Set();
  function key(code, down) {
    if (!running()) return;
    if (down) held.add(code); else held.delete(code);
    Module._pageKey(code, down ? 1 : 0);
  }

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

  // --- Keyboard, mouse buttons and the wheel, as freeglut hands them to --
  // the program under X. These listeners come before GLUT's and stop them:
  // GLUT drops Ctrl and Alt with a letter, ignores Shift on digits and sends
  // half of each wheel step.
  // GLUT's special keys; Shift, Ctrl and Alt are special keys too, the
  // right-hand one a code above the left.
  const specialKeys = {
    F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
    ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103, PageUp: 104, PageDown: 105,
    Home: 106, End: 107, Insert: 108, NumLock: 109, Clear: 110,
  };
  const sidedKeys = { Shift: 112, Control: 114, Alt: 116 };
  const namedCharacters = { Enter: 13, Tab: 9, Backspace: 8, Escape: 27, Delete: 127 };
  // Ctrl with a character gives its control character, as X's lookup does:
  // Ctrl+w is 23, Ctrl+2 is 0, Ctrl+3 to Ctrl+7 are 27 to 31, Ctrl+8 is 127.
  function controlled(c) {
    if ((c >= 64 && c < 127) || c === 32) return c & 31;
    if (c === 50) return 0;
    if (c >= 51 && c <= 55) return c - 24;
    if (c === 56) return 127;
    if (c === 47) return 31;
    return c;
  }
  // What the program is handed for a key: a character (the one the layout
  // makes, Alt making no difference), a special key plus 256, or null for a
  // key X would give it nothing for (a dead key, a character beyond Latin-1).
  function glutKey(e) {
    if (e.key in specialKeys) return 256 + specialKeys[e.key];
    if (e.key in sidedKeys) return 256 + sidedKeys[e.key] + (e.location === 2 ? 1 : 0);
    let c = namedCharacters[e.key];
    if (c === undefined) {
      if ([...e.key].length !== 1) return null;
      c = e.key.codePointAt(0);
      if (c > 255) return null;
    }
    return e.ctrlKey ? controlled(c) : c;
  }
  // What each key still down sent at its press, so that a lost focus
  // releases it.
  const keysDown = new Map();
  function onKey(e) {
    e.stopImmediatePropagation();
    // Cmd's shortcuts stay the browser's.
    if (!running() || e.metaKey || e.key === 'Meta' || e.key === 'OS') return;
    const code = glutKey(e);
    if (code === null) return;
    e.preventDefault();  // F5 grows a world, it does not reload
    if (e.type === 'keydown') keysDown.set(e.code, code); else keysDown.delete(e.code);
    Module._pageKey(code, e.type === 'keydown' ? 1 : 0);
  }
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);

  // Buttons 0 to 4 are X's 1, 2, 3, 8 and 9 (back, forward), which freeglut
  // numbers from 0. A press on the canvas is the program's, and its release
  // wherever it comes; the page's own buttons keep theirs.
  const glutButtons = [0, 1, 2, 7, 8];
  const buttonsDown = new Set();
  function onButton(e) {
    e.stopImmediatePropagation();
    const button = glutButtons[e.button];
    if (!running() || button === undefined) return;
    if (e.type === 'mousedown') {
      if (e.target !== canvas) return;
      buttonsDown.add(button);
    } else if (!buttonsDown.delete(button)) {
      return;
    }
    e.preventDefault();  // no scrolling by the middle button, no going back
    Module._pageButton(button, e.type === 'mousedown' ? 1 : 0);
  }
  window.addEventListener('mousedown', onButton, true);
  window.addEventListener('mouseup', onButton, true);

  // The wheel: each step is a press and a release of X's buttons 4 to 7 (up,
  // down, left, right), GLUT's 3 to 6. A mouse's notch comes as one event
  // of about 100 pixels (3 lines in Firefox); a touchpad's scroll as many
  // small ones, added up here into steps of a notch each.
  const notch = 120, lineHeight = 40, mostSteps = 10;
  const smallScroll = notch / 2;
  const scrolled = { x: 0, y: 0 };
  function wheelSteps(axis, delta) {
    if (Math.abs(delta) >= smallScroll) {
      scrolled[axis] = 0;
      return Math.sign(delta) * Math.min(mostSteps, Math.max(1, Math.round(Math.abs(delta) / notch)));
    }
    if (scrolled[axis] && Math.sign(delta) !== Math.sign(scrolled[axis])) scrolled[axis] = 0;
    scrolled[axis] += delta;
    const steps = Math.trunc(scrolled[axis] / notch);
    scrolled[axis] -= steps * notch;
    return steps;
  }
  function wheelStep(button) {
    Module._pageButton(button, 1);
    Module._pageButton(button, 0);
  }
  // On the window and not passive: Chromium makes a wheel listener there
  // passive unless told, and calls GLUT's legacy mousewheel listener only
  // where no wheel listener is.
  window.addEventListener('wheel', (e) => {
    if (e.target !== canvas) return;
    e.preventDefault();  // nor scrolls nor zooms the page
    if (!running()) return;
    const unit = e.deltaMode === 1 ? lineHeight : e.deltaMode === 2 ? notch : 1;
    for (let y = wheelSteps('y', e.deltaY * unit); y; y -= Math.sign(y)) wheelStep(y < 0 ? 3 : 4);
    for (let x = wheelSteps('x', e.deltaX * unit); x; x -= Math.sign(x)) wheelStep(x < 0 ? 5 : 6);
  }, { capture: true, passive: false });
  for (const type of ['mousewheel', 'DOMMouseScroll'])
    window.addEventListener(type, (e) => e.stopImmediatePropagation(), { capture: true, passive: true });

  function releaseInput() {
    for (const code of Array.from(keysDown.values())) Module._pageKey(code, 0);
    for (const button of Array.from(buttonsDown)) Module._pageButton(button, 0);
    keysDown.clear();
    buttonsDown.clear();
    scrolled.x = scrolled.y = 0;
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
    if (running()) releaseInput();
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
