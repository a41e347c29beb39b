// The page's figures, measured in headless Chromium (scripts/web bench,
// run by scripts/bench): the size of what a browser downloads, gzipped; the
// time from the start of a page load to the first frame on the canvas and to
// the name prompt waiting for the student, with the browser's cache off and
// on; how long a paced sweep takes; how much of a processor the page uses
// while idle and while a sweep runs; and the model's step in the page beside
// the native one.
// Goals: the first frame under 1.5 s, the .wasm and .js under 1.5 MB gzipped.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, openPage, removeTemporaryFolders, serveSite, setting, settle} from './support.mjs';

const site = setting('ENDPLATE_SITE');
const loads = Number(process.argv[2] || 11);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function spread(values) {
  return `median ${median(values).toFixed(0)} ms, ${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)} ms` +
         ` over ${values.length}`;
}

// --- Size ----------------------------------------------------------------------
let program = 0;
let everything = 0;
console.log('size (bytes, gzip -9):');
for (const name of ['endplate.wasm', 'endplate.js', 'page.js', 'index.html', 'sw.js', 'icon.svg']) {
  const bytes = fs.readFileSync(path.join(site, name));
  const packed = zlib.gzipSync(bytes, {level: 9}).length;
  if (name.startsWith('endplate.')) program += packed;
  everything += packed;
  console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(9)} -> ${String(packed).padStart(8)}`);
}
console.log(`  .wasm + .js gzipped: ${(program / 1e6).toFixed(3)} MB (goal: under 1.5 MB); the whole page ` +
            `${(everything / 1e6).toFixed(3)} MB`);

const server = await serveSite(site);
const browser = await launchBrowser({serviceWorkers: 'block'});

// --- First frame -------------------------------------------------------------------
async function firstFrame(cache) {
  const tab = await browser.context.newPage();
  const devtools = await browser.context.newCDPSession(tab);
  await devtools.send('Network.setCacheDisabled', {cacheDisabled: !cache});
  await tab.goto(server.url);
  await tab.waitForFunction(() => window.endplate && window.endplate.state.ready !== null, null, {polling: 5});
  const times = await tab.evaluate(() => [window.endplate.state.firstFrame, window.endplate.state.ready]);
  await tab.close();
  return times;
}

for (const cache of [false, true]) {
  const frames = [], prompts = [];
  if (cache) await firstFrame(true);  // fills the cache
  for (let i = 0; i < loads; ++i) {
    const [frame, prompt] = await firstFrame(cache);
    frames.push(frame);
    prompts.push(prompt);
  }
  console.log(`first frame, cache ${cache ? 'on ' : 'off'}: ${spread(frames)} (goal: under 1500 ms)`);
  console.log(`name prompt, cache ${cache ? 'on ' : 'off'}: ${spread(prompts)}`);
}

// --- A paced sweep, and the processor ---------------------------------------------------
const page = await openPage(browser.context, server.url);
const devtools = await browser.context.newCDPSession(page);
await devtools.send('Performance.enable');
async function busy(ms, action) {
  const before = (await devtools.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const started = Date.now();
  if (action) await action();
  const left = ms - (Date.now() - started);
  if (left > 0) await page.waitForTimeout(left);
  const after = (await devtools.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  return (100 * (after - before) * 1000) / (Date.now() - started);
}

await page.keyboard.type('Ada');
await page.keyboard.press('Enter');
await settle(page);
const sweeps = [];
let sweepLoad = 0;
for (let i = 0; i < 5; ++i) {
  sweepLoad += await busy(0, async () => {
    await page.keyboard.press('F2');
    await page.waitForTimeout(100);
    await settle(page);
  });
  sweeps.push(await page.evaluate(() => window.endplate.state.lastFrame - window.endplate.state.lastKey));
}
console.log(`a paced sweep (F2 to its last frame): ${spread(sweeps)}; the page's thread busy ${(sweepLoad / 5).toFixed(0)}%` +
            ' of the time, including the idle half second after each sweep');
console.log(`idle: the page's thread busy ${(await busy(3000)).toFixed(1)}% of 3 s`);

// --- The model's step, in the page and native ------------------------------------------
// In the page, the model alone; native, endplate-run's summary of the same
// sweeps, less a run of one sweep for the start-up.
const pageSweeps = 400, nativeSweeps = 4000;
const pageMs = await page.evaluate((n) => Module._endplate_time_sweeps(n), pageSweeps);
await page.close();
function nativeMs(sweeps) {
  const started = process.hrtime.bigint();
  const run = spawnSync(path.join(setting('ENDPLATE_NATIVE_BIN'), 'endplate-run'), ['--summary', `nerve*${sweeps}`],
                        {stdio: 'ignore'});
  if (run.status !== 0) throw new Error('endplate-run failed');
  return Number(process.hrtime.bigint() - started) / 1e6;
}
const native = median([0, 1, 2].map(() => nativeMs(nativeSweeps) - nativeMs(1)));
const pageStep = (pageMs * 1000) / (pageSweeps * 799), nativeStep = (native * 1000) / ((nativeSweeps - 1) * 799);
console.log(`model step: ${pageStep.toFixed(3)} us in the page, ${nativeStep.toFixed(3)} us native: ` +
            `${(pageStep / nativeStep).toFixed(2)} times`);

await browser.close();
server.close();
removeTemporaryFolders();
