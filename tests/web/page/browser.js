// What the page's cases share: the browser that they run in, which the
// runner (page_test.js) starts once, of the kind that CTest names, and the
// tabs of the page that they open in it.
'use strict';

const {test} = require('node:test');
const {cannot, asked} = require('../driver.js');
const {pageUrl, browserName, browserPath} = require('../environment.js');

// WebKit's driver is WebDriver's; the others', puppeteer's.
function launchBrowser() {
  const backend = require(browserName === 'webkit' ? '../webdriver_driver.js' : '../puppeteer_driver.js');
  return backend.launch(browserName, browserPath);
}

let current = null;

// The runner's browser, or one that a case puts in its place.
function browser() {
  if (!current) {
    throw new Error(
      'no browser: the page cases run from page_test.js, which starts one; ' +
        '`node tests/web/page_test.js CONCERN` runs the cases of page/CONCERN_test.js alone',
    );
  }
  return current;
}

function useBrowser(next) {
  current = next;
}

const openPage = (options) => browser().open(pageUrl, options);

// A case that needs `actions` of the driver (one or a list): where the
// browser's cannot perform one, it is skipped with the contract's reason.
function testNeeding(actions, name, body) {
  test(name, async (t) => {
    const lacking = [actions].flat().find((action) => !browser().can(action));
    if (lacking) {
      t.skip(`${browserName}: ${cannot(lacking)}`);
      return;
    }
    await body(t);
  });
}

// A case on a tab of the page, opened with `options` and closed after it;
// where the browser's driver cannot open one so, it is skipped with the
// contract's reason.
function testOnPage(name, options, body) {
  testNeeding(asked(options), name, async (t) => {
    const page = await openPage(options);
    t.after(() => page.close());
    await body(page, t);
  });
}

module.exports = {launchBrowser, browser, useBrowser, openPage, testNeeding, testOnPage};
