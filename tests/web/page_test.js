// The page as a player uses it, in a real browser: lines typed into its
// input, Japanese committed as an input method commits it, and what its
// transcript shows read back. The browser, its path, the page and the whole
// game's dialogue come from the environment that CTest sets.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

const pagePath = process.env.PERUKO_PAGE;
const pageUrl = pathToFileURL(pagePath).href;
const browserName = process.env.PERUKO_BROWSER;
const dialogue = JSON.parse(execFileSync(process.env.PERUKO_DIALOGUE, {encoding: 'utf8'}));

// What the page shows of what the game wrote: its line ends as line breaks.
const shown = (text) => text.replaceAll('\r\n', '\n');
const kOpening = shown(dialogue[0].shown);
const kChoose = '問題番号(1～16)を選択\n';
const kEnded = 'ゲームが終わりました';

let browser;

before(async () => {
  const args = [];
  if (browserName === 'chrome') {
    // Nothing of the browser's own reaches for the network; as root,
    // Chromium starts only without its sandbox.
    args.push('--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync');
    if (process.getuid?.() === 0) {
      args.push('--no-sandbox');
    }
  }
  browser = await puppeteer.launch({
    browser: browserName,
    executablePath: process.env.PERUKO_BROWSER_PATH,
    headless: true,
    args,
  });
});

after(async () => {
  await browser?.close();
});

const transcript = (page) => page.$eval('#transcript', (element) => element.textContent);
const focusedId = (page) => page.evaluate(() => document.activeElement?.id);

// Waits until the transcript holds `text` after its first `from` characters.
async function waitShown(page, text, from = 0) {
  await page.waitForFunction(
      (text, from) => document.getElementById('transcript').textContent.indexOf(text, from) >= 0,
      {timeout: 20000}, text, from);
}

async function waitEnded(page) {
  await page.waitForFunction((ended) => document.getElementById('notice').textContent.includes(ended),
                             {timeout: 20000}, kEnded);
}

// What the page asked for beyond `url` itself and data URLs, from now on.
function otherRequests(page, url) {
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  return () => requests.filter((requested) => requested !== url && !requested.startsWith('data:'));
}

// A dialogue's typed line as it goes into the input: without its line end,
// which Enter gives.
const inputLine = (typed) => typed.replace(/\n$/, '');

async function openPage(device) {
  const page = await browser.newPage();
  if (device) {
    await page.emulate(device);
  }
  await page.goto(pageUrl);
  return page;
}

// Typed key by key, then Enter.
async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// Committed as an input method commits text, one character at a time, then
// Enter.
async function commitLine(page, text) {
  for (const character of text) {
    await page.keyboard.sendCharacter(character);
  }
  await page.keyboard.press('Enter');
}

async function pressCtrlD(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('d');
  await page.keyboard.up('Control');
}

// Plays the dialogue's exchanges after the opening one line by line, each
// typed once the transcript shows everything before it.
async function playDialogue(page, exchanges, onExchange = async () => {}) {
  let expected = kOpening;
  await waitShown(page, expected);
  for (const [index, {typed, shown: next}] of exchanges.entries()) {
    assert.equal(await transcript(page), expected);
    await typeLine(page, inputLine(typed));
    expected += typed + shown(next);
    await waitShown(page, expected);
    await onExchange(index);
  }
  return expected;
}

test('the page is one file of at most 100 KB', () => {
  const {size} = fs.statSync(pagePath);
  assert.ok(size <= 100 * 1024, `${size} bytes`);
});

test('a whole game typed into the input shows what a UTF-8 terminal shows', async (t) => {
  const page = await browser.newPage();
  const requested = otherRequests(page, pageUrl);
  const loading = Date.now();
  await page.goto(pageUrl);
  await waitShown(page, '難度を選択(1～2)\n');
  t.diagnostic(`${browserName}: ${Date.now() - loading} ms from loading the page to the first prompt`);
  assert.equal(await focusedId(page), 'line');

  const expected = await playDialogue(page, dialogue.slice(1), async (index) => {
    assert.equal(await focusedId(page), 'line');
    if (index === 4) {
      // Question 2 won and refused again: a game in progress, in Japanese.
      await page.screenshot({path: process.env.PERUKO_SCREENSHOT});
    }
  });
  await waitEnded(page);
  assert.equal(await transcript(page), expected);
  assert.ok(expected.endsWith('点数=4/5\n\n'));
  assert.deepEqual(requested(), []);
  await page.close();
});

test('the page\'s icon is the game\'s own, inside the page', async () => {
  const page = await openPage();
  const [href, width] = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const image = new Image();
    image.src = link.href;
    await image.decode();
    return [link.href, image.naturalWidth];
  });
  const [scheme, data] = [href.slice(0, href.indexOf(',') + 1), href.slice(href.indexOf(',') + 1)];
  assert.equal(scheme, 'data:image/svg+xml,');
  assert.equal(decodeURIComponent(data), fs.readFileSync(process.env.PERUKO_ICON, 'utf8'));
  assert.equal(width, 64);
  await page.close();
});

test('the page plays from a web server as it plays from disk', async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    response.end(fs.readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/peruko-quiz.html`;
  const page = await browser.newPage();
  const requested = otherRequests(page, url);
  await page.goto(url);
  await waitShown(page, kOpening);
  await typeLine(page, '1');
  await waitShown(page, kOpening + '1\n' + kChoose);
  assert.deepEqual(requested(), []);
  await page.close();
  server.close();
});

test('Japanese through an input method: a full-width digit misses, an ideographic space closes', async () => {
  const page = await openPage();
  await waitShown(page, kOpening);
  await typeLine(page, '1');
  await typeLine(page, '2');
  await commitLine(page, '０');
  // Not the give-up of a plain 0: a miss, and the next reveal.
  await waitShown(page, '０\nnot equal!\n\nht\n');
  await commitLine(page, 'night');
  await waitShown(page, 'got it!\n\n' + kChoose);
  await commitLine(page, '　3');
  await waitShown(page, '　3\n点数=1/5\n');
  await typeLine(page, '');
  await waitEnded(page);
  await page.close();
});

test('a character without a code page 932 form goes as a question mark and is shown as typed', async () => {
  const page = await openPage();
  assert.deepEqual(await page.evaluate(() => Module.toCodePage932('😀a')), [0x3F, 0x61]);
  await waitShown(page, kOpening);
  await typeLine(page, '2');
  await typeLine(page, '2');
  await commitLine(page, '😀');
  await waitShown(page, 't\n😀\nnot equal!\n\nht\n');
  await page.close();
});

test('a line longer than a read is one guess; it wraps on a phone, nothing scrolls sideways', async () => {
  const page = await openPage(puppeteer.KnownDevices['Pixel 5']);
  await waitShown(page, kOpening);
  await typeLine(page, '2');
  await typeLine(page, '10');
  const long = 'あ'.repeat(300);  // 600 bytes in code page 932
  await commitLine(page, long);
  await waitShown(page, `e\n${long}\nnot equal!\n\nbe\n`);
  // One miss, not two: the second reveal waits for its guess.
  assert.ok(!(await transcript(page)).includes('ube\n'));
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `${widths[0]} wide in ${widths[1]}`);
  await page.close();
});

test('lines typed ahead of the game wait in order', async () => {
  const page = await openPage();
  await waitShown(page, kOpening);
  // All of them submitted in one go, before the game can read any: each is
  // echoed at once, and the game's answers follow.
  const exchanges = dialogue.slice(1);
  await page.evaluate((lines) => {
    const field = document.getElementById('line');
    for (const line of lines) {
      field.value = line;
      field.form.requestSubmit();
    }
  }, exchanges.map(({typed}) => inputLine(typed)));
  await waitEnded(page);
  assert.equal(await transcript(page),
               kOpening + exchanges.map(({typed}) => typed).join('') + exchanges.map(({shown: next}) => shown(next)).join(''));
  await page.close();
});

test('Ctrl+D ends the game with its score line; Enter then plays a new game', async () => {
  const page = await openPage();
  await waitShown(page, kOpening);
  await pressCtrlD(page);
  await waitShown(page, kOpening + '点数=0/5\n');
  // The closing pause takes the end of input too.
  await pressCtrlD(page);
  await waitEnded(page);
  assert.equal(await transcript(page), kOpening + '点数=0/5\n');
  assert.equal(await focusedId(page), 'line');

  await typeLine(page, '');
  await waitShown(page, kOpening);
  assert.equal(await transcript(page), kOpening);
  await typeLine(page, '2');
  await waitShown(page, kOpening + '2\n' + kChoose);
  await page.close();
});

test('the button plays a new game too', async () => {
  const page = await openPage();
  await waitShown(page, kOpening);
  await typeLine(page, 'x');
  await waitShown(page, '点数=0/5\n');
  await typeLine(page, '');
  await waitEnded(page);
  await page.click('#again');
  await waitShown(page, kOpening);
  assert.equal(await transcript(page), kOpening);
  assert.equal(await focusedId(page), 'line');
  await page.close();
});

test('axe finds nothing to fix, at load and after a game', async () => {
  const page = await openPage();
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const violations = async () => {
    await page.evaluate(axeSource);
    return page.evaluate(async () => (await axe.run()).violations.map((v) => `${v.id}: ${v.help}`));
  };
  await waitShown(page, kOpening);
  assert.deepEqual(await violations(), []);
  await playDialogue(page, dialogue.slice(1));
  await waitEnded(page);
  assert.deepEqual(await violations(), []);
  await page.close();
});

test('the encoder gives what glibc\'s CP932 gives', async () => {
  const page = await openPage();
  // Every character the browser decodes from code page 932, beside the ones
  // that glibc takes as well and some that neither takes.
  const {mapped, unmapped} = await page.evaluate(() => {
    const decoder = new TextDecoder('shift_jis');
    const characters = new Set('¥‾¢£¬—‖−〜');
    for (let lead = 0x00; lead <= 0xFC; lead++) {
      characters.add(decoder.decode(Uint8Array.of(lead)));
      for (let trail = 0x40; trail <= 0xFC; trail++) {
        characters.add(decoder.decode(Uint8Array.of(lead, trail)));
      }
    }
    const mapped = [];
    const unmapped = [];
    for (const character of [...characters, '\u0080', '\u00A6', '😀', '\uFFFD']) {
      if ([...character].length !== 1) {
        continue;  // a single byte followed by a second character
      }
      const bytes = Module.toCodePage932(character);
      (bytes.length === 1 && bytes[0] === 0x3F && character !== '?' ? unmapped : mapped)
          .push([character, bytes]);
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
  await page.close();
});
