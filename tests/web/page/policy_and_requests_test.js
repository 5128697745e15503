// The page's policy and what it asks for: one file that needs nothing
// beyond itself, from disk or from a web server, whose code runs no string
// as script and breaks no rule of its policy, from disk and from the site.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {dialogue, kChoose, kOpening, playDialogue, playWholeGame, waitReady, waitShown} = require('../game.js');
const {serveSite} = require('../servers.js');
const {pagePath, pageUrl, siteDir, iconPath} = require('../environment.js');
const {browser, testNeeding, testOnPage} = require('./browser.js');

// The page from a web server of the test's own, with none of the site's
// headers.
async function servePage(t) {
  const server = await serveSite(path.dirname(pagePath), '/', {headers: {}});
  t.after(() => server.close());
  return `${server.url}${path.basename(pagePath)}`;
}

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

// What the page asked for beyond `url` itself and data URLs.
const otherRequests = async (page, url) =>
  (await page.requests()).filter((requested) => requested !== url && !requested.startsWith('data:'));

test('the page is one file of at most 100 KB', () => {
  const {size} = fs.statSync(pagePath);
  assert.ok(size <= 100 * 1024, `${size} bytes`);
});

test('a whole game breaks no rule of the policy and raises no error, from disk and from the site', async (t) => {
  for (const url of await bothPages(t)) {
    const page = await browser().open(url, {watch: true});
    await playWholeGame(page);
    assert.deepEqual(await page.problems(), {violations: [], errors: []}, url);
    await page.close();
  }
});

test("the page's own code may not run a string as script", async (t) => {
  for (const url of await bothPages(t)) {
    const page = await browser().open(url, {watch: true});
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

testOnPage("the page's icon is the game's own, inside the page", {}, async (page) => {
  const [href, width] = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const image = new Image();
    image.src = link.href;
    await image.decode();
    return [link.href, image.naturalWidth];
  });
  const [scheme, data] = [href.slice(0, href.indexOf(',') + 1), href.slice(href.indexOf(',') + 1)];
  assert.equal(scheme, 'data:image/svg+xml,');
  assert.equal(decodeURIComponent(data), fs.readFileSync(iconPath, 'utf8'));
  assert.equal(width, 64);
});

test('the page plays from a web server as it plays from disk', async (t) => {
  const page = await browser().open(await servePage(t));
  await waitReady(page);
  await page.typeLine('1');
  await waitShown(page, kOpening + '1\n' + kChoose);
  await page.close();
});

testNeeding('requests', 'nothing is requested beyond the page, from disk or from a web server', async (t) => {
  for (const url of [pageUrl, await servePage(t)]) {
    const page = await browser().open(url);
    await playDialogue(page, dialogue.slice(1, 4));
    assert.deepEqual(await otherRequests(page, url), [], url);
    await page.close();
  }
});
