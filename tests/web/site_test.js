// The site and the pages' policy, in a real browser: each page holds exactly
// its own scripts' and style's hashes, a whole game breaks no rule of it,
// the site installs, plays offline after one visit, and a new build on the
// host takes over on a later visit; Lighthouse finds nothing to fix in
// Chromium. The browser, its path, the page, the site and the whole game's
// dialogue come from the environment that CTest sets.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');
const {watchPolicy} = require('./policy.js');
const {serveSite} = require('./site_server.js');

const browserName = process.env.PERUKO_BROWSER;
const pagePath = process.env.PERUKO_PAGE;
const siteDir = process.env.PERUKO_SITE;
const dialogue = JSON.parse(execFileSync(process.env.PERUKO_DIALOGUE, {encoding: 'utf8'}));
const makePages = path.join(__dirname, '../../web/make_pages.js');

const shown = (text) => text.replaceAll('\r\n', '\n');
const kOpening = shown(dialogue[0].shown);
const kEnded = 'ゲームが終わりました';
// The site is served from a folder of the host, so that an address that is
// not relative to it shows.
const kFolder = '/games/peruko-quiz/';
const kChromeOnly = browserName === 'chrome' ? false : 'a Chromium call, or Lighthouse, which runs only in Chromium';

let browser;

before(async () => {
  const args = [];
  if (browserName === 'chrome') {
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

// A new tab that keeps what the page's policy refuses and every error, the
// browser's own messages included where the browser tells them.
async function openWatched(url) {
  const page = await browser.newPage();
  const report = await watchPolicy(page);
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(`console: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
  if (browserName === 'chrome') {
    const session = await page.createCDPSession();
    session.on('Log.entryAdded', ({entry}) => {
      if (entry.level === 'error') {
        errors.push(`browser: ${entry.text} ${entry.url ?? ''}`);
      }
    });
    await session.send('Log.enable');
  }
  await page.goto(url);
  // Every error the page or the browser saw, and the policy's violations.
  const problems = async () => {
    const {violations, errors: pageErrors} = await report();
    return {violations, errors: [...errors, ...pageErrors]};
  };
  return {page, problems};
}

async function waitShown(page, text) {
  await page.waitForFunction((text) => document.getElementById('transcript').textContent.includes(text),
                             {timeout: 20000}, text);
}

// The whole game typed line by line, each once the transcript shows all
// before it; then the end of the game.
async function playWholeGame(page) {
  let expected = kOpening;
  await waitShown(page, expected);
  for (const {typed, shown: next} of dialogue.slice(1)) {
    await page.keyboard.type(typed.replace(/\n$/, ''));
    await page.keyboard.press('Enter');
    expected += typed + shown(next);
    await waitShown(page, expected);
  }
  await page.waitForFunction((ended) => document.getElementById('notice').textContent.includes(ended),
                             {timeout: 20000}, kEnded);
  assert.equal(await page.$eval('#transcript', (element) => element.textContent), expected);
}

// The worker that controls the page, once it does.
async function waitControlled(page) {
  const handle = await page.waitForFunction(() => navigator.serviceWorker.controller?.scriptURL, {timeout: 20000});
  return handle.jsonValue();
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

function parsePolicy(text) {
  return new Map(text.split(';').map((directive) => directive.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
}

const kSha256 = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

test('each page\'s policy allows its own scripts and style by their hashes, and nothing more', async () => {
  const pages = [
    {name: 'the page', file: pagePath, also: {}},
    {
      name: 'the site\'s index.html',
      file: path.join(siteDir, 'index.html'),
      also: {
        'img-src': ['data:', "'self'"], 'manifest-src': ["'self'"], 'worker-src': ["'self'"],
        'connect-src': ["'self'"], 'trusted-types': ['peruko-quiz'],
      },
    },
  ];
  const withoutPolicy = (file) => fs.readFileSync(file, 'utf8').replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '');
  assert.equal(withoutPolicy(pages[1].file), withoutPolicy(pages[0].file), 'the two pages differ beyond their policies');
  for (const {name, file, also} of pages) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(file).href);
    // The elements as the browser's own parser reads them.
    const {policy, scripts, styles} = await page.evaluate(() => ({
      policy: [...document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]')].map((meta) => meta.content),
      scripts: [...document.scripts].map((script) => script.text),
      styles: [...document.querySelectorAll('style')].map((style) => style.textContent),
    }));
    await page.close();
    assert.equal(policy.length, 1, name);
    const expected = new Map(Object.entries({
      'default-src': ["'none'"],
      'script-src': [...scripts.map(kSha256), "'wasm-unsafe-eval'"],
      'style-src': styles.map(kSha256),
      'img-src': ['data:'],
      'object-src': ["'none'"],
      'base-uri': ["'none'"],
      'form-action': ["'none'"],
      'require-trusted-types-for': ["'script'"],
      'trusted-types': ["'none'"],
      ...also,
    }));
    assert.deepEqual(parsePolicy(policy[0]), expected, name);
  }
});

test('a whole game breaks no rule of the policy and raises no error, from disk and from the site', async (t) => {
  const site = await serveSite(siteDir, kFolder);
  t.after(() => site.close());
  for (const url of [pathToFileURL(pagePath).href, site.url]) {
    const {page, problems} = await openWatched(url);
    await playWholeGame(page);
    assert.deepEqual(await problems(), {violations: [], errors: []}, url);
    await page.close();
  }
});

test('the page\'s own code may not run a string as script', async (t) => {
  const site = await serveSite(siteDir, kFolder);
  t.after(() => site.close());
  for (const url of [pathToFileURL(pagePath).href, site.url]) {
    const {page, problems} = await openWatched(url);
    await waitShown(page, kOpening);
    // From a task of the page's own: what a driver evaluates itself may be
    // let through.
    const outcomes = await page.evaluate(() => new Promise((resolve) => setTimeout(() => {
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
    })));
    assert.deepEqual(outcomes, {eval: 'EvalError', Function: 'EvalError', scriptText: 'TypeError'}, url);
    const {violations} = await problems();
    assert.deepEqual(violations.map(({directive}) => directive), Array(3).fill('require-trusted-types-for'), url);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    await page.close();
  }
});

test('after one visit the site plays a whole game with its server stopped', async () => {
  const site = await serveSite(siteDir, kFolder);
  const first = await browser.newPage();
  await first.goto(site.url);
  // Controlled at once, with no reload.
  assert.equal(await waitControlled(first), `${site.url}service-worker.js`);
  // Every request was for a file of the site.
  const files = ['', ...fs.readdirSync(siteDir, {recursive: true})].map((file) => kFolder + file.split(path.sep).join('/'));
  assert.deepEqual(site.requests.filter((request) => !files.includes(request)), []);
  await site.close();

  const {page, problems} = await openWatched(site.url);
  await playWholeGame(page);
  assert.deepEqual(await problems(), {violations: [], errors: []});
  await page.close();
  await first.close();
});

test('Chromium can install the site', {skip: kChromeOnly}, async (t) => {
  const site = await serveSite(siteDir, kFolder);
  t.after(() => site.close());
  const page = await browser.newPage();
  await page.goto(site.url);
  await waitControlled(page);
  const session = await page.createCDPSession();
  const {errors} = await session.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.close();
});

test('the manifest\'s icons are the sizes it gives; the maskable one is drawn inside the safe zone', async (t) => {
  const site = await serveSite(siteDir, kFolder);
  t.after(() => site.close());
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  const page = await browser.newPage();
  await page.goto(site.url);
  for (const {src, sizes, purpose} of manifest.icons) {
    // Its size, and for a maskable icon the pixels outside the circle of
    // 40% of its width around its centre, which a launcher may crop: all
    // of them the colour of its corner.
    const {width, height, outside} = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [image.naturalWidth, image.naturalHeight];
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const {data} = context.getImageData(0, 0, canvas.width, canvas.height);
      const colours = new Set();
      const radius = 0.4 * canvas.width;
      for (let y = 0; y < canvas.height; y++) {
        for (let x = 0; x < canvas.width; x++) {
          if (Math.hypot(x + 0.5 - canvas.width / 2, y + 0.5 - canvas.height / 2) > radius) {
            colours.add(data.slice(4 * (y * canvas.width + x), 4 * (y * canvas.width + x) + 4).join());
          }
        }
      }
      return {width: image.naturalWidth, height: image.naturalHeight, outside: [...colours]};
    }, src);
    if (sizes !== 'any') {
      assert.equal(`${width}x${height}`, sizes, src);
    }
    if (purpose === 'maskable') {
      assert.equal(outside.length, 1, `${src}: ${outside.length} colours outside the safe zone`);
    }
  }
  assert.ok(manifest.icons.some(({purpose}) => purpose === 'maskable'));
  await page.close();
});

test('a second build served in place of the first is the page on a later visit', async (t) => {
  // The second build: the page with another heading, sealed and made into a
  // site by the build's own step.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-site-'));
  t.after(() => fs.rmSync(scratch, {recursive: true, force: true}));
  const second = path.join(scratch, 'site');
  fs.cpSync(siteDir, second, {recursive: true});
  const linked = path.join(scratch, 'linked.html');
  const heading = 'ペルコクイズ 2';
  fs.writeFileSync(linked, fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8').replace(/<h1>[^<]*<\/h1>/, `<h1>${heading}</h1>`));
  execFileSync(process.execPath, [makePages, linked, path.join(scratch, 'page.html'), second]);

  const site = await serveSite(siteDir, kFolder);
  t.after(() => site.close());
  const heading1 = (page) => page.$eval('h1', (element) => element.textContent);
  const visit = async () => {
    const page = await browser.newPage();
    await page.goto(site.url);
    await waitControlled(page);
    return page;
  };
  const firstVisit = await visit();
  const [firstCache] = await cacheNames(firstVisit);
  await firstVisit.close();

  site.serve(second);
  // The visit that finds the new build: its worker fills a cache of its
  // own, takes over and deletes the first build's.
  const finding = await visit();
  await finding.waitForFunction((old) => caches.keys().then((names) => names.length === 1 && names[0] !== old),
                                {timeout: 20000}, firstCache);
  await finding.close();

  const later = await visit();
  assert.equal(await heading1(later), heading);
  await waitShown(later, kOpening);
  assert.equal((await cacheNames(later)).length, 1);
  await later.close();
});

test('Lighthouse finds nothing to fix in accessibility, best practices and SEO, on a phone and a desktop',
     {skip: kChromeOnly}, async (t) => {
       const {default: lighthouse} = await import(pathToFileURL(require.resolve('lighthouse')).href);
       const {default: desktop} = await import(pathToFileURL(require.resolve('lighthouse/core/config/desktop-config.js')).href);
       const site = await serveSite(siteDir, kFolder);
       t.after(() => site.close());
       const categories = ['accessibility', 'best-practices', 'seo'];
       for (const [formFactor, config] of [['mobile', undefined], ['desktop', desktop]]) {
         const page = await browser.newPage();
         const {lhr} = await lighthouse(site.url, {logLevel: 'error', onlyCategories: categories}, config, page);
         assert.deepEqual(lhr.runWarnings, [], formFactor);
         const failing = Object.values(lhr.categories).flatMap(({id, score, auditRefs}) => (score === 1 ? [] : [
           `${id} ${score * 100}:`,
           ...auditRefs.map(({id: audit}) => lhr.audits[audit])
               .filter(({score}) => score !== null && score < 1)
               .map(({id: audit, title}) => `${audit} (${title})`),
         ]));
         assert.deepEqual(failing, [], formFactor);
         assert.deepEqual(Object.keys(lhr.categories).sort(), categories.sort());
         await page.close();
       }
     });
