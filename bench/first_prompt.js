// The time from navigation to the page's first prompt, against the same page
// with no game: its static twin, every script removed, whose transcript
// holds the opening as the built page does. Beside it, the twin against a
// copy of itself, byte for byte: the control, whose ratio would be 1.00 on
// a machine without noise, so that a run shows its own. All three open from
// disk in fresh tabs of one headless browser, in each round in another
// order, after one of each to warm up; each round gives a ratio of page to
// twin and one of copy to twin, and the medians of the ratios are the
// figures. A prompt counts as shown once the frame that holds it has been
// drawn: the end of the task after the next animation frame. Then
// Lighthouse's Performance score for the site, gzipped from a local server,
// as a phone and as a desktop: the median of five runs each, each in a
// fresh browser as Lighthouse's own command runs it, since one run's score
// varies with the machine, as Lighthouse's guidance says; a browser kept
// for run after run scores lower each time.
// bench/web runs it:
//
//   node bench/first_prompt.js PAGE SITE CHROMIUM FIREFOX
//
// Exits with 1 when a target is missed, or when the control's median is so
// far from 1.00 that the run cannot tell.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {launch: launchDriver} = require('../tests/web/puppeteer_driver.js');
const {serveSite} = require('../tests/web/servers.js');
const {staticTwin, median, spread} = require('./twin.js');

const kRounds = 150;
const kRatioTarget = 1.05;
const kControlTolerance = 0.03;
const kScoreTarget = 100;
const kLighthouseRuns = 5;

const [pagePath, siteDir, chromium, firefox] = process.argv.slice(2);

// Runs in each tab before the page: notes when `prompt` is first drawn.
function watchPrompt(prompt) {
  const observer = new MutationObserver(() => {
    if (document.getElementById('transcript')?.textContent.includes(prompt)) {
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          window.firstPromptDrawn = performance.now();
        };
        channel.port2.postMessage(null);
      });
    }
  });
  observer.observe(document, {childList: true, subtree: true, characterData: true});
}

// A headless browser as the page's tests launch it.
const launch = async (name, executablePath) => (await launchDriver(name, executablePath)).raw;

// The opening as the page shows it while the game waits for its first line:
// the transcript once it has not changed for half a second.
async function opening(browser, url) {
  const tab = await browser.newPage();
  await tab.goto(url);
  let shown = null;
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    const now = await tab.$eval('#transcript', (element) => element.innerHTML);
    if (now !== '' && now === shown) {
      break;
    }
    shown = now;
  }
  const text = await tab.$eval('#transcript', (element) => element.textContent);
  await tab.close();
  return {html: shown, prompt: text.trimEnd().split('\n').pop()};
}

// The twin and its copy, in a folder of their own.
function writeTwins(html, transcript) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-twin-'));
  const twin = staticTwin(html, transcript);
  const urls = ['twin.html', 'copy.html'].map((name) => {
    fs.writeFileSync(path.join(folder, name), twin);
    return pathToFileURL(path.join(folder, name)).href;
  });
  return {folder, twin: urls[0], copy: urls[1]};
}

async function timeOnce(browser, url, prompt) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(`(${watchPrompt})(${JSON.stringify(prompt)})`);
  await tab.goto(url);
  const handle = await tab.waitForFunction(() => window.firstPromptDrawn, {timeout: 20000});
  const milliseconds = await handle.jsonValue();
  await tab.close();
  return milliseconds;
}

// Every order of the three, taken in turn, so that each comes before each
// other as often as after it.
const kOrders = [
  ['page', 'twin', 'copy'],
  ['page', 'copy', 'twin'],
  ['twin', 'page', 'copy'],
  ['twin', 'copy', 'page'],
  ['copy', 'page', 'twin'],
  ['copy', 'twin', 'page'],
];

async function firstPrompt(name, executablePath) {
  const browser = await launch(name, executablePath);
  try {
    const pageUrl = pathToFileURL(pagePath).href;
    const {html, prompt} = await opening(browser, pageUrl);
    const twins = writeTwins(fs.readFileSync(pagePath, 'utf8'), html);
    try {
      const urls = {page: pageUrl, twin: twins.twin, copy: twins.copy};
      for (const url of Object.values(urls)) {
        await timeOnce(browser, url, prompt);
      }
      const rounds = [];
      for (let round = 0; round < kRounds; round++) {
        const times = {};
        for (const which of kOrders[round % kOrders.length]) {
          times[which] = await timeOnce(browser, urls[which], prompt);
        }
        rounds.push({...times, ratio: times.page / times.twin, control: times.copy / times.twin});
      }
      const ratios = rounds.map(({ratio}) => ratio);
      const controls = rounds.map(({control}) => control);
      return {
        page: median(rounds.map(({page}) => page)),
        twin: median(rounds.map(({twin}) => twin)),
        ratio: median(ratios),
        spread: spread(ratios),
        control: median(controls),
        controlSpread: spread(controls),
      };
    } finally {
      fs.rmSync(twins.folder, {recursive: true, force: true});
    }
  } finally {
    await browser.close();
  }
}

async function performanceScores() {
  const {default: lighthouse} = await import(pathToFileURL(require.resolve('lighthouse')).href);
  const {default: desktop} = await import(
    pathToFileURL(require.resolve('lighthouse/core/config/desktop-config.js')).href
  );
  const site = await serveSite(siteDir, '/peruko-quiz/');
  try {
    const scores = {};
    for (const [formFactor, config] of [
      ['mobile', undefined],
      ['desktop', desktop],
    ]) {
      const runs = [];
      for (let run = 0; run < kLighthouseRuns; run++) {
        const browser = await launch('chrome', chromium);
        try {
          const tab = await browser.newPage();
          const {lhr} = await lighthouse(site.url, {logLevel: 'error', onlyCategories: ['performance']}, config, tab);
          const metric = (id) => lhr.audits[id].displayValue;
          runs.push({
            score: Math.round(lhr.categories.performance.score * 100),
            details:
              `FCP ${metric('first-contentful-paint')}, LCP ${metric('largest-contentful-paint')}, ` +
              `TBT ${metric('total-blocking-time')}, CLS ${metric('cumulative-layout-shift')}`,
          });
        } finally {
          await browser.close();
        }
      }
      runs.sort((a, b) => a.score - b.score);
      scores[formFactor] = {...runs[Math.floor(runs.length / 2)], low: runs[0].score, high: runs.at(-1).score};
    }
    return scores;
  } finally {
    await site.close();
  }
}

async function main() {
  let missed = false;
  let noisy = false;
  const range = ([low, high]) => `${low.toFixed(2)}-${high.toFixed(2)}`;
  console.log(`From disk to the first prompt drawn: ${kRounds} rounds of fresh tabs, page, twin and its copy`);
  console.log(
    `${'browser'.padEnd(10)} ${'page (ms)'.padStart(10)} ${'twin (ms)'.padStart(10)} ${'ratio'.padStart(6)}  ` +
      `${'spread'.padEnd(9)}  ${'control'.padStart(7)}  spread`,
  );
  for (const [name, label, executable] of [
    ['chrome', 'chromium', chromium],
    ['firefox', 'firefox', firefox],
  ]) {
    if (!executable) {
      console.log(`${label.padEnd(10)} missing`);
      missed = true;
      continue;
    }
    const result = await firstPrompt(name, executable);
    console.log(
      `${label.padEnd(10)} ${result.page.toFixed(1).padStart(10)} ${result.twin.toFixed(1).padStart(10)} ` +
        `${result.ratio.toFixed(2).padStart(6)}  ${range(result.spread).padEnd(9)}  ` +
        `${result.control.toFixed(2).padStart(7)}  ${range(result.controlSpread)}`,
    );
    missed ||= !(result.ratio <= kRatioTarget);
    noisy ||= !(Math.abs(result.control - 1) <= kControlTolerance);
  }
  if (chromium) {
    console.log(`Lighthouse Performance, the site gzipped from a local server: the median of ${kLighthouseRuns} runs`);
    for (const [formFactor, {score, details, low, high}] of Object.entries(await performanceScores())) {
      console.log(
        `  ${formFactor.padEnd(8)} ${String(score).padStart(3)}  (runs ${low}-${high}; median run ${details})`,
      );
      missed ||= score < kScoreTarget;
    }
  }
  console.log(
    `targets: median ratio at or below ${kRatioTarget.toFixed(2)}, Performance ${kScoreTarget}; ` +
      `the control's median within ${kControlTolerance.toFixed(2)} of 1.00`,
  );
  if (noisy) {
    console.log('the control is off: the machine was too busy for this run to tell; run it again on an idle machine');
  }
  console.log(missed ? 'a target was missed' : noisy ? 'no verdict' : 'all targets met');
  process.exitCode = missed || noisy ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
