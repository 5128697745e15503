// The servers of the tests' own, on this machine, each for what a real host
// cannot do or does not stand for: the site from a folder, for the page's
// cases and its benchmark whether or not nginx or Apache is installed; the
// page held at a byte of the test's choosing; and pages of other sites that
// frame the game. What real hosts send is tested against them
// (hosting_test.js, and site_test.js through hosts.js), on a free port
// from here.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const zlib = require('node:zlib');
const {everyAnswer, fileHeaders} = require('../../web/build/headers.js');

const kHeaders = Object.fromEntries(everyAnswer());

// `handler` answering on 127.0.0.1, at a port of the system's choosing.
// Resolves to {port, origin, close()}; closed, it is stopped for good: the
// connections kept alive are cut too, so that nothing more reaches it.
async function listen(handler) {
  const server = http.createServer(handler);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {
    port,
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

// A port that was free a moment ago, for a server that takes no port 0.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A page of a test's own, as `html()` writes it at each request, whatever
// the path.
const htmlPage = (html) => (request, response) => {
  response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  response.end(html());
};

// Serves the folder `root` at http://127.0.0.1:PORT`prefix` (a path ending
// in /), as the site's hosts do but for what is tested against them:
// gzipped for a client that takes gzip, with the headers of the list that
// nginx, Apache and _headers send (web/build/headers.js), or `headers` on
// every answer in place of that list. Resolves to {url, close()}.
async function serveSite(root, prefix = '/', {headers: everyHeader = kHeaders} = {}) {
  const server = await listen((request, response) => {
    const {pathname} = new URL(request.url, 'http://host');
    let file = null;
    if (pathname.startsWith(prefix)) {
      const relative = decodeURIComponent(pathname.slice(prefix.length)) || 'index.html';
      const resolved = path.resolve(root, relative);
      if (
        resolved.startsWith(path.resolve(root) + path.sep) &&
        fs.statSync(resolved, {throwIfNoEntry: false})?.isFile()
      ) {
        file = resolved;
      }
    }
    if (!file) {
      response.writeHead(404, {...everyHeader, 'Content-Type': 'text/plain; charset=utf-8'});
      response.end('not found\n');
      return;
    }
    let body = fs.readFileSync(file);
    const address = path.relative(root, file).split(path.sep).join('/');
    const headers = {...everyHeader, ...Object.fromEntries(fileHeaders(address)), Vary: 'Accept-Encoding'};
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body);
      headers['Content-Encoding'] = 'gzip';
    }
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return {url: `${server.origin}${prefix}`, close: server.close};
}

// The page from a server of the test's own that sends it up to the end of
// the page's script and holds the rest, one page a request, for the
// document that `held()` gives: its `line()` sends the next line before the
// input's, while one is left; `input()` all up to the end of the input's
// tag; `release()` the rest. Any other path is a blank page of the same
// origin. No real server stops a document at a byte of its choosing.
async function serveHeldPage(pagePath) {
  const html = fs.readFileSync(pagePath);
  const scriptEnd = html.indexOf('</script>') + '</script>'.length;
  const inputStart = html.indexOf('<input id="line"');
  const cut = html.indexOf('>', inputStart) + 1;
  const waiting = [];
  const documents = [];
  const server = await listen((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    if (request.url !== '/peruko-quiz.html') {
      response.end('<!doctype html><title>blank</title>');
      return;
    }
    let sent = scriptEnd;
    response.write(html.subarray(0, sent));
    const send = (end) => {
      response.write(html.subarray(sent, end));
      sent = end;
    };
    const held = {
      line() {
        const end = html.indexOf('\n', sent) + 1;
        if (end > 0 && end <= inputStart) {
          send(end);
        }
      },
      input: () => send(cut),
      release: () => response.end(html.subarray(sent)),
    };
    (waiting.shift() ?? ((resolve) => documents.push(resolve)))(held);
  });
  return {
    url: `${server.origin}/peruko-quiz.html`,
    blank: `${server.origin}/blank.html`,
    held: () =>
      documents.length > 0 ? Promise.resolve(documents.shift()) : new Promise((resolve) => waiting.push(resolve)),
    close: server.close,
  };
}

// A class's page that shows the game in `frame`, an iframe's HTML, from
// http://localhost:PORT/: another site than the game's at 127.0.0.1.
// Resolves to {url, close()}.
async function serveFramingPage(frame) {
  const server = await listen(
    htmlPage(
      () =>
        '<!doctype html><html lang="en"><title>A class\'s page</title><link rel="icon" href="data:,">' +
        `<h1>Today's game</h1>\n<style>iframe { width: 100%; height: 30rem; }</style>${frame}`,
    ),
  );
  return {url: `http://localhost:${server.port}/`, close: server.close};
}

// A school's own page that frames the game, as its learning platform or
// class site would: it stands for the school's site, not for the game's
// host. It answers for two origins, http://localhost:PORT, the school's,
// and http://127.0.0.1:PORT, another site's, and frames what `frame(url)`
// last named. Resolves to {school, other, frame(url), close()}.
async function serveSchoolPage() {
  let framed = 'about:blank';
  const server = await listen(
    htmlPage(
      () =>
        '<!DOCTYPE html><html lang="ja"><head><title>1年2組</title></head><body>' +
        `<iframe src="${framed}" title="ペルコクイズ" width="400" height="700"></iframe></body></html>`,
    ),
  );
  return {
    school: `http://localhost:${server.port}`,
    other: server.origin,
    frame(url) {
      framed = url;
    },
    close: server.close,
  };
}

module.exports = {listen, freePort, serveSite, serveHeldPage, serveFramingPage, serveSchoolPage};
