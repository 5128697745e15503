// A host of the tests' own for the site, for the page's cases (in every
// browser, WebKit's included) and the page's benchmark, which need the site
// served from a folder whether or not nginx or Apache is installed, and
// which test the page, not its host: the site's files under a folder of the
// host, gzipped for a client that takes gzip, with the headers of the list
// that nginx, Apache and _headers send (web/build/headers.js). It keeps the
// path of every request, and serves another build of the site in place of
// the first when told to. What real hosts send is tested against them
// (hosting_test.js, and site_test.js through hosts.js).
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const {everyAnswer, fileHeaders} = require('../../web/build/headers.js');

const kHeaders = Object.fromEntries(everyAnswer());

// Serves `folder` at http://127.0.0.1:PORT`prefix` (a path ending in /),
// with `headers` on every answer in place of the site's own list.
// Resolves to {url, requests, serve(folder), close()}.
async function serveSite(folder, prefix = '/', {headers: everyHeader = kHeaders} = {}) {
  const requests = [];
  let root = folder;
  const server = http.createServer((request, response) => {
    const {pathname} = new URL(request.url, 'http://host');
    requests.push(pathname);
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
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}${prefix}`,
    requests,
    serve(other) {
      root = other;
    },
    // Stopped for good: the connections kept alive are cut too, so that
    // nothing more reaches the host.
    close() {
      return new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      });
    },
  };
}

module.exports = {serveSite};
