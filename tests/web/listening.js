// A player who listens: Orca, the screen reader, reading the page in a real
// browser's window, with real key events typed into it. The test runs on an
// X display and in a D-Bus session of its own (xvfb-run and dbus-run-session,
// which CTest puts around it); here it starts, in that session, the bus
// that carries the accessibility tree, a window manager, without which no
// window is ever activated, Orca, and the browser, through puppeteer, which
// reads the transcript back. Speech goes to espeak-ng through
// speech-dispatcher, into a sound device that discards it; what Orca said
// is read from its debug log.
'use strict';

const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {setTimeout: sleep} = require('node:timers/promises');
const puppeteer = require('puppeteer-core');
const {chromiumArgs} = require('./puppeteer_driver.js');
const {atSpiBusLauncher} = require('./environment.js');
const {pageState} = require('./game.js');

const kLocale = 'ja_JP.UTF-8';
// Firefox takes many seconds on a slow machine before Orca reads its page.
const kHeardTimeoutMs = 60000;
// A turn is over when Orca has said nothing more for this long.
const kQuietMs = 1500;
const kPollMs = 100;

// What is missing to listen here, or null.
function missing() {
  const locales = execFileSync('locale', ['-a'], {encoding: 'utf8'}).split('\n');
  if (!locales.some((name) => name.toLowerCase().replace('-', '') === 'ja_jp.utf8')) {
    return `the ${kLocale} locale is missing (as root: localedef -i ja_JP -f UTF-8 ${kLocale})`;
  }
  return null;
}

// Orca's own home: speech-dispatcher's settings, a sound device that takes
// everything and plays nothing (with no device at all, espeak-ng blocks and
// Orca falls silent after its first words), and the folder that
// speech-dispatcher puts its socket in.
function makeHome() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-listening-'));
  const home = path.join(root, 'home');
  const runtime = path.join(root, 'runtime');
  fs.mkdirSync(path.join(home, '.config', 'speech-dispatcher'), {recursive: true});
  fs.mkdirSync(runtime, {mode: 0o700});
  fs.writeFileSync(path.join(home, '.asoundrc'), 'pcm.!default { type null }\n');
  fs.writeFileSync(
    path.join(home, '.config', 'speech-dispatcher', 'speechd.conf'),
    [
      'AudioOutputMethod "alsa"',
      'DefaultModule espeak-ng',
      'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"',
      'DefaultLanguage "ja"',
      '',
    ].join('\n'),
  );
  return {root, home, runtime};
}

// Orca's log: every text it speaks is a line `HH:MM:SS.micro - SPEECH
// OUTPUT: 'text'{...}` or `...'[{...}]`, its text's own line ends followed
// by the log's indent. The times are the clock's, in UTC, which Orca is
// given.
function spoken(log) {
  const said = [];
  const pattern = /^(\d\d):(\d\d):(\d\d)\.(\d{6}) - SPEECH OUTPUT: (['"])([\s\S]*?)\5\s*[[{]/gm;
  for (const [, hours, minutes, seconds, micro, , text] of log.replaceAll('\r', '').matchAll(pattern)) {
    said.push({
      at: ((Number(hours) * 60 + Number(minutes)) * 60 + Number(seconds)) * 1000 + Number(micro) / 1000,
      text: text.replace(/\n {18}/g, '\n').replace(/\\'/g, "'"),
    });
  }
  return said;
}

const kDayMs = 24 * 60 * 60 * 1000;
const timeOfDay = (date) => date.getTime() % kDayMs;

// Starts everything and opens `url` in the browser as its first page, with
// the focus in it, as a page opened from a link has it.
async function listen({browser: name, executablePath, url}) {
  const {root, home, runtime} = makeHome();
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    LANG: kLocale,
    LC_ALL: '',
    LANGUAGE: '',
    TZ: 'UTC',
    GNOME_ACCESSIBILITY: '1',
    GTK_A11Y: 'atspi',
    NO_AT_BRIDGE: '0',
  };
  // What the session's own programs say of their troubles goes to one
  // file, told with a failure to start.
  const troubles = fs.openSync(path.join(root, 'session.log'), 'w');
  const start = (command, args, outputPath = null) => {
    const output = outputPath === null ? 'ignore' : fs.openSync(outputPath, 'w');
    const started = spawn(command, args, {env, stdio: ['ignore', output, troubles]});
    if (output !== 'ignore') {
      fs.closeSync(output);
    }
    return started;
  };
  let browser = null;
  // Ends all of it, the browser first, and removes its folder.
  const end = async () => {
    await browser?.close().catch(() => {});
    await endAll(runtime);
    fs.rmSync(root, {recursive: true, force: true});
  };
  try {
    start(atSpiBusLauncher, ['--launch-immediately']);
    start('openbox', []);
    // Orca writes its log through a buffer that a file fills in blocks, and
    // a terminal line by line: on a pseudo-terminal of script's, whose
    // output is the log, each text is there as Orca speaks it.
    const logPath = path.join(root, 'orca.log');
    const orca = start('script', ['-q', '-f', '-c', 'exec orca --replace --debug-file=/dev/tty', '/dev/null'], logPath);
    let orcaEnded = false;
    orca.on('exit', () => {
      orcaEnded = true;
    });
    // Times of day, counted on past midnight.
    const startedAt = timeOfDay(new Date());
    const onward = (at) => (at < startedAt ? at + kDayMs : at);
    const said = () => spoken(fs.readFileSync(logPath, 'utf8')).map(({at, text}) => ({at: onward(at), text}));
    const now = () => onward(timeOfDay(new Date()));
    await waitUntil(
      () => {
        if (orcaEnded) {
          throw new Error(`Orca ended as it started: ${fs.readFileSync(logPath, 'utf8').trim().slice(-2000)}`);
        }
        return said().some(({text}) => text === 'Screen reader on.');
      },
      'Orca to start',
      kHeardTimeoutMs,
    );
    browser = await openBrowser(name, executablePath, env, root, url);
    return session({page: (await browser.pages())[0], env, said, now, end});
  } catch (error) {
    // What it said is told, and nothing of it is left running.
    const told = fs.readFileSync(path.join(root, 'session.log'), 'utf8').trim().slice(-2000);
    await end();
    throw told === '' ? error : new Error(`${error.message}\n  the session said: ${told}`, {cause: error});
  } finally {
    fs.closeSync(troubles);
  }
}

// The browser, with its window, opening `url` as its first page.
async function openBrowser(name, executablePath, env, root, url) {
  const args = [];
  let userDataDir;
  if (name === 'chrome') {
    // The browser's own offer to translate a Japanese page would be read
    // out with it.
    userDataDir = path.join(root, 'chromium');
    fs.mkdirSync(path.join(userDataDir, 'Default'), {recursive: true});
    fs.writeFileSync(path.join(userDataDir, 'Default', 'Preferences'), JSON.stringify({translate: {enabled: false}}));
    args.push('--force-renderer-accessibility', ...chromiumArgs());
  }
  return puppeteer.launch({
    browser: name,
    executablePath,
    headless: false,
    env,
    userDataDir,
    defaultViewport: null,
    args: [...args, url],
  });
}

// What the cases hear and do, in a session that is running.
function session({page, env, said, now, end}) {
  const xdotool = (...words) => execFileSync('xdotool', words, {env});
  let closed = false;
  return {
    page,
    now,
    // Real key events, as a player's keyboard gives them, into the window
    // with the focus.
    // A character beyond the keyboard's map goes on a key that xdotool maps
    // for it, one at a time: several in one call lose some of them.
    type(text) {
      for (const part of text.match(/[\x20-\x7e]+|[^\x20-\x7e]/g) ?? []) {
        xdotool('type', '--delay', '40', part);
      }
    },
    press(keys) {
      xdotool('key', keys);
    },
    // Waits until `heard` holds of what Orca has said since `from`, then
    // until it has been quiet for a moment, and returns every text since
    // `from`.
    async heard(from, what, heard) {
      const since = () => said().filter(({at}) => at >= from);
      try {
        await waitUntil(
          async () => heard(since()),
          `Orca to say ${what}`,
          kHeardTimeoutMs,
          () => since().map(({text}) => text),
        );
      } catch (error) {
        // And what the page showed, and what Orca said last.
        const last = said()
          .slice(-3)
          .map(({text}) => text);
        throw new Error(
          `${error.message}\n  the page: ${await pageState(page)}\n  Orca's last texts: ${JSON.stringify(last)}`,
          {cause: error},
        );
      }
      let count = -1;
      for (;;) {
        const texts = since();
        const last = texts.length === 0 ? from : texts[texts.length - 1].at;
        if (texts.length === count && now() - last >= kQuietMs) {
          return texts;
        }
        count = texts.length;
        await sleep(kPollMs);
      }
    },
    async close() {
      if (closed) {
        return;
      }
      closed = true;
      await end();
    },
  };
}

// Everything started here, and what it started in turn: Orca starts
// speech-dispatcher itself, which leaves this process's tree. All of it is
// found by the test's own runtime folder in its environment, ended by its
// process id, and waited for, so that the next case starts with none of it.
async function endAll(runtime) {
  const ours = () =>
    fs
      .readdirSync('/proc')
      .filter((entry) => /^\d+$/.test(entry) && Number(entry) !== process.pid)
      .filter((pid) => {
        try {
          const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
          return (
            !/\) Z /.test(stat) &&
            fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_RUNTIME_DIR=${runtime}`)
          );
        } catch {
          return false; // ended already, or not ours to read
        }
      });
  const signal = (pids, name) =>
    pids.forEach((pid) => {
      try {
        process.kill(Number(pid), name);
      } catch {
        // Ended already.
      }
    });
  signal(ours(), 'SIGTERM');
  for (let waited = 0; ours().length > 0; waited += kPollMs) {
    if (waited >= 5000) {
      signal(ours(), 'SIGKILL');
    }
    await sleep(kPollMs);
  }
}

async function waitUntil(holds, what, timeoutMs, seen = () => null) {
  const until = Date.now() + timeoutMs;
  while (!(await holds())) {
    if (Date.now() > until) {
      const saw = seen();
      throw new Error(`timed out waiting for ${what}${saw === null ? '' : `; it said ${JSON.stringify(saw)}`}`);
    }
    await sleep(kPollMs);
  }
}

module.exports = {listen, missing};
