// The page's driver in Chromium and Firefox, over puppeteer: the browser's
// own remote control, which types and commits text as a player's keyboard
// and input method do.
'use strict';

const puppeteer = require('puppeteer-core');
const {watchSource, reportExpression} = require('./policy.js');
const {reloadFrame} = require('./frames.js');

const kTimeoutMs = 20000;

// A tab, or with `framed` the game inside the tab's first frame, as deep as
// frames go, or with `opened` the game in a window that the tab opened: keys
// go to whatever has the focus, everything else into the game's document;
// the tab's own is reached by evaluateTab and waitForTab.
function wrapPage(name, tab, errors, {framed = false, opened = null} = {}) {
  const page = opened ?? tab;
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const deepest = () => {
    let frame = page.mainFrame();
    while (frame.childFrames().length > 0) {
      frame = frame.childFrames()[0];
    }
    return frame;
  };
  const target = framed ? deepest : () => page;
  const wrapped = {
    raw: page,
    goto: (url) => page.goto(url),
    reload: framed ? () => reloadFrame(wrapped) : () => page.reload(),
    evaluate: (fn, ...args) => target().evaluate(fn, ...args),
    inject: (source) => target().evaluate(source),
    // Polled on a timer: a tab behind another draws no frames to poll on.
    waitFor: (fn, ...args) => target().waitForFunction(fn, {timeout: kTimeoutMs, polling: 50}, ...args),
    evaluateTab: (fn, ...args) => tab.evaluate(fn, ...args),
    waitForTab: (fn, ...args) => tab.waitForFunction(fn, {timeout: kTimeoutMs, polling: 50}, ...args),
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
    close: async () => {
      if (opened && !opened.isClosed()) {
        await opened.close();
      }
      await tab.close();
    },
  };
  return wrapped;
}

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

async function launch(name, executablePath) {
  const args = [];
  if (name === 'chrome') {
    // Nothing of the browser's own reaches for the network; as root,
    // Chromium starts only without its sandbox.
    args.push(
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    );
    if (process.getuid?.() === 0) {
      args.push('--no-sandbox');
    }
  }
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
  return {
    raw: browser,
    cannot: {},
    // A new tab; a phone's is a Pixel 5's screen, touch and all, and a
    // `viewport` one of puppeteer's viewports. `fontSize` is the player's
    // default font size in CSS px and `colorScheme` the scheme they chose,
    // 'light' or 'dark'. A watched tab keeps what its policy refuses and its
    // errors from before its own scripts run; `early` is a script of the
    // test's own that runs there too. A framed one is a page that shows the
    // game in its first frame.
    async open(
      url,
      {
        phone = false,
        viewport = null,
        fontSize = null,
        colorScheme = null,
        watch = false,
        early = null,
        framed = false,
        opened = false,
      } = {},
    ) {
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
      if (opened) {
        const popup = new Promise((resolve) => page.once('popup', resolve));
        await page.goto(url);
        return wrapPage(name, page, errors, {opened: await popup});
      }
      const wrapped = wrapPage(name, page, errors, {framed});
      await wrapped.goto(url);
      return wrapped;
    },
    close: async () => {
      await Promise.all([...settled.values()].map(async (started) => (await started).close()));
      await browser.close();
    },
  };
}

module.exports = {launch};
