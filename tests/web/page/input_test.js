// How a line reaches the game: Japanese as an input method commits it, its
// Enter that only commits, a character that code page 932 lacks, a line
// longer than a read, and the encoder beside glibc's.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const {kChoose, kOpening, transcript, waitEnded, waitGame, waitReady, waitShown} = require('../game.js');
const {testOnPage} = require('./browser.js');

testOnPage(
  'Japanese through an input method: a full-width digit misses, an ideographic space closes',
  {},
  async (page) => {
    await waitReady(page);
    await page.typeLine('1');
    await page.typeLine('2');
    await page.commitLine('０');
    // Not the give-up of a plain 0: a miss, and the next reveal.
    await waitShown(page, '０\nnot equal!\n\nht\n');
    await page.commitLine('night');
    await waitShown(page, 'got it!\n\n' + kChoose);
    await page.commitLine('　3');
    await waitShown(page, '　3\n点数=1/5\n');
    await page.typeLine('');
    await waitEnded(page);
  },
);

// As the browser hands it to the page: Chromium and Firefox mark it as
// composing, Safari gives it the key code 229 alone. An Enter the page takes
// no part in submits no form either: nothing but the page's own listener
// could send a line.
testOnPage(
  'Enter that an input method takes to commit its text sends nothing; the Enter after it sends the line',
  {},
  async (page) => {
    await waitReady(page);
    await page.typeText('1');
    // The page takes a line at the key itself: a line taken would have
    // left the input empty.
    const left = await page.evaluate(() => {
      const field = document.getElementById('line');
      return [{isComposing: true}, {keyCode: 229}].map((init) => {
        field.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true, ...init}));
        return field.value;
      });
    });
    assert.deepEqual(left, ['1', '1']);
    assert.equal(await transcript(page), kOpening);
    await page.typeLine('');
    await waitShown(page, kOpening + '1\n' + kChoose);
  },
);

testOnPage(
  'a character without a code page 932 form goes as a question mark and is shown as typed',
  {},
  async (page) => {
    await waitGame(page);
    assert.deepEqual(await page.evaluate(() => Module.toCodePage932('😀a')), [0x3f, 0x61]);
    await waitReady(page);
    await page.typeLine('2');
    await page.typeLine('2');
    await page.commitLine('😀');
    await waitShown(page, 't\n😀\nnot equal!\n\nht\n');
  },
);

testOnPage(
  'a line longer than a read is one guess; it wraps on a phone, nothing scrolls sideways',
  {phone: true},
  async (page) => {
    await waitReady(page);
    await page.typeLine('2');
    await page.typeLine('10');
    const long = 'あ'.repeat(300); // 600 bytes in code page 932
    await page.commitLine(long);
    await waitShown(page, `e\n${long}\nnot equal!\n\nbe\n`);
    // One miss, not two: the second reveal waits for its guess.
    assert.ok(!(await transcript(page)).includes('ube\n'));
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `${widths[0]} wide in ${widths[1]}`);
  },
);

testOnPage("the encoder gives what glibc's CP932 gives", {}, async (page) => {
  await waitGame(page);
  // Every character the browser decodes from code page 932, beside the ones
  // that glibc takes as well and some that neither takes.
  const {mapped, unmapped} = await page.evaluate(() => {
    const decoder = new TextDecoder('shift_jis');
    const characters = new Set('¥‾¢£¬—‖−〜');
    for (let lead = 0x00; lead <= 0xfc; lead++) {
      characters.add(decoder.decode(Uint8Array.of(lead)));
      for (let trail = 0x40; trail <= 0xfc; trail++) {
        characters.add(decoder.decode(Uint8Array.of(lead, trail)));
      }
    }
    const mapped = [];
    const unmapped = [];
    for (const character of [...characters, '\u0080', '\u00A6', '😀', '\uFFFD']) {
      if ([...character].length !== 1) {
        continue; // a single byte followed by a second character
      }
      const bytes = Module.toCodePage932(character);
      (bytes.length === 1 && bytes[0] === 0x3f && character !== '?' ? unmapped : mapped).push([character, bytes]);
    }
    return {mapped, unmapped};
  });
  assert.ok(mapped.length > 7000, `${mapped.length} characters`);
  const glibc = (text) => execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], {input: text, stdio: 'pipe'});
  const expected = glibc(mapped.map(([character]) => character).join(''));
  if (!expected.equals(Buffer.from(mapped.flatMap(([, bytes]) => bytes)))) {
    for (const [character, bytes] of mapped) {
      assert.deepEqual(bytes, [...glibc(character)], `U+${character.codePointAt(0).toString(16)}`);
    }
  }
  for (const [character] of unmapped) {
    assert.throws(() => glibc(character), undefined, `U+${character.codePointAt(0).toString(16)}`);
  }
});
