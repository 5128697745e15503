// A static host for the site, as the README tells a host to serve it: the
// site's files under a folder of the host, gzipped for a client that takes
// gzip, with the headers that a page's own policy cannot give. It keeps the
// path of every request, and serves another build of the site in place of
// the first when told to.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

const kHeaders = {
  'Content-Security-Policy': "frame-ancestors 'none'",
  'X-Frame-Options': 'DENY',
  'X-Content-Type-Options': 'nosniff',
  'Cache-Control': 'no-cache',
};

// Serves `folder` at http://127.0.0.1:PORT`prefix` (a path ending in /).
// Resolves to {url, requests, serve(folder), close()}.
async function serveSite(folder, prefix = '/') {
  const requests = [];
  let root = folder;
  const server = http.createServer((request, response) => {
    const {pathname} = new URL(request.url, 'http://host');
    requests.push(pathname);
    let file = null;
    if (pathname.startsWith(prefix)) {
      const relative = decodeURIComponent(pathname.slice(prefix.length)) || 'index.html';
      const resolved = path.resolve(root, relative);
      if (resolved.startsWith(path.resolve(root) + path.sep) && fs.statSync(resolved, {throwIfNoEntry: false})?.isFile()) {
        file = resolved;
      }
    }
    if (!file) {
      response.writeHead(404, {...kHeaders, 'Content-Type': 'text/plain; charset=utf-8'});
      response.end('not found\n');
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {...kHeaders, 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream', 'Vary': 'Accept-Encoding'};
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
