// The page as a player who listens plays it: Orca reading it in a real
// browser, each line typed as key events, and what Orca said judged against
// what the page showed, turn by turn. A terminal's screen reader speaks each
// new piece of output once, as it comes, and nothing old again; so must the
// page. The browser, its path and the whole game's dialogue come from the
// environment that CTest sets.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {listen, missing} = require('./listening.js');
const {dialogue, shown, kOpening, kChoose, inputLine} = require('./game.js');

const {pageUrl, browserName, browserPath} = require('./environment.js');

// The whole game's lines as the player types them, the closing Enter last.
const kLines = dialogue.slice(1).map(({typed}) => inputLine(typed));

// A text as heard: its spaces and line ends as one space. Nothing else is
// said with a turn: the name of the game's screen is its region's, and
// Firefox would say a name on the log before every turn.
const plain = (text) => text.replace(/\s+/g, ' ').trim();

// What Orca says of its own and of the browser's window as a page opens,
// beside the page's own texts.
const kOrcasOwn =
  /^(?:Screen reader on\.|.* フレーム\.|main content|フォーム|入力 エントリ\.|Focus mode|Browse mode|Loading\. {2}Please wait\.|Finished loading .*)$/;

// Orca's echo of the keys: the names of the keys pressed, and the typed
// text, a character as it is typed and any part of it as the input empties.
function isEcho(text, typed, keys) {
  const echoed = text.trim();
  const names = keys
    .toLowerCase()
    .split('+')
    .map((key) => (key === 'ctrl' ? 'left control' : key));
  return echoed === '' || names.includes(echoed.toLowerCase()) || typed.includes(echoed);
}

async function pageNow(session) {
  return session.page.evaluate(() => ({
    transcript: document.getElementById('transcript').textContent,
    notice: document.getElementById('notice').textContent,
  }));
}

// What the page added to its transcript and its notice since `before`, as
// a player hears it: each addition, in order. The player's own line, which
// the transcript shows before the game's answer, may be heard with it or
// not at all: Orca has spoken its keys already.
function added(before, after, typed) {
  const texts = [];
  const grown = after.transcript.startsWith(before.transcript)
    ? after.transcript.slice(before.transcript.length)
    : after.transcript;
  if (grown !== '') {
    texts.push(grown);
  }
  if (after.notice !== before.notice && after.notice !== '') {
    texts.push(after.notice);
  }
  return {
    full: texts.map(plain).filter((text) => text !== ''),
    withoutLine: texts
      .map((text, index) =>
        index === 0 && typed !== null && text.startsWith(`${typed}\n`) ? text.slice(typed.length + 1) : text,
      )
      .map(plain)
      .filter((text) => text !== ''),
  };
}

// One turn: `typed` typed (null for none) and `keys` pressed; Orca must say
// what the page added, once and in order, and nothing else but its echo.
async function playTurn(session, typed, keys = 'Return') {
  const before = await pageNow(session);
  const from = session.now();
  session.type(typed ?? '');
  session.press(keys);
  const heardOf = (texts) => texts.filter(({text}) => !isEcho(text, typed ?? '', keys)).map(({text}) => plain(text));
  const texts = await session.heard(from, `the turn after ${JSON.stringify(typed)}`, async (said) => {
    const expected = added(before, await pageNow(session), typed);
    const heard = heardOf(said);
    return (
      expected.full.length > 0 &&
      [expected.full, expected.withoutLine].some((parts) => parts.every((part) => heard.includes(part)))
    );
  });
  const after = await pageNow(session);
  const expected = added(before, after, typed);
  const heard = heardOf(texts);
  assert.ok(expected.full.length > 0, `the page added nothing after ${JSON.stringify(typed)}`);
  assert.ok(
    [expected.full, expected.withoutLine].some((texts) => JSON.stringify(texts) === JSON.stringify(heard)),
    `after ${JSON.stringify(typed)}, Orca said ${JSON.stringify(heard)}, not ${JSON.stringify(expected.full)}`,
  );
  return after;
}

// Opens the page, and waits until Orca has read it out as a player waits:
// the input, then what the page says with it.
async function open(t) {
  const session = await listen({browser: browserName, executablePath: browserPath, url: pageUrl});
  t.after(() => session.close());
  const texts = await session.heard(
    0,
    'the input and the first prompt',
    (said) =>
      said.some(({text}) => text === '入力 エントリ.') &&
      said.some(({text}) => plain(text).includes('難度を選択(1～2)')),
  );
  return {session, texts};
}

const skipReason = missing();

test(
  'the first prompt is heard with the input, before any key; each turn is heard once, in order; the end ' +
    'and the new game too',
  {skip: skipReason ?? false},
  async (t) => {
    const {session, texts} = await open(t);
    assert.deepEqual(
      texts
        .map(({text}) => text)
        .filter((text) => !kOrcasOwn.test(text))
        .map(plain),
      [plain(kOpening)],
    );

    // The whole game: a miss and a win, a refused number, a give-up, wins
    // at once, and the end.
    let page;
    for (const line of kLines.slice(0, -1)) {
      page = await playTurn(session, line);
    }
    assert.equal(
      page.transcript,
      kOpening +
        dialogue
          .slice(1, -1)
          .map(({typed, shown: next}) => typed + shown(next))
          .join(''),
    );
    // The closing Enter: the end notice.
    page = await playTurn(session, kLines.at(-1));
    assert.match(page.notice, /ゲームが終わりました/);
    // Enter again: a new game, heard from its opening.
    page = await playTurn(session, '');
    assert.equal(page.transcript, kOpening);
    await playTurn(session, '2');
  },
);

test('a game ended by Ctrl+D is heard to its score and its end', {skip: skipReason ?? false}, async (t) => {
  const {session} = await open(t);
  await playTurn(session, '1');
  const page = await playTurn(session, null, 'ctrl+d');
  assert.ok(page.transcript.endsWith(kChoose + '点数=0/5\n'), page.transcript.slice(-40));
  assert.match((await playTurn(session, null, 'ctrl+d')).notice, /ゲームが終わりました/);
  assert.equal((await playTurn(session, '')).transcript, kOpening);
});

test(
  'after a reload, the turn that the player must answer is heard, and nothing of the game before it',
  {skip: skipReason ?? false},
  async (t) => {
    const {session} = await open(t);
    // Up to the first question's miss, whose reveal waits for a guess.
    const [miss, win] = kLines.slice(2, 4);
    for (const line of kLines.slice(0, 2)) {
      await playTurn(session, line);
    }
    const last = await playTurn(session, miss);
    const from = session.now();
    session.press('F5');
    const current = plain(last.transcript.slice(last.transcript.lastIndexOf(`${miss}\n`)));
    const texts = await session.heard(from, 'the current turn', (said) =>
      said.some(({text}) => plain(text) === current),
    );
    // The page shows the opening until its game comes back, and the
    // input's description, which names it, may be heard with the focus.
    const heard = texts
      .map(({text}) => text)
      .filter((text) => !kOrcasOwn.test(text) && !isEcho(text, '', 'F5'))
      .map(plain);
    assert.ok(
      [[current], [plain(kOpening), current]].some((texts) => JSON.stringify(texts) === JSON.stringify(heard)),
      `after the reload, Orca said ${JSON.stringify(heard)}`,
    );
    assert.equal((await pageNow(session)).transcript, last.transcript);
    await playTurn(session, win);
  },
);
