// The README's picture of the page (scripts/web screenshot): a sweep kept
// and a second one under tubocurarine, at twice the framebuffer's size.

import {launchBrowser, openPage, removeTemporaryFolders, serveSite, setting, settle} from './support.mjs';

const output = process.argv[2] || 'docs/web-page.png';
const server = await serveSite(setting('ENDPLATE_SITE'));
const browser = await launchBrowser({viewport: {width: 1320, height: 1100}});
const page = await openPage(browser.context, server.url + '?pace=off');
await page.keyboard.type('Ada Lovelace');
for (const key of ['Enter', 'F2']) await page.keyboard.press(key);
await settle(page);
for (const key of ['F5', 'Alt+KeyD', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
await page.keyboard.type('2e-6');
for (const key of ['Enter', 'Enter', 'F2']) await page.keyboard.press(key);
await settle(page);
const header = await page.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
await page.setViewportSize({width: 1320, height: Math.ceil(header + 960 + 16)});
await page.screenshot({path: output});
await browser.close();
server.close();
removeTemporaryFolders();
