// The page around the simulator: it sizes the canvas, turns the browser's
// keyboard and mouse events into the simulator's key codes and framebuffer
// pixels, queues them for the program's polls (platform/backends/web_backend.cpp),
// draws what the program hands over and offers printouts as downloads.
//
// Settings in the address: ?pace=off runs sweeps as fast as the browser
// allows (for tests), ?mode=640x350 or ?mode=720x348 picks another display,
// ?printer=bitmap prints PNG images instead of PostScript pages.
'use strict';

(function () {
  const settings = new URLSearchParams(window.location.search);

  // --- Keys -------------------------------------------------------------------
  // The kit's codes of keys pressed alone: characters, or 0x0800 | scan code.
  const namedKeys = {
    Enter: 0x000d, Escape: 0x001b, Esc: 0x001b, Backspace: 0x0008, Tab: 0x0009, ' ': 0x0020, Spacebar: 0x0020,
    Home: 0x0847, ArrowUp: 0x0848, Up: 0x0848, PageUp: 0x0849, ArrowLeft: 0x084b, Left: 0x084b,
    ArrowRight: 0x084d, Right: 0x084d, End: 0x084f, ArrowDown: 0x0850, Down: 0x0850, PageDown: 0x0851,
    Insert: 0x0852, Delete: 0x0853, Del: 0x0853, F11: 0x0885, F12: 0x0886,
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

  const ALT = 1, CTRL = 2, SHIFT = 4;

  // What a keydown means to the program: {kind: 'key', code, modifiers} for a
  // key the kit composes with its modifiers, {kind: 'character', code} for a
  // typed character, 'browser' for keys the page leaves to the browser, or
  // null for keys the program has no use for.
  function translateKey(e) {
    const modifiers = (e.altKey ? ALT : 0) | (e.ctrlKey ? CTRL : 0) | (e.shiftKey ? SHIFT : 0);
    if (e.metaKey) return 'browser';
    const key = e.key || '';
    // A page cannot take these from the browser, nor its zoom keys.
    if (e.ctrlKey && !e.altKey && /^(KeyW|KeyT|KeyN|Equal|Minus|Digit0|NumpadAdd|NumpadSubtract)$/.test(e.code)) {
      return 'browser';
    }
    if (Object.prototype.hasOwnProperty.call(namedKeys, key)) {
      return {kind: 'key', code: namedKeys[key], modifiers};
    }
    const single = [...key].length === 1 ? key : null;
    if (single === null) return null;  // modifiers, dead keys, media keys ...
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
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
    const last = queue[queue.length - 1];
    if (event.kind === MOUSE_MOVE && last && last.kind === MOUSE_MOVE) queue[queue.length - 1] = event;
    else queue.push(event);
    if (wake) wake();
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

  // --- The canvas -------------------------------------------------------------------
  let canvas = null;
  let context = null;
  let image = null;

  // The framebuffer at 4:3, as large as fits: a whole number of device pixels
  // per framebuffer pixel where one fits, scaled down to fit where none does.
  function layout() {
    if (!canvas) return;
    const stage = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.width;
    const roomWidth = stage.clientWidth, roomHeight = stage.clientHeight;
    const scale = Math.floor(Math.min((roomWidth * ratio) / width, (roomHeight * ratio * 4) / (3 * width)));
    const shownWidth = scale >= 1 ? (scale * width) / ratio : Math.max(1, Math.min(roomWidth, (roomHeight * 4) / 3));
    canvas.style.width = shownWidth + 'px';
    canvas.style.height = (shownWidth * 3) / 4 + 'px';
  }

  // The framebuffer pixel under a point of the page, clamped to the picture.
  function framebufferPoint(e) {
    const r = canvas.getBoundingClientRect();
    const clamp = (v, size) => Math.min(size - 1, Math.max(0, Math.floor(v)));
    return {
      x: clamp(((e.clientX - r.left) * canvas.width) / r.width, canvas.width),
      y: clamp(((e.clientY - r.top) * canvas.height) / r.height, canvas.height),
    };
  }

  function listen() {
    window.addEventListener('resize', layout);
    window.addEventListener('keydown', (e) => {
      const t = translateKey(e);
      if (t === 'browser') return;
      // Alt alone would take the browser to its menus.
      if (t === null) {
        if (e.key === 'Alt') e.preventDefault();
        return;
      }
      e.preventDefault();
      state.lastKey = performance.now();
      if (t.kind === 'key') push({kind: KEY, code: t.code, modifiers: t.modifiers, x: 0, y: 0});
      else push({kind: CHARACTER, code: t.code, modifiers: 0, x: 0, y: 0});
    });
    window.addEventListener('keyup', (e) => {
      if (e.key === 'Alt') e.preventDefault();
    });
    let pressed = false;
    const mouse = (kind, e) => {
      const p = framebufferPoint(e);
      push({kind, code: 0, modifiers: 0, x: p.x, y: p.y});
    };
    canvas.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      canvas.focus();
      pressed = true;
      mouse(MOUSE_DOWN, e);
    });
    window.addEventListener('mouseup', (e) => {
      if (e.button !== 0 || !pressed) return;
      pressed = false;
      mouse(MOUSE_UP, e);
    });
    window.addEventListener('mousemove', (e) => {
      if (pressed || e.target === canvas) mouse(MOUSE_MOVE, e);
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // --- Printouts ----------------------------------------------------------------------
  const types = {ps: 'application/postscript', png: 'image/png'};

  function download(name, bytes) {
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
  const state = {waiting: false, idle: false, pending: 0, firstFrame: null, lastFrame: null, lastKey: null, ended: null};

  const page = {
    paced: settings.get('pace') !== 'off',
    open(width, height) {
      canvas = document.getElementById('screen');
      if (!canvas || !canvas.getContext) return 0;
      canvas.width = width;
      canvas.height = height;
      context = canvas.getContext('2d', {alpha: false});
      layout();
      listen();
      canvas.focus();
      return 1;
    },
    draw(buffer, pointer, width, height, x, y, w, h) {
      // The program's copy of the picture lives in its memory; a new view is
      // needed only when that memory has grown.
      if (!image || image.buffer !== buffer || image.pointer !== pointer) {
        const pixels = new Uint8ClampedArray(buffer, pointer, width * height * 4);
        image = {buffer, pointer, data: new ImageData(pixels, width, height)};
      }
      context.putImageData(image.data, 0, 0, x, y, w, h);
      state.lastFrame = performance.now();
      if (state.firstFrame === null) state.firstFrame = state.lastFrame;
    },
    takeEvent() {
      return queue.length ? queue.shift() : null;
    },
    wait,
    report(waiting, idle, pending) {
      state.waiting = waiting !== 0;
      state.idle = idle !== 0;
      state.pending = pending;
    },
    download,
    close() {
      if (state.ended === null) state.ended = 0;
      say('Endplate has ended. Reload the page to start it again.');
    },
  };

  // For tests and measurements: whether the program has taken all input and
  // waits for more or has been idle for a while; when (in ms since the page
  // began to load) the first and the latest frame were drawn and the latest
  // key arrived; once the program has ended, its exit status (0 when it
  // closed its window).
  window.endplate = {
    settled: () => queue.length === 0 && state.pending === 0 && (state.waiting || state.idle),
    state,
    translateKey,
  };

  const status = document.getElementById('status');
  function say(text) {
    if (status) status.textContent = text;
  }

  const printers = {
    bitmap: 'printer bitmap\ndevice numbered endplate-###.png\n',
  };

  window.Module = {
    page,
    arguments: [],
    preRun: [() => {
      const mode = settings.get('mode');
      if (mode) Module.ENV.ENDPLATE_VIDEO_MODE = mode;
      const printer = settings.get('printer');
      if (printer && printers[printer]) Module.FS.writeFile('/hardcopy.pro', printers[printer]);
    }],
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      say(text);
    },
    // A program that ends before its first frame (it could not start) ends
    // through here; one that ran closes its window (page.close) first.
    onExit: (code) => {
      state.ended = code;
      if (code !== 0) say('Endplate stopped (status ' + code + '). Reload the page to start it again.');
    },
    onAbort: (what) => say('Endplate failed: ' + what),
  };
})();
