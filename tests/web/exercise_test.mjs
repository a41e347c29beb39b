// Exercises in the page, in headless Chromium against the native program:
// ?exercise= and ?seed= give the screen that `endplate --seed N FILE` gives
// with the same name and keys; an exercise of another origin is refused; the
// page's title is the exercise's and the shipped exercises are listed; a
// saved session chosen with the page's file picker goes on where it stopped,
// as on the desktop. Run by scripts/web test; exits non-zero when a check
// fails. Pass names of checks to run only those.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {expectScreen, openPage, runChecks, setting, settle, temporaryFolder} from './support.mjs';

const site = setting('ENDPLATE_SITE');
const glyphCache = temporaryFolder('exercise-glyph-cache');
const exitScript = 'key Alt+X\npasses 1\nkey Enter\n';

// The native program on the headless back-end with command-line arguments;
// returns the folder its screenshots are in.
function runNative(script, args) {
  const folder = temporaryFolder('exercise-headless');
  fs.writeFileSync(path.join(folder, 'session.script'), script);
  const run = spawnSync(path.join(setting('ENDPLATE_NATIVE_BIN'), 'endplate'), args, {
    cwd: folder,
    env: {...process.env, HOME: folder, ENDPLATE_DISPLAY: 'headless', ENDPLATE_SCRIPT: 'session.script',
          ENDPLATE_CACHE_DIR: glyphCache, ASAN_OPTIONS: 'detect_leaks=0'},
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`the native program ended with status ${run.status}: ${run.stderr}`);
  return folder;
}

async function keys(page, names) {
  for (const name of names) await page.keyboard.press(name);
}

async function type(page, text) {
  for (const character of text) await page.keyboard.press(character);
}

const exerciseFile = (name) => path.join(site, 'exercises', name);

const checks = {
  // The instructions, then a sweep from the exercise's start with the
  // student's own stream, as the native program shows them.
  async exerciseAndSeed({browser, url}) {
    const cases = [
      {name: 'per-student', file: 'low-calcium-quanta.endplate', query: '', args: [],
       title: 'Low calcium: counting quanta'},
      {name: 'seed wins', file: 'low-calcium-quanta.endplate', query: '&seed=1234', args: ['--seed', '1234'],
       title: 'Low calcium: counting quanta'},
      {name: 'unknown drug', file: 'unknown-drug.endplate', query: '', args: [], title: 'Identify the unknown drug'},
    ];
    for (const c of cases) {
      const page = await openPage(browser.context, `${url}?pace=off&exercise=exercises/${c.file}${c.query}`);
      if (await page.title() !== `${c.title} \u2013 Endplate`) throw new Error(`${c.name}: title "${await page.title()}"`);
      await type(page, 'Ada');
      await keys(page, ['Enter']);
      await settle(page);
      const folder = runNative('text Ada\nkey Enter\npasses 2\nscreenshot open.png\nkey Esc\nkey F2\npasses 850\n' +
                               'screenshot sweep.png\n' + exitScript, [...c.args, exerciseFile(c.file)]);
      await expectScreen(page, folder, 'open.png', `${c.name}-open`);
      await keys(page, ['Escape', 'F2']);
      await settle(page);
      await expectScreen(page, folder, 'sweep.png', `${c.name}-sweep`);
      if (page.problems.length) throw new Error(`${c.name}: the page reported: ${page.problems.join('; ')}`);
      await page.close();
    }
  },

  // An exercise of another origin, or a seed that is no number, is not
  // taken: the page starts as it does without them and says why.
  async refusals({browser, url}) {
    const cases = [
      ['another origin', '?exercise=http://example.invalid/x.endplate', 'same-origin'],
      ['a seed that is no number', '?seed=12ab', '?seed= takes a whole number'],
      ['a seed too large', '?seed=18446744073709551616', '?seed= takes a whole number'],
    ];
    const folder = runNative('text Ada\nkey Enter\npasses 2\nscreenshot plain.png\n' + exitScript, []);
    for (const [name, query, says] of cases) {
      const page = await openPage(browser.context, `${url}${query}&pace=off`);
      const status = await page.evaluate(() => document.getElementById('status').textContent);
      if (!status.includes(says)) throw new Error(`${name}: the page says "${status}"`);
      if (await page.title() !== 'Endplate') throw new Error(`${name}: title "${await page.title()}"`);
      await type(page, 'Ada');
      await keys(page, ['Enter']);
      await settle(page);
      await expectScreen(page, folder, 'plain.png', name.replaceAll(' ', '-'));
      await page.close();
    }
  },

  // A saved session of an exercise, chosen with the file picker, goes on
  // where it stopped as `endplate SESSION` does on the desktop.
  async picker({browser, url}) {
    const file = 'unknown-drug.endplate';
    const saved = runNative('text Ada\nkey Enter\npasses 2\nkey Esc\nkey F2\npasses 850\nkey F5\nkey F2\npasses 400\n' +
                            'key Ctrl+E\npasses 2\nkey Enter\npasses 2\n' + exitScript, [exerciseFile(file)]);
    const session = path.join(saved, 'endplate-session-001.txt');
    fs.copyFileSync(exerciseFile(file), path.join(saved, file));
    const folder = runNative('text Ada\nkey Enter\npasses 2\nkey Esc\npasses 850\nscreenshot resumed.png\n' + exitScript,
                             [session]);
    const page = await openPage(browser.context, `${url}?pace=off`);
    await page.click('#exercises summary');
    await page.waitForSelector('#open-file');
    await Promise.all([page.waitForNavigation(), page.setInputFiles('#open-file', session)]);
    await settle(page);
    await type(page, 'Ada');
    await keys(page, ['Enter']);
    await settle(page);
    if (await page.title() !== 'Endplate') throw new Error(`title "${await page.title()}" for a session`);
    await keys(page, ['Escape']);
    await settle(page);
    await expectScreen(page, folder, 'resumed.png', 'picker');
    if (page.problems.length) throw new Error(`the page reported: ${page.problems.join('; ')}`);
    await page.close();
  },

  // The shipped exercises, each a link that opens it.
  async list({browser, url}) {
    const page = await openPage(browser.context, url);
    await page.waitForSelector('#exercises a', {state: 'attached'});
    const links = await page.$$eval('#exercises a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    if (links.length !== 5) throw new Error(`${links.length} exercises listed`);
    const lesson = links.find(([, href]) => href.includes('first-lesson.endplate'));
    if (!lesson || lesson[0] !== 'The first lesson: the endplate potential') {
      throw new Error(`the first lesson is listed as ${JSON.stringify(lesson)}`);
    }
    await page.close();
  },
};

await runChecks(checks, site);
