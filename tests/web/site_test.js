// The site and the pages' policy, in a real browser: each page holds exactly
// its own scripts' and style's hashes; and served by each host that people
// put it on (nginx, Apache, and one that sends no header of its own), a whole
// game breaks no rule of it, the site installs, plays offline after one visit
// with its host stopped, and a new build on the host takes over on a later
// visit; Lighthouse finds nothing to fix in Chromium, from nginx. Built to
// let one other site frame it, and served by nginx and Apache, it plays in
// that site's frame, and a frame of any other site gets no game. The
// browser, its path, the page, the site, the hosts and the whole game's
// dialogue come from the environment that CTest sets.
'use strict';

const {test, describe, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {launch} = require('./puppeteer_driver.js');
const {dialogue, kOpening, playDialogue, playWholeGame} = require('./game.js');
const {startHost, hostNames, skipReason, kFolder} = require('./hosts.js');
const {serveSchoolPage} = require('./servers.js');
const {everyAnswer} = require('../../web/build/headers.js');
const {servedFiles} = require('../../web/build/make_pages.js');
const {browserName, browserPath, pagePath, siteDir, shellPath, pageScriptPath, gamePath} = require('./environment.js');

const makePages = path.join(__dirname, '../../web/build/make_pages.js');

const kChromeOnly = browserName === 'chrome' ? false : 'a Chromium call, or Lighthouse, which runs only in Chromium';
const kWithoutHeaders = 'a host without headers';

// The page's driver, and beneath it puppeteer's own browser for what only
// puppeteer reaches: the worker, the caches, Chromium's calls and Lighthouse.
let browser;

before(async () => {
  browser = await launch(browserName, browserPath);
});

after(async () => {
  await browser?.close();
});

// The worker that controls the page, once it does.
async function waitControlled(page) {
  const handle = await page.waitForFunction(() => navigator.serviceWorker.controller?.scriptURL, {timeout: 20000});
  return handle.jsonValue();
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

function parsePolicy(text) {
  return new Map(
    text
      .split(';')
      .map((directive) => directive.trim().split(/\s+/))
      .map(([name, ...values]) => [name, values]),
  );
}

const kSha256 = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

test("each page's policy allows its own scripts and style by their hashes, and nothing more", async () => {
  const pages = [
    {name: 'the page', file: pagePath, also: {}},
    {
      name: "the site's index.html",
      file: path.join(siteDir, 'index.html'),
      also: {
        'img-src': ['data:', "'self'"],
        'manifest-src': ["'self'"],
        'worker-src': ["'self'"],
        'connect-src': ["'self'"],
      },
    },
  ];
  const withoutPolicy = (file) =>
    fs.readFileSync(file, 'utf8').replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '');
  assert.equal(
    withoutPolicy(pages[1].file),
    withoutPolicy(pages[0].file),
    'the two pages differ beyond their policies',
  );
  for (const {name, file, also} of pages) {
    const page = await browser.raw.newPage();
    await page.goto(pathToFileURL(file).href);
    await page.waitForFunction(() => window.Module?.calledRun);
    // The elements as the browser's own parser reads them.
    const {policy, scripts, styles} = await page.evaluate(() => ({
      policy: [...document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]')].map((meta) => meta.content),
      // The scripts that run: the page's own and, once the game has started,
      // the game's, unpacked from its template.
      scripts: [...document.scripts].map((script) => script.text),
      styles: [...document.querySelectorAll('style')].map((style) => style.textContent),
    }));
    await page.close();
    assert.equal(policy.length, 1, name);
    const expected = new Map(
      Object.entries({
        'default-src': ["'none'"],
        'script-src': [...scripts.map(kSha256), "'wasm-unsafe-eval'"],
        'style-src': styles.map(kSha256),
        'img-src': ['data:'],
        'object-src': ["'none'"],
        'base-uri': ["'none'"],
        'form-action': ["'none'"],
        'require-trusted-types-for': ["'script'"],
        'trusted-types': ['peruko-quiz'],
        ...also,
      }),
    );
    assert.deepEqual(parsePolicy(policy[0]), expected, name);
  }
});

// Another build of the site, by the build's own step, in a scratch folder
// that goes after the test: the page with another heading where `heading`
// gives one, and with the sites that may frame it where `frameAncestors`
// names them. Returns {site, nginx}.
function makeSite(t, {heading = null, frameAncestors = null} = {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-site-'));
  t.after(() => fs.rmSync(scratch, {recursive: true, force: true}));
  const site = path.join(scratch, 'site');
  const nginx = path.join(scratch, 'nginx', 'peruko-quiz.conf');
  let shell = shellPath;
  if (heading) {
    shell = path.join(scratch, 'shell.html');
    fs.writeFileSync(shell, fs.readFileSync(shellPath, 'utf8').replace(/<h1>[^<]*<\/h1>/, `<h1>${heading}</h1>`));
  }
  // The manifest and the icons, which the step finds in the site.
  fs.cpSync(siteDir, site, {recursive: true});
  const options = frameAncestors ? [`--frame-ancestors=${frameAncestors}`] : [];
  execFileSync(process.execPath, [
    makePages,
    ...options,
    shell,
    pageScriptPath,
    gamePath,
    path.join(scratch, 'page.html'),
    site,
    nginx,
  ]);
  return {site, nginx};
}

// A host for one test, closed after it.
async function hostFor(t, name) {
  const host = await startHost(name, siteDir);
  t.after(() => host.close());
  return host;
}

// The features that the host's Permissions-Policy takes away.
const kDenied = new Map(everyAnswer())
  .get('Permissions-Policy')
  .split(',')
  .map((item) => item.trim().replace(/=\(\)$/, ''));

for (const name of hostNames) {
  describe(`from ${name}`, {skip: skipReason(name)}, () => {
    test('after one visit the site plays a whole game with its host stopped', async (t) => {
      const site = await hostFor(t, name);
      const first = await browser.raw.newPage();
      await first.goto(site.url);
      // Controlled at once, with no reload.
      assert.equal(await waitControlled(first), `${site.url}service-worker.js`);
      await site.stop();
      // Every request was for a file of the site, and none for the host's
      // own files, which Apache refuses.
      const files = ['', ...servedFiles(siteDir)].map((file) => kFolder + file);
      assert.deepEqual(
        site.requests().filter((request) => !files.includes(request)),
        [],
      );

      const page = await browser.open(site.url, {watch: true});
      await playWholeGame(page);
      assert.deepEqual(await page.problems(), {violations: [], errors: []});
      await page.close();
      await first.close();
    });

    test(
      "Chromium can install the site, and takes from it every feature that the host's policy names",
      {skip: kChromeOnly},
      async (t) => {
        const site = await hostFor(t, name);
        const page = await browser.raw.newPage();
        const session = await page.createCDPSession();
        const warnings = [];
        session.on('Log.entryAdded', ({entry}) => warnings.push(entry.text));
        await session.send('Log.enable');
        await page.goto(site.url);
        await waitControlled(page);
        const {errors} = await session.send('Page.getAppManifest');
        assert.deepEqual(errors, []);
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        if (name !== kWithoutHeaders) {
          // Every feature named is one that Chromium knows, and none of
          // them is left to the page.
          const {known, allowed} = await page.evaluate(() => ({
            known: document.featurePolicy.features(),
            allowed: document.featurePolicy.allowedFeatures(),
          }));
          assert.deepEqual(
            kDenied.filter((feature) => !known.includes(feature)),
            [],
          );
          assert.deepEqual(
            kDenied.filter((feature) => allowed.includes(feature)),
            [],
          );
          assert.deepEqual(
            warnings.filter((text) => /Permissions-Policy/i.test(text)),
            [],
          );
        }
        await page.close();
      },
    );

    test("the manifest's icons are the sizes it gives; the maskable one is drawn inside the safe zone", async (t) => {
      const site = await hostFor(t, name);
      const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
      const page = await browser.raw.newPage();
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

    test('a second build copied in place of the first is the page on a later visit', async (t) => {
      // The second build: the page with another heading.
      const heading = 'ペルコクイズ 2';
      const {site: second} = makeSite(t, {heading});
      // Made a minute after the first, as a later build is: a host that
      // finds a file's time unchanged answers that the file is unchanged.
      const later = (fs.statSync(path.join(siteDir, 'service-worker.js')).mtimeMs + 60000) / 1000;
      for (const file of fs.readdirSync(second, {recursive: true})) {
        fs.utimesSync(path.join(second, file), later, later);
      }

      const site = await hostFor(t, name);
      const heading1 = (page) => page.$eval('h1', (element) => element.textContent);
      const visit = async () => {
        const page = await browser.raw.newPage();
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
      await finding.waitForFunction(
        (old) => caches.keys().then((names) => names.length === 1 && names[0] !== old),
        {timeout: 20000},
        firstCache,
      );
      await finding.close();

      const afterwards = await visit();
      assert.equal(await heading1(afterwards), heading);
      await afterwards.waitForFunction(
        (text) => document.getElementById('transcript').textContent.includes(text),
        {timeout: 20000},
        kOpening,
      );
      assert.equal((await cacheNames(afterwards)).length, 1);
      await afterwards.close();
    });
  });
}

test(
  'Lighthouse finds nothing to fix in accessibility, best practices and SEO, on a phone and a desktop, from nginx',
  {skip: kChromeOnly || skipReason('nginx')},
  async (t) => {
    const {default: lighthouse} = await import(pathToFileURL(require.resolve('lighthouse')).href);
    const {default: desktop} = await import(
      pathToFileURL(require.resolve('lighthouse/core/config/desktop-config.js')).href
    );
    const site = await hostFor(t, 'nginx');
    const categories = ['accessibility', 'best-practices', 'seo'];
    for (const [formFactor, config] of [
      ['mobile', undefined],
      ['desktop', desktop],
    ]) {
      const page = await browser.raw.newPage();
      const {lhr} = await lighthouse(site.url, {logLevel: 'error', onlyCategories: categories}, config, page);
      assert.deepEqual(lhr.runWarnings, [], formFactor);
      const failing = Object.values(lhr.categories).flatMap(({id, score, auditRefs}) =>
        score === 1
          ? []
          : [
              `${id} ${score * 100}:`,
              ...auditRefs
                .map(({id: audit}) => lhr.audits[audit])
                .filter(({score}) => score !== null && score < 1)
                .map(({id: audit, title}) => `${audit} (${title})`),
            ],
      );
      assert.deepEqual(failing, [], formFactor);
      assert.deepEqual(Object.keys(lhr.categories).sort(), categories.sort());
      await page.close();
    }
  },
);

// The school's page, through the driver into the frame that it holds once
// the page has loaded; and the headers that the game's host sent with the
// frame's page.
async function openFramed(url, site) {
  const page = await browser.open('about:blank', {framed: true});
  const answered = page.raw.waitForResponse((response) => response.url() === site.url);
  await page.goto(url);
  return {page, headers: (await answered).headers()};
}

describe("built to be framed by the school's own site", () => {
  for (const name of ['nginx', 'apache']) {
    test(
      `from ${name}: the school's page frames the game and plays a line; another site's page gets no game`,
      {skip: skipReason(name)},
      async (t) => {
        // The school's origin, which the build names, and another site's,
        // which it does not.
        const pages = await serveSchoolPage();
        t.after(() => pages.close());
        const build = makeSite(t, {frameAncestors: pages.school});
        const site = await startHost(name, build.site, build.nginx);
        t.after(() => site.close());
        pages.frame(site.url);
        const kFraming = {'content-security-policy': `frame-ancestors ${pages.school}`, 'x-frame-options': undefined};
        const framing = (headers) =>
          Object.fromEntries(Object.keys(kFraming).map((header) => [header, headers[header]]));

        // The frame holds no focus until the player gives it one.
        const school = await openFramed(`${pages.school}/`, site);
        assert.deepEqual(framing(school.headers), kFraming);
        const holdsGame = (page) => page.evaluate(() => document.getElementById('transcript') !== null);
        assert.ok(await holdsGame(school.page), "the school's frame holds no game");
        await school.page.click('#line');
        await playDialogue(school.page, dialogue.slice(1, 2));
        await school.page.close();

        // The same answer, which the browser holds to the other site's
        // page: the frame is its own error page, never the game's.
        const other = await openFramed(`${pages.other}/`, site);
        assert.deepEqual(framing(other.headers), kFraming);
        assert.equal(await holdsGame(other.page), false);
        assert.equal(await other.page.evaluate(() => typeof Module), 'undefined');
        await other.page.close();
      },
    );
  }
});
