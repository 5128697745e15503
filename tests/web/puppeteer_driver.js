// The page's driver in Chromium and Firefox, over puppeteer: the browser's
// own remote control, which types and commits text as a player's keyboard
// and input method do, and which runs a script in each new document before
// the page's own.
'use strict';

const puppeteer = require('puppeteer-core');
const {driver, kWaitMs} = require('./driver.js');
const {watchSource, reportExpression, watchedReport} = require('./policy.js');

// A tab's actions, each given {raw, tab, target(), requests, errors}: `raw`
// is puppeteer's page of the game, where keys go to whatever has the focus,
// the tab's own or, opened, the window that its page opened; `target()` the
// game's page or, framed, its first frame, as deep as frames go, where
// everything else goes; `tab` the tab's own page, around the game.
const tabActions = (name) => ({
  async goto(own, url) {
    if (!own.opened) {
      return own.raw.goto(url);
    }
    const opened = new Promise((resolve) => own.tab.once('popup', resolve));
    await own.tab.goto(url);
    own.raw = await opened;
    own.raw.on('request', (request) => own.requests.push(request.url()));
  },
  reload: ({raw}) => raw.reload(),
  evaluate: ({target}, fn, ...args) => target().evaluate(fn, ...args),
  inject: ({target}, source) => target().evaluate(source),
  waitFor: ({target}, fn, ...args) => target().waitForFunction(fn, {timeout: kWaitMs, polling: 50}, ...args),
  typeText: ({raw}, text) => raw.keyboard.type(text),
  async typeLine({raw}, text) {
    await raw.keyboard.type(text);
    await raw.keyboard.press('Enter');
  },
  async commitLine({raw}, text) {
    for (const character of text) {
      await raw.keyboard.sendCharacter(character);
    }
    await raw.keyboard.press('Enter');
  },
  pressTab: ({raw}) => raw.keyboard.press('Tab'),
  async pressCtrlD({raw}) {
    await raw.keyboard.down('Control');
    await raw.keyboard.press('d');
    await raw.keyboard.up('Control');
  },
  click: ({target}, selector) => target().click(selector),
  evaluateTab: ({tab}, fn, ...args) => tab.evaluate(fn, ...args),
  waitForTab: ({tab}, fn, ...args) => tab.waitForFunction(fn, {timeout: kWaitMs, polling: 50}, ...args),
  // Chromium's own emulation, which Firefox does not have.
  ...(name === 'chrome' ? {slowDown: ({raw}, rate) => raw.emulateCPUThrottling(rate)} : {}),
  screenshot: ({raw}, path) => raw.screenshot({path}),
  requests: async ({requests}) => requests.slice(),
  async problems({target, errors}) {
    const report = watchedReport(await target().evaluate(reportExpression), target().url());
    return {violations: report.violations, errors: [...errors, ...report.errors]};
  },
  async close({raw, tab}) {
    if (raw !== tab && !raw.isClosed()) {
      await raw.close();
    }
    await tab.close();
  },
});

// A player's own settings, as Firefox keeps them: the default font size of
// the page's language and of Latin text, and the colour scheme that pages
// are told of (0 dark, 1 light).
function firefoxPrefs({fontSize = null, colorScheme = null}) {
  const prefs = {};
  if (fontSize !== null) {
    for (const group of ['ja', 'x-western']) {
      prefs[`font.size.variable.${group}`] = fontSize;
      prefs[`font.size.monospace.${group}`] = fontSize;
    }
  }
  if (colorScheme !== null) {
    prefs['layout.css.prefers-color-scheme.content-override'] = colorScheme === 'dark' ? 0 : 1;
  }
  return prefs;
}

// Chromium as the tests start it: nothing of the browser's own reaches for
// the network; as root, it starts only without its sandbox.
const chromiumArgs = () => [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
];

async function launch(name, executablePath) {
  const args = name === 'chrome' ? chromiumArgs() : [];
  const start = (extraPrefsFirefox = {}) =>
    puppeteer.launch({browser: name, executablePath, headless: true, args, extraPrefsFirefox});
  const browser = await start();
  // Firefox takes a font size or a colour scheme only as its settings, when
  // it starts: a browser of its own for each player's settings, started
  // when a tab first needs it. Chromium sets them for a tab.
  const settled = new Map();
  const browserFor = (settings) => {
    const prefs = firefoxPrefs(settings);
    const key = JSON.stringify(prefs);
    if (name !== 'firefox' || key === '{}') {
      return Promise.resolve(browser);
    }
    if (!settled.has(key)) {
      settled.set(key, start(prefs));
    }
    return settled.get(key);
  };
  return driver({
    raw: browser,
    // A phone's is a Pixel 5's screen, and a `viewport` one of puppeteer's
    // viewports; `fontSize` is in CSS px. A watched tab keeps what its
    // policy refuses and its errors from before its own scripts run, and
    // `early` runs there too.
    abilities: {
      phone: true,
      viewport: true,
      fontSize: true,
      colorScheme: true,
      watch: true,
      early: true,
      framed: true,
      opened: true,
      actWhileLoading: true,
    },
    async newTab({
      phone = false,
      viewport = null,
      fontSize = null,
      colorScheme = null,
      watch = false,
      early = null,
      framed = false,
      opened = false,
    }) {
      const page = await (await browserFor({fontSize, colorScheme})).newPage();
      if (phone) {
        await page.emulate(puppeteer.KnownDevices['Pixel 5']);
      }
      if (viewport) {
        await page.setViewport(viewport);
      }
      if (name === 'chrome' && fontSize !== null) {
        const session = await page.createCDPSession();
        await session.send('Page.setFontSizes', {fontSizes: {standard: fontSize, fixed: fontSize}});
      }
      if (name === 'chrome' && colorScheme !== null) {
        await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: colorScheme}]);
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
      const requests = [];
      page.on('request', (request) => requests.push(request.url()));
      const own = {raw: page, tab: page, opened, requests, errors};
      own.target = framed
        ? () => {
            let frame = page.mainFrame();
            while (frame.childFrames().length > 0) {
              frame = frame.childFrames()[0];
            }
            return frame;
          }
        : () => own.raw;
      return own;
    },
    tab: tabActions(name),
    close: async () => {
      await Promise.all([...settled.values()].map(async (started) => (await started).close()));
      await browser.close();
    },
  });
}

module.exports = {launch, chromiumArgs};
