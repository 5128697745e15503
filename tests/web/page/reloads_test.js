// A reload, and the tab's store that it comes back from: the game replayed
// to where it was and played on, a line typed during the replay, an end of
// input, a very long game, a second tab, and a store that cannot keep a line
// or be read back.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {
  assertFreshGame,
  dialogue,
  focusedId,
  kChoose,
  kOpening,
  playDialogue,
  playWholeGame,
  transcript,
  typedLines,
  waitEnded,
  waitGame,
  waitReady,
  waitShown,
} = require('../game.js');
const {slowedDown} = require('../driver.js');
const {openPage, testOnPage} = require('./browser.js');

// Once the page is idle after its last turn, when it writes its store: a
// store that a case sets comes after the page's own.
const written = (page) => page.evaluate(() => new Promise((resolve) => Module.whenIdle(resolve)));

// A reload that must show a fresh game; `what`, what the tab held before.
async function reloadFresh(page, what) {
  await page.reload();
  await assertFreshGame(page, `after a reload from ${what}`);
}

test('a line typed at once after a reload comes after the replayed lines, as in a game without the reload', async (t) => {
  const lines = ['2', '1'];
  // Up to the question's first reveal, where the game waits for a guess.
  const played = async (page) => {
    await waitShown(page, kChoose + '1\n');
    await page.waitFor(() => /を入力\n[^\n]+\n$/.test(document.getElementById('transcript').textContent));
    return transcript(page);
  };
  const control = await openPage();
  for (const line of lines) {
    await waitReady(control);
    await control.typeLine(line);
  }
  const expected = await played(control);
  await control.close();

  const page = await openPage();
  await waitReady(page);
  await page.typeLine(lines[0]);
  await waitShown(page, kChoose);
  const restore = await slowedDown(page, t, 15);
  await page.reload();
  await waitReady(page);
  await page.typeLine(lines[1]);
  assert.equal(await played(page), expected);
  assert.deepEqual(
    await typedLines(page),
    lines.map((line) => line + '\n'),
  );
  await restore();
  await page.close();
});

testOnPage('a reloaded tab replays its game to the same prompt, and plays on to the whole game', {}, async (page) => {
  const exchanges = dialogue.slice(1);
  const half = Math.floor(exchanges.length / 2);
  const before = await playDialogue(page, exchanges.slice(0, half));
  await page.reload();
  await waitShown(page, before);
  assert.equal(await transcript(page), before);
  assert.equal(await focusedId(page), 'line');
  // A second reload before anything more is typed keeps the same game.
  await page.reload();
  await playWholeGame(page, {played: half, expected: before});

  // The game's end forgets it: a reload is a fresh game.
  await reloadFresh(page, 'a game at its end');
});

testOnPage('an end of input the game read is replayed too', {}, async (page) => {
  await waitReady(page);
  await page.typeLine('2');
  await waitShown(page, kChoose);
  await page.pressCtrlD();
  const before = kOpening + '2\n' + kChoose + '点数=0/5\n';
  await waitShown(page, before);
  await page.reload();
  await waitShown(page, before);
  assert.equal(await transcript(page), before);
  // Still at the closing pause.
  await page.typeLine('');
  await waitEnded(page);
});

testOnPage('a tab that kept a very long game comes back to it', {}, async (page) => {
  // Written once this document's game has started, past its own look at
  // the store: a store there before would be this game's replay.
  await waitGame(page);
  // 600,000 lines, more than Chromium or Firefox takes as a call's
  // arguments (Firefox takes 500,000 still): the first closes the game, the
  // second is read at its closing pause, and the rest, never read, cost the
  // replay nothing.
  await page.evaluate((count) => {
    const lines = ['x', 'y'].concat(Array(count - 2).fill('z'));
    sessionStorage.setItem('peruko-quiz:lines', JSON.stringify({lines}));
  }, 600000);
  await page.reload();
  await waitEnded(page);
  assert.equal(await transcript(page), kOpening + 'x\n点数=0/5\ny\n');
  // A new game, with none of the kept lines left in its queue.
  await page.typeLine('');
  await assertFreshGame(page, 'the new game');
});

test('a second tab is a fresh game while the first keeps its own', async () => {
  const first = await openPage();
  const before = await playDialogue(first, dialogue.slice(1, 3));
  const second = await openPage();
  await waitReady(second);
  assert.equal(await transcript(second), kOpening);
  await second.typeLine('1');
  await waitShown(second, kOpening + '1\n' + kChoose);
  await first.reload();
  await waitShown(first, before);
  assert.equal(await transcript(first), before);
  await second.close();
  await first.close();
});

test('a line that storage cannot keep leaves the game going on; a reload is then a fresh game', async () => {
  const page = await openPage();
  await waitReady(page);
  await page.typeLine('2');
  await waitShown(page, kChoose);
  // From here on the tab's storage refuses every write, as a full one
  // does: the case judges what the page does with a write refused, not how
  // a browser fills its storage up and counts its quota.
  await page.evaluate(() => {
    window.keepingRefused = 0;
    Storage.prototype.setItem = () => {
      window.keepingRefused += 1;
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  await page.typeLine('2');
  await waitShown(page, kChoose + "2\n5文字\nGive up なら'0'を入力\nt\n");
  await written(page);
  await page.typeLine('night');
  await waitShown(page, 'got it!\n\n' + kChoose);
  await written(page);
  // The page tried once and gave its store up, as it sees it itself: a
  // reload that replayed all the same would have read an older copy.
  assert.equal(await page.evaluate(() => window.keepingRefused), 1);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('peruko-quiz:lines')), null);
  await reloadFresh(page, 'a store given up');
  await page.close();
});

testOnPage('a store the page cannot read back is a fresh game', {}, async (page) => {
  await waitGame(page);
  for (const stored of ['{"lines":["2","1', 'not json', '"2"', '{"lines":"2"}', '{"lines":[2,1]}', '{}', 'null']) {
    await written(page);
    await page.evaluate((stored) => sessionStorage.setItem('peruko-quiz:lines', stored), stored);
    await reloadFresh(page, stored);
  }
});
