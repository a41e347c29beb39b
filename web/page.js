// The page around the simulator: it checks that the browser and the address
// can run it and says plainly why not, loads the program with a progress
// bar, sizes the picture, turns the browser's keyboard, mouse and touch
// events into the simulator's key codes and framebuffer pixels, queues them
// for the program's polls (platform/backends/web_backend.cpp), draws what the program
// hands over, keeps an off-screen document that mirrors the kit's state for
// screen readers, and offers printouts as downloads.
//
// Settings in the address: ?pace=off runs sweeps as fast as the browser
// allows (for tests), ?mode=640x350 or ?mode=720x348 picks another display,
// ?printer=bitmap prints PNG images and ?printer=postscript PostScript pages
// instead of PDF ones.
'use strict';

(function () {
  // --- Messages ---------------------------------------------------------------
  const messageBox = document.getElementById('message');
  const status = document.getElementById('status');
  // Once the page has said why the program cannot run, nothing replaces it.
  let stopped = false;

  // A message over the picture, for what keeps the program from running.
  function stop(...parts) {
    if (stopped) return;
    stopped = true;
    messageBox.replaceChildren();
    const p = document.createElement('p');
    for (const part of parts) {
      if (typeof part === 'string') {
        p.append(part);
      } else {
        const code = document.createElement('code');
        code.textContent = part.code;
        p.append(code);
      }
    }
    messageBox.append(p);
    messageBox.hidden = false;
    messageBox.setAttribute('role', 'alert');
  }

  // A line in the header, for news that leaves the program running.
  function say(text) {
    if (status) status.textContent = text;
  }

  // --- The address's settings -------------------------------------------------
  const settings = new URLSearchParams(window.location.search);
  // null: any value, which exercise.js checks (a seed, an exercise's URL).
  const allowed = {
    pace: ['on', 'off'],
    mode: ['640x480', '640x350', '720x348'],
    printer: ['pdf', 'postscript', 'bitmap'],
    seed: null,
    exercise: null,
    open: ['file'],
  };

  // The first setting the page cannot use, as a sentence; null when all are good.
  function badSetting() {
    for (const [name, value] of settings) {
      if (!Object.prototype.hasOwnProperty.call(allowed, name)) {
        return `The address asks for a setting '${name}' that the page does not have; the settings are ` +
               `${Object.keys(allowed).join(', ')}.`;
      }
      if (allowed[name] !== null && !allowed[name].includes(value)) {
        return `The address sets ${name} to '${value}', which the page does not know; ${name} can be ` +
               `${allowed[name].join(', ')}.`;
      }
    }
    return null;
  }

  // --- Keys -------------------------------------------------------------------
  // The kit's codes of keys pressed alone: characters, or 0x0800 | scan code.
  const namedKeys = {
    Enter: 0x000d, Escape: 0x001b, Esc: 0x001b, Backspace: 0x0008, Tab: 0x0009, ' ': 0x0020, Spacebar: 0x0020,
    Home: 0x0847, ArrowUp: 0x0848, Up: 0x0848, PageUp: 0x0849, ArrowLeft: 0x084b, Left: 0x084b,
    ArrowRight: 0x084d, Right: 0x084d, End: 0x084f, ArrowDown: 0x0850, Down: 0x0850, PageDown: 0x0851,
    Insert: 0x0852, Delete: 0x0853, Del: 0x0853, F12: 0x0886,
  };
  for (let n = 1; n <= 10; ++n) namedKeys['F' + n] = 0x083a + n;

  // The character of each key of a US keyboard, for Alt and Ctrl with keys
  // whose character the layout or Shift changes.
  const usKeys = {
    Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Backquote: '`',
    Backslash: '\\', Comma: ',', Period: '.', Slash: '/',
  };
  for (let c = 0; c < 26; ++c) usKeys['Key' + String.fromCharCode(65 + c)] = String.fromCharCode(97 + c);
  for (let d = 0; d < 10; ++d) {
    usKeys['Digit' + d] = String(d);
    usKeys['Numpad' + d] = String(d);
  }

  // The letters the simulator uses with Ctrl: Save sweeps, Save session,
  // and clearing an entry to its end. Every other Ctrl+letter is the
  // browser's (Ctrl+L, Ctrl+P, Ctrl+J, Ctrl+R, Ctrl+F, ...).
  const ctrlLetters = new Set(['KeyS', 'KeyE', 'KeyD']);
  // The key that gives the keyboard back to the page.
  const isReleaseKey = (e) => e.key === 'F6' && e.ctrlKey && !e.altKey && !e.shiftKey;

  const ALT = 1, CTRL = 2, SHIFT = 4;

  // What a keydown means to the program: {kind: 'key', code, modifiers} for a
  // key the kit composes with its modifiers, {kind: 'character', code} for a
  // typed character, 'browser' for keys the page leaves to the browser, or
  // null for keys the program has no use for.
  function translateKey(e) {
    const modifiers = (e.altKey ? ALT : 0) | (e.ctrlKey ? CTRL : 0) | (e.shiftKey ? SHIFT : 0);
    if (e.metaKey) return 'browser';
    const key = e.key || '';
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    const ctrlOnly = e.ctrlKey && !e.altKey;
    if (key === 'F11' || isReleaseKey(e)) return 'browser';
    if (ctrlOnly) {
      // Tabs (Ctrl+1 to 9), zoom, and the browser's letters.
      if (/^(Digit|Numpad)[0-9]$|^(Equal|Minus|NumpadAdd|NumpadSubtract)$/.test(e.code)) return 'browser';
      if (/^Key[A-Z]$/.test(e.code) && (e.shiftKey || !ctrlLetters.has(e.code))) return 'browser';
    }
    // Alt with the arrows goes back and forward; the simulator has no use for them.
    if (e.altKey && !e.ctrlKey && /^(ArrowLeft|ArrowRight|Left|Right|Home)$/.test(key)) return 'browser';
    if (Object.prototype.hasOwnProperty.call(namedKeys, key)) {
      return {kind: 'key', code: namedKeys[key], modifiers};
    }
    const single = [...key].length === 1 ? key : null;
    if (single === null) return null;  // modifiers, dead keys, media keys ...
    if ((e.altKey || e.ctrlKey) && !altGraph) {
      // Alt and Ctrl go with the key, not with what Shift or the layout's
      // third level make of it: Alt+Shift+1 is Alt with the 1 key.
      let base = null;
      if (/^[A-Za-z]$/.test(single)) base = single.toLowerCase();
      else if (usKeys[e.code]) base = usKeys[e.code];
      else if (/^[\x21-\x7e]$/.test(single)) base = single;
      if (base === null) return null;
      return {kind: 'key', code: base.charCodeAt(0), modifiers};
    }
    return {kind: 'character', code: single.codePointAt(0)};
  }

  // --- The queue the program polls ----------------------------------------------
  const KEY = 1, CHARACTER = 2, MOUSE_MOVE = 3, MOUSE_DOWN = 4, MOUSE_UP = 5;
  const queue = [];
  let wake = null;

  function push(event) {
    if (state.ended !== null) return;
    const last = queue[queue.length - 1];
    if (event.kind === MOUSE_MOVE && last && last.kind === MOUSE_MOVE) queue[queue.length - 1] = event;
    else queue.push(event);
    if (wake) wake();
  }

  function pushKey(code, modifiers) {
    state.lastKey = performance.now();
    push({kind: KEY, code, modifiers, x: 0, y: 0});
  }

  function pushCharacter(code) {
    state.lastKey = performance.now();
    push({kind: CHARACTER, code, modifiers: 0, x: 0, y: 0});
  }

  // A turn for the browser of `ms` milliseconds, cut short by input. A turn
  // of 0 ms goes through a message, which the browser does not hold back as
  // it holds back short timers.
  const channel = new MessageChannel();
  let turnEnds = [];
  channel.port1.onmessage = () => {
    const ends = turnEnds;
    turnEnds = [];
    for (const end of ends) end();
  };

  function wait(ms) {
    return new Promise((resolve) => {
      if (queue.length) {
        resolve();
        return;
      }
      let timer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        timer = null;
        if (wake === done) wake = null;
        resolve();
      };
      wake = done;
      if (ms <= 0) {
        turnEnds.push(done);
        channel.port2.postMessage(0);
      } else {
        timer = setTimeout(done, ms);
      }
    });
  }

  // --- Never losing work ------------------------------------------------------------
  // Once the model has changed (a sweep drawn, a kept sweep, the bath or a
  // drug changed: what the kit's state shows of it), leaving the page asks
  // first; after Exit it no longer does.
  let armed = false;
  let untouched = null;  // what the screen showed of the model when the student began

  // What the kit's state shows of the model: whether any graph or strip
  // chart shows points (a sweep has run), and the status box below its first
  // line (the student's name), which names the bath and the drugs.
  function modelShown(dump) {
    if (dump.popups.length) return null;
    let swept = false;
    const parts = [];
    for (const p of dump.panels) {
      for (const c of p.controls) {
        if (c.kind === 'TextBox') parts.push(c.value.split('\n').slice(1).join('\n'));
        if ((c.kind === 'Graph' || c.kind === 'StripChart') && c.extremes) swept = true;
      }
    }
    return {swept, text: parts.join('|')};
  }

  function noteModel(dump) {
    const shown = modelShown(dump);
    if (shown === null) return;
    if (untouched === null) untouched = shown.text;
    if (shown.swept || shown.text !== untouched) armed = true;
  }

  window.addEventListener('beforeunload', (e) => {
    if (!armed || state.ended !== null) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // A file dropped on the page is the page's, never the browser's to open:
  // an exercise or a saved session opens (exercise.js), any other file is
  // refused with a message.
  function takeDrop(file) {
    if (!file) return;
    if (typeof window.endplateOpenFile === 'function') {
      window.endplateOpenFile(file);
    } else {
      say(`'${file.name || 'the file'}' cannot be opened: the page did not start.`);
    }
  }
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    const files = e.dataTransfer ? e.dataTransfer.files : null;
    takeDrop(files && files.length ? files[0] : null);
  });

  // --- The picture --------------------------------------------------------------------
  // The framebuffer is shown at 4:3 in the room the page leaves it, in device
  // pixels, with the desktop window's arithmetic: a whole scale where twice
  // the framebuffer or more fits, otherwise scaled to fill; when enlarging by
  // a fraction, each output pixel takes the framebuffer pixel it lies in and
  // one that straddles an edge mixes the two by how much of each it covers.
  // A room smaller than the framebuffer shows it whole, shrunk by the
  // browser's smooth filtering, never by dropping pixels.
  function fitViewport(framebufferWidth, width, height) {
    const k = Math.min(Math.floor(width / framebufferWidth), Math.floor((height * 4) / (3 * framebufferWidth)));
    let w;
    if (k >= 2) w = k * framebufferWidth;
    else w = Math.max(1, Math.min(width, Math.floor((height * 4) / 3)));
    return {width: w, height: Math.max(1, Math.floor((w * 3) / 4))};
  }

  // Per output pixel along an axis: the source pixel it takes (`first`) and,
  // below 256, the weight of `first` against first + 1.
  function scaleTaps(source, output, sharp) {
    const first = new Int32Array(output), weight = new Int32Array(output).fill(256);
    for (let j = 0; j < output; ++j) {
      if (!sharp || output < source) {
        first[j] = Math.floor(((2 * j + 1) * source) / (2 * output));
        continue;
      }
      const start = j * source;
      const f = Math.floor(start / output);
      const edge = (f + 1) * output;
      first[j] = f;
      if (start + source <= edge) continue;
      const w = Math.floor(((edge - start) * 256 + Math.floor(source / 2)) / source);
      if (w <= 0) first[j] = f + 1;
      else if (w < 256) weight[j] = w;
    }
    return {first, weight};
  }

  // The output indices whose taps read a source index in [low, high].
  function tappedBy(taps, low, high) {
    const {first, weight} = taps;
    let a = 0, b = first.length;
    while (a < b) {
      const m = (a + b) >> 1;
      if ((weight[m] < 256 ? first[m] + 1 : first[m]) < low) a = m + 1;
      else b = m;
    }
    let c = a, d = first.length;
    while (c < d) {
      const m = (c + d) >> 1;
      if (first[m] <= high) c = m + 1;
      else d = m;
    }
    return [a, c - 1];
  }

  // One framebuffer row scaled across output columns left..right into `out`.
  function scaleRow(pixels, stride, row, columns, left, right, out) {
    const base = row * stride * 4;
    const {first, weight} = columns;
    for (let x = left, o = 0; x <= right; ++x, o += 4) {
      const i = base + first[x] * 4, w = weight[x];
      if (w === 256) {
        out[o] = pixels[i];
        out[o + 1] = pixels[i + 1];
        out[o + 2] = pixels[i + 2];
      } else {
        const v = 256 - w;
        out[o] = (pixels[i] * w + pixels[i + 4] * v) >> 8;
        out[o + 1] = (pixels[i + 1] * w + pixels[i + 5] * v) >> 8;
        out[o + 2] = (pixels[i + 2] * w + pixels[i + 6] * v) >> 8;
      }
      out[o + 3] = 255;
    }
  }

  let canvas = null;
  let context = null;
  let frame = null;  // the framebuffer's colours, ImageData
  let view = null;   // {width, height, columns, rows} when the canvas shows a scaled picture

  function layout() {
    if (!canvas || !frame) return;
    const stage = document.getElementById('stage');
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(stage.clientWidth * ratio), roomHeight = Math.floor(stage.clientHeight * ratio);
    if (roomWidth <= 0 || roomHeight <= 0) return;
    const v = fitViewport(frame.width, roomWidth, roomHeight);
    const scaled = v.width >= frame.width;
    const width = scaled ? v.width : frame.width, height = scaled ? v.height : frame.height;
    if (canvas.width !== width || canvas.height !== height || !view !== !scaled) {
      canvas.width = width;
      canvas.height = height;
      context = canvas.getContext('2d', {alpha: false});
      if (scaled) {
        const sharp = width % frame.width !== 0;
        view = {width, height, columns: scaleTaps(frame.width, width, sharp),
                rows: scaleTaps(frame.height, height, sharp)};
      } else {
        view = null;
      }
      render(0, 0, frame.width, frame.height);
    }
    canvas.classList.toggle('whole', scaled);
    canvas.style.width = v.width / ratio + 'px';
    canvas.style.height = v.height / ratio + 'px';
    placeEntry();
  }

  // Shows the framebuffer's rectangle x, y, w, h on the canvas.
  function render(x, y, w, h) {
    if (!view) {
      context.putImageData(frame, 0, 0, x, y, w, h);
      return;
    }
    const [left, right] = tappedBy(view.columns, x, x + w - 1);
    const [top, bottom] = tappedBy(view.rows, y, y + h - 1);
    if (left > right || top > bottom) return;
    const count = right - left + 1;
    const out = new ImageData(count, bottom - top + 1);
    const upper = new Uint8ClampedArray(count * 4), lower = new Uint8ClampedArray(count * 4);
    let upperRow = -1, lowerRow = -1;
    const {first, weight} = view.rows;
    const pixels = frame.data;
    for (let oy = top; oy <= bottom; ++oy) {
      const f = first[oy], wr = weight[oy];
      if (upperRow !== f) {
        scaleRow(pixels, frame.width, f, view.columns, left, right, upper);
        upperRow = f;
      }
      const at = (oy - top) * count * 4;
      if (wr === 256) {
        out.data.set(upper, at);
        continue;
      }
      if (lowerRow !== f + 1) {
        scaleRow(pixels, frame.width, f + 1, view.columns, left, right, lower);
        lowerRow = f + 1;
      }
      const v = 256 - wr;
      for (let i = 0; i < count * 4; i += 4) {
        out.data[at + i] = (upper[i] * wr + lower[i] * v) >> 8;
        out.data[at + i + 1] = (upper[i + 1] * wr + lower[i + 1] * v) >> 8;
        out.data[at + i + 2] = (upper[i + 2] * wr + lower[i + 2] * v) >> 8;
        out.data[at + i + 3] = 255;
      }
    }
    context.putImageData(out, left, top);
  }

  // The framebuffer pixel under a point of the page, clamped to the picture.
  function framebufferPoint(e) {
    const r = canvas.getBoundingClientRect();
    const clamp = (v, size) => Math.min(size - 1, Math.max(0, Math.floor(v)));
    return {
      x: clamp(((e.clientX - r.left) * frame.width) / r.width, frame.width),
      y: clamp(((e.clientY - r.top) * frame.height) / r.height, frame.height),
    };
  }

  // --- Full screen -------------------------------------------------------------------
  const fullscreenButton = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) fullscreenButton.hidden = true;
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().then(() => canvas && canvas.focus(), () => {});
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });

  // --- Input ----------------------------------------------------------------------------
  // The keyboard is the simulator's while the canvas (or the text field laid
  // over it) has the focus, until Ctrl+F6 gives it back to the page.
  let released = false;

  function onKeyDown(e) {
    if (state.ended !== null) return;
    if (isReleaseKey(e)) {
      e.preventDefault();
      released = true;
      say('The keyboard is the page\'s again: Tab moves on; a click on the picture gives it back to the simulator.');
      return;
    }
    if (released) return;
    const t = translateKey(e);
    if (t === 'browser') return;
    // Alt alone would take the browser to its menus.
    if (t === null) {
      if (e.key === 'Alt') e.preventDefault();
      return;
    }
    e.preventDefault();
    if (t.kind === 'key') pushKey(t.code, t.modifiers);
    else pushCharacter(t.code);
  }

  function listen() {
    window.addEventListener('resize', layout);
    if (window.ResizeObserver) new ResizeObserver(layout).observe(document.getElementById('stage'));
    canvas.addEventListener('keydown', onKeyDown);
    canvas.addEventListener('keyup', (e) => {
      if (e.key === 'Alt' && state.ended === null && !released) e.preventDefault();
    });
    canvas.addEventListener('focus', () => {
      released = false;
    });
    // Mouse, pen and touch alike: a press, moves while pressed (drags) and
    // the release; a tap is a press and a release at one point.
    let pressed = null;
    const mouse = (kind, e) => {
      const p = framebufferPoint(e);
      push({kind, code: 0, modifiers: 0, x: p.x, y: p.y});
    };
    const release = (e) => {
      if (e.pointerId !== pressed) return;
      pressed = null;
      mouse(MOUSE_UP, e);
    };
    canvas.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || state.ended !== null) return;
      // A press whose release never came (a touch the browser cancelled) ends here.
      if (pressed !== null) {
        if (!e.isPrimary) return;
        release({pointerId: pressed, clientX: e.clientX, clientY: e.clientY});
      }
      e.preventDefault();
      pressed = e.pointerId;
      if (canvas.setPointerCapture) {
        try {
          canvas.setPointerCapture(e.pointerId);
        } catch (error) {
          // A pointer that has already gone.
        }
      }
      mouse(MOUSE_MOVE, e);
      mouse(MOUSE_DOWN, e);
      if (!tapTakesEntry(e)) canvas.focus();
    });
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
    canvas.addEventListener('lostpointercapture', release);
    window.addEventListener('pointermove', (e) => {
      if (pressed === e.pointerId || (pressed === null && e.target === canvas && e.pointerType === 'mouse')) {
        mouse(MOUSE_MOVE, e);
      }
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    if (touchDevice()) buildKeyStrip();
  }

  // --- Touch ------------------------------------------------------------------------------
  function touchDevice() {
    return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0;
  }

  // The simulator's keys as buttons, for a device without a keyboard. Shift,
  // Ctrl and Alt stay pressed for the next key.
  const held = {Shift: false, Ctrl: false, Alt: false};
  function buildKeyStrip() {
    const strip = document.getElementById('keys');
    document.body.classList.add('touch');
    // Alt then Space opens the first menu.
    const keys = ['Esc', 'Tab', 'Shift', 'Ctrl', 'Alt', 'Space', 'Enter', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8',
                  'F9', 'F10', 'F12', 'Left', 'Up', 'Down', 'Right', 'PgUp', 'PgDn', 'Backspace'];
    const labels = {Left: '\u2190', Up: '\u2191', Down: '\u2193', Right: '\u2192', PgUp: 'PgUp',
                    PgDn: 'PgDn', Backspace: '\u232b'};
    const codes = {Esc: 0x001b, Tab: 0x0009, Space: 0x0020, Enter: 0x000d, F12: 0x0886, Left: 0x084b, Up: 0x0848, Down: 0x0850,
                   Right: 0x084d, PgUp: 0x0849, PgDn: 0x0851, Backspace: 0x0008};
    for (let n = 1; n <= 10; ++n) codes['F' + n] = 0x083a + n;
    for (const name of keys) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = labels[name] || name;
      button.dataset.key = name;
      if (labels[name]) button.setAttribute('aria-label', {PgUp: 'Page Up', PgDn: 'Page Down'}[name] || name);
      if (name in held) button.setAttribute('aria-pressed', 'false');
      // Pressed without taking the focus, so that a soft keyboard stays up.
      button.addEventListener('pointerdown', (e) => e.preventDefault());
      button.addEventListener('click', () => {
        if (name in held) {
          held[name] = !held[name];
          button.setAttribute('aria-pressed', String(held[name]));
          return;
        }
        pushKey(codes[name], (held.Alt ? ALT : 0) | (held.Ctrl ? CTRL : 0) | (held.Shift ? SHIFT : 0));
        clearHeld();
      });
      strip.append(button);
    }
  }

  function clearHeld() {
    for (const name of Object.keys(held)) held[name] = false;
    for (const b of document.querySelectorAll('#keys [aria-pressed]')) b.setAttribute('aria-pressed', 'false');
  }

  // The text field laid over the entry that has the focus, so that a soft
  // keyboard opens and what it types reaches the kit.
  const entry = document.getElementById('entry');
  let entryRect = null;  // framebuffer rectangle [left, top, right, bottom] of the focused entry

  function placeEntry() {
    if (!canvas || !frame || !entryRect || !touchDevice()) {
      // The kit's focus has left the entry: the keys go back to the canvas
      // (and a soft keyboard closes).
      if (entry === document.activeElement && canvas && state.ended === null) canvas.focus();
      entry.hidden = true;
      return;
    }
    const r = canvas.getBoundingClientRect(), s = canvas.parentElement.getBoundingClientRect();
    const sx = r.width / frame.width, sy = r.height / frame.height;
    entry.style.left = r.left - s.left + entryRect[0] * sx + 'px';
    entry.style.top = r.top - s.top + entryRect[1] * sy + 'px';
    entry.style.width = Math.max(8, (entryRect[2] - entryRect[0] + 1) * sx) + 'px';
    entry.style.height = Math.max(8, (entryRect[3] - entryRect[1] + 1) * sy) + 'px';
    entry.hidden = false;
  }

  // On a touch device a tap on an entry (or any tap while one has the focus)
  // focuses the text field inside the tap's own handler, as some tablet
  // browsers want before they open the soft keyboard.
  function tapTakesEntry(e) {
    if (e.pointerType === 'mouse' || !touchDevice() || !mirror.entryAt) return false;
    const p = framebufferPoint(e);
    const rect = mirror.entryAt(p.x, p.y) || entryRect;
    if (!rect) return false;
    entryRect = rect;
    placeEntry();
    entry.focus();
    return true;
  }

  entry.addEventListener('keydown', onKeyDown);
  // A soft keyboard's deleting and line breaks may come as edits alone.
  entry.addEventListener('beforeinput', (e) => {
    const key = {deleteContentBackward: 0x0008, deleteContentForward: 0x0853, insertLineBreak: 0x000d}[e.inputType];
    if (key === undefined) return;
    e.preventDefault();
    pushKey(key, 0);
  });
  entry.addEventListener('input', () => {
    // What a soft keyboard (or a paste) typed, character by character.
    for (const character of entry.value) pushCharacter(character.codePointAt(0));
    entry.value = '';
  });

  // --- The mirror for screen readers ---------------------------------------------------------
  // An off-screen document built from the kit's state dump, one role per
  // kind of control, inside the canvas (its fallback content), whose
  // aria-activedescendant follows the kit's focus.
  const mirror = {root: null, json: null, last: null, popups: '', readout: null, settling: null, typed: null,
                  entryAt: null};
  // How long the reading must stay the same before it is announced, ms.
  const readoutSettles = 600;
  const announcer = document.createElement('p');

  const roles = {
    EntryControl: 'textbox', CommandButton: 'button', ListBox: 'listbox', Ring: 'combobox', BinarySwitch: 'switch',
    ToggleButton: 'switch', Slide: 'radiogroup', TextBox: 'log', Graph: 'img', StripChart: 'img',
    NumericBar: 'status', Led: 'status', TextMessage: null, Picture: null, Decoration: null,
  };
  const inputModes = new Set(['EventInput', 'ValidatedEventInput', 'SilentInput']);

  // The panel that takes the keys: the topmost popup, or the active panel.
  function inputPanel(dump) {
    const handle = dump.popups.length ? dump.popups[dump.popups.length - 1] : dump.active;
    return dump.panels.find((p) => p.handle === handle) || null;
  }

  function isEntry(c) {
    return c.kind === 'EntryControl' && inputModes.has(c.mode) && c.enabled && !c.hidden;
  }

  function number(v) {
    return Number.isInteger(v) ? String(v) : String(Number(v.toPrecision(6)));
  }

  // A control's name: its label, or the text shown just before it (the
  // name prompt's question). A blank text before it (a legend not filled
  // in yet) names nothing, and the panel's title names a list or a text.
  function controlName(panel, i) {
    const c = panel.controls[i];
    if (c.label) return c.label.trim();
    for (let k = i - 1; k >= 0; --k) {
      const before = panel.controls[k];
      if (before.kind !== 'TextMessage' || before.hidden) continue;
      if (before.value.trim()) return before.value.trim();
      break;
    }
    if ((c.kind === 'ListBox' || c.kind === 'TextBox') && panel.title) return panel.title.trim();
    if (c.kind === 'StripChart') return 'Sweep';
    if (c.kind === 'Graph') return 'Graph';
    return c.kind;
  }

  function element(role, name, id) {
    const e = document.createElement('div');
    if (role) e.setAttribute('role', role);
    if (name) e.setAttribute('aria-label', name);
    if (id) e.id = id;
    return e;
  }

  function controlElement(panel, i, readout) {
    const c = panel.controls[i];
    const id = `m-${panel.handle}-${i}`;
    const name = controlName(panel, i);
    // A display-only entry is a reading: the membrane potential's readout.
    let role = c.kind === 'EntryControl' && c.mode === 'DisplayOnly' ? 'status' : roles[c.kind];
    if (c.kind === 'TextMessage') {
      const p = document.createElement('p');
      p.id = id;
      p.textContent = c.value;
      return p;
    }
    if (role === undefined || role === null) return null;
    // The status box is a log; a text box in a popup (a help text) a document.
    if (c.kind === 'TextBox' && (panel.popup || c.mode !== 'DisplayOnly')) role = 'document';
    const e = element(role, null, id);
    if (!c.enabled) e.setAttribute('aria-disabled', 'true');
    // The document is built again at every change, so its own live regions
    // would say too much or nothing; the announcer says what matters.
    if (role === 'log' || role === 'status') e.setAttribute('aria-live', 'off');
    switch (role) {
      case 'textbox':
        e.setAttribute('aria-label', name);
        e.textContent = c.value;
        break;
      case 'button':
        e.setAttribute('aria-label', name || c.value);
        break;
      case 'switch':
        e.setAttribute('aria-label', name);
        e.setAttribute('aria-checked', c.value !== '0' && c.value !== '' ? 'true' : 'false');
        break;
      case 'combobox':
        e.setAttribute('aria-label', name);
        e.setAttribute('aria-expanded', 'false');
        e.textContent = c.value;
        break;
      case 'listbox':
      case 'radiogroup': {
        // Every item, the chosen one selected (or checked).
        e.setAttribute('aria-label', name);
        const items = c.items && c.items.length ? c.items : [c.value || '(none)'];
        const selected = c.items && c.items.length ? c.selected : 0;
        items.forEach((text, k) => {
          // A blank line of a text shown as a list says nothing.
          if (!text.trim() && k !== selected) return;
          const item = element(role === 'listbox' ? 'option' : 'radio', null, `${id}-item-${k}`);
          item.setAttribute(role === 'listbox' ? 'aria-selected' : 'aria-checked', String(k === selected));
          item.textContent = text.trim() || '(blank)';
          e.append(item);
        });
        break;
      }
      case 'log':
      case 'document':
        e.setAttribute('aria-label', name);
        e.setAttribute('tabindex', '-1');
        for (const line of c.value.split('\n')) {
          const p = document.createElement('p');
          p.textContent = line;
          e.append(p);
        }
        break;
      case 'img': {
        // A sweep's only text alternative: what it plots over which ranges,
        // with the latest reading.
        let text = name;
        if (c.x_range) text += `, x from ${number(c.x_range[0])} to ${number(c.x_range[1])}`;
        if (c.y_range) text += `, y from ${number(c.y_range[0])} to ${number(c.y_range[1])}`;
        if (c.kind === 'Graph') text += `, ${c.value} plot${c.value === '1' ? '' : 's'}`;
        if (c.extremes) {
          const v = (x) => String(Number(x.toPrecision(3)));
          text += `; highest ${v(c.extremes.highest)}, lowest ${v(c.extremes.lowest)}`;
        }
        if (readout) text += `; ${readout}`;
        e.setAttribute('aria-label', text);
        break;
      }
      case 'status':
        e.setAttribute('aria-label', name);
        e.textContent = `${name}: ${c.value}`;
        break;
      default:
        break;
    }
    return e;
  }

  // The menu bar, and the open menu with its highlighted item.
  function menuElements(dump) {
    const bar = dump.menu_bar;
    const out = [];
    if (!bar) return out;
    const menubar = element('menubar', 'Menu bar', 'm-menubar');
    bar.menus.forEach((m, i) => {
      const item = element('menuitem', null, `m-menu-${i}`);
      item.textContent = m.title || '';
      item.setAttribute('aria-haspopup', 'menu');
      item.setAttribute('aria-expanded', String(bar.open === i));
      if (!m.enabled) item.setAttribute('aria-disabled', 'true');
      menubar.append(item);
    });
    out.push(menubar);
    if (bar.open >= 0 && bar.menus[bar.open]) {
      const m = bar.menus[bar.open];
      const menu = element('menu', m.title || 'Menu', 'm-open-menu');
      m.items.forEach((it, k) => {
        if (!it.text) return;  // a separator
        const item = element(it.checked ? 'menuitemcheckbox' : 'menuitem', null, `m-item-${k}`);
        item.textContent = it.text;
        if (it.checked) item.setAttribute('aria-checked', 'true');
        if (!it.enabled) item.setAttribute('aria-disabled', 'true');
        menu.append(item);
      });
      out.push(menu);
    }
    return out;
  }

  function announce(text, urgent) {
    announcer.setAttribute('aria-live', urgent ? 'assertive' : 'polite');
    announcer.textContent = '';
    // A change of text is what screen readers announce.
    setTimeout(() => {
      announcer.textContent = text;
    }, 50);
  }

  function updateMirror(json) {
    if (json === mirror.json) return;
    mirror.json = json;
    let dump;
    try {
      dump = JSON.parse(json);
    } catch (e) {
      return;
    }
    if (!mirror.root) {
      mirror.root = document.createElement('div');
      mirror.root.id = 'mirror-tree';
      announcer.id = 'announcer';
      announcer.setAttribute('aria-live', 'polite');
      canvas.append(mirror.root, announcer);
    }
    mirror.last = dump;
    noteModel(dump);
    const top = inputPanel(dump);
    // The membrane potential's reading, for the sweep's description.
    let readout = null;
    for (const p of dump.panels) {
      p.controls.forEach((c, i) => {
        if (c.kind === 'EntryControl' && c.mode === 'DisplayOnly' && !c.hidden) {
          readout = `${controlName(p, i)}: ${c.value}`;
        }
      });
    }
    const children = menuElements(dump);
    for (const p of dump.panels) {
      const popup = p.popup;
      const entries = p.controls.filter((c) => c.kind !== 'TextMessage' && c.kind !== 'CommandButton' &&
                                               c.kind !== 'Decoration' && c.kind !== 'Picture');
      const message = popup && entries.length === 0;
      const texts = p.controls.filter((c) => c.kind === 'TextMessage' && !c.hidden).map((c) => c.value.trim());
      const panel = element(message ? 'alertdialog' : 'dialog', p.title || texts[0] || 'Panel', `m-panel-${p.handle}`);
      if (popup) panel.setAttribute('aria-modal', 'true');
      p.controls.forEach((c, i) => {
        if (c.hidden) return;
        const e = controlElement(p, i, readout);
        if (e) panel.append(e);
      });
      if (message && texts.length) {
        const first = p.controls.findIndex((c) => c.kind === 'TextMessage' && !c.hidden);
        panel.setAttribute('aria-describedby', `m-${p.handle}-${first}`);
      }
      children.push(panel);
    }
    mirror.root.replaceChildren(...children);

    // Where the kit's focus is: the open menu's item, else the focused control.
    let active = null;
    const bar = dump.menu_bar;
    if (bar && bar.open >= 0) active = bar.highlighted >= 0 ? `m-item-${bar.highlighted}` : `m-menu-${bar.open}`;
    else if (top && top.focus >= 0) {
      active = `m-${top.handle}-${top.focus}`;
      const c = top.controls[top.focus];
      if (c && c.kind === 'ListBox' && c.items && c.items.length) active += `-item-${c.selected}`;
    }
    if (active && document.getElementById(active)) canvas.setAttribute('aria-activedescendant', active);
    else canvas.removeAttribute('aria-activedescendant');

    // News worth saying: a popup that opens, a value typed, the reading at
    // the end of a sweep.
    const popups = dump.popups.join(',');
    if (popups !== mirror.popups && top && top.popup) {
      const texts = top.controls.filter((c) => c.kind === 'TextMessage' && !c.hidden).map((c) => c.value.trim());
      announce(texts.join(' ') || top.title || '', true);
    }
    mirror.popups = popups;
    const focused = top && top.focus >= 0 ? top.controls[top.focus] : null;
    if (focused && isEntry(focused)) {
      const typed = `${top.handle}-${top.focus}:${focused.value}`;
      if (mirror.typed && mirror.typed.startsWith(`${top.handle}-${top.focus}:`) && mirror.typed !== typed) {
        announce(`${controlName(top, top.focus)} ${focused.value}`, false);
      }
      mirror.typed = typed;
      entryRect = focused.rect;
    } else {
      mirror.typed = null;
      entryRect = null;
    }
    // The reading once it has settled, after a sweep (during one it
    // changes with every state).
    if (readout !== mirror.readout) {
      const first = mirror.readout === null;
      mirror.readout = readout;
      clearTimeout(mirror.settling);
      if (!first && readout !== null) mirror.settling = setTimeout(() => announce(readout, false), readoutSettles);
    }
    placeEntry();
  }

  // The rectangle of the entry under a framebuffer point in the panel that
  // takes the keys, if there is one.
  mirror.entryAt = (x, y) => {
    const top = mirror.last && inputPanel(mirror.last);
    if (!top) return null;
    const c = top.controls.find((c) => isEntry(c) && x >= c.rect[0] && x <= c.rect[2] && y >= c.rect[1] &&
                                      y <= c.rect[3]);
    return c ? c.rect : null;
  };

  // --- Printouts ----------------------------------------------------------------------
  const types = {ps: 'application/postscript', png: 'image/png', pdf: 'application/pdf', csv: 'text/csv',
                 txt: 'text/plain'};

  // A one-page PDF of a printed screen: the printout's PNG (8-bit palette
  // or RGB, as the bitmap printer writes it) carried over as it is, its
  // zlib data becoming the image's deflated stream with PNG's row filters
  // as the stream's predictor. The picture fills a page of 10 by 7.5 inches
  // at 4:3, the screen's shape.
  function pdfFromPng(png) {
    const u32 = (at) => ((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]) >>> 0;
    let at = 8, width = 0, height = 0, depth = 8, type = -1, palette = null;
    const data = [];
    while (at + 8 <= png.length) {
      const length = u32(at), name = String.fromCharCode(...png.subarray(at + 4, at + 8));
      const body = png.subarray(at + 8, at + 8 + length);
      if (name === 'IHDR') {
        width = u32(at + 8);
        height = u32(at + 12);
        depth = body[8];
        type = body[9];
        if (body[12] !== 0) return null;  // interlaced
      } else if (name === 'PLTE') {
        palette = body;
      } else if (name === 'IDAT') {
        data.push(body);
      }
      at += 12 + length;
    }
    const colours = {0: 1, 2: 3, 3: 1}[type];
    if (!colours || !width || !height || (type === 3 && !palette)) return null;
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    const space = type === 3 ? `[/Indexed /DeviceRGB ${palette.length / 3 - 1} <${hex(palette)}>]`
                             : type === 2 ? '/DeviceRGB' : '/DeviceGray';
    const image = new Uint8Array(data.reduce((n, d) => n + d.length, 0));
    let offset = 0;
    for (const d of data) {
      image.set(d, offset);
      offset += d.length;
    }
    const pageWidth = 720, pageHeight = 540;
    const content = `q ${pageWidth} 0 0 ${pageHeight} 0 0 cm /Screen Do Q\n`;
    const parts = [];
    const offsets = [];
    let size = 0;
    const put = (part) => {
      const bytes = typeof part === 'string' ? new TextEncoder().encode(part) : part;
      parts.push(bytes);
      size += bytes.length;
    };
    const object = (n, text, stream) => {
      offsets[n] = size;
      put(`${n} 0 obj\n${text}\n`);
      if (stream) {
        put('stream\n');
        put(stream);
        put('\nendstream\n');
      }
      put('endobj\n');
    };
    // The header, with a comment of bytes above 127 that marks the file as binary.
    put('%PDF-1.4\n%');
    put(new Uint8Array([0xe2, 0xe3, 0xcf, 0xd3, 0x0a]));
    object(1, '<< /Type /Catalog /Pages 2 0 R >>');
    object(2, '<< /Type /Pages /Kids [3 0 R] /Count 1 >>');
    object(3, `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${pageWidth} ${pageHeight}] ` +
              '/Resources << /XObject << /Screen 4 0 R >> >> /Contents 5 0 R >>');
    object(4, `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace ${space} ` +
              `/BitsPerComponent ${depth} /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors ${colours} ` +
              `/BitsPerComponent ${depth} /Columns ${width} >> /Length ${image.length} >>`, image);
    object(5, `<< /Length ${content.length} >>`, new TextEncoder().encode(content));
    object(6, '<< /Producer (Endplate) /Title (Endplate screen) >>');
    const xref = size;
    let table = 'xref\n0 7\n0000000000 65535 f \n';
    for (let n = 1; n <= 6; ++n) table += `${String(offsets[n]).padStart(10, '0')} 00000 n \n`;
    put(table + `trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
    const out = new Uint8Array(size);
    offset = 0;
    for (const p of parts) {
      out.set(p, offset);
      offset += p.length;
    }
    return out;
  }

  const isPng = (b) => b.length > 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47;

  function download(name, bytes) {
    if (/\.pdf$/i.test(name) && isPng(bytes)) bytes = pdfFromPng(bytes) || bytes;
    const extension = name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '';
    const url = URL.createObjectURL(new Blob([bytes], {type: types[extension] || 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // --- What the program calls ------------------------------------------------------------
  const state = {waiting: false, idle: false, pending: 0, firstFrame: null, ready: null, lastFrame: null, lastKey: null,
                 ended: null};

  const page = {
    paced: settings.get('pace') !== 'off',
    open(width, height) {
      canvas = document.getElementById('screen');
      if (!canvas || !canvas.getContext) return 0;
      frame = new ImageData(width, height);
      context = canvas.getContext('2d', {alpha: false});
      layout();
      listen();
      canvas.focus();
      return 1;
    },
    draw(buffer, pointer, width, height, x, y, w, h) {
      const source = new Uint8Array(buffer, pointer, width * height * 4);
      for (let row = y; row < y + h; ++row) {
        const at = (row * width + x) * 4;
        frame.data.set(source.subarray(at, at + w * 4), at);
      }
      render(x, y, w, h);
      state.lastFrame = performance.now();
      if (state.firstFrame === null) {
        state.firstFrame = state.lastFrame;
        if (!stopped) messageBox.hidden = true;
      }
    },
    takeEvent() {
      return queue.length ? queue.shift() : null;
    },
    wait,
    report(waiting, idle, pending) {
      if (waiting !== 0 && state.ready === null) state.ready = performance.now();
      state.waiting = waiting !== 0;
      state.idle = idle !== 0;
      state.pending = pending;
    },
    download,
    state: updateMirror,
    close() {
      if (state.ended === null) state.ended = 0;
      queue.length = 0;
      entry.hidden = true;
      say('Endplate has ended. Reload the page to start it again.');
    },
  };

  // For tests and measurements: whether the program has taken all input and
  // waits for more or has been idle for a while; when (in ms since the page
  // began to load) the first and the latest frame were drawn and the latest
  // key arrived, and when it first waited for input (the name prompt
  // ready); once the program has ended, its exit status (0 when it
  // closed its window); the framebuffer as a PNG; whether leaving asks.
  window.endplate = {
    settled: () => queue.length === 0 && state.pending === 0 && (state.waiting || state.idle),
    state,
    translateKey,
    fitViewport,
    armed: () => armed && state.ended === null,
    framebufferSize: () => ({width: frame.width, height: frame.height}),
    kitState: () => mirror.last,
    framebuffer() {
      const c = document.createElement('canvas');
      c.width = frame.width;
      c.height = frame.height;
      c.getContext('2d').putImageData(frame, 0, 0);
      return c.toDataURL('image/png');
    },
  };

  // --- Starting -----------------------------------------------------------------------------
  const printers = {
    bitmap: 'printer bitmap\ndevice numbered endplate-###.png\n',
    postscript: null,  // the embedded profile's
    // The bitmap printer's page, which the download turns into a PDF.
    pdf: 'printer bitmap\ndevice numbered endplate-###.pdf\n',
  };

  const progress = document.getElementById('progress');

  // endplate.wasm, fetched with the progress shown. A host that sends it
  // under another type than application/wasm still runs it, and the page
  // says what the host should change.
  async function fetchProgram() {
    let response;
    try {
      response = await fetch('endplate.wasm');
    } catch (error) {
      throw new Error('The program (endplate.wasm) could not be fetched: the network or the server did not answer.');
    }
    if (!response.ok) {
      throw new Error(`The server answered ${response.status} for endplate.wasm: the site is not complete ` +
                      'on this server.');
    }
    const total = Number(response.headers.get('Content-Length')) || 0;
    const encoded = response.headers.get('Content-Encoding');
    const chunks = [];
    let received = 0;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        received += value.length;
        // A compressed answer's length is not that of the bytes read.
        if (total && !encoded) progress.value = Math.min(1, received / total);
      }
    } else {
      chunks.push(new Uint8Array(await response.arrayBuffer()));
    }
    const bytes = new Uint8Array(received || chunks[0].length);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    progress.value = 1;
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    if (bytes.length < 4 || bytes[0] !== 0 || bytes[1] !== 0x61 || bytes[2] !== 0x73 || bytes[3] !== 0x6d) {
      throw new Error(`The server sent something else (${type || 'of no type'}) for endplate.wasm: ` +
                      'the site is not complete on this server.');
    }
    if (type !== 'application/wasm') {
      say(`The server sends endplate.wasm as '${type || 'no type'}' instead of application/wasm; the page ` +
          'works, but the host should send that type (see the README).');
    }
    return bytes;
  }

  function start() {
    if (window.location.protocol === 'file:') {
      stop('Endplate cannot run from a file opened in the browser: serve its folder instead, for example with ',
           {code: 'python3 -m http.server 8000'}, ' in that folder, then open ', {code: 'http://localhost:8000/'},
           '.');
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      stop('This browser cannot run WebAssembly, which Endplate needs: use a recent Firefox, Chrome, Edge or ' +
           'Safari, or ask whoever manages it to turn WebAssembly on.');
      return;
    }
    const bad = badSetting();
    if (bad) {
      stop(bad);
      return;
    }
    // The last line the program wrote to its standard error, for the message
    // when it cannot start.
    let lastError = null;
    window.Module = {
      page,
      arguments: [],
      preRun: [() => {
        const mode = settings.get('mode');
        if (mode) Module.ENV.ENDPLATE_VIDEO_MODE = mode;
        const profile = printers[settings.get('printer') || 'pdf'];
        if (profile) Module.FS.writeFile('/hardcopy.pro', profile);
      }],
      instantiateWasm(imports, receive) {
        fetchProgram()
            .then((bytes) => WebAssembly.instantiate(bytes, imports))
            .then((result) => receive(result.instance, result.module))
            .catch((error) => stop(error.message || String(error)));
        return {};
      },
      print: (text) => console.log(text),
      // The runtime's lines are for the console; the page says what matters
      // in its own words.
      printErr: (text) => {
        console.error(text);
        if (/^endplate: /.test(text)) lastError = text.slice('endplate: '.length);
      },
      // A program that ends before its first frame (it could not start) ends
      // through here; one that ran closes its window (page.close) first.
      onExit: (code) => {
        state.ended = code;
        if (code !== 0 && state.firstFrame === null) {
          stop(`Endplate could not start${lastError ? ': ' + lastError : ''}. Reload the page to try again.`);
        } else if (code !== 0) {
          say('Endplate stopped. Reload the page to start it again.');
        }
      },
      onAbort: () => {
        if (state.ended === null) state.ended = -1;
        stop('Endplate stopped because of an error in the program. Reload the page to start it again.');
      },
    };
    const script = document.createElement('script');
    script.src = 'endplate.js';
    script.onerror = () => stop('The program (endplate.js) could not be loaded from the server. Reload the page ' +
                                'to try again.');
    document.body.append(script);
  }

  // The site kept for use without a network, where the browser allows
  // service workers (https, or a server on this machine).
  function keepSite() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((error) => console.log('the site is not kept offline:', error));
  }

  start();
  if (!stopped) keepSite();
})();
