// The page as a school's site shows it: inside a frame of a page on another
// site, sandboxed or not, as the page's own HTML in a sandboxed frame, and
// at the top level under a sandbox of its host's policy. The game's host is
// the tests' site server sending none of the site's headers, which refuse
// every frame, at 127.0.0.1; the framing page comes from localhost, another
// site. A frame shows the site's index.html where the web build made one,
// since that page also asks for its worker, and the page on its own where
// it did not; the page's own HTML is the page on its own. Storage is there
// only where the frame keeps the game's origin.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {kChoose, kOpening, playWholeGame, transcript, waitReady, waitShown} = require('../game.js');
const {serveSite, serveFramingPage} = require('../servers.js');
const {pagePath, siteDir} = require('../environment.js');
const {browser} = require('./browser.js');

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

// The game's host, and the framing page unless the game is at the top
// level. Resolves to {url, close()}, `url` the page to open.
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
    const page = await browser().open(server.url, {framed: !kind.top, watch: true});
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
