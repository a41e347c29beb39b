// The quantal analysis's figures in headless Chromium (scripts/web bench),
// side by side with the native ones of the same run:
// - a batch of 1000 sweeps, measured and analysed, from the key that starts
//   it to the program waiting again (goal: 200 ms at most in the page, 60 ms
//   natively), medians of nine, and the ratio page / native (goal 2.5). The
//   Run button flashes for a tenth of a second before its command runs (a
//   pause the native benchmark does not make): the batch's own time is that
//   less the time of a batch of 10 sweeps, which is the flash, a hundredth
//   of the sweeps and the drawing of the results (so the ratio leaves the
//   drawing out of the page's side; the time with the flash is printed
//   too);
// - the longest time between two frames on the canvas after the flash while
//   a batch runs (goal: 100 ms, ten progress frames a second), and how soon
//   a key halts a batch of 5000 (goal: 100 ms);
// - the model's sweep under WebAssembly (endplate-run under Node) against
//   the native one, from two runs of different lengths so that start-up
//   cancels, with the outputs compared byte for byte.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {launchBrowser, openPage, removeTemporaryFolders, serveSite, setting, settle} from './support.mjs';

const site = setting('ENDPLATE_SITE');
const native = setting('ENDPLATE_NATIVE_BIN');
const runs = Number(process.argv[2] || 9);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// --- The page ----------------------------------------------------------------------------
const server = await serveSite(site);
const browser = await launchBrowser();
const page = await openPage(browser.context, server.url + '?pace=off');
// Notes when the program starts waiting again and counts the frames drawn.
await page.evaluate(() => {
  const s = window.endplate.state;
  let waiting = s.waiting, frame = s.lastFrame;
  window.quantalBench = {waitingSince: 0, frames: []};
  Object.defineProperty(s, 'waiting', {get: () => waiting, set: (v) => {
    if (v && !waiting) window.quantalBench.waitingSince = performance.now();
    waiting = v;
  }});
  Object.defineProperty(s, 'lastFrame', {get: () => frame, set: (v) => {
    frame = v;
    window.quantalBench.frames.push(v);
  }});
});
await page.keyboard.type('Bench');
await page.keyboard.press('Enter');
await settle(page);
await page.keyboard.press('F10');
await settle(page);

// Runs a batch of `sweeps`; the time from the key to the program waiting
// again, and the frames drawn meanwhile. The sweeps field has the focus
// before and after.
async function batch(sweeps, halt_after_ms) {
  await page.keyboard.type(sweeps);
  await page.keyboard.press('Tab');
  await page.evaluate(() => { window.quantalBench.frames = []; });
  await page.keyboard.press('Enter');
  let halt_key = 0;
  if (halt_after_ms !== undefined) {
    await page.waitForTimeout(halt_after_ms);
    await page.keyboard.press('x');
    halt_key = await page.evaluate(() => window.endplate.state.lastKey);
  }
  await settle(page);
  const r = await page.evaluate(() => {
    // The longest gap between frames, leaving out the flash (the longest
    // gap before the sweeps begin to show).
    const f = window.quantalBench.frames;
    const gaps = f.slice(1).map((t, i) => t - f[i]);
    const flash = gaps.indexOf(Math.max(...gaps));
    return {start: window.endplate.state.lastKey, waitingSince: window.quantalBench.waitingSince,
            gap: Math.max(0, ...gaps.slice(flash + 1))};
  });
  // Back to the sweeps field for the next batch.
  await page.keyboard.press('Shift+Tab');
  await settle(page);
  return {ms: r.waitingSince - r.start, gap: r.gap, halt_ms: halt_after_ms === undefined ? 0 : r.waitingSince - halt_key};
}

const times = [], flashes = [];
let gap = 0;
await batch('1000');
for (let i = 0; i < runs; ++i) {
  flashes.push((await batch('10')).ms);
  const b = await batch('1000');
  times.push(b.ms);
  gap = Math.max(gap, b.gap);
}
const long = await batch('5000');
const halted = await batch('5000', 150);
const page_ms = median(times) - median(flashes);
await browser.close();
server.close();

// --- Native, the same batch in the running simulator ---------------------------------------
const bench = path.join(native, 'shell_bench');
let native_ms = NaN;
if (fs.existsSync(bench)) {
  const out = spawnSync(bench, ['--benchmark_filter=QuantalBatch1000', `--benchmark_repetitions=${runs}`,
                                '--benchmark_format=json'], {encoding: 'utf8'});
  const rows = JSON.parse(out.stdout).benchmarks.filter((b) => b.run_type === 'iteration');
  native_ms = median(rows.map((b) => b.real_time));
}

// --- The model's sweep: endplate-run under Node against the native one ---------------------
const runner_js = path.join(site, '..', 'bin', 'endplate-run.js');
function sweepTime(command, args) {
  const seconds = (n) => {
    const all = [];
    let text = '';
    for (let i = 0; i < 5; ++i) {
      const started = process.hrtime.bigint();
      const out = spawnSync(command, [...args, '--quantal', `ca=0.5 mg=2 nerve*${n}`], {encoding: 'utf8', maxBuffer: 1 << 26});
      all.push(Number(process.hrtime.bigint() - started) / 1e9);
      text = out.stdout;
    }
    return {s: median(all), text};
  };
  const short = seconds(500), longer = seconds(2500);
  return {us: ((longer.s - short.s) / 2000) * 1e6, text: longer.text};
}
const wasm = sweepTime('node', [runner_js]);
const host = sweepTime(path.join(native, 'endplate-run'), []);

console.log('quantal analysis, 1000 sweeps measured and analysed:');
console.log(`  page   ${page_ms.toFixed(1)} ms (key to done ${median(times).toFixed(1)} ms less a batch of 10 sweeps, ` +
            `${median(flashes).toFixed(1)} ms, the button's flash; medians of ${runs}; goal: 200 ms at most)`);
console.log(`  native ${native_ms.toFixed(1)} ms (shell_bench BM_QuantalBatch1000, median of ${runs}; goal: 60 ms)`);
console.log(`  page / native ${(page_ms / native_ms).toFixed(2)} (goal: 2.5 at most; with the flash ` +
            `${(median(times) / native_ms).toFixed(2)})`);
console.log(`  longest time between frames while 1000 run: ${gap.toFixed(0)} ms; while 5000 run ` +
            `(${long.ms.toFixed(0)} ms): ${long.gap.toFixed(0)} ms (goal: 100 ms at most)`);
console.log(`  a key 150 ms after Run (50 ms into 5000 sweeps) answered after ${halted.halt_ms.toFixed(0)} ms (goal: 100 ms)`);
console.log(`model sweep: WebAssembly under Node ${wasm.us.toFixed(1)} us, native ${host.us.toFixed(1)} us, ` +
            `ratio ${(wasm.us / host.us).toFixed(2)}; reports ${wasm.text === host.text ? 'identical' : 'DIFFERENT'}`);
removeTemporaryFolders();
