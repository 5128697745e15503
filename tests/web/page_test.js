// The page as a player uses it, in a real browser: lines typed into its
// input, Japanese committed as an input method commits it, and what its
// transcript shows read back. Each case is written once against the
// driver's contract (driver.js), puppeteer's backend in Chromium and Firefox
// and WebDriver's in WebKit; a case that a backend cannot perform is skipped
// with its reason. The browser, its path, the page and the whole game's
// dialogue come from the environment that CTest sets.
//
// The browser starts once, here, for the cases of every concern, a file
// each in page/, or of those concerns alone that the command line names:
// `node tests/web/page_test.js learning_platform`.
'use strict';

const {before, after} = require('node:test');
const {launchBrowser, useBrowser} = require('./page/browser.js');

let browser = null;

before(async () => {
  browser = await launchBrowser();
  useBrowser(browser);
});

after(async () => {
  await browser?.close();
});

const kConcerns = [
  'playing',
  'start',
  'input',
  'reloads',
  'phones_and_low_vision',
  'frames',
  'policy_and_requests',
  'learning_platform',
];
const named = process.argv.slice(2);
const unknown = named.filter((concern) => !kConcerns.includes(concern));
if (unknown.length > 0) {
  throw new Error(`no concern ${unknown.join(', ')}: the concerns are ${kConcerns.join(', ')}`);
}
for (const concern of kConcerns.filter((each) => named.length === 0 || named.includes(each))) {
  require(`./page/${concern}_test.js`);
}
