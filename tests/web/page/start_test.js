// The page's start: the opening that the build wrote into it, focused, in
// the first frame; a line typed before the game, or as soon as the input is
// drawn, while the page still loads; a browser that cannot unpack the game;
// and the game taking the opening over whatever the page held.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {setTimeout: sleep} = require('node:timers/promises');
const {pathToFileURL} = require('node:url');
const {kChoose, kOpening, loseAndEnd, notice, transcript, typedLines, waitReady, waitShown} = require('../game.js');
const {slowedDown, kWaitMs} = require('../driver.js');
const {serveHeldPage} = require('../servers.js');
const {kOpeningElement} = require('../../../web/build/make_pages.js');
const {pagePath} = require('../environment.js');
const {browser, testNeeding, testOnPage} = require('./browser.js');

// What the first frame drawn after the page is parsed shows: the transcript
// and the element with the focus.
const kFirstFrame = `document.addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    window.firstFrame = {shown: document.getElementById('transcript').textContent, focused: document.activeElement.id};
  };
  channel.port2.postMessage(null);
}));`;

testOnPage('the first frame shows the opening with the input focused', {early: kFirstFrame}, async (page) => {
  await page.waitFor(() => window.firstFrame);
  assert.deepEqual(await page.evaluate(() => window.firstFrame), {shown: kOpening, focused: 'line'});
});

// Submitted once the page is parsed: before its first frame, so before the
// game, which starts after it.
const kTypedBeforeStart = `document.addEventListener('DOMContentLoaded', () => {
  window.gameBefore = typeof Module.ccall;
  const field = document.getElementById('line');
  field.value = '2';
  field.form.requestSubmit();
});`;

testOnPage(
  'a line typed before the game has started is echoed once, where the game reads it',
  {early: kTypedBeforeStart},
  async (page) => {
    await waitShown(page, kChoose);
    assert.equal(await page.evaluate(() => window.gameBefore), 'undefined');
    assert.equal(await transcript(page), kOpening + '2\n' + kChoose);
    assert.deepEqual(await typedLines(page), ['2\n']);
  },
);

// Asked from here, again and again, until `holds` in a document still
// loading, with `meanwhile` between the askings: a wait that the page runs
// itself may have begun in the document before, before this one came, and
// Firefox keeps it there.
async function whileLoading(page, what, holds, meanwhile = () => {}) {
  for (const until = Date.now() + kWaitMs; Date.now() < until;) {
    const there = await page.evaluate(holds).catch(() => false);
    if (there) {
      return;
    }
    meanwhile();
    await sleep(50);
  }
  throw new Error(`${what} never came while the page was loading`);
}

// A player who presses Enter as soon as the input is drawn, on a slow phone,
// before anything after the input has arrived: the document held right
// after the input's tag is that moment every time, where a key sent to a
// page loading at full speed would meet it only now and then. The document
// comes up to the end of the page's script; once the script has run, a line
// at a time until the browser shows what follows the script; then up to the
// end of the input's tag. Firefox, when busy, may keep the bytes that came
// along with the end of a script that stopped its parser out of the
// document until more bytes come, which a held document never sends; bytes
// that come once it shows what follows the script, it always shows. Twenty
// tries, since where the page's own start (its frame, its idle callbacks,
// its timer) falls around that moment differs from load to load. Each try
// plays its game to the end, which the next load then does not replay.
testNeeding('actWhileLoading', 'Enter with a line as soon as the input exists is answered, every time', async (t) => {
  const server = await serveHeldPage(pagePath);
  t.after(() => server.close());
  const page = await browser().open(server.blank);
  const restore = await slowedDown(page, t, 15);
  for (let attempt = 1; attempt <= 20; attempt++) {
    const loading = page.goto(server.url);
    const held = await server.held();
    await whileLoading(
      page,
      "the page's script",
      () => document.readyState === 'loading' && window.Module !== undefined,
    );
    await whileLoading(
      page,
      'what follows the script',
      () => document.readyState === 'loading' && document.scripts[0].nextSibling !== null,
      held.line,
    );
    held.input();
    await whileLoading(
      page,
      'the input',
      () => document.readyState === 'loading' && document.getElementById('line') !== null,
    );
    // Tapped, as a player does where the autofocus has not given it the
    // focus yet.
    await page.click('#line');
    await page.typeLine('2');
    held.release();
    await loading;
    await waitShown(page, kOpening + '2\n' + kChoose);
    assert.equal(await transcript(page), kOpening + '2\n' + kChoose, `try ${attempt}`);
    await loseAndEnd(page);
  }
  await restore();
  await page.close();
});

testOnPage(
  'a browser that cannot unpack the game says so, under the opening',
  {early: 'delete window.DecompressionStream;'},
  async (page) => {
    await page.waitFor(() => document.getElementById('notice').textContent !== '');
    assert.equal(await notice(page), 'このブラウザーではゲームを始められません。');
    assert.equal(await transcript(page), kOpening);
  },
);

test("where the opening in the page is not what the game writes, the game's own text wins", async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-opening-'));
  t.after(() => fs.rmSync(scratch, {recursive: true, force: true}));
  const built = fs.readFileSync(pagePath, 'utf8');
  const cases = [
    ['none', ''],
    ['another', 'ほかのゲーム\n難度を選択(1～2)\n'],
    ['a part', kOpening.slice(0, kOpening.indexOf('\n') + 1)],
    ['more', kOpening + 'もう一行\n'],
  ];
  for (const [name, opening] of cases) {
    const file = path.join(scratch, `${name}.html`);
    const html = built.replace(kOpeningElement, (_, open, close) => open + opening + close);
    assert.notEqual(html, built, name);
    fs.writeFileSync(file, html);
    const page = await browser().open(pathToFileURL(file).href);
    // The game may have taken the transcript over already.
    await waitReady(page, '');
    await page.typeLine('2');
    await waitShown(page, kChoose);
    assert.equal(await transcript(page), kOpening + '2\n' + kChoose, name);
    await page.close();
  }
});
