// The page in headless Chromium against the native program on the headless
// back-end: the same keys give the same pixels, the mouse finds the menus at
// every scale, printouts and saved files arrive as downloads (printouts that
// Ghostscript renders), and the spooler device is refused. Run by scripts/web
// test; exits non-zero when a check fails. Pass names of checks to run only
// those.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

import {
  canvasBox, canvasPixels, desktopScaled, difference, differenceWithin, expectScreen, ghostscript, launchBrowser,
  openPage, readPng, readText, runChecks, runHeadless, serveSite, setting, settle, shownPixels, temporaryFolder,
} from './support.mjs';

const site = setting('ENDPLATE_SITE');
async function keys(page, names) {
  for (const name of names) await page.keyboard.press(name);
}

// Types every character as a key press, as a keyboard does. Playwright
// inserts characters beyond a US keyboard's as text instead; those go to
// the browser as key events of a layout that has them.
async function type(page, text) {
  for (const character of text) {
    if (/^[\x20-\x7e]$/.test(character)) {
      await page.keyboard.press(character);
      continue;
    }
    page.devtools = page.devtools || await page.context().newCDPSession(page);
    for (const type of ['keyDown', 'keyUp']) {
      await page.devtools.send('Input.dispatchKeyEvent',
                               {type, key: character, text: type === 'keyDown' ? character : undefined});
    }
  }
}

const exitScript = 'key Alt+X\npasses 1\nkey Enter\n';

const checks = {
  // A name, a nerve sweep, tubocurarine from the Drugs menu, a second
  // sweep and keeping it: the page draws what the headless back-end draws.
  // (Enter on the concentration moves on to OK; a second Enter presses it.)
  async session({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await type(page, 'Ada Lovelace');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    await keys(page, ['Alt+KeyD', 'ArrowDown', 'Enter']);
    await type(page, '2e-6');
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

  // The browser's keys as the page hands them over: the key pressed and its
  // modifiers, or a typed character; the keys a page cannot take stay with
  // the browser.
  async keyTable({browser, url}) {
    const ALT = 1, CTRL = 2, SHIFT = 4;
    const cases = [
      ['F1', {key: 'F1', code: 'F1'}, {kind: 'key', code: 0x083b, modifiers: 0}],
      ['Shift+F10', {key: 'F10', code: 'F10', shiftKey: true}, {kind: 'key', code: 0x0844, modifiers: SHIFT}],
      ['F12', {key: 'F12', code: 'F12'}, {kind: 'key', code: 0x0886, modifiers: 0}],
      ['Alt+D', {key: 'd', code: 'KeyD', altKey: true}, {kind: 'key', code: 100, modifiers: ALT}],
      ['Alt+D typing another letter (a Mac)', {key: '∂', code: 'KeyD', altKey: true},
       {kind: 'key', code: 100, modifiers: ALT}],
      ['Alt+Shift+1', {key: '!', code: 'Digit1', altKey: true, shiftKey: true},
       {kind: 'key', code: 49, modifiers: ALT | SHIFT}],
      ['Alt+Space', {key: ' ', code: 'Space', altKey: true}, {kind: 'key', code: 0x20, modifiers: ALT}],
      ['Shift+Tab', {key: 'Tab', code: 'Tab', shiftKey: true}, {kind: 'key', code: 9, modifiers: SHIFT}],
      ['Ctrl+Tab', {key: 'Tab', code: 'Tab', ctrlKey: true}, {kind: 'key', code: 9, modifiers: CTRL}],
      ['Ctrl+S', {key: 's', code: 'KeyS', ctrlKey: true}, {kind: 'key', code: 115, modifiers: CTRL}],
      ['Ctrl+D', {key: 'd', code: 'KeyD', ctrlKey: true}, {kind: 'key', code: 100, modifiers: CTRL}],
      ['Ctrl+Left', {key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true}, {kind: 'key', code: 0x084b, modifiers: CTRL}],
      ['F6 (clears the kept sweeps)', {key: 'F6', code: 'F6'}, {kind: 'key', code: 0x0840, modifiers: 0}],
      ['arrows and editing keys', {key: 'ArrowLeft', code: 'ArrowLeft'}, {kind: 'key', code: 0x084b, modifiers: 0}],
      ['Home', {key: 'Home', code: 'Home'}, {kind: 'key', code: 0x0847, modifiers: 0}],
      ['End on the keypad', {key: 'End', code: 'Numpad1'}, {kind: 'key', code: 0x084f, modifiers: 0}],
      ['Del', {key: 'Delete', code: 'Delete'}, {kind: 'key', code: 0x0853, modifiers: 0}],
      ['Backspace', {key: 'Backspace', code: 'Backspace'}, {kind: 'key', code: 8, modifiers: 0}],
      ['Esc', {key: 'Escape', code: 'Escape'}, {kind: 'key', code: 0x1b, modifiers: 0}],
      ['Enter', {key: 'Enter', code: 'NumpadEnter'}, {kind: 'key', code: 13, modifiers: 0}],
      ['a capital', {key: 'Q', code: 'KeyQ', shiftKey: true}, {kind: 'character', code: 81}],
      ['a letter of code page 437', {key: 'é', code: 'Digit2'}, {kind: 'character', code: 0xe9}],
      ['a third-level character', {key: '@', code: 'KeyQ', ctrlKey: true, altKey: true, altGraph: true},
       {kind: 'character', code: 64}],
      ['Ctrl+W', {key: 'w', code: 'KeyW', ctrlKey: true}, 'browser'],
      ['Ctrl+Shift+T', {key: 'T', code: 'KeyT', ctrlKey: true, shiftKey: true}, 'browser'],
      ['Ctrl+N', {key: 'n', code: 'KeyN', ctrlKey: true}, 'browser'],
      ['Cmd+R', {key: 'r', code: 'KeyR', metaKey: true}, 'browser'],
      // Keys the simulator has no use for stay the browser's.
      ['Ctrl+X', {key: 'x', code: 'KeyX', ctrlKey: true}, 'browser'],
      ['Ctrl+L', {key: 'l', code: 'KeyL', ctrlKey: true}, 'browser'],
      ['Ctrl+P', {key: 'p', code: 'KeyP', ctrlKey: true}, 'browser'],
      ['Ctrl+J', {key: 'j', code: 'KeyJ', ctrlKey: true}, 'browser'],
      ['Ctrl+R', {key: 'r', code: 'KeyR', ctrlKey: true}, 'browser'],
      ['Ctrl+Q', {key: 'q', code: 'KeyQ', ctrlKey: true}, 'browser'],
      ['Ctrl+Shift+I', {key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true}, 'browser'],
      ['Ctrl+1', {key: '1', code: 'Digit1', ctrlKey: true}, 'browser'],
      ['Ctrl+8', {key: '8', code: 'Digit8', ctrlKey: true}, 'browser'],
      ['F11', {key: 'F11', code: 'F11'}, 'browser'],
      ['Alt+Left (back)', {key: 'ArrowLeft', code: 'ArrowLeft', altKey: true}, 'browser'],
      ['Ctrl+F6 (gives the keyboard back)', {key: 'F6', code: 'F6', ctrlKey: true}, 'browser'],
      ['Shift alone', {key: 'Shift', code: 'ShiftLeft', shiftKey: true}, null],
      ['a dead key', {key: 'Dead', code: 'BracketLeft'}, null],
    ];
    const page = await openPage(browser.context, url);
    const results = await page.evaluate((cases) => cases.map(([, e]) => window.endplate.translateKey({
      altKey: false, ctrlKey: false, shiftKey: false, metaKey: false, ...e,
      getModifierState: (name) => name === 'AltGraph' && !!e.altGraph,
    })), cases);
    const wrong = cases.filter((c, i) => JSON.stringify(results[i]) !== JSON.stringify(c[2]))
                       .map((c) => `${c[0]} gives ${JSON.stringify(results[cases.indexOf(c)])}`);
    if (wrong.length) throw new Error(wrong.join('; '));
    await page.close();
  },

  // Editing keys in the name prompt, a menu from Alt+Space, and moving
  // between the fields of a dialog to change one: the page draws what the
  // headless back-end draws after the sweep that follows.
  async keys({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await type(page, 'Zoë');
    await keys(page, ['Home']);
    await type(page, 'X');
    await keys(page, ['End', 'Backspace', 'ArrowLeft', 'Delete']);
    await type(page, 'µ½');
    await keys(page, ['Enter']);
    await settle(page);
    await keys(page, ['Alt+Space', 'ArrowDown', 'ArrowDown', 'Enter', 'Tab', 'Tab', 'Shift+Tab', 'End', 'Backspace']);
    await type(page, '7');
    await keys(page, ['Tab', 'Tab', 'Enter']);
    await settle(page);
    const folder = runHeadless('text Zoë\nkey Home\ntext X\nkey End\nkey Backspace\nkey Left\nkey Del\n' +
                               'text µ½\nkey Enter\npasses 2\nkey Alt+Space\nkey Down\nkey Down\nkey Enter\n' +
                               'key Tab\nkey Tab\nkey Shift+Tab\nkey End\nkey Backspace\ntext 7\nkey Tab\n' +
                               'key Tab\nkey Enter\npasses 850\nscreenshot keys.png\n' + exitScript);
    await expectScreen(page, folder, 'keys.png', 'keys');
    await page.close();
  },

  // A click on the title of the Drugs menu opens it, whatever the scale.
  async mouse({browser, url}) {
    const title = {x: 128, y: 10};
    const folder = runHeadless(`text Ada\nkey Enter\npasses 2\nmove ${title.x} ${title.y}\n` +
                               `click ${title.x} ${title.y}\npasses 1\nscreenshot menu.png\nkey Esc\n` + exitScript);
    // Whole factors where they fit, and a window too small for the picture.
    for (const scale of [2, 3, 0.75]) {
      const width = scale >= 1 ? 640 * scale + 24 : 640 * scale;
      const page = await openPage(browser.context, url, {viewport: {width, height: 400}});
      const header = await page.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
      await page.setViewportSize({width, height: Math.ceil(header + 480 * scale + 24)});
      await page.waitForTimeout(50);
      const box = await canvasBox(page);
      if (Math.abs(box.width - 640 * scale) > 0.5 || Math.abs(box.height - 480 * scale) > 0.5) {
        throw new Error(`at ${scale}x the canvas is ${box.width} x ${box.height}`);
      }
      await type(page, 'Ada');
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

  // The lesson's picture in windows of many sizes and zooms, phones
  // included, is what the desktop window's scaler makes of the framebuffer
  // for the room the page leaves it, and that room is most of the window;
  // at 800 x 600 the student's name and the calcium can be read off it.
  async sizes({url}) {
    const cases = [
      {name: '800x600', viewport: {width: 800, height: 600}, ocr: true},
      {name: '1366x768', viewport: {width: 1366, height: 768}, fullscreen: true},
      {name: '683x384 at 200 %', viewport: {width: 683, height: 384}, scale: 2},
      {name: '1920x969', viewport: {width: 1920, height: 969}},
      {name: '390x844 phone', viewport: {width: 390, height: 844}, scale: 3, touch: true},
      // Taller pixels than wide, at a fraction of a scale.
      {name: '640x350 display at 1000x700', viewport: {width: 1000, height: 700}, address: '&mode=640x350'},
    ];
    for (const c of cases) {
      const browser = await launchBrowser({viewport: c.viewport, deviceScaleFactor: c.scale, touch: c.touch});
      try {
        const page = await openPage(browser.context, url + '?pace=off' + (c.address || ''));
        await type(page, 'Ada Lovelace');
        await keys(page, ['Enter', 'F2']);
        await settle(page);
        await page.waitForTimeout(100);
        const room = await page.evaluate(() => {
          const stage = document.getElementById('stage'), ratio = window.devicePixelRatio;
          return {width: Math.floor(stage.clientWidth * ratio), height: Math.floor(stage.clientHeight * ratio)};
        });
        const expected = desktopScaled(await canvasPixels(page), room.width, room.height);
        const problem = differenceWithin(await shownPixels(page), expected, 1);
        if (problem) throw new Error(`the picture is not the desktop's: ${problem}`);
        const box = await canvasBox(page);
        const ratio = c.scale || 1;
        if (Math.abs(box.width * ratio - expected.width) > 0.5 ||
            Math.abs(box.height * ratio - expected.height) > 0.5) {
          throw new Error(`${expected.width} x ${expected.height} pixels shown at ${box.width} x ${box.height}`);
        }
        const share = Math.max(box.width / c.viewport.width, box.height / c.viewport.height);
        if (share < 0.85) throw new Error(`the picture takes ${(share * 100).toFixed(0)} % of the window`);
        if (c.touch && !(await page.isVisible('#hint') && await page.isVisible('#keys'))) {
          throw new Error('a phone held upright gets no hint to turn it, or no keys');
        }
        if (c.fullscreen) {
          await page.click('#fullscreen');
          await page.waitForFunction(() => document.fullscreenElement !== null);
          if (await page.isVisible('header')) throw new Error('the header stays in full screen');
        }
        if (c.ocr) {
          // The status box (framebuffer pixels 10 to 385 across, 352 to 456
          // down) in a screenshot of the page: the name, then the calcium
          // read with only the characters of that line.
          const shot = readPng(await page.screenshot({clip: {x: box.left, y: box.top, width: box.width,
                                                              height: box.height}}));
          const sx = shot.width / 640, sy = shot.height / 480;
          const rect = {x: Math.round(10 * sx), y: Math.round(352 * sy), width: Math.round(375 * sx),
                        height: Math.round(104 * sy)};
          const text = readText(shot, rect) + readText(shot, rect, '[]=.,0123456789CaMgmNKu ');
          for (const wanted of ['Ada Lovelace', '[Ca]= 2.0mM']) {
            if (!text.includes(wanted)) throw new Error(`tesseract does not read '${wanted}' in: ${text}`);
          }
        }
        await page.close();
      } catch (e) {
        throw new Error(`${c.name}: ${e.message}`);
      } finally {
        await browser.close();
      }
    }
  },

  // A tablet without a keyboard: the name typed into the text field that a
  // tap on the prompt's entry focuses, Enter from the key strip, the Bath
  // ions menu dragged open to Calcium, the concentration typed the same way,
  // and a sweep from the strip's F2; no key event is sent. The screen is
  // then the one the same keys give the headless program.
  async touch({url}) {
    const browser = await launchBrowser({viewport: {width: 1024, height: 768}, touch: true});
    try {
      const page = await openPage(browser.context, url + '?pace=off');
      const devtools = await page.context().newCDPSession(page);
      const point = async (x, y) => {
        const r = await canvasBox(page);
        return {x: r.left + ((x + 0.5) * r.width) / 640, y: r.top + ((y + 0.5) * r.height) / 480};
      };
      const tap = async (x, y) => {
        const p = await point(x, y);
        await page.touchscreen.tap(p.x, p.y);
      };
      const strip = (key) => page.tap(`#keys [data-key="${key}"]`);
      const focusedEntry = async () => {
        const s = await page.evaluate(() => window.endplate.kitState());
        const top = s.panels.find((p) => p.handle === (s.popups.length ? s.popups[s.popups.length - 1] : s.active));
        return top.controls[top.focus].rect;
      };
      // A tap at the entry's right end, which puts the cursor after the text.
      const tapEntry = async () => {
        const [, t, r, b] = await focusedEntry();
        await tap(r - 2, (t + b) >> 1);
        if (await page.evaluate(() => document.activeElement.id) !== 'entry') {
          throw new Error('a tap on the entry does not focus the text field');
        }
      };
      await tapEntry();
      await page.fill('#entry', 'Ada');
      await strip('Enter');
      await settle(page);
      // With the prompt gone the keys are the canvas's again.
      if (await page.evaluate(() => document.activeElement.id) !== 'screen') {
        throw new Error('the text field keeps the focus after the name prompt');
      }
      // A drag from the menu's title down to its item, and the release there.
      const from = await point(195, 10), to = await point(200, 73);
      const touch = (type, p) => devtools.send('Input.dispatchTouchEvent',
                                               {type, touchPoints: p ? [{x: p.x, y: p.y}] : []});
      await touch('touchStart', from);
      for (let k = 1; k <= 5; ++k) {
        await touch('touchMove', {x: from.x + ((to.x - from.x) * k) / 5, y: from.y + ((to.y - from.y) * k) / 5});
      }
      await touch('touchEnd');
      await settle(page);
      await tapEntry();
      for (let k = 0; k < 4; ++k) await strip('Backspace');
      await page.fill('#entry', '4');
      await strip('Enter');
      await strip('Enter');
      await strip('F2');
      await settle(page);
      // Alt held on the strip, then Space: the first menu opens; Esc closes it.
      await strip('Alt');
      await strip('Space');
      await settle(page);
      const open = await page.evaluate(() => window.endplate.kitState().menu_bar.open);
      if (open !== 0) throw new Error(`Alt and Space from the strip open menu ${open}`);
      await strip('Esc');
      await settle(page);
      const folder = runHeadless('text Ada\nkey Enter\npasses 2\nkey Alt+B\nkey Down\nkey Down\nkey Down\nkey Enter\n' +
                                 'key End\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntext 4\n' +
                                 'key Enter\nkey Enter\nkey F2\npasses 850\nscreenshot touch.png\n' + exitScript);
      await expectScreen(page, folder, 'touch.png', 'touch');
      if (page.problems.length) throw new Error(`the page reported: ${page.problems.join('; ')}`);
    } finally {
      await browser.close();
    }
  },

  // The other displays, chosen in the address: their framebuffers shown at
  // 4:3 with the same pixels as on the headless back-end, the glyph sets of
  // their own fonts included.
  async displays({browser, url}) {
    for (const [mode, width, height] of [['640x350', 640, 350], ['720x348', 720, 348]]) {
      const page = await openPage(browser.context, url + `?pace=off&mode=${mode}`);
      const box = await canvasBox(page);
      const size = await page.evaluate(() => Object.values(window.endplate.framebufferSize()));
      if (size[0] !== width || size[1] !== height || Math.abs(box.height - (box.width * 3) / 4) > 0.5) {
        throw new Error(`${mode}: a canvas of ${size.join(' x ')} shown at ${box.width} x ${box.height}`);
      }
      await type(page, 'Ada');
      await keys(page, ['Enter', 'F1']);
      await settle(page);
      const folder = runHeadless('text Ada\nkey Enter\npasses 2\nkey F1\npasses 1\nscreenshot help.png\nkey Esc\n' +
                                 exitScript, {}, {ENDPLATE_VIDEO_MODE: mode});
      await expectScreen(page, folder, 'help.png', `display-${mode}`);
      await page.close();
    }
  },

  // The keyboard: Tab stays in the simulator until Ctrl+F6 gives the
  // keyboard back, and then leaves; after Exit the page takes no key at
  // all, F5 (reload) included.
  async keyboard({browser, url}) {
    const page = await openPage(browser.context, url);
    const taken = (keys) => page.evaluate((keys) => keys.map(([key, code, ctrlKey]) => {
      const e = new KeyboardEvent('keydown', {key, code, ctrlKey, bubbles: true, cancelable: true});
      return !document.getElementById('screen').dispatchEvent(e);
    }), keys);
    const sample = [['F5', 'F5', false], ['Alt', 'AltLeft', false], ['a', 'KeyA', false], ['l', 'KeyL', true]];
    const before = await taken(sample);
    if (JSON.stringify(before) !== '[true,true,true,false]') throw new Error(`before Exit the page takes ${before}`);
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    await keys(page, ['Tab']);
    if (await focused() !== 'screen') throw new Error('Tab left the simulator');
    await keys(page, ['Control+F6', 'Tab']);
    const after = await focused();
    if (after === 'screen') throw new Error('Tab stays in the simulator after Ctrl+F6');
    const label = await page.getAttribute('#screen', 'aria-label');
    if (!label) throw new Error('the canvas has no name');
    await page.click('#screen');
    await type(page, 'Ada');
    await keys(page, ['Enter', 'Alt+KeyX', 'Enter']);
    await page.waitForFunction(() => window.endplate.state.ended !== null);
    const ended = await taken(sample);
    if (ended.some((t) => t)) throw new Error(`after Exit the page takes ${ended}`);
    await page.close();
  },

  // Leaving asks once a sweep has run, and not before (the name typed, the
  // help read); a file dropped on the page is taken by it and refused with a
  // message.
  async keepWork({browser, url}) {
    const asks = async (page) => {
      let asked = false;
      page.on('dialog', (d) => {
        asked = d.type() === 'beforeunload';
        d.dismiss();
      });
      await page.close({runBeforeUnload: true});
      await new Promise((resolve) => setTimeout(resolve, 300));
      return asked;
    };
    const fresh = await openPage(browser.context, url + '?pace=off');
    await type(fresh, 'Ada');
    await keys(fresh, ['Enter']);
    await settle(fresh);
    await keys(fresh, ['F1']);
    await settle(fresh);
    await keys(fresh, ['Escape']);
    await settle(fresh);
    if (await asks(fresh)) throw new Error('leaving asks before any work');
    const page = await openPage(browser.context, url + '?pace=off');
    await type(page, 'Ada');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    // A file that is not an exercise or a session is refused, whatever its
    // name; the text of the file decides, after the page has read it.
    const drops = [
      ['endplate-session-001.txt', "'endplate-session-001.txt' is not an Endplate exercise or session file"],
      ['notes.pdf', "'notes.pdf' is not an Endplate exercise or session file"],
    ];
    const drop = (target, name, text) => target.evaluate(([name, text]) => {
      const data = new DataTransfer();
      data.items.add(new File([text], name));
      const e = new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true});
      return !document.getElementById('screen').dispatchEvent(e);
    }, [name, text]);
    for (const [name, says] of drops) {
      const prevented = await drop(page, name, 'x');
      await page.waitForFunction((says) => document.getElementById('status').textContent.includes(says), says,
                                 {timeout: 5000}).catch(() => {});
      const text = await page.textContent('#status');
      if (!prevented || !text.includes(says)) throw new Error(`dropping ${name}: the page says '${text}'`);
    }
    // An exercise dropped on a page with nothing to lose opens in it.
    const other = await openPage(browser.context, url + '?pace=off');
    const exercise = '# endplate exercise 1\ntitle Dropped here\ninstructions\nRead me.\nend\n';
    await Promise.all([other.waitForNavigation(), drop(other, 'dropped.endplate', exercise)]);
    await other.waitForFunction(() => document.title.startsWith('Dropped here'), null, {timeout: 10000});
    await other.close();
    if (!await asks(page)) throw new Error('leaving after a sweep does not ask');
  },

  // The panels behind Measure..., Quantal analysis..., its Curve... and
  // Exercise instructions open by their keys and by the mouse (the menu's
  // title, then its item; the Curve... button), close with Esc, and the
  // accessible mirror shows each as a dialog of its title whose graphs,
  // lists, fields and buttons all carry a name.
  async panels({browser, url}) {
    // Framebuffer points: x of the menu titles, y of the items (Kept
    // sweeps has a separator above Measure...).
    const title = {Stimulate: 16, 'Kept sweeps': 256, Help: 480};
    const page = await openPage(browser.context, url + '?pace=off&exercise=exercises/first-lesson.endplate');
    const cases = [
      {name: 'Measure', keys: ['F4'], menu: ['Kept sweeps', 132], title: 'Measure: cursors, automatic measures',
       has: [['image', 'Graph'], ['listbox', ''], ['button', 'Record'], ['button', 'Close']]},
      {name: 'Quantal analysis', keys: ['F10'], menu: ['Stimulate', 72], title: 'Quantal analysis',
       has: [['image', 'x from'], ['textbox', 'Nerve sweeps'], ['button', 'Run'], ['button', 'Curve...']]},
      // The curve shows once a batch is added to it, over the quantal panel.
      {name: 'Curve', setup: async () => {
        await keys(page, ['F10']);
        await page.keyboard.type('20');
        await keys(page, ['Tab', 'Enter']);
        await settle(page);
        await pressButton('Add to curve');
      }, under: 'Quantal analysis', button: 'Curve...', title: 'Calcium curve',
       has: [['image', 'x from'], ['button', 'Print'], ['button', 'Close']]},
      {name: 'Exercise instructions', keys: ['Alt+KeyH', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'], menu: ['Help', 72],
       title: 'The first lesson: the endplate potential', has: [['document', 'The first lesson'], ['button', 'Close']]},
    ];
    const devtools = await page.context().newCDPSession(page);
    const box = await canvasBox(page);
    const scale = box.width / 640;
    const click = async (x, y) => {
      await page.mouse.click(box.left + (x + 0.5) * scale, box.top + (y + 0.5) * scale);
      await settle(page);
    };
    const kit = () => page.evaluate(() => window.endplate.kitState());
    const topPanel = (d) => d.panels.find((p) => p.handle === (d.popups.length ? d.popups.at(-1) : d.active));
    // The dialog of that title and the named roles of everything inside it.
    const dialog = async (name) => {
      const {nodes} = await devtools.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((n) => [n.nodeId, n]));
      const root = nodes.find((n) => !n.ignored && n.role && n.role.value === 'dialog' && n.name &&
                                     n.name.value.startsWith(name));
      if (!root) return null;
      const inside = [];
      const walk = (n) => (n.childIds || []).map((id) => byId.get(id)).filter(Boolean).forEach((c) => {
        if (!c.ignored && c.role) inside.push({role: c.role.value, name: c.name ? c.name.value : ''});
        walk(c);
      });
      walk(root);
      return inside;
    };
    // Tabs to the button of that label and presses it.
    const pressButton = async (label) => {
      for (let tabs = 0; tabs < 30; ++tabs) {
        const focused = topPanel(await kit()).controls.find((c) => c.focused);
        if (focused && focused.label === label) return keys(page, ['Enter']).then(() => settle(page));
        await keys(page, ['Tab']);
        await settle(page);
      }
      throw new Error(`Tab never reaches ${label}`);
    };

    await type(page, 'Ada');
    await keys(page, ['Enter']);
    await settle(page);
    // The exercise's instructions come up by themselves at the start.
    await keys(page, ['Escape']);
    await settle(page);
    for (const c of cases) {
      if (c.setup) await c.setup();
      for (const way of ['keys', 'mouse']) {
        const where = `${c.name} by ${way}`;
        if (way === 'keys' && c.button) {
          await pressButton(c.button);
        } else if (way === 'keys') {
          await keys(page, c.keys);
          await settle(page);
        } else if (c.button) {
          const r = topPanel(await kit()).controls.find((x) => x.label === c.button).rect;
          await click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        } else {
          await click(title[c.menu[0]], 10);
          const bar = (await kit()).menu_bar;
          if (bar.menus[bar.open].title !== c.menu[0]) throw new Error(`${where}: the click opens menu ${bar.open}`);
          await click(title[c.menu[0]] + 10, c.menu[1]);
        }
        const shown = topPanel(await kit());
        if (!shown.title || !shown.title.startsWith(c.title)) throw new Error(`${where}: '${shown.title}' is on top`);
        const inside = await dialog(c.title);
        if (!inside) throw new Error(`${where}: no dialog named '${c.title}'`);
        for (const [role, name] of c.has) {
          if (!inside.some((n) => n.role === role && n.name.includes(name))) {
            throw new Error(`${where}: no ${role} named '${name}' among ${JSON.stringify(inside)}`);
          }
        }
        const nameless = inside.filter((n) => ['image', 'listbox', 'button', 'textbox', 'document'].includes(n.role) &&
                                              !n.name.trim());
        if (nameless.length) throw new Error(`${where}: nameless ${nameless.map((n) => n.role).join(', ')}`);
        await keys(page, ['Escape']);
        await settle(page);
        if (await dialog(c.title)) throw new Error(`${where}: Esc leaves the dialog`);
        const under = topPanel(await kit());
        if (c.under ? under.title !== c.under : under.popup) throw new Error(`${where}: Esc leaves '${under.title}' on top`);
      }
      if (c.under) {
        await keys(page, ['Escape']);
        await settle(page);
      }
    }
    if (page.problems.length) throw new Error(`the page reported: ${page.problems.join('; ')}`);
    await page.close();
  },

  // The document that mirrors the kit, as Chromium's accessibility tree
  // shows it to screen readers: roles, names and values of the controls,
  // the field with the kit's focus, the open menu, the readout; and an axe
  // scan without violations on the name prompt, the main screen, a menu, a
  // dialog and a popup.
  async accessible({browser, url}) {
    const require = createRequire(path.join(setting('ENDPLATE_NODE_MODULES'), 'noop.js'));
    const {AxeBuilder} = require('@axe-core/playwright');
    const page = await openPage(browser.context, url + '?pace=off');
    const devtools = await page.context().newCDPSession(page);
    // The tree's nodes {role, name, value, expanded} and the node the
    // canvas names as its active descendant.
    const tree = async () => {
      const {nodes} = await devtools.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((n) => [n.nodeId, n]));
      const simple = (n) => n && {
        role: n.role && n.role.value, name: n.name ? n.name.value : '', value: n.value ? String(n.value.value) : '',
        expanded: (n.properties || []).some((p) => p.name === 'expanded' && p.value.value),
        text: (n.childIds || []).map((id) => byId.get(id)).filter(Boolean)
            .map((c) => (c.name ? c.name.value : '')).join(' '),
      };
      const application = nodes.find((n) => n.role && n.role.value === 'application');
      const relation = (application.properties || []).find((p) => p.name === 'activedescendant');
      const focusedId = relation && relation.value.relatedNodes[0].backendDOMNodeId;
      return {nodes: nodes.filter((n) => !n.ignored).map(simple),
              focused: simple(nodes.find((n) => n.backendDOMNodeId === focusedId))};
    };
    const expect = (t, role, name, where) => {
      const n = t.nodes.find((x) => x.role === role && x.name.includes(name));
      if (!n) throw new Error(`${where}: no ${role} named '${name}'`);
      return n;
    };
    const expectFocused = (t, role, name, where) => {
      if (!t.focused || t.focused.role !== role || !t.focused.name.includes(name)) {
        throw new Error(`${where}: the focus is on ${JSON.stringify(t.focused)}, not the ${role} '${name}'`);
      }
    };
    const scan = async (where) => {
      const result = await new AxeBuilder({page}).analyze();
      if (!result.passes.length) throw new Error(`${where}: axe checked nothing`);
      if (result.violations.length) {
        const found = result.violations.map((v) => `${v.id} (${v.nodes.length})`);
        throw new Error(`${where}: axe finds ${found.join(', ')}`);
      }
    };

    await type(page, 'Ada');
    await settle(page);
    let t = await tree();
    expect(t, 'dialog', 'Please enter your name', 'the name prompt');
    expectFocused(t, 'textbox', 'Please enter your name', 'the name prompt');
    if (!t.focused.value.includes('Ada') && !t.focused.text.includes('Ada')) {
      throw new Error(`the name typed is not the field's value: ${JSON.stringify(t.focused)}`);
    }
    await scan('the name prompt');

    await keys(page, ['Enter', 'F2']);
    await settle(page);
    t = await tree();
    for (const title of ['Stimulate', 'Drugs', 'Bath ions', 'Exit']) expect(t, 'menuitem', title, 'the main screen');
    expect(t, 'menubar', 'Menu bar', 'the main screen');
    expect(t, 'dialog', 'Endplate: the neuromuscular junction', 'the main screen');
    const log = expect(t, 'log', 'Bath, drugs and student', 'the main screen');
    const readout = expect(t, 'status', 'Membrane potential (mV)', 'the main screen');
    const sweep = expect(t, 'image', 'x from 0 to 15.96, y from -100 to 80', 'the main screen');
    const reading = await page.evaluate(
        () => document.querySelector('[role=status][aria-label^="Membrane"]').textContent);
    // The sweep's action potential overshoots zero and the fibre returns to rest.
    const peak = /highest (-?[\d.]+), lowest (-?[\d.]+)/.exec(sweep.name);
    if (!peak || !(Number(peak[1]) > 20) || !(Number(peak[2]) < -80)) {
      throw new Error(`the sweep is described as '${sweep.name}'`);
    }
    if (!/^Membrane potential \(mV\): -8\d\.\d\d$/.test(reading) || !sweep.name.includes(reading)) {
      throw new Error(`the readout reads '${reading}', the sweep '${sweep.name}'`);
    }
    if (!log.text.includes('Ada') && !(await page.textContent('[role=log]')).includes('[Ca]= 2.0mM')) {
      throw new Error('the status box does not read the student and the bath');
    }
    void readout;
    await page.waitForFunction((r) => document.getElementById('announcer').textContent === r, reading,
                               {timeout: 3000}).catch(() => {});
    const afterSweep = await page.textContent('#announcer');
    if (afterSweep !== reading) throw new Error(`the end of the sweep announces '${afterSweep}', not '${reading}'`);
    await scan('the main screen');

    await keys(page, ['Alt+KeyD', 'ArrowDown']);
    await settle(page);
    t = await tree();
    expect(t, 'menu', 'Drugs', 'the Drugs menu');
    if (!expect(t, 'menuitem', 'Drugs', 'the Drugs menu').expanded) throw new Error('the Drugs menu is not expanded');
    expectFocused(t, 'menuitem', 'Tubocurarine', 'the Drugs menu');
    await scan('the Drugs menu');

    await keys(page, ['Escape', 'Alt+KeyB', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
    await settle(page);
    t = await tree();
    expect(t, 'dialog', 'Bath ion concentration', 'the calcium dialog');
    expectFocused(t, 'textbox', 'Concentration (mM)', 'the calcium dialog');
    expect(t, 'button', 'Cancel', 'the calcium dialog');
    await keys(page, ['End', 'Backspace']);
    await settle(page);
    await page.waitForTimeout(100);
    const typed = await page.textContent('#announcer');
    if (typed !== 'Concentration (mM) 2.0') throw new Error(`editing the concentration announces '${typed}'`);
    await scan('the calcium dialog');

    await keys(page, ['Escape', 'F1']);
    await settle(page);
    t = await tree();
    const help = expect(t, 'listbox', 'The junction and how to use Endplate', 'the help');
    const options = t.nodes.filter((n) => n.role === 'option').length;
    if (options < 10) throw new Error(`the help's list offers ${options} lines`);
    expectFocused(t, 'option', 'A motor nerve fibre', 'the help');
    void help;
    await scan('the help');

    await keys(page, ['Escape', 'Alt+KeyX']);
    await settle(page);
    t = await tree();
    expect(t, 'alertdialog', 'Exit Program! Are you sure?', 'the exit question');
    expectFocused(t, 'button', 'Yes', 'the exit question');
    await scan('the exit question');
    const said = await page.evaluate(() => document.getElementById('announcer').textContent);
    if (!said.includes('Are you sure?')) throw new Error(`the exit question is not announced: '${said}'`);

    // The control types the lesson's panels do not use, from a state of the
    // kit's own form.
    const control = (kind, label, value, extra = {}) => ({
      id: 1, type: 0, kind, rect: [0, 0, 10, 10], label, value, focused: false, hidden: false, enabled: true,
      mode: 'EventInput', ...extra});
    const fixture = {
      screen: {width: 640, height: 480}, active: 7, popups: [], menu_bar: null,
      panels: [{handle: 7, title: 'Every control', rect: [0, 0, 639, 479], active: true, popup: false, enabled: true,
                focus: 1, controls: [
                  control('Ring', 'Drug', 'Neostigmine'), control('BinarySwitch', 'Stimulus', '1', {focused: true}),
                  control('ToggleButton', 'Hold', '0'), control('Slide', 'Range', 'Wide'),
                  control('ListBox', 'Topics', 'Drugs', {items: ['Junction', 'Drugs'], selected: 1}),
                  control('NumericBar', 'Dose', '5'),
                  control('TextBox', 'Notes', 'one\ntwo', {mode: 'EventInput'}),
                ]}],
    };
    await page.evaluate((f) => Module.page.state(JSON.stringify(f)), fixture);
    t = await tree();
    const cases = [['combobox', 'Drug', 'Neostigmine'], ['switch', 'Stimulus', null], ['switch', 'Hold', null],
                   ['radiogroup', 'Range', 'Wide'], ['listbox', 'Topics', 'Drugs'], ['status', 'Dose', '5'],
                   ['document', 'Notes', 'one']];
    for (const [role, name, value] of cases) {
      const n = expect(t, role, name, 'every control');
      const shown = await page.evaluate((name) => document.querySelector(`[aria-label="${name}"]`).textContent, name);
      if (value !== null && !shown.includes(value) && !n.value.includes(value)) {
        throw new Error(`the ${role} '${name}' shows '${shown}'`);
      }
    }
    const checked = await page.evaluate(() => ['Stimulus', 'Hold'].map(
        (n) => document.querySelector(`[aria-label="${n}"]`).getAttribute('aria-checked')));
    if (checked.join() !== 'true,false') throw new Error(`the switches are checked ${checked}`);
    expectFocused(t, 'switch', 'Stimulus', 'every control');
    await keys(page, ['Escape']);
    await page.close();
  },

  // A page opened once opens again with its server gone; the gzipped
  // files beside the large ones are those files.
  async offline({browser}) {
    for (const name of ['endplate.wasm', 'endplate.js', 'page.js']) {
      const packed = zlib.gunzipSync(fs.readFileSync(path.join(site, name + '.gz')));
      if (!packed.equals(fs.readFileSync(path.join(site, name)))) throw new Error(`${name}.gz is not ${name}`);
    }
    const server = await serveSite(site);
    const page = await openPage(browser.context, server.url);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const cache = await caches.open('endplate-site');
      for (;;) {
        if (await cache.match('endplate.wasm') && navigator.serviceWorker.controller) return;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    });
    server.stop();
    await page.reload();
    await settle(page);
    await type(page, 'Ada');
    await keys(page, ['Enter']);
    await settle(page);
    const s = await page.evaluate(() => window.endplate.kitState());
    if (s.popups.length !== 0) throw new Error('the page opened without its server does not take the name');
    await page.close();
  },

  // Leaving the program ends it in the page too, and the page says so.
  async exit({browser, url}) {
    const page = await openPage(browser.context, url);
    await type(page, 'Ada');
    await keys(page, ['Enter', 'Alt+KeyX', 'Enter']);
    await page.waitForFunction(() => window.endplate.state.ended !== null);
    const [status, text] = await page.evaluate(() => [window.endplate.state.ended,
                                                      document.getElementById('status').textContent]);
    if (status !== 0 || !text.includes('ended')) throw new Error(`status ${status}, the page says '${text}'`);
    await page.close();
  },

  // Every way the page can fail to start says why in one sentence of its
  // own over the picture, never a runtime's line: opened as a file, a
  // browser without WebAssembly, bad settings in the address, a host without
  // the program; a host that sends the program under the wrong type still
  // runs it and says what to change; a slow one shows the loading progress;
  // a browser without JavaScript is told it needs it.
  async startup({browser, url}) {
    const cases = [
      {name: 'file', address: `file://${site}/index.html`, says: 'python3 -m http.server'},
      {name: 'no WebAssembly', address: url, says: 'cannot run WebAssembly',
       before: () => { delete window.WebAssembly; }},
      {name: 'bad mode', address: url + '?mode=bogus', says: "mode can be 640x480, 640x350, 720x348"},
      {name: 'bad printer', address: url + '?printer=laser', says: 'printer can be pdf, postscript, bitmap'},
      {name: 'unknown setting', address: url + '?colour=red', says: 'the settings are pace, mode, printer'},
      {name: 'no program', host: {missing: ['endplate.wasm']}, says: 'answered 404 for endplate.wasm'},
      {name: 'program sent as HTML', host: {types: {'.wasm': 'text/html'}, missing: []}, runs: true,
       status: "as 'text/html' instead of application/wasm"},
    ];
    for (const c of cases) {
      const host = c.host ? await serveSite(site, c.host) : null;
      const page = await browser.context.newPage();
      if (c.before) await page.addInitScript(c.before);
      await page.goto(c.address || host.url);
      try {
        if (c.runs) {
          await settle(page);
          const text = await page.textContent('#status');
          if (!text.includes(c.status)) throw new Error(`the status says '${text}'`);
          if (await page.isVisible('#message')) throw new Error('a message covers the picture');
        } else {
          await page.waitForFunction(() => document.querySelector('#message[role=alert]'), null, {timeout: 10000});
          await page.waitForTimeout(300);
          const text = await page.textContent('#message');
          if (!text.includes(c.says) || /Aborted|wasm streaming|RuntimeError/.test(text)) {
            throw new Error(`the page says '${text}'`);
          }
        }
      } catch (e) {
        throw new Error(`${c.name}: ${e.message}`);
      } finally {
        await page.close();
        if (host) host.close();
      }
    }
    // The loading message and its progress while the program arrives.
    const slow = await serveSite(site, {slow: 'endplate.wasm'});
    const page = await browser.context.newPage();
    await page.goto(slow.url);
    await page.waitForFunction(() => {
      const p = document.getElementById('progress');
      return p.value > 0.2 && p.value < 0.9 && document.getElementById('message').textContent.includes('Loading');
    }, null, {timeout: 10000, polling: 10});
    await settle(page);
    if (await page.isVisible('#message')) throw new Error('the loading message stays after the first frame');
    const head = await page.evaluate(async () => ({
      lang: document.documentElement.lang,
      description: document.querySelector('meta[name=description]').content,
      icon: (await fetch(document.querySelector('link[rel=icon]').href)).headers.get('Content-Type'),
    }));
    if (head.lang !== 'en' || !head.description.includes('neuromuscular') || head.icon !== 'image/svg+xml') {
      throw new Error(`the page's head: ${JSON.stringify(head)}`);
    }
    await page.close();
    // Without JavaScript the page says what it needs, and nothing about loading.
    const plain = await launchBrowser({javaScript: false});
    try {
      const bare = await plain.context.newPage();
      await bare.goto(slow.url);
      const text = (await bare.innerText('#message')).trim();
      if (!text.includes('needs JavaScript') || await bare.isVisible('#loading')) {
        throw new Error(`without JavaScript the page says '${text}'`);
      }
    } finally {
      await plain.close();
      slow.close();
    }
  },

  // Print offers a one-page PDF of the screen named as the first numbered
  // file, then the second; Ghostscript renders it with the screen's pixels.
  async pdf({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await type(page, 'Ada');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    const screen = await canvasPixels(page);
    const folder = temporaryFolder('printout');
    for (const expected of ['endplate-001.pdf', 'endplate-002.pdf']) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+KeyP')]);
      if (download.suggestedFilename() !== expected) {
        throw new Error(`the printout is offered as ${download.suggestedFilename()}, not ${expected}`);
      }
      const file = path.join(folder, expected);
      await download.saveAs(file);
      const bytes = fs.readFileSync(file);
      if (bytes.toString('latin1', 0, 5) !== '%PDF-' || !bytes.toString('latin1').includes('/Count 1 ')) {
        throw new Error('the printout is not a one-page PDF');
      }
      // At 72 dots an inch the page of 10 x 7.5 inches: each screen pixel's
      // centre shows that pixel's colour.
      const rendered = ghostscript(file, path.join(folder, 'page.png'));
      if (rendered.width !== 720 || rendered.height !== 540) {
        throw new Error(`Ghostscript renders a page of ${rendered.width} x ${rendered.height}`);
      }
      let wrong = 0;
      for (let y = 0; y < 480; ++y) {
        for (let x = 0; x < 640; ++x) {
          const r = (Math.floor(((y + 0.5) * 540) / 480) * 720 + Math.floor(((x + 0.5) * 720) / 640)) * 4;
          const s = (y * 640 + x) * 4;
          if ([0, 1, 2].some((k) => rendered.rgba[r + k] !== screen.rgba[s + k])) ++wrong;
        }
      }
      if (wrong > 0) throw new Error(`${wrong} screen pixels are not on the printed page`);
      await settle(page);
    }
    await page.close();
  },

  // With ?printer=postscript, Print offers a PostScript page named as the
  // first numbered file, then the second; Ghostscript renders it at the
  // page's size.
  async postscript({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off&printer=postscript');
    await type(page, 'Ada');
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
    await type(page, 'Ada');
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

  // Save sweeps and Save session offer their files as downloads under the
  // names the native program writes, with the same bytes, and the message
  // names the file as the native one does.
  async save({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await type(page, 'Ada');
    await keys(page, ['Enter', 'F2']);
    await settle(page);
    // The page's one folder is its home folder, so that its messages name
    // the files from "~"; the native program's working folder is its home
    // folder here too.
    const folder = runHeadless('text Ada\nkey Enter\nkey F2\npasses 850\nkey Ctrl+S\npasses 1\nscreenshot saved.png\n' +
                               'key Enter\nkey Ctrl+E\npasses 1\nkey Enter\n' + exitScript, {},
                               {HOME: (home) => home, XDG_CONFIG_HOME: (home) => path.join(home, '.config')});
    const saved = temporaryFolder('saved');
    for (const [key, name] of [['Control+KeyS', 'endplate-sweeps-001.csv'], ['Control+KeyE', 'endplate-session-001.txt']]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press(key)]);
      if (download.suggestedFilename() !== name) {
        throw new Error(`${key} offers ${download.suggestedFilename()}, not ${name}`);
      }
      await download.saveAs(path.join(saved, name));
      if (!fs.readFileSync(path.join(saved, name)).equals(fs.readFileSync(path.join(folder, name)))) {
        throw new Error(`${name} is not the native program's file`);
      }
      await settle(page);
      if (name.endsWith('.csv')) await expectScreen(page, folder, 'saved.png', 'save');
      await keys(page, ['Enter']);
      await settle(page);
    }
    await page.close();
  },

  // A profile that names a spooler: the page cannot start one and says so
  // as the facility does for a device it cannot open.
  async spooler({browser, url}) {
    const page = await openPage(browser.context, url + '?pace=off');
    await page.evaluate(() => Module.FS.writeFile('/hardcopy.pro', 'printer postscript\ndevice spooler lpr\n'));
    await type(page, 'Ada');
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

await runChecks(checks, site);
