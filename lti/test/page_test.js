// The game in the tool's page, as a learner plays it from a course's page of
// a platform, in a browser: launched in the course's frame through the
// platform's login, a whole game typed into the game's input must show
// the dialogue that a UTF-8 terminal shows (tests/support/print_dialogue,
// which CTest names in PERUKO_DIALOGUE), and its score must reach the
// platform's gradebook as the page reports it, 20 for each question won.
// The browser is puppeteer's (PERUKO_BROWSER and PERUKO_BROWSER_PATH).
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const puppeteer = require('puppeteer-core');
const {startPlatform} = require('./fake_platform.js');
const {registeredTool} = require('./harness.js');

const dialogue = JSON.parse(execFileSync(process.env.PERUKO_DIALOGUE, {encoding: 'utf8'}));
// What the page shows of what the game wrote: its line ends as line breaks.
const shown = (text) => text.replaceAll('\r\n', '\n');
const kTimeoutMs = 20000;

let platform;
let tool;
let browser;

before(async () => {
  platform = await startPlatform();
  ({tool} = await registeredTool(platform));
  const name = process.env.PERUKO_BROWSER;
  browser = await puppeteer.launch({
    browser: name,
    executablePath: process.env.PERUKO_BROWSER_PATH,
    headless: true,
    args: name === 'chrome' ? ['--disable-gpu', '--no-first-run', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])] : [],
  });
});

after(async () => {
  await browser?.close();
  await tool?.stop();
  await platform?.close();
});

// The game's frame, inside the tool's page, inside the course's frame.
async function gameFrame(page) {
  const deadline = Date.now() + kTimeoutMs;
  while (Date.now() < deadline) {
    const frame = page.frames().find((candidate) => candidate.url().endsWith('/game/peruko-quiz.html'));
    if (frame) {
      return frame;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const shownNow = await Promise.all(page.frames().map((frame) => frame.evaluate(() => document.body.innerText)));
  throw new Error(`no game's frame: ${page.frames().map((frame) => frame.url())}: ${shownNow}\n${tool.log()}`);
}

const transcript = (frame) => frame.evaluate(() => document.getElementById('transcript').textContent);

async function waitShown(frame, text) {
  try {
    await frame.waitForFunction(
      (text) => document.getElementById('transcript').textContent.includes(text),
      {timeout: kTimeoutMs, polling: 50},
      text,
    );
  } catch (error) {
    throw new Error(`waiting for ${JSON.stringify(text.slice(-80))}: shown ${JSON.stringify((await transcript(frame)).slice(-200))}`, {
      cause: error,
    });
  }
}

async function waitFor(what, holds) {
  const deadline = Date.now() + kTimeoutMs;
  while (!holds()) {
    if (Date.now() > deadline) {
      throw new Error(`waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test("a learner's whole game in the tool's page, in the course's frame, shows the game's own dialogue and grades it", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Chromium says that it blocks the game's autofocus in a frame of another
  // site than the course's, as it does for the page in any such frame: the
  // learner clicks into it.
  page.on('console', (message) => {
    if (message.type() === 'error' && !/^Blocked autofocusing/.test(message.text())) {
      errors.push(`${message.text()} ${message.location().url ?? ''}`);
    }
  });
  await page.goto(`${platform.origin}/course`);
  const frame = await gameFrame(page);
  let expected = shown(dialogue[0].shown);
  await waitShown(frame, expected);
  // The learner clicks into the game, as a frame gets no focus of its own.
  await frame.click('#line');
  await frame.waitForFunction(() => document.activeElement?.id === 'line', {timeout: kTimeoutMs});
  for (const {typed, shown: next} of dialogue.slice(1)) {
    assert.equal(await transcript(frame), expected);
    await page.keyboard.type(typed.replace(/\n$/, ''));
    await page.keyboard.press('Enter');
    expected += typed + shown(next);
    await waitShown(frame, expected);
  }
  assert.equal(await transcript(frame), expected);

  const won = Number(/点数=(\d)\/5/.exec(expected)[1]);
  await waitFor('the score at the platform', () => platform.received.scores.length > 0);
  assert.deepEqual(
    platform.received.scores.map(({score}) => [score.userId, score.scoreGiven, score.scoreMaximum, score.gradingProgress]),
    [['learner-1', 20 * won, 100, 'FullyGraded']],
  );
  assert.deepEqual(errors, []);
  await page.close();
});
