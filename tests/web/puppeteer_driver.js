// The page's driver in Chromium and Firefox, over puppeteer: the browser's
// own remote control, which types and commits text as a player's keyboard
// and input method do.
'use strict';

const puppeteer = require('puppeteer-core');

const kTimeoutMs = 20000;

function wrapPage(page) {
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  return {
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    inject: (source) => page.evaluate(source),
    // Polled on a timer: a tab behind another draws no frames to poll on.
    waitFor: (fn, ...args) => page.waitForFunction(fn, {timeout: kTimeoutMs, polling: 50}, ...args),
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
    async pressCtrlD() {
      await page.keyboard.down('Control');
      await page.keyboard.press('d');
      await page.keyboard.up('Control');
    },
    click: (selector) => page.click(selector),
    screenshot: (path) => page.screenshot({path}),
    requests: () => requests.slice(),
    close: () => page.close(),
  };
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
    cannot: {},
    // A new tab; a phone's is a Pixel 5's screen, touch and all.
    async open(url, {phone = false} = {}) {
      const page = await browser.newPage();
      if (phone) {
        await page.emulate(puppeteer.KnownDevices['Pixel 5']);
      }
      const wrapped = wrapPage(page);
      await wrapped.goto(url);
      return wrapped;
    },
    close: () => browser.close(),
  };
}

module.exports = {launch};
