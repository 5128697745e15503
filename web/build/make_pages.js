// The step after linking. It puts the game into the page's shell, its script
// and its wasm, each gzipped as base64 text in a template, which the browser
// keeps apart from the document without parsing it as script, so that
// neither holds up the first frame, and a page of fewer bytes comes sooner:
// the page unpacks both and runs the script when it starts the game. It
// writes into the page's transcript what the game writes before its first
// read, as the page shows it, so that the first frame holds the opening. It
// seals the page with a Content-Security-Policy that allows exactly its own
// scripts and style, the game's among them, by their SHA-256 hashes, and
// makes the site from it.
// The game's script changes with every build, and so do the hashes.
//
//   node make_pages.js [--frame-ancestors=SOURCES] SHELL SCRIPT GAME PAGE [SITE [NGINX]]
//
// takes SCRIPT, the game linked for the page, with its wasm beside it, runs
// GAME, the game's Node command, to its first read, and writes PAGE, the
// page on its own, and if SITE is given, in that folder,
// which already holds the site's manifest and icons: its index.html (the same
// page, whose policy lets it have its icons, manifest and worker from the
// site), the host's _headers and .htaccess (web/build/headers.js), and its
// service-worker.js, which names its cache by a digest of every other file of
// the site; and if NGINX is given, nginx's file for the site there. SOURCES
// are the sites that may frame the site, as the build has checked them:
// 'none' unless given.
//
// Required, it gives the tests the page's opening element and the site's
// files, as the command finds them.
'use strict';

const {execFileSync} = require('node:child_process');
const {parseArgs} = require('node:util');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const hosting = require('./headers.js');

const kPolicyMeta = /<meta http-equiv="Content-Security-Policy" content="[^"]*">/g;
const kWorker = 'service-worker.js';
const kOpeningElement = /(<div id="opening"[^>]*>)[^<]*(<\/div>)/;
const kGameMarker = '<!-- the game -->';
// The game's packed script and wasm, each a template that start.js reads by
// its id: a template's text is in a document of its own, which the page's
// own document, and whatever watches it, never holds.
const kPacked = (id, text) => `<template id="${id}">${text}</template>`;
// What the host reads beside the site, not the site's own: Apache refuses to
// serve .htaccess at all, so a worker that fetched it would never install.
const kHostFiles = ['_headers', '.htaccess'];

function fail(message) {
  console.error(`make_pages.js: ${message}`);
  process.exit(1);
}

// What a browser hashes is an element's text as its parser reads it: line
// ends normalised to LF. The page's scripts and style are inline, with no
// attributes that would change that.
function sources(html, tag) {
  const found = [];
  for (const [, attributes, text] of html.matchAll(new RegExp(`<${tag}\\b([^>]*)>([\\s\\S]*?)</${tag}\\s*>`, 'gi'))) {
    if (attributes.trim() !== '') {
      fail(`<${tag}${attributes}>: only plain inline ${tag} elements are sealed`);
    }
    found.push(text.replace(/\r\n?/g, '\n'));
  }
  if (found.length === 0) {
    fail(`no <${tag}> in the page`);
  }
  return found;
}

const hashSource = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// The game's script, unpacked from its template, runs as a script of its
// own, whose text the page sets as it stands: its hash is sealed beside the
// page's.
function policy(html, {site, game}) {
  const scripts = [...sources(html, 'script'), game].map(hashSource);
  const styles = sources(html, 'style').map(hashSource);
  const self = site ? ["'self'"] : [];
  const directives = [
    ['default-src', "'none'"],
    ['script-src', ...scripts, "'wasm-unsafe-eval'"],
    ['style-src', ...styles],
    ['img-src', 'data:', ...self],
    // The site's own requests: none of the page's, but a tool that reads the
    // host's robots.txt through the page, as Lighthouse does.
    ...(site
      ? [
          ['manifest-src', "'self'"],
          ['worker-src', "'self'"],
          ['connect-src', "'self'"],
        ]
      : []),
    ['object-src', "'none'"],
    ['base-uri', "'none'"],
    ['form-action', "'none'"],
    ['require-trusted-types-for', "'script'"],
    // The one policy named here runs the game's own script, and in the site
    // registers its worker.
    ['trusted-types', 'peruko-quiz'],
  ];
  return directives.map((directive) => directive.join(' ')).join('; ');
}

// The policy governs only what comes after it: it must come before every
// script, style and link.
function sealed(html, options) {
  const metas = [...html.matchAll(kPolicyMeta)];
  if (metas.length !== 1) {
    fail(`the page holds ${metas.length} policy elements, not one`);
  }
  const first = html.search(/<(script|style|link)\b/i);
  if (first >= 0 && first < metas[0].index) {
    fail('the policy element comes after a script, a style or a link');
  }
  const meta = `<meta http-equiv="Content-Security-Policy" content="${policy(html, options)}">`;
  return html.replace(kPolicyMeta, () => meta);
}

// What the game writes before it first waits for a line, decoded and with
// its line ends as the page shows them.
function opening(game) {
  const written = execFileSync(process.execPath, ['--require', path.join(__dirname, 'stop_at_first_read.js'), game], {
    stdio: ['ignore', 'pipe', 'inherit'],
    timeout: 60000,
  });
  return new TextDecoder('shift_jis').decode(written).replaceAll('\r\n', '\n');
}

// The page's own script as a browser gets it: without its comments, its
// lines' indentation and its blank lines, which a browser reads all the
// same before it can draw the page. A comment on a line of its own goes with its line, one after
// code with the spaces before it; the parser finds them, so no string or
// pattern is taken for one, and no template's text loses its spaces.
function asServed(source) {
  // The parser that Emscripten's own tools stand on: the build finds it where
  // Emscripten keeps it, and the site's tests in their own packages. Only the
  // command needs it, not what the tests take from here.
  const acorn = require('acorn');
  // `text` without the ranges `cuts`, which come in order and never overlap.
  const without = (text, cuts) => {
    let kept = '';
    let from = 0;
    for (const [start, end] of cuts) {
      kept += text.slice(from, start);
      from = end;
    }
    return kept + text.slice(from);
  };
  const comments = [];
  acorn.parse(source, {
    ecmaVersion: 'latest',
    onComment(block, text, start, end) {
      const lineStart = source.lastIndexOf('\n', start - 1) + 1;
      const before = source.slice(lineStart, start);
      if (/^[ \t]*$/.test(before) && source[end] === '\n') {
        comments.push([lineStart, end + 1]);
      } else {
        comments.push([start - (before.length - before.trimEnd().length), end]);
      }
    },
  });
  const code = without(source, comments);
  const templates = [];
  acorn.parse(code, {
    ecmaVersion: 'latest',
    onToken({type, start, end}) {
      if (type === acorn.tokTypes.template) {
        templates.push([start, end]);
      }
    },
  });
  // Each line's indentation, and a line of nothing but spaces as a whole.
  const spaces = [];
  for (const {index, 0: run} of code.matchAll(/^[ \t]*\n?/gm)) {
    if (run !== '' && !templates.some(([start, end]) => start <= index && index < end)) {
      spaces.push([index, index + run.length]);
    }
  }
  return without(code, spaces);
}

// The shell's one plain inline script, the page's own, as a browser gets it.
function withPageScript(shell) {
  const scripts = [...shell.matchAll(/(<script>)([\s\S]*?)(<\/script>)/g)];
  if (scripts.length !== 1) {
    fail(`the shell holds ${scripts.length} plain scripts, not one`);
  }
  return shell.replace(scripts[0][0], () => scripts[0][1] + asServed(scripts[0][2]) + scripts[0][3]);
}

// The game's script and its wasm in place of the shell's marker, each
// gzipped as base64, which cannot end its element early. Gzip's header
// holds no time here, so the same game gives the same bytes.
function withGame(shell, code, wasm) {
  if (shell.split(kGameMarker).length !== 2) {
    fail(`the shell holds no single ${kGameMarker}`);
  }
  const packed = (bytes) => zlib.gzipSync(bytes, {level: zlib.constants.Z_BEST_COMPRESSION}).toString('base64');
  return shell.replace(kGameMarker, () => `${kPacked('game', packed(code))}\n${kPacked('wasm', packed(wasm))}`);
}

const escaped = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// The transcript with the game's opening in it; run again on a page that
// has one, it writes it anew.
function withOpening(html, text) {
  if (!kOpeningElement.test(html)) {
    fail('the page has no opening of text alone');
  }
  return html.replace(kOpeningElement, (_, open, close) => open + escaped(text) + close);
}

// The files of the site that a browser fetches: all but the host's.
const fetchedFiles = (files) => files.filter((file) => !kHostFiles.includes(file));

// Every file under `folder` but the worker, by its address relative to it.
function siteFiles(folder, prefix = '') {
  return fs
    .readdirSync(path.join(folder, prefix), {withFileTypes: true})
    .flatMap((entry) => {
      const file = prefix + entry.name;
      return entry.isDirectory() ? siteFiles(folder, `${file}/`) : [file];
    })
    .filter((file) => file !== kWorker)
    .sort();
}

// The digest holds the host's files as well: a cache keeps each answer's
// headers with its bytes, so new headers are a new cache too.
function writeWorker(folder) {
  const files = siteFiles(folder);
  const digest = crypto.createHash('sha256');
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(folder, file));
    digest.update(`${file}\0${bytes.length}\0`).update(bytes);
  }
  const source = fs.readFileSync(path.join(__dirname, '../page', kWorker), 'utf8');
  const site = `const kSite = ${JSON.stringify({version: digest.digest('hex'), files: fetchedFiles(files)})};`;
  const written = source.replace(/^const kSite = .*;$/m, () => site);
  if (written === source) {
    fail(`${kWorker} has no kSite line to write`);
  }
  fs.writeFileSync(path.join(folder, kWorker), written);
}

// The files of the site that a browser fetches, the worker among them,
// whether or not it is written yet: those that the host's files name.
const servedFiles = (folder) => [...fetchedFiles(siteFiles(folder)), kWorker].sort();

// The host's files, before the worker, whose digest holds them. nginx's is
// not in the site's folder, where every other host would serve it.
function writeHostFiles(folder, nginx, frameAncestors) {
  fs.writeFileSync(path.join(folder, '_headers'), hosting.headersFile(servedFiles(folder), frameAncestors));
  fs.writeFileSync(path.join(folder, '.htaccess'), hosting.htaccessFile(frameAncestors));
  if (nginx) {
    fs.mkdirSync(path.dirname(nginx), {recursive: true});
    fs.writeFileSync(nginx, hosting.nginxFile(frameAncestors));
  }
}

function main() {
  const kUsage = 'usage: node make_pages.js [--frame-ancestors=SOURCES] SHELL SCRIPT GAME PAGE [SITE [NGINX]]';
  let options;
  try {
    options = parseArgs({options: {'frame-ancestors': {type: 'string'}}, allowPositionals: true});
  } catch (error) {
    fail(`${error.message}\n${kUsage}`);
  }
  const [shell, script, game, page, site, nginx] = options.positionals;
  if (!page || options.positionals.length > 6) {
    fail(kUsage);
  }
  // The page runs the game's script once the browser is idle after its
  // first frame: V8 compiles every function of it then, where it would
  // compile each at its first call, in the answer to the player's first
  // lines.
  const code = `//# allFunctionsCalledOnLoad\n${fs.readFileSync(script, 'utf8')}`;
  const wasm = fs.readFileSync(script.replace(/\.js$/, '.wasm'));
  const html = withOpening(withGame(withPageScript(fs.readFileSync(shell, 'utf8')), code, wasm), opening(game));
  fs.writeFileSync(page, sealed(html, {site: false, game: code}));
  if (!site) {
    return;
  }
  fs.mkdirSync(site, {recursive: true});
  fs.writeFileSync(path.join(site, 'index.html'), sealed(html, {site: true, game: code}));
  writeHostFiles(site, nginx, options.values['frame-ancestors']);
  writeWorker(site);
}

if (require.main === module) {
  main();
}

module.exports = {kOpeningElement, servedFiles};
