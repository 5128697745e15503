// The time from navigation to the page's first prompt, against the same page
// with no game: its static twin, every script removed and the opening lines
// already in the transcript. Both open from disk in fresh tabs of one
// headless browser, alternately, after one of each to warm up; each pair
// gives a ratio of page to twin, and the median of the ratios is the figure.
// A prompt counts as shown once the frame that holds it has been drawn: the
// end of the task after the next animation frame. Then Lighthouse's
// Performance score for the site, gzipped from a local server, as a phone
// and as a desktop. bench/web runs it:
//
//   node bench/first_prompt.js PAGE SITE CHROMIUM FIREFOX
//
// Exits with 1 when a target is missed.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {launch: launchDriver} = require('../tests/web/puppeteer_driver.js');
const {serveSite} = require('../tests/web/site_server.js');

const kPairs = 11;
const kRatioTarget = 1.10;
const kScoreTarget = 100;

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

function writeTwin(html, transcript) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-twin-'));
  const twin = html.replace(/<script\b[^>]*>[\s\S]*?<\/script\s*>/gi, '')
      .replace(/(<div id="transcript"[^>]*>)(<\/div>)/, (_, open, close) => open + transcript + close);
  if (!twin.includes(transcript) || /<script\b/i.test(twin)) {
    throw new Error('the twin could not be made from the page');
  }
  const file = path.join(folder, 'twin.html');
  fs.writeFileSync(file, twin);
  return {folder, url: pathToFileURL(file).href};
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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function firstPrompt(name, executablePath) {
  const browser = await launch(name, executablePath);
  try {
    const pageUrl = pathToFileURL(pagePath).href;
    const {html, prompt} = await opening(browser, pageUrl);
    const twin = writeTwin(fs.readFileSync(pagePath, 'utf8'), html);
    try {
      await timeOnce(browser, pageUrl, prompt);
      await timeOnce(browser, twin.url, prompt);
      const pairs = [];
      for (let pair = 0; pair < kPairs; pair++) {
        const page = await timeOnce(browser, pageUrl, prompt);
        const twinTime = await timeOnce(browser, twin.url, prompt);
        pairs.push({page, twin: twinTime, ratio: page / twinTime});
      }
      const ratios = pairs.map(({ratio}) => ratio);
      return {
        page: median(pairs.map(({page}) => page)),
        twin: median(pairs.map(({twin: time}) => time)),
        ratio: median(ratios),
        spread: [Math.min(...ratios), Math.max(...ratios)],
      };
    } finally {
      fs.rmSync(twin.folder, {recursive: true, force: true});
    }
  } finally {
    await browser.close();
  }
}

async function performanceScores() {
  const {default: lighthouse} = await import(pathToFileURL(require.resolve('lighthouse')).href);
  const {default: desktop} = await import(pathToFileURL(require.resolve('lighthouse/core/config/desktop-config.js')).href);
  const site = await serveSite(siteDir, '/peruko-quiz/');
  const browser = await launch('chrome', chromium);
  try {
    const scores = {};
    for (const [formFactor, config] of [['mobile', undefined], ['desktop', desktop]]) {
      const tab = await browser.newPage();
      const {lhr} = await lighthouse(site.url, {logLevel: 'error', onlyCategories: ['performance']}, config, tab);
      const metric = (id) => lhr.audits[id].displayValue;
      scores[formFactor] = {
        score: Math.round(lhr.categories.performance.score * 100),
        details: `FCP ${metric('first-contentful-paint')}, LCP ${metric('largest-contentful-paint')}, ` +
                 `TBT ${metric('total-blocking-time')}, CLS ${metric('cumulative-layout-shift')}`,
      };
      await tab.close();
    }
    return scores;
  } finally {
    await browser.close();
    await site.close();
  }
}

async function main() {
  let missed = false;
  console.log(`From disk to the first prompt drawn: ${kPairs} pairs of fresh tabs, page and twin alternately`);
  console.log(`${'browser'.padEnd(10)} ${'page (ms)'.padStart(10)} ${'twin (ms)'.padStart(10)} ${'ratio'.padStart(6)}  spread`);
  for (const [name, label, executable] of [['chrome', 'chromium', chromium], ['firefox', 'firefox', firefox]]) {
    if (!executable) {
      console.log(`${label.padEnd(10)} missing`);
      missed = true;
      continue;
    }
    const {page, twin, ratio, spread} = await firstPrompt(name, executable);
    console.log(`${label.padEnd(10)} ${page.toFixed(1).padStart(10)} ${twin.toFixed(1).padStart(10)} ` +
                `${ratio.toFixed(2).padStart(6)}  ${spread.map((value) => value.toFixed(2)).join('-')}`);
    missed ||= !(ratio <= kRatioTarget);
  }
  if (chromium) {
    console.log('Lighthouse Performance, the site gzipped from a local server:');
    for (const [formFactor, {score, details}] of Object.entries(await performanceScores())) {
      console.log(`  ${formFactor.padEnd(8)} ${String(score).padStart(3)}  (${details})`);
      missed ||= score < kScoreTarget;
    }
  }
  console.log(`targets: median ratio at or below ${kRatioTarget.toFixed(2)}, Performance ${kScoreTarget}`);
  console.log(missed ? 'a target was missed' : 'all targets met');
  process.exitCode = missed ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
