// What nginx and Apache, as Debian ships them, send for each file of the site
// under the project's own files for them (the build's nginx file, the site's
// .htaccess): exactly what the site's _headers says, on every file, on a 404
// and on the redirect of the folder's address without its slash; and each
// text file gzipped, with Vary, for a client that asks for it, unchanged
// once unzipped. So for the default build, whose _headers lets no site frame
// it, and for one that names the sites that may.
'use strict';

const {test, describe, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const os = require('node:os');
const {startHost, skipReason} = require('./hosts.js');
const {everyAnswer, headersFile, htaccessFile, nginxFile} = require('../../web/build/headers.js');
const {servedFiles} = require('../../web/build/make_pages.js');
const {siteDir, nginxFile: builtNginxFile} = require('./environment.js');

// Every header that the host's files of any build may give, X-Frame-Options
// among them: a host that sends one that _headers leaves out is wrong too.
const kHeaderNames = everyAnswer().map(([name]) => name.toLowerCase());

// _headers as the hosts that read it do: each rule an address, exact or
// ending in a splat, and its indented headers; an answer takes the headers
// of every rule that matches it.
function readHeadersFile(text) {
  const rules = [];
  for (const line of text.split('\n')) {
    if (line.startsWith('#') || line.trim() === '') {
      continue;
    }
    if (!/^\s/.test(line)) {
      rules.push({address: line.trim(), headers: []});
      continue;
    }
    const [, name, value] = line.match(/^\s+([^:]+):\s*(.*)$/);
    rules.at(-1).headers.push([name.toLowerCase(), value]);
  }
  const matches = (address, file) => (address.endsWith('*') ? file.startsWith(address.slice(0, -1)) : file === address);
  return {
    names: new Set([...kHeaderNames, ...rules.flatMap(({headers}) => headers.map(([name]) => name))]),
    everyAnswer: new Map(rules.find(({address}) => address === '/*').headers),
    forAddress: (address) =>
      new Map(rules.filter((rule) => matches(rule.address, address)).flatMap(({headers}) => headers)),
  };
}

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http
      .get(url, {headers, agent: false}, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () =>
          resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}),
        );
      })
      .on('error', reject);
  });
}

// The headers named in `expected`, and those of `names` that it does not
// give, as sent.
const sent = (headers, names, expected) =>
  new Map(
    [...names]
      .map((name) => [name, headers[name]])
      .filter(([name, value]) => value !== undefined || expected.has(name)),
  );

// The site as a build that names the sites that may frame it writes it:
// only the host's files differ, which the build writes from headers.js.
const kFramedBy = "'self' https://lms.example-school.jp https://*.example-school.jp:*";
function framedBuild() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-framed-'));
  const site = path.join(scratch, 'site');
  const nginx = path.join(scratch, 'nginx', 'peruko-quiz.conf');
  fs.cpSync(siteDir, site, {recursive: true});
  fs.writeFileSync(path.join(site, '_headers'), headersFile(servedFiles(site), kFramedBy));
  fs.writeFileSync(path.join(site, '.htaccess'), htaccessFile(kFramedBy));
  fs.mkdirSync(path.dirname(nginx));
  fs.writeFileSync(nginx, nginxFile(kFramedBy));
  return {site, nginx, remove: () => fs.rmSync(scratch, {recursive: true, force: true})};
}

const kBuilds = [
  {
    name: 'the default build',
    make: () => ({site: siteDir, nginx: builtNginxFile, remove() {}}),
    framing: {'content-security-policy': "frame-ancestors 'none'", 'x-frame-options': 'DENY'},
  },
  {
    name: `a build with PERUKO_FRAME_ANCESTORS=${kFramedBy}`,
    make: framedBuild,
    framing: {'content-security-policy': `frame-ancestors ${kFramedBy}`, 'x-frame-options': undefined},
  },
];

test('_headers says who may frame the site, with every answer and nowhere else', () => {
  for (const {name, make, framing} of kBuilds) {
    const build = make();
    const rules = readHeadersFile(fs.readFileSync(path.join(build.site, '_headers'), 'utf8'));
    build.remove();
    for (const [header, value] of Object.entries(framing)) {
      assert.equal(rules.everyAnswer.get(header), value, `${name}: ${header}`);
      const elsewhere = servedFiles(siteDir).filter((file) => rules.forAddress(`/${file}`).get(header) !== value);
      assert.deepEqual(elsewhere, [], `${name}: ${header}`);
    }
  }
});

const kCompressed = /^(text\/html|text\/javascript|application\/manifest\+json|image\/svg\+xml)\b/;

for (const {name: buildName, make} of kBuilds) {
  for (const name of ['nginx', 'apache']) {
    describe(`${name}, ${buildName}`, {skip: skipReason(name)}, () => {
      let build;
      let host;
      let rules;
      before(async () => {
        build = make();
        rules = readHeadersFile(fs.readFileSync(path.join(build.site, '_headers'), 'utf8'));
        host = await startHost(name, build.site, build.nginx);
      });
      after(async () => {
        await host?.close();
        build?.remove();
      });

      test('every file: the headers that _headers gives, and its bytes gzipped with Vary where it is text', async () => {
        // The site's folder itself is its index.html.
        const files = [['', 'index.html'], ...servedFiles(build.site).map((file) => [file, file])];
        assert.ok(
          ['service-worker.js', 'manifest.webmanifest'].every((file) => files.some(([, each]) => each === file)),
        );
        for (const [address, file] of files) {
          const bytes = fs.readFileSync(path.join(build.site, file));
          const expected = rules.forAddress(`/${address}`);
          assert.ok(expected.has('content-type'), `_headers gives /${address} no type`);
          const compressed = kCompressed.test(expected.get('content-type'));
          for (const encoding of ['gzip', undefined]) {
            const {status, headers, body} = await get(
              host.url + address,
              encoding ? {'Accept-Encoding': encoding} : {},
            );
            assert.equal(status, 200, address);
            assert.deepEqual(sent(headers, rules.names, expected), expected, `/${address}, ${encoding ?? 'identity'}`);
            const zipped = Boolean(encoding) && compressed;
            assert.equal(
              headers['content-encoding'],
              zipped ? 'gzip' : undefined,
              `/${address}, ${encoding ?? 'identity'}`,
            );
            assert.deepEqual(zipped ? zlib.gunzipSync(body) : body, bytes, `/${address}, ${encoding ?? 'identity'}`);
            if (compressed) {
              assert.match(headers.vary ?? '', /\bAccept-Encoding\b/i, `/${address}`);
            }
          }
        }
      });

      test('a missing file and the folder without its slash: the headers of every answer', async () => {
        const missing = await get(`${host.url}missing`);
        assert.equal(missing.status, 404);
        assert.deepEqual(sent(missing.headers, kHeaderNames, rules.everyAnswer), rules.everyAnswer, '404');
        const redirect = await get(host.url.slice(0, -1));
        assert.equal(redirect.status, 301);
        assert.equal(new URL(redirect.headers.location, host.url).href, host.url);
        assert.deepEqual(sent(redirect.headers, kHeaderNames, rules.everyAnswer), rules.everyAnswer, '301');
      });
    });
  }
}
