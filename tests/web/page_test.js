// The page as a player uses it, in a real browser: lines typed into its
// input, Japanese committed as an input method commits it, and what its
// transcript shows read back. Each case is written once against the
// driver's contract (driver.js), puppeteer's backend in Chromium and Firefox
// and WebDriver's in WebKit; a case that a backend cannot perform is skipped
// with its reason. The browser, its path, the page and the whole game's
// dialogue come from the environment that CTest sets.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {
  dialogue,
  shown,
  kOpening,
  kChoose,
  transcript,
  waitShown,
  waitReady,
  waitEnded,
  inputLine,
  playDialogue,
  playWholeGame,
} = require('./playing.js');
const {cannot, slowedDown} = require('./driver.js');
const {serveSite, serveHeldPage, serveFramingPage} = require('./servers.js');

const pagePath = process.env.PERUKO_PAGE;
const pageUrl = pathToFileURL(pagePath).href;
const siteDir = process.env.PERUKO_SITE;
const browserName = process.env.PERUKO_BROWSER;
const driver = require(browserName === 'webkit' ? './webdriver_driver' : './puppeteer_driver');

let browser;

before(async () => {
  browser = await driver.launch(browserName, process.env.PERUKO_BROWSER_PATH);
});

after(async () => {
  await browser?.close();
});

// A case that needs `actions` of the driver (one or a list): where the
// browser's cannot perform one, it is skipped with the contract's reason.
function testNeeding(actions, name, body) {
  test(name, async (t) => {
    const lacking = [actions].flat().find((action) => !browser.can(action));
    if (lacking) {
      t.skip(`${browserName}: ${cannot(lacking)}`);
      return;
    }
    await body(t);
  });
}

const focusedId = (page) => page.evaluate(() => document.activeElement?.id);

// What the page asked for beyond `url` itself and data URLs.
const otherRequests = async (page, url) =>
  (await page.requests()).filter((requested) => requested !== url && !requested.startsWith('data:'));

const openPage = (options) => browser.open(pageUrl, options);

// The game started: it has looked at the tab's store, and its console,
// whose encoder the page's cases call, is there.
const waitGame = (page) => page.waitFor(() => window.Module?.calledRun);

// A reload that must show a fresh game: the opening, once, and nothing more,
// when the game has taken it over and read a line.
async function reloadFresh(page) {
  await page.reload();
  await waitReady(page);
  assert.equal(await transcript(page), kOpening);
  await page.typeLine('2');
  await waitShown(page, kChoose);
  assert.equal(await transcript(page), kOpening + '2\n' + kChoose);
}

// The player's lines as the transcript shows them, each once, in order.
const typedLines = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#transcript .typed')].map((line) => line.textContent));

// The page from a web server of the test's own, with none of the site's
// headers.
async function servePage(t) {
  const server = await serveSite(path.dirname(pagePath), '/', {headers: {}});
  t.after(() => server.close());
  return `${server.url}${path.basename(pagePath)}`;
}

test('the page is one file of at most 100 KB', () => {
  const {size} = fs.statSync(pagePath);
  assert.ok(size <= 100 * 1024, `${size} bytes`);
});

test('a whole game typed into the input shows what a UTF-8 terminal shows', async (t) => {
  const loading = Date.now();
  const page = await openPage();
  await waitShown(page, '難度を選択(1～2)\n');
  t.diagnostic(`${browserName}: ${Date.now() - loading} ms from loading the page to the first prompt`);
  await waitReady(page);

  const expected = await playDialogue(page, dialogue.slice(1), {
    onExchange: async (index) => {
      assert.equal(await focusedId(page), 'line');
      if (index === 4) {
        // Question 2 won and refused again: a game in progress, in Japanese.
        await page.screenshot(process.env.PERUKO_SCREENSHOT);
      }
    },
  });
  await waitEnded(page);
  assert.equal(await transcript(page), expected);
  assert.ok(expected.endsWith('点数=4/5\n\n'));
  await page.close();
});

// The page from disk, and the site from a folder of a host of the test's own,
// where the web build made one.
async function bothPages(t) {
  if (!fs.existsSync(siteDir)) {
    t.diagnostic('the web build made no site: the page from disk alone');
    return [pageUrl];
  }
  const site = await serveSite(siteDir, '/games/peruko-quiz/');
  t.after(() => site.close());
  return [pageUrl, site.url];
}

test('a whole game breaks no rule of the policy and raises no error, from disk and from the site', async (t) => {
  for (const url of await bothPages(t)) {
    const page = await browser.open(url, {watch: true});
    await playWholeGame(page);
    assert.deepEqual(await page.problems(), {violations: [], errors: []}, url);
    await page.close();
  }
});

test("the page's own code may not run a string as script", async (t) => {
  for (const url of await bothPages(t)) {
    const page = await browser.open(url, {watch: true});
    await waitReady(page);
    // From a task of the page's own: what a driver evaluates itself may be
    // let through.
    const outcomes = await page.evaluate(
      () =>
        new Promise((resolve) =>
          setTimeout(() => {
            const attempt = (run) => {
              try {
                run();
                return 'ran';
              } catch (error) {
                return error.name;
              }
            };
            resolve({
              eval: attempt(() => eval('1')),
              Function: attempt(() => new Function('return 1')()),
              scriptText: attempt(() => {
                const script = document.createElement('script');
                script.textContent = 'window.injected = true';
                document.body.append(script);
              }),
            });
          }),
        ),
    );
    assert.deepEqual(outcomes, {eval: 'EvalError', Function: 'EvalError', scriptText: 'TypeError'}, url);
    const {violations} = await page.problems();
    assert.deepEqual(
      violations.map(({directive}) => directive),
      Array(3).fill('require-trusted-types-for'),
      url,
    );
    assert.equal(await page.evaluate(() => window.injected ?? 'not run'), 'not run');
    await page.close();
  }
});

test("on a phone's screen the end of a whole game comes into view, the input keeps the focus", async () => {
  const page = await openPage({phone: true});
  await playDialogue(page, dialogue.slice(1));
  await waitEnded(page);
  const outside = await page.evaluate(() =>
    ['notice', 'again'].filter((id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return !(box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth);
    }),
  );
  assert.deepEqual(outside, []);
  assert.equal(await focusedId(page), 'line');
  await page.typeLine('');
  await waitShown(page, kOpening);
  assert.equal(await transcript(page), kOpening);
  await page.close();
});

// Where the page draws the elements that `selectors` name and the
// transcript's last line that holds `text` (its last line of all for ''),
// against the screen's height and width, in the frame drawn next: the page
// keeps the input in view as that frame lays a turn out.
const screenBoxes = (page, selectors, text = '') =>
  page.evaluate(
    async (selectors, text) => {
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
      let line = null;
      while (walker.nextNode()) {
        const node = walker.currentNode;
        let start = 0;
        for (const part of node.data.split('\n')) {
          if (part.trim() !== '' && part.includes(text)) {
            line = [node, start, start + part.length];
          }
          start += part.length + 1;
        }
      }
      const box = ({top, bottom, left, right}) => ({top, bottom, left, right});
      const boxes = selectors.map((selector) => [
        selector,
        box(document.querySelector(selector).getBoundingClientRect()),
      ]);
      if (line) {
        const range = document.createRange();
        range.setStart(line[0], line[1]);
        range.setEnd(line[0], line[2]);
        boxes.push([`the line ${JSON.stringify(range.toString())}`, box(range.getBoundingClientRect())]);
      }
      return {boxes, height: innerHeight, width: innerWidth};
    },
    selectors,
    text,
  );

// What of those is not wholly on the screen, with where it is.
function outOfView({boxes, height, width}) {
  return boxes
    .filter(([, {top, bottom, left, right}]) => !(top >= 0 && left >= 0 && bottom <= height && right <= width))
    .map(([what, {top, bottom}]) => `${what} at y ${Math.round(top)} to ${Math.round(bottom)} of ${height}`);
}

// A player with low vision: large text on a short screen, or the page
// zoomed to 400% on a desktop's screen (1280 × 1024 device pixels). During
// the game the input, its button and the latest line are on the screen;
// after the closing Enter the score is, then as much of the end as fits
// under it, the input keeping the focus.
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
      await playDialogue(page, dialogue.slice(1), {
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
      await waitEnded(page);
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
          path.join(
            path.dirname(process.env.PERUKO_SCREENSHOT),
            `end-${viewport.width}x${viewport.height}-text-200-in-${browserName}.png`,
          ),
        );
      }
      await page.close();
    }
  },
);

// The contrast ratio of two colours, WCAG's: their relative luminances,
// each with 0.05, the lighter over the darker.
function contrast(...colours) {
  const luminance = (colour) => {
    const [r, g, b] = colour
      .slice(0, 3)
      .map((value) => value / 255)
      .map((value) => (value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [lighter, darker] = colours.map(luminance).sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

// The colours that the page draws an element's text in and on, as the
// browser computed them: its own background, or what shows through it from
// the elements under it, down to the browser's own canvas.
const drawnColours = (page, selector) =>
  page.evaluate((selector) => {
    const parse = (text) => {
      const numbers = text
        .match(/^rgba?\(([^)]*)\)$/)?.[1]
        .split(/[\s,/]+/)
        .map(Number);
      if (!numbers || numbers.length < 3 || numbers.some(Number.isNaN)) {
        throw new Error(`a colour of another form: ${text}`);
      }
      return [...numbers.slice(0, 3), numbers[3] ?? 1];
    };
    const over = (top, under) => [...[0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])), 1];
    const element = document.querySelector(selector);
    const layers = [];
    for (let at = element; at; at = at.parentElement) {
      layers.push(parse(getComputedStyle(at).backgroundColor));
    }
    const canvas = document.createElement('div');
    canvas.style.backgroundColor = 'Canvas';
    document.body.append(canvas);
    layers.push(parse(getComputedStyle(canvas).backgroundColor));
    canvas.remove();
    const background = layers.reduceRight((under, top) => over(top, under));
    return {text: over(parse(getComputedStyle(element).color), background), background};
  }, selector);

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
      await page.typeLine('x');
      await waitShown(page, '点数=0/5\n');
      await page.typeLine('');
      await waitEnded(page);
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
      await page.screenshot(
        path.join(path.dirname(process.env.PERUKO_SCREENSHOT), `end-${colorScheme}-in-${browserName}.png`),
      );
      await page.close();
    }
  },
);

// The input stays where the player types while each turn pushes it down:
// in view after every exchange, once the frame that draws the turn is done,
// in a game whose transcript outgrows the screen.
test("on a phone's screen the input stays in view as the transcript grows past the screen", async () => {
  const page = await openPage({phone: true});
  const outside = [];
  await playDialogue(page, dialogue.slice(1), {
    onExchange: async (index) => {
      outside.push(...outOfView(await screenBoxes(page, ['#line'])).map((what) => `after line ${index + 1}: ${what}`));
    },
  });
  assert.deepEqual(outside, []);
  assert.ok(await page.evaluate(() => window.scrollY > 0), 'the transcript never outgrew the screen');
  await page.close();
});

test("the page's icon is the game's own, inside the page", async () => {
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

// What the first frame drawn after the page is parsed shows: the transcript
// and the element with the focus.
const kFirstFrame = `document.addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    window.firstFrame = {shown: document.getElementById('transcript').textContent, focused: document.activeElement.id};
  };
  channel.port2.postMessage(null);
}));`;

testNeeding('early', 'the first frame shows the opening with the input focused', async () => {
  const page = await openPage({early: kFirstFrame});
  await page.waitFor(() => window.firstFrame);
  assert.deepEqual(await page.evaluate(() => window.firstFrame), {shown: kOpening, focused: 'line'});
  await page.close();
});

testNeeding('early', 'a line typed before the game has started is echoed once, where the game reads it', async () => {
  // Submitted once the page is parsed: before its first frame, so before
  // the game, which starts after it.
  const page = await openPage({
    early: `document.addEventListener('DOMContentLoaded', () => {
      window.gameBefore = typeof Module.ccall;
      const field = document.getElementById('line');
      field.value = '2';
      field.form.requestSubmit();
    });`,
  });
  await waitShown(page, kChoose);
  assert.equal(await page.evaluate(() => window.gameBefore), 'undefined');
  assert.equal(await transcript(page), kOpening + '2\n' + kChoose);
  assert.deepEqual(await typedLines(page), ['2\n']);
  await page.close();
});

async function inputWhileLoading(page) {
  for (const until = Date.now() + 20000; Date.now() < until;) {
    const there = await page
      .evaluate(() => document.readyState === 'loading' && document.getElementById('line') !== null)
      .catch(() => false);
    if (there) {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the input never came while the page was loading');
}

// A player who presses Enter as soon as the input is drawn, on a slow phone,
// before anything after the input has arrived: the document held right
// after the input's tag is that moment every time, where a key sent to a
// page loading at full speed would meet it only now and then. Twenty tries,
// since where the page's own start (its frame, its idle callbacks, its
// timer) falls around that moment differs from load to load. Each try plays
// its game to the end, which the next load then does not replay.
testNeeding('actWhileLoading', 'Enter with a line as soon as the input exists is answered, every time', async (t) => {
  const server = await serveHeldPage(pagePath);
  t.after(() => server.close());
  const page = await browser.open(server.blank);
  const restore = await slowedDown(page, t, 15);
  for (let attempt = 1; attempt <= 20; attempt++) {
    const loading = page.goto(server.url);
    const release = await server.held();
    // Asked from here, again and again: a wait that the page runs itself
    // may have begun in the document before, before this one came, and
    // Firefox keeps it there.
    await inputWhileLoading(page);
    // Tapped, as a player does where the autofocus has not given it the
    // focus yet.
    await page.click('#line');
    await page.typeLine('2');
    release();
    await loading;
    await waitShown(page, kOpening + '2\n' + kChoose);
    assert.equal(await transcript(page), kOpening + '2\n' + kChoose, `try ${attempt}`);
    await page.typeLine('x');
    await waitShown(page, kChoose + 'x\n点数=0/5\n');
    await page.typeLine('');
    await waitEnded(page);
  }
  await restore();
  await page.close();
});

testNeeding('early', 'a browser that cannot unpack the game says so, under the opening', async () => {
  const page = await openPage({early: 'delete window.DecompressionStream;'});
  await page.waitFor(() => document.getElementById('notice').textContent !== '');
  assert.equal(
    await page.evaluate(() => document.getElementById('notice').textContent),
    'このブラウザーではゲームを始められません。',
  );
  assert.equal(await transcript(page), kOpening);
  await page.close();
});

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
    const html = built.replace(/(<div id="opening"[^>]*>)[^<]*(<\/div>)/, (_, open, close) => open + opening + close);
    assert.notEqual(html, built, name);
    fs.writeFileSync(file, html);
    const page = await browser.open(pathToFileURL(file).href);
    // The game may have taken the transcript over already.
    await waitReady(page, '');
    await page.typeLine('2');
    await waitShown(page, kChoose);
    assert.equal(await transcript(page), kOpening + '2\n' + kChoose, name);
    await page.close();
  }
});

test('the page plays from a web server as it plays from disk', async (t) => {
  const page = await browser.open(await servePage(t));
  await waitReady(page);
  await page.typeLine('1');
  await waitShown(page, kOpening + '1\n' + kChoose);
  await page.close();
});

testNeeding('requests', 'nothing is requested beyond the page, from disk or from a web server', async (t) => {
  for (const url of [pageUrl, await servePage(t)]) {
    const page = await browser.open(url);
    await playDialogue(page, dialogue.slice(1, 4));
    assert.deepEqual(await otherRequests(page, url), [], url);
    await page.close();
  }
});

test('Japanese through an input method: a full-width digit misses, an ideographic space closes', async () => {
  const page = await openPage();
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
  await page.close();
});

// As the browser hands it to the page: Chromium and Firefox mark it as
// composing, Safari gives it the key code 229 alone. An Enter the page takes
// no part in submits no form either: nothing but the page's own listener
// could send a line.
test('Enter that an input method takes to commit its text sends nothing; the Enter after it sends the line', async () => {
  const page = await openPage();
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
  await page.close();
});

test('a character without a code page 932 form goes as a question mark and is shown as typed', async () => {
  const page = await openPage();
  await waitGame(page);
  assert.deepEqual(await page.evaluate(() => Module.toCodePage932('😀a')), [0x3f, 0x61]);
  await waitReady(page);
  await page.typeLine('2');
  await page.typeLine('2');
  await page.commitLine('😀');
  await waitShown(page, 't\n😀\nnot equal!\n\nht\n');
  await page.close();
});

test('a line longer than a read is one guess; it wraps on a phone, nothing scrolls sideways', async () => {
  const page = await openPage({phone: true});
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
  await page.close();
});

test('lines typed ahead of the game wait in order', async () => {
  const page = await openPage();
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
  await page.close();
});

test('Ctrl+D ends the game with its score line; Enter then plays a new game', async () => {
  const page = await openPage();
  await waitReady(page);
  await page.pressCtrlD();
  await waitShown(page, kOpening + '点数=0/5\n');
  // The closing pause takes the end of input too.
  await page.pressCtrlD();
  await waitEnded(page);
  assert.equal(await transcript(page), kOpening + '点数=0/5\n');
  assert.equal(await focusedId(page), 'line');

  await page.typeLine('');
  await waitReady(page);
  assert.equal(await transcript(page), kOpening);
  await page.typeLine('2');
  await waitShown(page, kOpening + '2\n' + kChoose);
  await page.close();
});

test('the button plays a new game too', async () => {
  const page = await openPage();
  await waitReady(page);
  await page.typeLine('x');
  await waitShown(page, '点数=0/5\n');
  await page.typeLine('');
  await waitEnded(page);
  await page.click('#again');
  await waitShown(page, kOpening);
  assert.equal(await transcript(page), kOpening);
  assert.equal(await focusedId(page), 'line');
  await page.close();
});

test('a reloaded tab replays its game to the same prompt, and plays on to the whole game', async () => {
  const page = await openPage();
  const exchanges = dialogue.slice(1);
  const half = Math.floor(exchanges.length / 2);
  const before = await playDialogue(page, exchanges.slice(0, half));
  await page.reload();
  await waitShown(page, before);
  assert.equal(await transcript(page), before);
  assert.equal(await focusedId(page), 'line');
  // A second reload before anything more is typed keeps the same game.
  await page.reload();
  const whole = await playDialogue(page, exchanges.slice(half), {expected: before});
  await waitEnded(page);
  assert.equal(await transcript(page), whole);

  // The game's end forgets it: a reload is a fresh game.
  await reloadFresh(page);
  await page.close();
});

test('an end of input the game read is replayed too', async () => {
  const page = await openPage();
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
  await page.close();
});

test('a tab that kept a very long game comes back to it', async () => {
  const page = await openPage();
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
  await waitReady(page);
  await page.typeLine('2');
  await waitShown(page, kOpening + '2\n' + kChoose);
  assert.equal(await transcript(page), kOpening + '2\n' + kChoose);
  await page.close();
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
  // Storage filled to the last character by something else, so the next
  // line cannot be kept.
  await page.evaluate(() => {
    let size = 1 << 24;
    let filler = '';
    while (size > 0) {
      try {
        sessionStorage.setItem('filler', filler + 'x'.repeat(size));
        filler += 'x'.repeat(size);
      } catch {
        size >>= 1;
      }
    }
  });
  await page.typeLine('2');
  await waitShown(page, kChoose + "2\n5文字\nGive up なら'0'を入力\nt\n");
  await page.typeLine('night');
  await waitShown(page, 'got it!\n\n' + kChoose);
  await page.evaluate(() => sessionStorage.removeItem('filler'));
  await reloadFresh(page);
  await page.close();
});

test('a store the page cannot read back is a fresh game', async () => {
  const page = await openPage();
  await waitGame(page);
  for (const stored of ['{"lines":["2","1', 'not json', '"2"', '{"lines":"2"}', '{"lines":[2,1]}', '{}', 'null']) {
    await page.evaluate((stored) => sessionStorage.setItem('peruko-quiz:lines', stored), stored);
    await page.reload();
    await waitReady(page);
    assert.equal(await transcript(page), kOpening, stored);
    await page.typeLine('2');
    await waitShown(page, kOpening + '2\n' + kChoose);
  }
  await page.close();
});

test('axe finds nothing to fix, at load and after a game', async () => {
  const page = await openPage();
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const violations = async () => {
    await page.inject(axeSource);
    return page.evaluate(async () => (await axe.run()).violations.map((v) => `${v.id}: ${v.help}`));
  };
  await waitShown(page, kOpening);
  assert.deepEqual(await violations(), []);
  await playDialogue(page, dialogue.slice(1));
  await waitEnded(page);
  assert.deepEqual(await violations(), []);
  await page.close();
});

test("the encoder gives what glibc's CP932 gives", async () => {
  const page = await openPage();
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
  await page.close();
});

// The page as a school's site shows it: inside a frame of a page on another
// site, sandboxed or not, as the page's own HTML in a sandboxed frame, and
// at the top level under a sandbox of its host's policy. The hosts are the
// test's own, on this machine: the game's is the site's server of the tests
// sending none of the site's headers, which refuse every frame, at
// 127.0.0.1; the framing page comes from localhost, another site. A frame shows the site's index.html where the web
// build made one, since that page also asks for its worker, and the page on
// its own where it did not; the page's own HTML is the page on its own.
// Storage is there only where the frame keeps the game's origin.
const kFrames = [
  {name: 'a frame of another site', frame: '', storage: true},
  {name: 'a frame sandboxed with scripts and forms', frame: 'sandbox="allow-scripts allow-forms"', storage: false},
  {name: 'a frame sandboxed with scripts alone', frame: 'sandbox="allow-scripts"', storage: false},
  {
    name: 'a frame sandboxed with scripts and its own origin',
    frame: 'sandbox="allow-scripts allow-same-origin"',
    storage: true,
  },
  {
    name: "the page's own HTML in a frame sandboxed with scripts alone",
    frame: 'sandbox="allow-scripts"',
    srcdoc: true,
    storage: false,
  },
  {name: "the top level under its host's sandbox", top: true, storage: false},
];

async function serveFrames(kind) {
  const site = fs.existsSync(siteDir);
  const game = await serveSite(site ? siteDir : path.dirname(pagePath), '/game/', {
    headers: kind.top ? {'Content-Security-Policy': 'sandbox allow-scripts'} : {},
  });
  const gameUrl = site ? game.url : `${game.url}${path.basename(pagePath)}`;
  if (kind.top) {
    return {url: gameUrl, close: game.close};
  }
  const attribute = (text) => text.replaceAll('&', '&amp;').replaceAll('"', '&quot;');
  const host = await serveFramingPage(
    kind.srcdoc
      ? `<iframe ${kind.frame} srcdoc="${attribute(fs.readFileSync(pagePath, 'utf8'))}"></iframe>`
      : `<iframe ${kind.frame} src="${gameUrl}"></iframe>`,
  );
  return {
    url: host.url,
    close: async () => {
      await game.close();
      await host.close();
    },
  };
}

for (const kind of kFrames) {
  test(`in ${kind.name}: a whole game from Tab into it, the send button, a reload, a click that gives the focus`, async (t) => {
    const server = await serveFrames(kind);
    t.after(() => server.close());
    const page = await browser.open(server.url, {framed: !kind.top, watch: true});
    await waitShown(page, kOpening);
    // A frame of another site gets no focus from the input's autofocus:
    // Tab into the frame gives it, and after the reload, a click on
    // the game's heading.
    const focused = () => page.waitFor(() => document.hasFocus() && document.activeElement?.id === 'line');
    if (!kind.top) {
      await page.pressTab();
    }
    await focused();
    await playWholeGame(page);

    // A new game, its first line sent with the button.
    await page.typeLine('');
    await waitReady(page);
    await page.typeText('2');
    await page.click('#entry button');
    await waitShown(page, kOpening + '2\n' + kChoose);
    // What Chromium says of the input's autofocus in any frame of
    // another site: the page keeps it, for the first frame's focus at the
    // top level.
    const {violations, errors} = await page.problems();
    assert.deepEqual(
      {violations, errors: errors.filter((error) => !/Blocked autofocusing/.test(error))},
      {violations: [], errors: []},
    );

    // Reloaded, the frame comes back to its game where it has storage,
    // and is a fresh game where it has none; either way it plays on.
    await page.reload();
    const kept = kind.storage ? '2\n' + kChoose : '';
    await waitShown(page, kOpening + kept);
    await page.click('h1');
    await focused();
    assert.equal(await transcript(page), kOpening + kept);
    await page.typeLine('x');
    await waitShown(page, `${kOpening}${kept}x\n点数=0/5\n`);
    await page.close();
  });
}
