// The page's driver in WebKit: WebKitGTK's MiniBrowser through
// WebKitWebDriver, which speaks plain W3C WebDriver, over Node's own fetch.
// MiniBrowser has no headless mode: it runs on the X display that xvfb-run
// gives, full screen, so that no toolbar keeps the window taller than a
// phone's screen. With no window manager the window has the focus while it
// holds the pointer, which an X server starts at the screen's centre.
//
// What it leaves to the contract: WebDriver sees no network requests, runs
// nothing before a page's own scripts, answers no command while a page is
// loading and sets no font size or colour scheme, and MiniBrowser's window
// is the X display's screen; nor does it slow the CPU down, nor follow a
// window that a page opens.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const {setTimeout: sleep} = require('node:timers/promises');
const {driver, kWaitMs} = require('./driver.js');
const {watchSource, reportExpression, watchedReport} = require('./policy.js');
const {freePort} = require('./servers.js');

const kStepTimeoutMs = 60000;
const kPhone = {width: 393, height: 851};
// WebDriver's keys: Enter, Control and Tab.
const kEnter = '\uE007';
const kControl = '\uE009';
const kTab = '\uE004';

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

// Each of a tab's actions is given {send, watch}: `send` takes every command
// but a navigation into the game's frame where the tab is framed.

// A script's result comes back as one JSON string: WebDriver is slow to
// serialise a large object.
async function evaluate({send}, fn, ...args) {
  const script =
    `return Promise.resolve((${fn}).apply(null, arguments))` +
    '.then((result) => JSON.stringify(result === undefined ? null : result));';
  return JSON.parse(await send('POST', '/execute/sync', {script, args}));
}

async function waitFor(tab, fn, ...args) {
  const deadline = Date.now() + kWaitMs;
  // A poll that its document's unload cuts short, as a reload's does, has
  // only not held yet, as puppeteer's waits take it.
  const poll = () =>
    evaluate(tab, fn, ...args).catch((error) => {
      if (!/before the unload event/.test(error.message)) {
        throw error;
      }
      return false;
    });
  while (!(await poll())) {
    if (Date.now() > deadline) {
      throw new Error(`waiting for ${fn} timed out`);
    }
    await sleep(25);
  }
}

const find = async ({send}, selector) =>
  Object.values(await send('POST', '/element', {using: 'css selector', value: selector}))[0];

// Keys as a keyboard gives them, to whatever has the focus, as a player's
// keys go: each of `keys` pressed and let go in turn, with `held` pressed
// before them and let go after. Element send keys would first give the
// input the focus, which a page that lost it must not be given.
async function pressKeys({send}, keys, held = []) {
  const down = (value) => ({type: 'keyDown', value});
  const up = (value) => ({type: 'keyUp', value});
  await send('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          ...held.map(down),
          ...keys.flatMap((value) => [down(value), up(value)]),
          ...[...held].reverse().map(up),
        ],
      },
    ],
  });
  await send('DELETE', '/actions');
}

// WebDriver runs nothing before a page's own scripts: a watched page is
// watched from the end of its loading on.
async function watched({send, watch}, navigation) {
  await navigation;
  if (watch) {
    await send('POST', '/execute/sync', {script: watchSource, args: []});
  }
}

const kTabActions = {
  goto: (tab, url) => watched(tab, tab.send('POST', '/url', {url})),
  reload: (tab) => watched(tab, tab.send('POST', '/refresh', {})),
  evaluate,
  inject: ({send}, source) => send('POST', '/execute/sync', {script: `${source}\nreturn null;`, args: []}),
  waitFor: (tab, fn, ...args) => waitFor(tab, fn, ...args),
  evaluateTab: (tab, fn, ...args) => evaluate({send: tab.sendToTab}, fn, ...args),
  waitForTab: (tab, fn, ...args) => waitFor({send: tab.sendToTab}, fn, ...args),
  typeText: (tab, text) => pressKeys(tab, [...text]),
  typeLine: (tab, text) => pressKeys(tab, [...text, kEnter]),
  // Text sent as keys loses what is beyond the keyboard (an emoji): it is
  // committed as an input method commits it, into the element with the
  // focus, as the Enter after it goes.
  async commitLine(tab, text) {
    await evaluate(
      tab,
      (text) => {
        for (const character of text) {
          document.execCommand('insertText', false, character);
        }
      },
      text,
    );
    await pressKeys(tab, [kEnter]);
  },
  pressCtrlD: (tab) => pressKeys(tab, ['d'], [kControl]),
  pressTab: (tab) => pressKeys(tab, [kTab]),
  async click(tab, selector) {
    await tab.send('POST', `/element/${await find(tab, selector)}/click`, {});
  },
  // The first screenshot of a session can show an older frame: two frames
  // drawn first.
  async screenshot(tab, path) {
    await evaluate(tab, () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    fs.writeFileSync(path, Buffer.from(await tab.send('GET', '/screenshot'), 'base64'));
  },
  async problems({send}) {
    const script = `return JSON.stringify({report: ${reportExpression}, where: location.href});`;
    const {report, where} = JSON.parse(await send('POST', '/execute/sync', {script, args: []}));
    return watchedReport(report, where);
  },
};

// The commands that act on the tab itself, and leave a frame it was in.
const kTabCommands = ['/url', '/refresh'];

async function launch(name, executablePath) {
  const port = await freePort();
  const webDriver = spawn('WebKitWebDriver', [`--port=${port}`], {stdio: 'ignore'});
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + kStepTimeoutMs;
  for (;;) {
    try {
      if ((await command(base, 'GET', '/status')).ready) {
        break;
      }
    } catch (error) {
      if (Date.now() > deadline) {
        webDriver.kill();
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
  const tabs = [];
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
  return driver({
    // Always a phone's size: the window is the screen.
    abilities: {phone: true, watch: true, framed: true},
    async newTab({watch = false, framed = false}) {
      const {handle} = await send('POST', '/window/new', {type: 'tab'});
      if (blank) {
        await closeTab(blank);
        blank = null;
      }
      // Into the frame once the tab is the current one again, or after a
      // navigation.
      let inFrame = false;
      const tab = {
        handle,
        watch,
        async send(method, path, body) {
          if (await switchTo(handle)) {
            inFrame = false;
          }
          if (kTabCommands.includes(path)) {
            inFrame = false;
          } else if (framed && !inFrame) {
            // The first frame of each, as deep as frames go, by the
            // element's reference as WebDriver gave it.
            for (;;) {
              const [frame] = await send('POST', '/elements', {using: 'css selector', value: 'iframe'});
              if (!frame) {
                break;
              }
              await send('POST', '/frame', {id: frame});
            }
            inFrame = true;
          }
          return send(method, path, body);
        },
        // A command to the tab's own page, out of any frame.
        async sendToTab(method, path, body) {
          if (!(await switchTo(handle)) && inFrame) {
            await send('POST', '/frame', {id: null});
          }
          inFrame = false;
          return send(method, path, body);
        },
      };
      tabs.push(tab);
      return tab;
    },
    tab: {
      ...kTabActions,
      async close(tab) {
        tabs.splice(tabs.indexOf(tab), 1);
        if (tabs.length === 0) {
          blank = (await send('POST', '/window/new', {type: 'tab'})).handle;
        }
        await closeTab(tab.handle);
        await switchTo(blank ?? tabs[0].handle);
      },
    },
    async close() {
      try {
        await command(base, 'DELETE', `/session/${session.sessionId}`);
      } finally {
        webDriver.kill();
      }
    },
  });
}

module.exports = {launch};
