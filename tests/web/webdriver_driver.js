// The page's driver in WebKit: WebKitGTK's MiniBrowser through
// WebKitWebDriver, which speaks plain W3C WebDriver, over Node's own fetch.
// MiniBrowser has no headless mode: it runs on the X display that xvfb-run
// gives, full screen, so that no toolbar keeps the window taller than a
// phone's screen. With no window manager the window has the focus while it
// holds the pointer, which an X server starts at the screen's centre.
'use strict';

const {spawn} = require('node:child_process');
const {watchSource, reportExpression} = require('./policy.js');
const {reloadFrame} = require('./frames.js');
const {freePort} = require('./servers.js');

const kStepTimeoutMs = 60000;
const kWaitTimeoutMs = 20000;
const kPhone = {width: 393, height: 851};
// WebDriver's keys: Enter, Control and Tab.
const kEnter = '\uE007';
const kControl = '\uE009';
const kTab = '\uE004';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One WebDriver command; every one has its own timeout, since a session
// asked for without a display never answers.
async function command(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: {'Content-Type': 'application/json'},
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(kStepTimeoutMs),
  });
  const {value} = await response.json();
  if (!response.ok) {
    throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
  }
  return value;
}

// A tab, or with `framed` the game inside the tab's first frame, which
// `send` takes every command but a navigation into.
function wrapPage(send, watch, framed) {
  // A script's result comes back as one JSON string: WebDriver is slow to
  // serialise a large object.
  const evaluate = async (fn, ...args) => {
    const script =
      `return Promise.resolve((${fn}).apply(null, arguments))` +
      '.then((result) => JSON.stringify(result === undefined ? null : result));';
    return JSON.parse(await send('POST', '/execute/sync', {script, args}));
  };
  const find = async (selector) =>
    Object.values(await send('POST', '/element', {using: 'css selector', value: selector}))[0];
  const field = () => find('#line');
  const enter = async () => send('POST', `/element/${await field()}/value`, {text: kEnter});
  // Keys pressed together, wherever the focus is, and let go in turn.
  const keys = async (pressed) => {
    await send('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            ...pressed.map((value) => ({type: 'keyDown', value})),
            ...[...pressed].reverse().map((value) => ({type: 'keyUp', value})),
          ],
        },
      ],
    });
    await send('DELETE', '/actions');
  };
  // WebDriver runs nothing before a page's own scripts: a watched page is
  // watched from the end of its loading on.
  const watched = async (navigation) => {
    await navigation;
    if (watch) {
      await send('POST', '/execute/sync', {script: watchSource, args: []});
    }
  };
  const wrapped = {
    goto: (url) => watched(send('POST', '/url', {url})),
    reload: framed ? () => reloadFrame(wrapped) : () => watched(send('POST', '/refresh', {})),
    evaluate,
    inject: (source) => send('POST', '/execute/sync', {script: `${source}\nreturn null;`, args: []}),
    async waitFor(fn, ...args) {
      const deadline = Date.now() + kWaitTimeoutMs;
      while (!(await evaluate(fn, ...args))) {
        if (Date.now() > deadline) {
          throw new Error(`waiting for ${fn} timed out`);
        }
        await sleep(25);
      }
    },
    async typeText(text) {
      await send('POST', `/element/${await field()}/value`, {text});
    },
    async typeLine(text) {
      await send('POST', `/element/${await field()}/value`, {text: text + kEnter});
    },
    // Text sent as keys loses what is beyond the keyboard (an emoji): it is
    // committed as an input method commits it.
    async commitLine(text) {
      await evaluate((text) => {
        for (const character of text) {
          document.execCommand('insertText', false, character);
        }
      }, text);
      await enter();
    },
    pressCtrlD: () => keys([kControl, 'd']),
    pressTab: () => keys([kTab]),
    async click(selector) {
      await send('POST', `/element/${await find(selector)}/click`, {});
    },
    // The first screenshot of a session can show an older frame: two frames
    // drawn first.
    async screenshot(path) {
      await evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      require('node:fs').writeFileSync(path, Buffer.from(await send('GET', '/screenshot'), 'base64'));
    },
    requests: null,
    slowDown: null,
    async problems() {
      const report = JSON.parse(
        await send('POST', '/execute/sync', {script: `return JSON.stringify(${reportExpression});`, args: []}),
      );
      if (!report) {
        throw new Error('the policy watch is not installed');
      }
      return report;
    },
  };
  return wrapped;
}

// The commands that act on the tab itself, and leave a frame it was in.
const kTabCommands = ['/url', '/refresh'];

async function launch(name, executablePath) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {stdio: 'ignore'});
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + kStepTimeoutMs;
  for (;;) {
    try {
      if ((await command(base, 'GET', '/status')).ready) {
        break;
      }
    } catch (error) {
      if (Date.now() > deadline) {
        driver.kill();
        throw error;
      }
    }
    await sleep(50);
  }
  const session = await command(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': {binary: executablePath, args: ['--automation', '--full-screen']},
      },
    },
  });
  const send = (method, path, body) => command(base, method, `/session/${session.sessionId}${path}`, body);
  await send('POST', '/window/rect', {x: 0, y: 0, ...kPhone});
  // One tab at a time is shown, full screen, so each page has a tab of its
  // own, as a page's storage belongs to its tab: a new one, with the tab
  // before it closed if that was blank. A page opened beside another is in
  // a tab behind it. The session's own tab is the first blank one.
  const pages = [];
  let blank = await send('GET', '/window');
  let current = blank;
  // Whether it had to switch.
  const switchTo = async (handle) => {
    if (current === handle) {
      return false;
    }
    await send('POST', '/window', {handle});
    current = handle;
    return true;
  };
  const closeTab = async (handle) => {
    await switchTo(handle);
    await send('DELETE', '/window');
    current = null;
  };
  return {
    cannot: {
      requests: 'WebDriver sees no network requests',
      early: "WebDriver runs nothing before a page's own scripts",
      typingWhileLoading: 'WebDriver answers no command while a page is loading',
      settings: "WebDriver sets no font size or colour scheme, and MiniBrowser's window is the X display's screen",
    },
    // Always a phone's size: the window is the screen.
    async open(url, {watch = false, framed = false} = {}) {
      const {handle} = await send('POST', '/window/new', {type: 'tab'});
      if (blank) {
        await closeTab(blank);
        blank = null;
      }
      // Into the frame once the tab is the current one again, or after a
      // navigation.
      let inFrame = false;
      const page = wrapPage(
        async (method, path, body) => {
          if (await switchTo(handle)) {
            inFrame = false;
          }
          if (kTabCommands.includes(path)) {
            inFrame = false;
          } else if (framed && !inFrame) {
            // The element's reference as WebDriver gave it.
            const frame = await send('POST', '/element', {using: 'css selector', value: 'iframe'});
            await send('POST', '/frame', {id: frame});
            inFrame = true;
          }
          return send(method, path, body);
        },
        watch,
        framed,
      );
      page.close = async () => {
        pages.splice(pages.indexOf(page), 1);
        if (pages.length === 0) {
          blank = (await send('POST', '/window/new', {type: 'tab'})).handle;
        }
        await closeTab(handle);
        await switchTo(blank ?? pages[0].handle);
      };
      page.handle = handle;
      pages.push(page);
      await page.goto(url);
      return page;
    },
    async close() {
      try {
        await command(base, 'DELETE', `/session/${session.sessionId}`);
      } finally {
        driver.kill();
      }
    },
  };
}

module.exports = {launch};
