// A game as a player plays it in the page: the whole game typed into the
// input, lines typed ahead of it, the end of input, and a new game.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {
  assertFreshGame,
  dialogue,
  focusedId,
  inputLine,
  kOpening,
  loseAndEnd,
  playWholeGame,
  shown,
  transcript,
  waitEnded,
  waitGame,
  waitReady,
  waitShown,
} = require('../game.js');
const {browserName, screenshotPath} = require('../environment.js');
const {openPage, testOnPage} = require('./browser.js');

test('a whole game typed into the input shows what a UTF-8 terminal shows', async (t) => {
  const loading = Date.now();
  const page = await openPage();
  await waitShown(page, '難度を選択(1～2)\n');
  t.diagnostic(`${browserName}: ${Date.now() - loading} ms from loading the page to the first prompt`);
  await waitReady(page);

  const expected = await playWholeGame(page, {
    onExchange: async (index) => {
      assert.equal(await focusedId(page), 'line');
      if (index === 4) {
        // Question 2 won and refused again: a game in progress, in Japanese.
        await page.screenshot(screenshotPath);
      }
    },
  });
  assert.ok(expected.endsWith('点数=4/5\n\n'));
  await page.close();
});

// The page rehearses the game in memory once, with the game paused at a
// read; here at every read of a whole game, where the paused game's stack
// is deepest too: the game plays on as it would, and the transcript holds
// one turn per line.
testOnPage('a rehearsal at any read leaves the game as it was', {}, async (page) => {
  await waitGame(page);
  const rehearse = () => page.evaluate(() => Module._rehearse());
  await rehearse();
  await playWholeGame(page, {onExchange: rehearse});
  const turns = await page.evaluate(() => document.getElementById('transcript').childElementCount);
  // The opening, the block of replayed turns, and one turn per line after it.
  assert.equal(turns, 2 + dialogue.length - 1);
});

testOnPage('lines typed ahead of the game wait in order', {}, async (page) => {
  await waitReady(page);
  // All of them submitted in one go, before the game can read any.
  const exchanges = dialogue.slice(1);
  await page.evaluate(
    (lines) => {
      const field = document.getElementById('line');
      for (const line of lines) {
        field.value = line;
        field.form.requestSubmit();
      }
    },
    exchanges.map(({typed}) => inputLine(typed)),
  );
  await waitEnded(page);
  // The player's lines and the game's, each in order. (WebKit runs the game
  // between two submits of one script, so the two may interleave there.)
  const [typed, answers] = await page.evaluate(() => {
    const shown = document.getElementById('transcript').cloneNode(true);
    const lines = [...shown.querySelectorAll('.typed')];
    lines.forEach((line) => line.remove());
    return [lines.map((line) => line.textContent).join(''), shown.textContent];
  });
  assert.equal(typed, exchanges.map(({typed}) => typed).join(''));
  assert.equal(answers, kOpening + exchanges.map(({shown: next}) => shown(next)).join(''));
});

testOnPage('Ctrl+D ends the game with its score line; Enter then plays a new game', {}, async (page) => {
  await waitReady(page);
  await page.pressCtrlD();
  await waitShown(page, kOpening + '点数=0/5\n');
  // The closing pause takes the end of input too.
  await page.pressCtrlD();
  await waitEnded(page);
  assert.equal(await transcript(page), kOpening + '点数=0/5\n');
  assert.equal(await focusedId(page), 'line');

  await page.typeLine('');
  await assertFreshGame(page, 'the new game');
});

testOnPage('the button plays a new game too', {}, async (page) => {
  await waitReady(page);
  await loseAndEnd(page);
  await page.click('#again');
  await waitShown(page, kOpening);
  assert.equal(await transcript(page), kOpening);
  assert.equal(await focusedId(page), 'line');
});
