// The reply to Enter on a slow phone: from the Enter's keydown (the event's
// own time) to the first animation frame after the transcript changed, in
// headless Chromium with its CPU slowed 4 times, as Lighthouse's phone; and
// beside it the page's own work for the Enter, from the keydown to the
// transcript's last change, where the browser has yet to draw it. The page
// is held against a control of its own shape: its static twin (the built page
// with no script, bench/twin.js), whose one script, where the page's own
// stands, appends the turn that the page's game answers with, in the same
// elements, from its own submit listener at once: the page as it would be if
// the game's reply cost nothing. Each load is a fresh tab, the page's and
// the control's in turn, after one of each to warm up; in each a player who
// reads the prompt a second before typing a line enters "1", the
// difficulty, then "2", a question. The figures are the medians of each
// Enter over the loads, with the spread of each: the latency's ratio of page
// to control, and how much longer the page's own work takes than the
// control's. bench/web runs it:
//
//   node bench/first_enter.js PAGE CHROMIUM
//
// Exits with 1 when a target is missed.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {launch: launchDriver} = require('../tests/web/puppeteer_driver.js');
const {staticTwin, median, spread} = require('./twin.js');

// Enough loads that a median tells 0.05 of the ratio apart: one load's
// latency swings by half of it.
const kLoads = 45;
const kCpuSlowdown = 4;
const kRatioTarget = 1.2;
const kWorkTargetMs = 0.3;
// A player reads the prompt before typing: the time from its being shown
// to the line typed.
const kReadingMs = 1000;
const kLines = ['1', '2'];
const kTimeoutMs = 20000;

const [pagePath, chromium] = process.argv.slice(2);

// Runs in each tab before its page: for each Enter, the time from its
// keydown to the transcript's last change before the next animation frame,
// as the observer hears each change once the task that made it is done
// with it, and to that frame, awaited with `window.drawnAfter(count)` as
// [latency, work]. The last change, not the first: the page echoes the
// line where the game reads it, then the game answers in the same task,
// and at a game's first Enter both go into the opening that the page
// already shows, each heard on its own.
function watchEnter() {
  const times = [];
  const works = [];
  const waiting = [];
  let pressed = null;
  let changed = null;
  addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Enter') {
        pressed = event.timeStamp;
      }
    },
    true,
  );
  const inTranscript = (node) =>
    (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)?.closest('#transcript');
  new MutationObserver((records) => {
    if (pressed === null || !records.some(({target}) => inTranscript(target))) {
      return;
    }
    const first = changed === null;
    changed = performance.now();
    if (!first) {
      return;
    }
    requestAnimationFrame(() => {
      const from = pressed;
      works.push(changed - from);
      times.push(performance.now() - from);
      pressed = null;
      changed = null;
      waiting.splice(0).forEach((check) => check());
    });
  }).observe(document, {childList: true, subtree: true, characterData: true});
  window.drawnAfter = (count) =>
    new Promise((resolve) => {
      const check = () => (times.length >= count ? resolve([times[count - 1], works[count - 1]]) : waiting.push(check));
      check();
    });
}

const launch = async (executablePath) => (await launchDriver('chrome', executablePath)).raw;

const waitReady = (tab) =>
  tab.waitForFunction(
    () =>
      document.getElementById('transcript')?.textContent.trimEnd().endsWith('(1～2)') &&
      document.activeElement?.id === 'line',
    {timeout: kTimeoutMs, polling: 50},
  );

// One load of `url` at the phone's speed: for each line, its Enter to its
// turn drawn and to the transcript's last change, in milliseconds.
async function timeLoad(browser, url) {
  const tab = await browser.newPage();
  try {
    await tab.emulateCPUThrottling(kCpuSlowdown);
    await tab.evaluateOnNewDocument(`(${watchEnter})()`);
    await tab.goto(url);
    await waitReady(tab);
    const times = [];
    for (const [index, line] of kLines.entries()) {
      await new Promise((resolve) => setTimeout(resolve, kReadingMs));
      await tab.keyboard.type(line);
      await tab.keyboard.press('Enter');
      times.push(await tab.evaluate((count) => window.drawnAfter(count), index + 1));
    }
    return times;
  } finally {
    await tab.close();
  }
}

// The page's transcript as it first shows it, and the turn that each line
// adds to it: the echo of the line, then the game's answer.
async function learnTurns(browser, url) {
  const tab = await browser.newPage();
  try {
    await tab.goto(url);
    await waitReady(tab);
    const shown = await tab.$eval('#transcript', (element) => element.innerHTML);
    const before = await tab.$eval('#transcript', (element) => element.childElementCount);
    const turns = [];
    for (const [index, line] of kLines.entries()) {
      await tab.keyboard.type(line);
      await tab.keyboard.press('Enter');
      const count = before + index + 1;
      await tab.waitForFunction(
        (count) => document.getElementById('transcript').childElementCount === count,
        {timeout: kTimeoutMs},
        count,
      );
      turns.push(
        await tab.$eval('#transcript', (element) => {
          const turn = element.lastElementChild;
          const typed = turn.querySelector('.typed').textContent;
          return [typed, turn.textContent.slice(typed.length)];
        }),
      );
      if (turns.at(-1)[0] !== `${line}\n`) {
        throw new Error(`the page's turn for ${line} does not begin with its echo: ${JSON.stringify(turns.at(-1))}`);
      }
    }
    return {shown, turns};
  } finally {
    await tab.close();
  }
}

// Runs in the control: each submit appends the next of the page's turns at
// once, its echo the line typed.
function controlScript(turns) {
  return `(() => {
  'use strict';
  const turns = ${JSON.stringify(turns.map(([, answer]) => answer))};
  addEventListener('submit', (event) => {
    event.preventDefault();
    const field = document.getElementById('line');
    const line = document.createElement('span');
    line.className = 'typed';
    line.textContent = field.value + '\\n';
    field.value = '';
    const turn = document.createElement('div');
    turn.append(line, turns.shift() ?? '');
    document.getElementById('transcript').append(turn);
  });
})();`;
}

// The control, the page's twin with its script where the page's own stands,
// right after the policy, which allows it alone.
function writeControl(html, shown, turns) {
  const script = controlScript(turns);
  const hash = `'sha256-${crypto.createHash('sha256').update(script, 'utf8').digest('base64')}'`;
  const policy = /<meta http-equiv="Content-Security-Policy" content="[^"]*">/;
  const twin = staticTwin(html, shown);
  if (!policy.test(twin)) {
    throw new Error("the page has no policy to put the control's script after");
  }
  const control = twin.replace(
    policy,
    (meta) => `${meta.replace(/script-src [^;"]*/, `script-src ${hash}`)}\n<script>${script}</script>`,
  );
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-control-'));
  fs.writeFileSync(path.join(folder, 'control.html'), control);
  return {folder, url: pathToFileURL(path.join(folder, 'control.html')).href};
}

async function main() {
  const browser = await launch(chromium);
  let control = null;
  try {
    const pageUrl = pathToFileURL(pagePath).href;
    const {shown, turns} = await learnTurns(browser, pageUrl);
    control = writeControl(fs.readFileSync(pagePath, 'utf8'), shown, turns);
    const urls = {page: pageUrl, control: control.url};
    for (const url of Object.values(urls)) {
      await timeLoad(browser, url);
    }
    const loads = {page: [], control: []};
    for (let load = 0; load < kLoads; load++) {
      for (const which of load % 2 === 0 ? ['page', 'control'] : ['control', 'page']) {
        loads[which].push(await timeLoad(browser, urls[which]));
      }
    }
    console.log(
      `Enter to the turn drawn at CPU ${kCpuSlowdown}x in headless Chromium: ${kLoads} loads each ` +
        'of the page and its control, in turn',
    );
    let missed = false;
    // One table of each Enter's figure `part` of a load (0 its latency, 1
    // its work): the medians of page and control to `digits` places, with
    // their spreads to one place fewer, and `compare` of the two medians,
    // which `meets` holds to its target.
    const table = (part, {digits, spreadWidth, last, compare, meets}) => {
      const range = ([low, high]) => `${low.toFixed(digits - 1)}-${high.toFixed(digits - 1)}`;
      console.log(
        `${'Enter'.padEnd(12)} ${'page (ms)'.padStart(10)} ${'spread'.padStart(spreadWidth)} ` +
          `${'control (ms)'.padStart(13)} ${'spread'.padStart(spreadWidth)} ${last.padStart(last.length + 1)}`,
      );
      for (const [index, line] of kLines.entries()) {
        const [page, own] = ['page', 'control'].map((which) => loads[which].map((times) => times[index][part]));
        const value = compare(median(page), median(own));
        console.log(
          `${`${index === 0 ? 'first' : 'next'} ("${line}")`.padEnd(12)} ${median(page).toFixed(digits).padStart(10)} ` +
            `${range(spread(page)).padStart(spreadWidth)} ${median(own).toFixed(digits).padStart(13)} ` +
            `${range(spread(own)).padStart(spreadWidth)} ${value.toFixed(2).padStart(last.length + 1)}`,
        );
        missed ||= !meets(value);
      }
    };
    table(0, {
      digits: 1,
      spreadWidth: 8,
      last: 'ratio',
      compare: (page, own) => page / own,
      meets: (ratio) => ratio <= kRatioTarget,
    });
    console.log('The work of each Enter, from its keydown to the transcript last changed, where it is not drawn yet');
    table(1, {
      digits: 2,
      spreadWidth: 10,
      last: 'longer by',
      compare: (page, own) => page - own,
      meets: (longer) => longer <= kWorkTargetMs,
    });
    console.log(
      `targets: each Enter's median ratio of page to control at or below ${kRatioTarget.toFixed(2)}, ` +
        `and its median work at most ${kWorkTargetMs.toFixed(1)} ms longer than the control's`,
    );
    console.log(missed ? 'a target was missed' : 'all targets met');
    process.exitCode = missed ? 1 : 0;
  } finally {
    await browser.close();
    if (control) {
      fs.rmSync(control.folder, {recursive: true, force: true});
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
