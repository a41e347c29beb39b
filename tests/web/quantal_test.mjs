// The quantal analysis in the page against the native program on the
// headless back-end: the same keys run the same batch, and Save analysis...
// offers the native program's four files, byte for byte; a key halts a
// long batch with the sweeps done analysed. Run by scripts/web test; exits
// non-zero when a check fails. Pass names of checks to run only those.

import fs from 'node:fs';
import path from 'node:path';

import {openPage, runChecks, runHeadless, setting, settle, temporaryFolder}
  from './support.mjs';

const site = setting('ENDPLATE_SITE');
const exitScript = 'key Alt+X\npasses 1\nkey Enter\n';
const names = ['endplate-quantal-001.json', 'endplate-quantal-001.csv', 'endplate-quantal-001-histogram.svg',
               'endplate-quantal-001-curve.svg'];

async function keys(page, list) {
  for (const name of list) await page.keyboard.press(name);
}

// Presses Save analysis... and collects the four downloads it offers.
async function saveAnalysis(page) {
  const folder = temporaryFolder('quantal-saved');
  const offered = [];
  const listener = (download) => offered.push(download);
  page.on('download', listener);
  await keys(page, ['Alt+KeyS', 'Enter']);
  await settle(page);
  for (let waited = 0; offered.length < names.length && waited < 5000; waited += 50) await page.waitForTimeout(50);
  page.off('download', listener);
  for (const download of offered) await download.saveAs(path.join(folder, download.suggestedFilename()));
  return {folder, offered: offered.map((d) => d.suggestedFilename())};
}

const checks = {
  // A batch of 120 sweeps at low calcium: the page's files are the native ones.
  async report({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.keyboard.type('Ada');
    await keys(page, ['Enter']);
    await settle(page);
    await keys(page, ['Alt+KeyB', 'c', 'Enter']);
    await settle(page);
    await page.keyboard.type('0.5');
    await keys(page, ['Tab', 'Enter', 'F10']);
    await settle(page);
    await page.keyboard.type('120');
    await keys(page, ['Tab', 'Enter']);
    await settle(page);
    const saved = await saveAnalysis(page);
    if (saved.offered.join() !== names.join()) throw new Error(`Save analysis offers ${saved.offered.join(', ')}`);
    const native = runHeadless('text Ada\nkey Enter\npasses 2\nkey Alt+B\nkey c\nkey Enter\ntext 0.5\nkey Tab\n' +
                               'key Enter\npasses 1\nkey F10\npasses 1\ntext 120\nkey Tab\nkey Enter\npasses 30\n' +
                               'key Alt+S\nkey Enter\npasses 1\nkey Enter\npasses 1\nkey Esc\n' + exitScript);
    for (const name of names) {
      if (!fs.readFileSync(path.join(saved.folder, name)).equals(fs.readFileSync(path.join(native, name)))) {
        throw new Error(`${name} is not the native program's file`);
      }
    }
    const report = JSON.parse(fs.readFileSync(path.join(saved.folder, names[0]), 'utf8'));
    if (report.sweeps !== 120 || !(report.m_direct.value > 0)) throw new Error(`the report: ${JSON.stringify(report).slice(0, 200)}`);
    await page.close();
  },

  // A key soon after Run halts a batch of 5000: fewer sweeps are analysed.
  async halt({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.keyboard.type('Ada');
    await keys(page, ['Enter', 'F10']);
    await settle(page);
    await page.keyboard.type('5000');
    await keys(page, ['Tab', 'Enter']);
    await page.waitForTimeout(100);
    await keys(page, ['x']);
    await settle(page);
    const saved = await saveAnalysis(page);
    const report = JSON.parse(fs.readFileSync(path.join(saved.folder, names[0]), 'utf8'));
    if (!(report.sweeps > 0 && report.sweeps < 5000)) throw new Error(`the halted batch holds ${report.sweeps} sweeps`);
    await page.close();
  },
};

await runChecks(checks, site, 'quantal ');
