// A player on a phone or with low vision: the input and the latest line in
// view as the transcript grows, the end in view after it, large text on a
// short screen and the page zoomed, the controls' contrast in either colour
// scheme; and what axe finds for every player who reads the page through
// assistive technology.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const {
  dialogue,
  focusedId,
  kOpening,
  loseAndEnd,
  playDialogue,
  playWholeGame,
  transcript,
  waitReady,
  waitShown,
} = require('../game.js');
const {screenBoxes, outOfView, contrast, drawnColours} = require('../layout.js');
const {browserName, besideScreenshot} = require('../environment.js');
const {openPage, testNeeding, testOnPage} = require('./browser.js');

testOnPage(
  "on a phone's screen the end of a whole game comes into view, the input keeps the focus",
  {phone: true},
  async (page) => {
    await playWholeGame(page);
    assert.deepEqual(outOfView(await screenBoxes(page, ['#notice', '#again'])), []);
    assert.equal(await focusedId(page), 'line');
    await page.typeLine('');
    await waitShown(page, kOpening);
    assert.equal(await transcript(page), kOpening);
  },
);

// Large text on a short screen, or the page zoomed to 400% on a desktop's
// screen (1280 × 1024 device pixels). During the game the input, its button
// and the latest line are on the screen; after the closing Enter the score
// is, then as much of the end as fits under it, the input keeping the
// focus.
testNeeding(
  ['viewport', 'fontSize'],
  'with large text on a short screen the input and the latest line stay in view, and the score ' + 'at the end',
  async (t) => {
    const phone = {deviceScaleFactor: 2.75, isMobile: true, hasTouch: true};
    const cases = [
      ['a phone with its keyboard up, text at 200%', {width: 393, height: 400, ...phone}, 32],
      ['320 × 256, text at 200%', {width: 320, height: 256}, 32],
      ['400% zoom', {width: 320, height: 256, deviceScaleFactor: 4}, null],
    ];
    for (const [name, viewport, fontSize] of cases) {
      const page = await openPage({viewport, fontSize});
      assert.equal(
        await page.evaluate(() => getComputedStyle(document.getElementById('transcript')).fontSize),
        `${fontSize ?? 16}px`,
        `${name}: the player's font size`,
      );
      await playWholeGame(page, {
        onExchange: async (index) => {
          // Up to the closing pause, whose Enter ends the game.
          if (index < dialogue.length - 2) {
            assert.deepEqual(
              outOfView(await screenBoxes(page, ['#line', '#entry button'])),
              [],
              `${name}, after line ${index + 1}`,
            );
          }
        },
      });
      const end = await screenBoxes(page, ['#again'], '点数=');
      assert.deepEqual(outOfView({...end, boxes: end.boxes.slice(1)}), [], name);
      // All of the end on the screen, or the score at its top.
      const [[, again], [, score]] = end.boxes;
      assert.ok(
        again.bottom <= end.height || Math.abs(score.top) < 1,
        `${name}: the score at y ${score.top}, the button's bottom at ${again.bottom} of ${end.height}`,
      );
      assert.equal(await focusedId(page), 'line', name);
      t.diagnostic(`${name}: the score at y ${Math.round(score.top)} to ${Math.round(score.bottom)} of ${end.height}`);
      if (fontSize) {
        await page.screenshot(
          besideScreenshot(`end-${viewport.width}x${viewport.height}-text-200-in-${browserName}.png`),
        );
      }
      await page.close();
    }
  },
);

// Every control's text against its own ground, at AAA's 7:1, and the
// player's lines in a colour of their own, at AA's 4.5:1 against the page,
// whichever scheme the player chose. A game played to its end first, so
// that there is a line of the player's and the button to play again.
testNeeding(
  'colorScheme',
  "the controls are at 7:1 and the player's lines in a colour of their own, in the light and the " + 'dark scheme',
  async (t) => {
    for (const colorScheme of ['light', 'dark']) {
      const page = await openPage({colorScheme});
      assert.ok(
        await page.evaluate((scheme) => matchMedia(`(prefers-color-scheme: ${scheme})`).matches, colorScheme),
        `the page is not told of the ${colorScheme} scheme`,
      );
      await waitReady(page);
      await loseAndEnd(page);
      const ratios = [];
      for (const [selector, least] of [
        ['#line', 7],
        ['#entry button', 7],
        ['#again', 7],
        ['#transcript .typed', 4.5],
      ]) {
        const {text, background} = await drawnColours(page, selector);
        ratios.push([selector, Number(contrast(text, background).toFixed(2)), least]);
      }
      t.diagnostic(`${colorScheme}: ${ratios.map(([selector, ratio]) => `${selector} ${ratio}:1`).join(', ')}`);
      assert.deepEqual(
        ratios.filter(([, ratio, least]) => ratio < least),
        [],
        colorScheme,
      );
      const [typed, game] = [await drawnColours(page, '#transcript .typed'), await drawnColours(page, '#transcript')];
      assert.notDeepEqual(typed.text, game.text, `${colorScheme}: the player's lines in the game's colour`);
      await page.screenshot(besideScreenshot(`end-${colorScheme}-in-${browserName}.png`));
      await page.close();
    }
  },
);

// The input stays where the player types while each turn pushes it down:
// in view after every exchange, once the frame that draws the turn is done,
// in a game whose transcript outgrows the screen.
testOnPage(
  "on a phone's screen the input stays in view as the transcript grows past the screen",
  {phone: true},
  async (page) => {
    const outside = [];
    await playDialogue(page, dialogue.slice(1), {
      onExchange: async (index) => {
        outside.push(
          ...outOfView(await screenBoxes(page, ['#line'])).map((what) => `after line ${index + 1}: ${what}`),
        );
      },
    });
    assert.deepEqual(outside, []);
    assert.ok(await page.evaluate(() => window.scrollY > 0), 'the transcript never outgrew the screen');
  },
);

testOnPage('axe finds nothing to fix, at load and after a game', {}, async (page) => {
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const violations = async () => {
    await page.inject(axeSource);
    return page.evaluate(async () => (await axe.run()).violations.map((v) => `${v.id}: ${v.help}`));
  };
  await waitShown(page, kOpening);
  assert.deepEqual(await violations(), []);
  await playWholeGame(page);
  assert.deepEqual(await violations(), []);
});
