// What the page's cases ask of a browser, one contract for every browser,
// as web-platform-tests' testdriver.js is: each action declared here once,
// with what a backend that does not perform it cannot do, and beneath it a
// backend for each kind of browser, puppeteer's in Chromium and Firefox
// (puppeteer_driver.js) and WebDriver's in WebKit (webdriver_driver.js),
// overriding what it can. An action that a backend leaves rejects with
// "cannot: …"; a case asks `can` before it needs one and is skipped with
// that reason, or, where the action only sharpens it, goes on without it
// (slowedDown).
'use strict';

const kBrowserActions = {
  // open(url, options): a new tab at `url`, made as `options` say before
  // its page loads, each of them an ability below.
  open: 'open a tab',
  close: 'close the browser',
};

// `fn` in evaluate and waitFor runs in the page, with `args` as plain data;
// keys go to whatever has the focus.
const kTabActions = {
  goto: 'load a page in the tab',
  reload: "reload the tab's page",
  evaluate: 'run a function in the page and give back what it gives',
  inject: 'run a script in the page',
  // Polled on a timer, since a tab behind another draws no frames; kWaitMs
  // at the most.
  waitFor: 'wait until a function holds in the page',
  typeText: 'type text as keys',
  typeLine: 'type a line and press Enter',
  commitLine: 'commit a line as an input method commits it, then press Enter',
  pressTab: 'press Tab',
  pressCtrlD: 'press Ctrl+D',
  click: 'click on an element',
  // The page of the tab itself, around the game's frame or the window that
  // it opened.
  evaluateTab: "run a function in the tab's own page and give back what it gives",
  waitForTab: "wait until a function holds in the tab's own page",
  screenshot: 'save what the tab shows as a PNG file',
  slowDown: "slow the CPU down as a slow phone's is, `rate` times",
  requests: 'see the requests that the page made',
  // What the page's policy refused and every error, the browser's own
  // messages among them where the backend hears them: {violations, errors}.
  problems: "report what the page's policy refused and its errors",
  close: 'close the tab',
};

// How long a wait waits, in every backend, before it fails.
const kWaitMs = 20000;

// What a backend does beyond an action of its own, each overridden with
// `true`: the options of open that it takes, and its tabs' answers to
// actions while a page is still loading.
const kAbilities = {
  phone: "show the page on a phone's screen, touch and all",
  viewport: "show the page on a screen of the case's own size",
  fontSize: "give the page the player's own default font size",
  colorScheme: 'tell the page the colour scheme that the player chose',
  watch: 'watch the page for what its policy refuses and for its errors',
  early: "run a script of the case's own in each new document, before the page's own",
  framed: 'play the game in the first frame of the page, as deep as frames go',
  opened: 'play the game in a window that the page opens',
  actWhileLoading: 'act on a page while it is loading',
};

function declared(action) {
  const why = kAbilities[action] ?? kTabActions[action] ?? kBrowserActions[action];
  if (!why) {
    throw new Error(`the driver's contract has no ${action}`);
  }
  return why;
}

// Why a backend that leaves `action` cannot perform it.
const cannot = (action) => `cannot: ${declared(action)}`;

// The abilities that options of open ask for: those given a value.
const asked = (options) => Object.keys(options).filter((option) => ![undefined, null, false].includes(options[option]));

const refused = (action) => () => Promise.reject(Object.assign(new Error(cannot(action)), {name: 'Cannot'}));

// A game's reload inside a frame is done from inside it, since a host page
// cannot reload a frame of another origin, and waits for the new document.
async function reloadFrame(tab) {
  await tab.evaluate(() => {
    window.reloading = true;
    setTimeout(() => location.reload());
  });
  await tab.waitFor(() => !window.reloading && document.readyState !== 'loading');
}

// A browser's driver from its backend: `newTab(options)` resolves to a tab
// of the backend's own, which each of `tab`'s actions takes first;
// `abilities` are those it has; `raw`, the backend's own browser beneath it,
// and `raw` of a backend's tab, are for the tests that only that backend
// runs.
function driver({raw, newTab, close, tab: tabActions, abilities = {}}) {
  for (const action of [...Object.keys(tabActions), ...Object.keys(abilities)]) {
    declared(action);
  }
  const browserActions = {open: newTab, close};
  const can = (action) => {
    declared(action);
    const own = action in kAbilities ? abilities : action in kTabActions ? tabActions : browserActions;
    return Boolean(own[action]);
  };
  const tabOf = (own, {framed}) => {
    const tab = {raw: own.raw, can};
    for (const action of Object.keys(kTabActions)) {
      tab[action] = tabActions[action] ? (...args) => tabActions[action](own, ...args) : refused(action);
    }
    if (framed) {
      tab.reload = () => reloadFrame(tab);
    }
    return tab;
  };
  return {
    raw,
    can,
    open: newTab
      ? async (url, options = {}) => {
          const lacking = asked(options).find((option) => !can(option));
          if (lacking) {
            return refused(lacking)();
          }
          const tab = tabOf(await newTab(options), options);
          await tab.goto(url);
          return tab;
        }
      : refused('open'),
    close: close ?? refused('close'),
  };
}

// The tab's CPU slowed down `rate` times where its backend can; elsewhere
// the case, sound at full speed too, runs so and says so. Resolves to what
// brings the CPU back.
async function slowedDown(tab, t, rate) {
  if (!tab.can('slowDown')) {
    t.diagnostic(`the CPU is not slowed: ${cannot('slowDown')}`);
    return async () => {};
  }
  await tab.slowDown(rate);
  return () => tab.slowDown(1);
}

module.exports = {driver, cannot, asked, slowedDown, kWaitMs};
