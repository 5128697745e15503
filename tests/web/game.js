// A game in the page as the page's tests play it, through either driver:
// the whole game's dialogue (from tests/support/print_dialogue), what the
// page shows of it, and waiting for it.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const {dialogueProgram} = require('./environment.js');

const dialogue = JSON.parse(execFileSync(dialogueProgram, {encoding: 'utf8'}));

// What the page shows of what the game wrote: its line ends as line breaks.
const shown = (text) => text.replaceAll('\r\n', '\n');
const kOpening = shown(dialogue[0].shown);
const kChoose = '問題番号(1～16)を選択\n';
const kEnded = 'ゲームが終わりました';

const transcript = (page) => page.evaluate(() => document.getElementById('transcript').textContent);

// What the page says under the game, of its own: the end, or its trouble.
const notice = (page) => page.evaluate(() => document.getElementById('notice').textContent);

// The player's lines as the transcript shows them, each once, in order.
const typedLines = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#transcript .typed')].map((line) => line.textContent));

const focusedId = (page) => page.evaluate(() => document.activeElement?.id);

// What the page shows, as a wait that timed out tells it: the transcript's
// last lines, the element with the focus and what the input holds, and
// whether the game has started; through either driver or puppeteer's own
// page, and never failing the failure it tells of.
const pageState = async (page) =>
  JSON.stringify(
    await page
      .evaluate(() => ({
        lines: document.getElementById('transcript').textContent.split('\n').slice(-6),
        focused: document.activeElement?.id || document.activeElement?.tagName,
        input: document.getElementById('line').value,
        started: Module.calledRun === true,
      }))
      .catch((failed) => `(unreadable: ${failed.message})`),
  );

// Waits until `fn` holds in the page; a wait that times out says what the
// page showed.
async function waitPage(page, what, fn, ...args) {
  try {
    await page.waitFor(fn, ...args);
  } catch (error) {
    throw new Error(`waiting for ${what}: ${error.message}\n  the page: ${await pageState(page)}`, {cause: error});
  }
}

// Waits until the transcript holds `text` after its first `from` characters.
async function waitShown(page, text, from = 0) {
  await waitPage(
    page,
    `the transcript to show ${JSON.stringify(text)}`,
    (text, from) => document.getElementById('transcript').textContent.indexOf(text, from) >= 0,
    text,
    from,
  );
}

// Waits until the page shows `text` and its input has the focus, as a
// player waits before typing.
async function waitReady(page, text = kOpening) {
  await waitShown(page, text);
  await waitPage(page, 'the input to have the focus', () => document.activeElement?.id === 'line');
}

async function waitEnded(page) {
  await waitPage(
    page,
    'the end notice',
    (ended) => document.getElementById('notice').textContent.includes(ended),
    kEnded,
  );
}

// The game started: it has looked at the tab's store, and its console,
// whose encoder the page's cases call, is there.
const waitGame = (page) => page.waitFor(() => window.Module?.calledRun);

// A dialogue's typed line as it goes into the input: without its line end,
// which Enter gives.
const inputLine = (typed) => typed.replace(/\n$/, '');

// Plays the dialogue's exchanges after the opening one line by line, each
// typed once the transcript shows everything before it, from the transcript
// `expected`.
async function playDialogue(page, exchanges, {expected = kOpening, onExchange = async () => {}} = {}) {
  await waitReady(page, expected);
  for (const [index, {typed, shown: next}] of exchanges.entries()) {
    assert.equal(await transcript(page), expected);
    await page.typeLine(inputLine(typed));
    expected += typed + shown(next);
    await waitShown(page, expected);
    await onExchange(index);
  }
  return expected;
}

// The whole game, to its end and nothing after it: from its start or, where
// the first `played` exchanges after the opening are behind it, on from the
// transcript `expected` that they left. Resolves to the whole transcript.
async function playWholeGame(page, {played = 0, expected = kOpening, onExchange} = {}) {
  const whole = await playDialogue(page, dialogue.slice(1 + played), {expected, onExchange});
  await waitEnded(page);
  assert.equal(await transcript(page), whole);
  return whole;
}

// A game lost and ended as fast as a player can: a line that is no number
// where the game asks for one ends it with its score line, and Enter at the
// closing pause.
async function loseAndEnd(page) {
  const from = (await transcript(page)).length;
  await page.typeLine('x');
  await waitShown(page, 'x\n点数=0/5\n', from);
  await page.typeLine('');
  await waitEnded(page);
}

// A fresh game that the game itself shows: the opening, once, and nothing
// more, then its answer to a line; `what` names the case's step.
async function assertFreshGame(page, what) {
  await waitReady(page);
  assert.equal(await transcript(page), kOpening, what);
  await page.typeLine('2');
  await waitShown(page, kChoose);
  assert.equal(await transcript(page), kOpening + '2\n' + kChoose, what);
}

module.exports = {
  dialogue,
  shown,
  kOpening,
  kChoose,
  transcript,
  notice,
  typedLines,
  focusedId,
  waitGame,
  waitShown,
  waitReady,
  waitEnded,
  inputLine,
  playDialogue,
  playWholeGame,
  loseAndEnd,
  assertFreshGame,
  pageState,
};
