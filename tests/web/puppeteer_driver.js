// The page's driver in Chromium and Firefox, over puppeteer: the browser's
// own remote control, which types and commits text as a player's keyboard
// and input method do.
'use strict';

const puppeteer = require('puppeteer-core');
const {watchSource, reportExpression} = require('./policy.js');
const {reloadFrame} = require('./frames.js');

const kTimeoutMs = 20000;

// A tab, or with `framed` the game inside the tab's first frame: keys go to
// whatever has the focus, everything else into the frame.
function wrapPage(name, page, errors, framed) {
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const target = framed ? () => page.mainFrame().childFrames()[0] : () => page;
  const wrapped = {
    raw: page,
    goto: (url) => page.goto(url),
    reload: framed ? () => reloadFrame(wrapped) : () => page.reload(),
    evaluate: (fn, ...args) => target().evaluate(fn, ...args),
    inject: (source) => target().evaluate(source),
    // Polled on a timer: a tab behind another draws no frames to poll on.
    waitFor: (fn, ...args) => target().waitForFunction(fn, {timeout: kTimeoutMs, polling: 50}, ...args),
    typeText: (text) => page.keyboard.type(text),
    async typeLine(text) {
      await page.keyboard.type(text);
      await page.keyboard.press('Enter');
    },
    async commitLine(text) {
      for (const character of text) {
        await page.keyboard.sendCharacter(character);
      }
      await page.keyboard.press('Enter');
    },
    pressTab: () => page.keyboard.press('Tab'),
    async pressCtrlD() {
      await page.keyboard.down('Control');
      await page.keyboard.press('d');
      await page.keyboard.up('Control');
    },
    click: (selector) => target().click(selector),
    // The CPU slowed `rate` times, as a slow phone's: Chromium's own
    // emulation, which Firefox does not have.
    slowDown: name === 'chrome' ? (rate) => page.emulateCPUThrottling(rate) : null,
    screenshot: (path) => page.screenshot({path}),
    requests: () => requests.slice(),
    // What the page's policy refused and every error, the browser's own
    // messages included.
    async problems() {
      const report = await target().evaluate(reportExpression);
      if (!report) {
        throw new Error(`the policy watch is not installed in ${target().url()}`);
      }
      return {violations: report.violations, errors: [...errors, ...report.errors]};
    },
    close: () => page.close(),
  };
  return wrapped;
}

async function launch(name, executablePath) {
  const args = [];
  if (name === 'chrome') {
    // Nothing of the browser's own reaches for the network; as root,
    // Chromium starts only without its sandbox.
    args.push('--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync');
    if (process.getuid?.() === 0) {
      args.push('--no-sandbox');
    }
  }
  const browser = await puppeteer.launch({browser: name, executablePath, headless: true, args});
  return {
    raw: browser,
    cannot: {},
    // A new tab; a phone's is a Pixel 5's screen, touch and all. A watched
    // one keeps what its policy refuses and its errors from before its own
    // scripts run; `early` is a script of the test's own that runs there too.
    // A framed one is a page that shows the game in its first frame.
    async open(url, {phone = false, watch = false, early = null, framed = false} = {}) {
      const page = await browser.newPage();
      if (phone) {
        await page.emulate(puppeteer.KnownDevices['Pixel 5']);
      }
      if (early) {
        await page.evaluateOnNewDocument(early);
      }
      const errors = [];
      if (watch) {
        await page.evaluateOnNewDocument(watchSource);
        page.on('console', (message) => {
          if (message.type() === 'error') {
            errors.push(`console: ${message.text()}`);
          }
        });
        page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
        if (name === 'chrome') {
          const session = await page.createCDPSession();
          session.on('Log.entryAdded', ({entry}) => {
            if (entry.level === 'error') {
              errors.push(`browser: ${entry.text} ${entry.url ?? ''}`);
            }
          });
          await session.send('Log.enable');
        }
      }
      const wrapped = wrapPage(name, page, errors, framed);
      await wrapped.goto(url);
      return wrapped;
    },
    close: () => browser.close(),
  };
}

module.exports = {launch};
