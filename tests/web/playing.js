// A game in the page as the page's tests play it, through either driver:
// the whole game's dialogue (from tests/support/print_dialogue, which CTest
// names in PERUKO_DIALOGUE), what the page shows of it, and waiting for it.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');

const dialogue = JSON.parse(execFileSync(process.env.PERUKO_DIALOGUE, {encoding: 'utf8'}));

// What the page shows of what the game wrote: its line ends as line breaks.
const shown = (text) => text.replaceAll('\r\n', '\n');
const kOpening = shown(dialogue[0].shown);
const kChoose = '問題番号(1～16)を選択\n';
const kEnded = 'ゲームが終わりました';

const transcript = (page) => page.evaluate(() => document.getElementById('transcript').textContent);

// Waits until the transcript holds `text` after its first `from` characters.
async function waitShown(page, text, from = 0) {
  await page.waitFor(
      (text, from) => document.getElementById('transcript').textContent.indexOf(text, from) >= 0, text, from);
}

async function waitEnded(page) {
  await page.waitFor((ended) => document.getElementById('notice').textContent.includes(ended), kEnded);
}

// A dialogue's typed line as it goes into the input: without its line end,
// which Enter gives.
const inputLine = (typed) => typed.replace(/\n$/, '');

// Plays the dialogue's exchanges after the opening one line by line, each
// typed once the transcript shows everything before it, from the transcript
// `expected`.
async function playDialogue(page, exchanges, {expected = kOpening, onExchange = async () => {}} = {}) {
  await waitShown(page, expected);
  for (const [index, {typed, shown: next}] of exchanges.entries()) {
    assert.equal(await transcript(page), expected);
    await page.typeLine(inputLine(typed));
    expected += typed + shown(next);
    await waitShown(page, expected);
    await onExchange(index);
  }
  return expected;
}

// The whole game, to its end.
async function playWholeGame(page) {
  const expected = await playDialogue(page, dialogue.slice(1));
  await waitEnded(page);
  assert.equal(await transcript(page), expected);
  return expected;
}

module.exports = {
  dialogue, shown, kOpening, kChoose, kEnded, transcript, waitShown, waitEnded, inputLine, playDialogue, playWholeGame,
};
