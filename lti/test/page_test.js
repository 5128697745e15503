// The game in the tool's page, as a learner plays it from a course's page of
// a platform, in a browser: launched in the course's frame through the
// platform's login, a whole game typed into the game's input must show
// the dialogue that a UTF-8 terminal shows (tests/support/print_dialogue,
// which CTest names in PERUKO_DIALOGUE), and its score must reach the
// platform's gradebook as the page reports it, 20 for each question won.
// The browser is puppeteer's (PERUKO_BROWSER and PERUKO_BROWSER_PATH).
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {startPlatform} = require('./fake_platform.js');
const {registeredTool, freshDatabase, toolSettings, runCommand, startTool, freePort} = require('./harness.js');

const dialogue = JSON.parse(execFileSync(process.env.PERUKO_DIALOGUE, {encoding: 'utf8'}));
// What the page shows of what the game wrote: its line ends as line breaks.
const shown = (text) => text.replaceAll('\r\n', '\n');
const kTimeoutMs = 20000;

let platform;
let tool;
let browser;

before(async () => {
  platform = await startPlatform();
  ({tool} = await registeredTool(platform));
  const name = process.env.PERUKO_BROWSER;
  browser = await puppeteer.launch({
    browser: name,
    executablePath: process.env.PERUKO_BROWSER_PATH,
    headless: true,
    args:
      name === 'chrome' ? ['--disable-gpu', '--no-first-run', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])] : [],
  });
});

after(async () => {
  await browser?.close();
  await tool?.stop();
  await platform?.close();
});

// The first frame of `page` whose address `wanted` takes; a wait that
// times out says what each frame shows, and the tool's log.
async function waitForFrame(page, wanted, from = tool) {
  const deadline = Date.now() + kTimeoutMs;
  while (Date.now() < deadline) {
    const frame = page.frames().find((candidate) => wanted(candidate.url()));
    if (frame) {
      return frame;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const shownNow = await Promise.all(
    page.frames().map((frame) => frame.evaluate(() => document.body.innerText).catch(() => '?')),
  );
  throw new Error(`no such frame: ${page.frames().map((frame) => frame.url())}: ${shownNow}\n${from.log()}`);
}

// The game's frame, inside the tool's page, inside the course's frame.
const gameFrame = (page, from) => waitForFrame(page, (url) => url.endsWith('/game/peruko-quiz.html'), from);

const transcript = (frame) => frame.evaluate(() => document.getElementById('transcript').textContent);

async function waitShown(frame, text) {
  try {
    await frame.waitForFunction(
      (text) => document.getElementById('transcript').textContent.includes(text),
      {timeout: kTimeoutMs, polling: 50},
      text,
    );
  } catch (error) {
    throw new Error(
      `waiting for ${JSON.stringify(text.slice(-80))}: shown ${JSON.stringify((await transcript(frame)).slice(-200))}`,
      {
        cause: error,
      },
    );
  }
}

async function waitFor(what, holds) {
  const deadline = Date.now() + kTimeoutMs;
  while (!holds()) {
    if (Date.now() > deadline) {
      throw new Error(`waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test("a learner's whole game in the tool's page, in the course's frame, shows the game's own dialogue and grades it", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Chromium says that it blocks the game's autofocus in a frame of another
  // site than the course's, as it does for the page in any such frame: the
  // learner clicks into it.
  page.on('console', (message) => {
    if (message.type() === 'error' && !/^Blocked autofocusing/.test(message.text())) {
      errors.push(`${message.text()} ${message.location().url ?? ''}`);
    }
  });
  await page.goto(`${platform.origin}/course`);
  const frame = await gameFrame(page);
  let expected = shown(dialogue[0].shown);
  await waitShown(frame, expected);
  // The learner clicks into the game, as a frame gets no focus of its own.
  await frame.click('#line');
  await frame.waitForFunction(() => document.activeElement?.id === 'line', {timeout: kTimeoutMs});
  for (const {typed, shown: next} of dialogue.slice(1)) {
    assert.equal(await transcript(frame), expected);
    await page.keyboard.type(typed.replace(/\n$/, ''));
    await page.keyboard.press('Enter');
    expected += typed + shown(next);
    await waitShown(frame, expected);
  }
  assert.equal(await transcript(frame), expected);

  const won = Number(/点数=(\d)\/5/.exec(expected)[1]);
  await waitFor('the score at the platform', () => platform.received.scores.length > 0);
  assert.deepEqual(
    platform.received.scores.map(({score}) => [
      score.userId,
      score.scoreGiven,
      score.scoreMaximum,
      score.gradingProgress,
    ]),
    [['learner-1', 20 * won, 100, 'FullyGraded']],
  );
  assert.deepEqual(errors, []);
  await page.close();
});

// The tool over HTTPS on another site than the platform's, as a school's
// tool is, behind a proxy of the case's own that holds a certificate made
// for it, in a Chromium that refuses third-party cookies. The proxy also
// answers two pages of its own: one that sets a plain cookie of the kind
// that Chromium refuses there, and one that says whether it came back,
// which shows that the browser does refuse them.
async function httpsProxy(target, dir) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync(
    process.env.PERUKO_OPENSSL || 'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-keyout',
      key,
      '-out',
      cert,
      '-days',
      '1',
      '-subj',
      '/CN=localhost',
      '-addext',
      'subjectAltName=DNS:localhost',
    ],
    {stdio: 'ignore'},
  );
  const server = https.createServer({key: fs.readFileSync(key), cert: fs.readFileSync(cert)}, (request, response) => {
    if (request.url === '/control/set') {
      response.writeHead(200, {
        'Content-Type': 'text/html',
        'Set-Cookie': 'control=kept; SameSite=None; Secure; Path=/',
      });
      response.end("<!doctype html><script>location.href = '/control/read'</script>");
      return;
    }
    if (request.url === '/control/read') {
      response.writeHead(200, {'Content-Type': 'text/plain'});
      response.end(`cookies: ${request.headers.cookie || 'none'}`);
      return;
    }
    const forwarded = http.request(
      {...target, path: request.url, method: request.method, headers: request.headers},
      (answer) => {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
      },
    );
    request.pipe(forwarded);
  });
  await new Promise((resolve) => server.listen(target.proxyPort, 'localhost', resolve));
  return {close: () => new Promise((resolve) => server.close(resolve) || server.closeAllConnections())};
}

test('over HTTPS on another site, in a Chromium that refuses third-party cookies, the launch plays and grades', async (t) => {
  if (process.env.PERUKO_BROWSER !== 'chrome') {
    t.skip('only Chromium is told here to refuse third-party cookies');
    return;
  }
  if (process.env.PERUKO_OPENSSL === '') {
    t.skip("openssl is missing (Debian: openssl): the case's certificate");
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-lti-https-'));
  const crossPlatform = await startPlatform();
  const proxyPort = await freePort();
  const listenPort = await freePort();
  const database = await freshDatabase();
  const settings = await toolSettings(database);
  settings.url = `https://localhost:${proxyPort}/`;
  Object.assign(settings.env, {PERUKO_LTI_URL: settings.url, PERUKO_LTI_LISTEN: `127.0.0.1:${listenPort}`});
  const added = await runCommand(settings, ['platform', 'add', ...crossPlatform.registration()]);
  assert.ok(!(added instanceof Error), added.stderr);
  const crossTool = await startTool(settings);
  // The browser reaches the tool at its public address; the platform's
  // server reaches its keyset directly, as it would not trust the case's
  // certificate.
  crossPlatform.useTool(settings.url, `http://127.0.0.1:${listenPort}/keys`);
  const proxy = await httpsProxy({host: '127.0.0.1', port: listenPort, proxyPort}, dir);
  const strict = await puppeteer.launch({
    browser: 'chrome',
    executablePath: process.env.PERUKO_BROWSER_PATH,
    headless: true,
    args: [
      '--disable-gpu',
      '--no-first-run',
      '--ignore-certificate-errors',
      '--test-third-party-cookie-phaseout',
      ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
    ],
  });
  t.after(async () => {
    await strict.close();
    await proxy.close();
    await crossTool.stop();
    await crossPlatform.close();
  });

  const control = await strict.newPage();
  await control.goto(`${crossPlatform.origin}/course?activity=${encodeURIComponent(`${settings.url}control/set`)}`);
  const read = await waitForFrame(control, (url) => url.endsWith('/control/read'));
  await read.waitForFunction(() => document.body && document.body.innerText.startsWith('cookies:'));
  assert.equal(
    await read.evaluate(() => document.body.innerText),
    'cookies: none',
    'the browser keeps third-party cookies',
  );

  const page = await strict.newPage();
  await page.goto(`${crossPlatform.origin}/course`);
  const frame = await gameFrame(page, crossTool);
  let expected = shown(dialogue[0].shown);
  await waitShown(frame, expected);
  await frame.click('#line');
  for (const {typed, shown: next} of dialogue.slice(1)) {
    await page.keyboard.type(typed.replace(/\n$/, ''));
    await page.keyboard.press('Enter');
    expected += typed + shown(next);
    await waitShown(frame, expected);
  }
  const won = Number(/点数=(\d)\/5/.exec(expected)[1]);
  await waitFor('the score at the platform', () => crossPlatform.received.scores.length > 0);
  assert.deepEqual(
    crossPlatform.received.scores.map(({score}) => score.scoreGiven),
    [20 * won],
  );
});
