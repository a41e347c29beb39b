// What the page's tests and its benchmark share: a static server for the
// site, headless Chromium through playwright-core, the native program on the
// headless back-end for reference screens, and PNG reading.
//
// Settings (scripts/web sets them): ENDPLATE_SITE, the site folder;
// ENDPLATE_NATIVE_BIN, a native build's bin folder; ENDPLATE_NODE_MODULES,
// where playwright-core is installed; CHROMIUM, the browser (else the
// chromium on PATH).

import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export function setting(name, fallback) {
  const value = process.env[name];
  if (value) return value;
  if (fallback !== undefined) return fallback;
  throw new Error(`${name} is not set (scripts/web sets it)`);
}

export function findChromium() {
  const named = process.env.CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM to the browser');
}

const temporaryFolders = [];

export function temporaryFolder(name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), `endplate-${name}-`));
  temporaryFolders.push(folder);
  return folder;
}

export function removeTemporaryFolders() {
  for (const folder of temporaryFolders.splice(0)) fs.rmSync(folder, {recursive: true, force: true});
}

// --- The site, served as a static host would ---------------------------------
const contentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.png': 'image/png', '.svg': 'image/svg+xml', '.json': 'application/json',
};

// `options` make a poorer host: `types` overrides the type sent for an
// extension, `missing` lists files answered with 404, `slow` names a file
// sent in pieces over about a second.
export async function serveSite(folder, options = {}) {
  const types = {...contentTypes, ...(options.types || {})};
  const missing = new Set(options.missing || []);
  let paused = false;
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || paused) {
      response.writeHead(paused ? 503 : 403);
      response.end();
      return;
    }
    if (missing.has(path.basename(file))) {
      response.writeHead(404);
      response.end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                               'Content-Length': data.length});
      if (options.slow !== path.basename(file)) {
        response.end(data);
        return;
      }
      const pieces = 20, size = Math.ceil(data.length / pieces);
      let at = 0;
      const next = () => {
        response.write(data.subarray(at, at + size));
        at += size;
        if (at < data.length) setTimeout(next, 60);
        else response.end();
      };
      next();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => server.close(),
    // Stops answering at once, open connections included, as a server that has gone.
    stop: () => {
      server.close();
      server.closeAllConnections();
    },
    // While paused every request fails, as with the network gone.
    pause: (on) => {
      paused = on;
    },
  };
}

// --- The browser ------------------------------------------------------------------
export async function launchBrowser(options = {}) {
  const require = createRequire(path.join(setting('ENDPLATE_NODE_MODULES'), 'noop.js'));
  const {chromium} = require('playwright-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'endplate-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    acceptDownloads: true,
    viewport: options.viewport || {width: 1320, height: 1100},
    deviceScaleFactor: options.deviceScaleFactor || 1,
    // The bench measures the network and the browser's cache, not the
    // service worker's copy.
    serviceWorkers: options.serviceWorkers || 'allow',
    javaScriptEnabled: options.javaScript !== false,
    hasTouch: !!options.touch,
    isMobile: !!options.touch,
    // Playwright adds --headless and --no-sandbox itself; the profile folder
    // is a fresh --user-data-dir.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Opens the page and waits until the program asks for the student's name.
export async function openPage(context, url, options = {}) {
  const page = await context.newPage();
  if (options.viewport) await page.setViewportSize(options.viewport);
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  page.problems = problems;
  await page.goto(url);
  await settle(page);
  return page;
}

// Waits until the program has taken every key and waits for more, or has
// been idle for a while (a sweep has ended).
export async function settle(page, timeout = 20000) {
  await page.waitForFunction(() => window.endplate && window.endplate.settled(), null, {timeout, polling: 20});
}

// The framebuffer as the page holds it, carried out of the page as a PNG.
export async function canvasPixels(page) {
  const url = await page.evaluate(() => window.endplate.framebuffer());
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

// What the canvas shows: the framebuffer scaled to the canvas's pixels.
export async function shownPixels(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

export async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
}

// --- The native program on the headless back-end ----------------------------------
// The native program rasterises its fonts, keeping them in a glyph cache of
// the tests' own.
const glyphCache = temporaryFolder('glyph-cache');

// Runs the script in a fresh folder (with `files` written into it first, and
// `environment` added to the program's: a value that is a function is given
// the folder) and returns the folder.
export function runHeadless(script, files = {}, environment = {}) {
  const folder = temporaryFolder('headless');
  environment = Object.fromEntries(Object.entries(environment).map(
      ([name, value]) => [name, typeof value === 'function' ? value(folder) : value]));
  fs.writeFileSync(path.join(folder, 'session.script'), script);
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
  const program = path.join(setting('ENDPLATE_NATIVE_BIN'), 'endplate');
  const run = spawnSync(program, [], {
    cwd: folder,
    env: {...process.env, ENDPLATE_DISPLAY: 'headless', ENDPLATE_SCRIPT: 'session.script',
          ENDPLATE_CACHE_DIR: glyphCache, ASAN_OPTIONS: 'detect_leaks=0', ...environment},
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`the native program ended with status ${run.status}: ${run.stderr}`);
  return folder;
}

// --- PNG ------------------------------------------------------------------------------
// Reads a PNG of 8-bit palette or RGB(A) pixels into RGBA.
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const name = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit PNGs without interlace are read');
    } else if (name === 'PLTE') {
      palette = body;
    } else if (name === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {2: 3, 3: 1, 6: 4}[type];
  if (!channels) throw new Error(`PNG colour type ${type} is not read`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    if (type === 3) {
      const index = rows[i];
      rgba.set([palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], 255], i * 4);
    } else {
      rgba.set([rows[i * channels], rows[i * channels + 1], rows[i * channels + 2],
                channels === 4 ? rows[i * channels + 3] : 255], i * 4);
    }
  }
  return {width, height, rgba};
}

// An RGBA picture as a PNG file.
export function writePng(file, picture) {
  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (name, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(name, 4, 'latin1');
    body.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(picture.width, 0);
  header.writeUInt32BE(picture.height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const stride = picture.width * 4;
  const raw = Buffer.alloc((stride + 1) * picture.height);
  for (let y = 0; y < picture.height; ++y) {
    raw.set(picture.rgba.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  }
  fs.writeFileSync(file, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]), chunk('IHDR', header),
                                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// Where two pictures differ: null when they are the same.
export function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0, first = null;
  for (let i = 0; i < a.width * a.height; ++i) {
    for (let k = 0; k < 4; ++k) {
      if (a.rgba[i * 4 + k] !== b.rgba[i * 4 + k]) {
        ++count;
        if (first === null) first = `(${i % a.width}, ${Math.floor(i / a.width)})`;
        break;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, the first at ${first}`;
}

// Where two pictures differ by more than `tolerance` in a channel: null when
// they do not.
export function differenceWithin(a, b, tolerance) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0, first = null;
  for (let i = 0; i < a.width * a.height; ++i) {
    for (let k = 0; k < 3; ++k) {
      if (Math.abs(a.rgba[i * 4 + k] - b.rgba[i * 4 + k]) > tolerance) {
        ++count;
        if (first === null) first = `(${i % a.width}, ${Math.floor(i / a.width)})`;
        break;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, the first at ${first}`;
}

// The desktop window's picture of `picture` (RGBA) in a room of the given
// size, from the window's own scaler: {width, height, rgba}.
export function desktopScaled(picture, roomWidth, roomHeight) {
  const folder = temporaryFolder('scaled');
  fs.writeFileSync(path.join(folder, 'in.rgba'), picture.rgba);
  const tool = path.join(setting('ENDPLATE_SITE'), '..', 'bin', 'endplate-scale-reference.js');
  const printed = execFileSync('node', [tool, path.join(folder, 'in.rgba'), String(picture.width),
                                        String(picture.height), String(roomWidth), String(roomHeight),
                                        path.join(folder, 'out.rgba')], {encoding: 'utf8'});
  const [width, height] = printed.trim().split(' ').map(Number);
  return {width, height, rgba: new Uint8Array(fs.readFileSync(path.join(folder, 'out.rgba')))};
}

// What tesseract reads in a rectangle {x, y, width, height} of an RGBA
// picture, enlarged three times (in grey, smoothly) as it reads best; with
// `characters`, only those.
export function readText(picture, rect, characters) {
  const k = 3, width = rect.width * k, height = rect.height * k;
  const grey = (x, y) => {
    const i = ((rect.y + Math.min(rect.height - 1, Math.max(0, y))) * picture.width +
               rect.x + Math.min(rect.width - 1, Math.max(0, x))) * 4;
    return 0.299 * picture.rgba[i] + 0.587 * picture.rgba[i + 1] + 0.114 * picture.rgba[i + 2];
  };
  const out = {width, height, rgba: new Uint8Array(width * height * 4)};
  for (let y = 0; y < height; ++y) {
    const fy = (y + 0.5) / k - 0.5, y0 = Math.floor(fy), ay = fy - y0;
    for (let x = 0; x < width; ++x) {
      const fx = (x + 0.5) / k - 0.5, x0 = Math.floor(fx), ax = fx - x0;
      const g = Math.round((grey(x0, y0) * (1 - ax) + grey(x0 + 1, y0) * ax) * (1 - ay) +
                           (grey(x0, y0 + 1) * (1 - ax) + grey(x0 + 1, y0 + 1) * ax) * ay);
      out.rgba.set([g, g, g, 255], (y * width + x) * 4);
    }
  }
  const file = path.join(temporaryFolder('ocr'), 'text.png');
  writePng(file, out);
  const options = characters ? ['-c', `tessedit_char_whitelist=${characters}`] : [];
  return execFileSync('tesseract', [file, '-', '--psm', '6', ...options],
                      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
}

export function ghostscript(file, output) {
  execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=png16m', '-r72',
                      `-sOutputFile=${output}`, file], {stdio: ['ignore', 'pipe', 'pipe']});
  return readPng(fs.readFileSync(output));
}

// Where the pictures of a failed comparison are kept.
const failures = setting('ENDPLATE_TEST_OUTPUT', path.join(os.tmpdir(), 'endplate-page-test'));

// The canvas against a headless screenshot; on a difference both pictures
// are kept for a look.
export async function expectScreen(page, folder, screenshot, name) {
  const canvas = await canvasPixels(page);
  const expected = readPng(fs.readFileSync(path.join(folder, screenshot)));
  const problem = difference(canvas, expected);
  if (problem) {
    fs.mkdirSync(failures, {recursive: true});
    const url = await page.evaluate(() => window.endplate.framebuffer());
    fs.writeFileSync(path.join(failures, `${name}-page.png`), Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    fs.copyFileSync(path.join(folder, screenshot), path.join(failures, `${name}-headless.png`));
    throw new Error(`${name}: the canvas is not the headless screen: ${problem} (both in ${failures})`);
  }
}

// Serves the site, starts Chromium and runs the named checks of a test file
// (all of them when no name is given on the command line), one line each;
// exits non-zero when a check fails. The prefix names the file's checks in
// the lines it prints.
export async function runChecks(checks, site, prefix = '') {
  const chosen = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(checks);
  const server = await serveSite(site);
  const browser = await launchBrowser();
  let failed = 0;
  for (const name of chosen) {
    const started = Date.now();
    try {
      if (!checks[name]) throw new Error('no such check');
      await checks[name]({browser, url: server.url});
      console.log(`ok   ${prefix}${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${prefix}${name}: ${e.message}`);
    }
  }
  await browser.close();
  server.close();
  removeTemporaryFolders();
  process.exit(failed ? 1 : 0);
}
