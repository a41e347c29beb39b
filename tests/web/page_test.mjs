// The page in headless Chromium against the native program on the headless
// back-end: the same keys give the same pixels, the mouse finds the menus at
// every scale, printouts arrive as downloads that Ghostscript renders, and
// the spooler device is refused. Run by scripts/web test; exits non-zero
// when a check fails. Pass names of checks to run only those.

import fs from 'node:fs';
import path from 'node:path';

import {
  canvasBox, canvasPixels, difference, ghostscript, launchBrowser, openPage, readPng, runHeadless, serveSite,
  setting, settle, temporaryFolder,
} from './support.mjs';

const site = setting('ENDPLATE_SITE');
const failures = setting('ENDPLATE_TEST_OUTPUT', temporaryFolder('page-test'));

// The canvas against a headless screenshot; on a difference both pictures
// are kept for a look.
async function expectScreen(page, folder, screenshot, name) {
  const canvas = await canvasPixels(page);
  const expected = readPng(fs.readFileSync(path.join(folder, screenshot)));
  const problem = difference(canvas, expected);
  if (problem) {
    fs.mkdirSync(failures, {recursive: true});
    const data = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    fs.writeFileSync(path.join(failures, `${name}-page.png`), Buffer.from(data.split(',')[1], 'base64'));
    fs.copyFileSync(path.join(folder, screenshot), path.join(failures, `${name}-headless.png`));
    throw new Error(`${name}: the canvas is not the headless screen: ${problem} (both in ${failures})`);
  }
}

async function keys(page, names) {
  for (const name of names) await page.keyboard.press(name);
}

const exitScript = 'key Alt+X\npasses 1\nkey Enter\n';

const checks = {
  // A name, a nerve sweep, tubocurarine from the Drugs menu, a second
  // sweep and keeping it: the page draws what the headless back-end draws.
  // (Enter on the concentration moves on to OK; a second Enter presses it.)
  async session({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.keyboard.type('Ada Lovelace');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    await keys(page, ['Alt+KeyD', 'ArrowDown', 'Enter']);
    await page.keyboard.type('2e-6');
    await keys(page, ['Enter', 'Enter', 'F2']);
    await settle(page);
    await keys(page, ['F5']);
    await settle(page);
    const folder = runHeadless(
        'text Ada Lovelace\nkey Enter\nkey F2\npasses 850\nkey Alt+D\nkey Down\nkey Enter\ntext 2e-6\n' +
        'key Enter\nkey Enter\nkey F2\npasses 850\nkey F5\npasses 1\nscreenshot session.png\n' + exitScript);
    await expectScreen(page, folder, 'session.png', 'session');
    if (page.problems.length) throw new Error(`the page reported: ${page.problems.join('; ')}`);
    await page.close();
  },

  // A click on the title of the Drugs menu opens it, whatever the scale.
  async mouse({browser, url}) {
    const title = {x: 128, y: 10};
    const folder = runHeadless(`text Ada\nkey Enter\npasses 2\nmove ${title.x} ${title.y}\n` +
                               `click ${title.x} ${title.y}\npasses 1\nscreenshot menu.png\nkey Esc\n` + exitScript);
    for (const scale of [2, 3, 0.75]) {
      const width = Math.round(640 * scale);
      const page = await openPage(browser.context, url, {viewport: {width: width + 24, height: 400}});
      const header = await page.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
      await page.setViewportSize({width: width + 24, height: Math.ceil(header + 480 * scale + 24)});
      await page.waitForTimeout(50);
      const box = await canvasBox(page);
      if (Math.abs(box.width - 640 * scale) > 0.5 || Math.abs(box.height - 480 * scale) > 0.5) {
        throw new Error(`at ${scale}x the canvas is ${box.width} x ${box.height}`);
      }
      await page.keyboard.type('Ada');
      await keys(page, ['Enter']);
      await settle(page);
      const x = box.left + (title.x + 0.5) * scale, y = box.top + (title.y + 0.5) * scale;
      await page.mouse.move(x, y);
      await page.mouse.click(x, y);
      await settle(page);
      await expectScreen(page, folder, 'menu.png', `menu-${scale}x`);
      await page.close();
    }
  },

  // Print offers a PostScript page named as the first numbered file, then
  // the second; Ghostscript renders it at the page's size.
  async postscript({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.keyboard.type('Ada');
    await keys(page, ['Enter']);
    await settle(page);
    const folder = temporaryFolder('printout');
    for (const expected of ['endplate-001.ps', 'endplate-002.ps']) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+KeyP')]);
      if (download.suggestedFilename() !== expected) {
        throw new Error(`the printout is offered as ${download.suggestedFilename()}, not ${expected}`);
      }
      const file = path.join(folder, expected);
      await download.saveAs(file);
      const rendered = ghostscript(file, path.join(folder, 'page.png'));
      // The installed profile prints on letter paper (turned for landscape).
      if (rendered.width !== 612 || rendered.height !== 792) {
        throw new Error(`Ghostscript renders a page of ${rendered.width} x ${rendered.height}`);
      }
      await settle(page);
    }
    await page.close();
  },

  // With the bitmap printer the download is a PNG of the screen.
  async bitmap({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off&printer=bitmap');
    await page.keyboard.type('Ada');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    const screen = await canvasPixels(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+KeyP')]);
    if (download.suggestedFilename() !== 'endplate-001.png') {
      throw new Error(`the printout is offered as ${download.suggestedFilename()}`);
    }
    const file = path.join(temporaryFolder('printout'), 'endplate-001.png');
    await download.saveAs(file);
    const problem = difference(readPng(fs.readFileSync(file)), screen);
    if (problem) throw new Error(`the PNG printout is not the screen: ${problem}`);
    await page.close();
  },

  // A profile that names a spooler: the page cannot start one and says so
  // as the facility does for a device it cannot open.
  async spooler({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.evaluate(() => Module.FS.writeFile('/hardcopy.pro', 'printer postscript\ndevice spooler lpr\n'));
    await page.keyboard.type('Ada');
    await keys(page, ['Enter']);
    await settle(page);
    let offered = false;
    page.on('download', () => {
      offered = true;
    });
    await keys(page, ['Alt+KeyP']);
    await settle(page);
    if (offered) throw new Error('a printout was offered');
    const folder = runHeadless('text Ada\nkey Enter\npasses 2\nkey Alt+P\npasses 1\nscreenshot refused.png\n' +
                               'key Enter\n' + exitScript,
                               {'hardcopy.pro': 'printer postscript\ndevice file no-such-folder/page.ps\n'});
    await expectScreen(page, folder, 'refused.png', 'spooler');
    await page.close();
  },
};

const chosen = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(checks);
const server = await serveSite(site);
const browser = await launchBrowser();
let failed = 0;
for (const name of chosen) {
  const started = Date.now();
  try {
    if (!checks[name]) throw new Error('no such check');
    await checks[name]({browser, url: server.url});
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
