// The hosts that people put the site on, started by the tests on 127.0.0.1
// as the user running them: nginx with the file that the build writes for it
// beside the site, Apache httpd with the site's own .htaccess, and a host that sends no header
// of its own, Python's http.server. Each is the server as Debian ships it,
// under a main configuration of the test's own that does no more than a
// host's must to take the project's file, with its pid, logs and scratch
// files in a folder of the test's own, and stopped by its process id.
//
// The site is served at /peruko-quiz/ from a copy of it (the folder that the
// project's file names, replaced), so that a second build can take its place.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {setTimeout: sleep} = require('node:timers/promises');
const {freePort} = require('./servers.js');
const environment = require('./environment.js');

const kFolder = '/peruko-quiz/';
const kStartMs = 10000;
const isRoot = process.getuid?.() === 0;

// The path of each request, from a log that quotes each request's line:
// "GET /path HTTP/1.1".
function requestPaths(text) {
  return [...text.matchAll(/"[A-Z]+ (\S+) HTTP\/[\d.]+"/g)].map(([, address]) => address.split('?')[0]);
}

const nginx = {
  program: environment.nginx,
  missing: 'nginx is not installed (Debian: nginx-light)',
  configure({scratch, root, port, nginxFile}) {
    const written = fs.readFileSync(nginxFile, 'utf8');
    const site = written.replaceAll('/var/www/peruko-quiz/', `${root}${kFolder}`);
    if (site === written) {
      throw new Error(`${nginxFile} no longer serves /var/www/peruko-quiz/`);
    }
    fs.writeFileSync(path.join(scratch, 'peruko-quiz.conf'), site);
    const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(
      (kind) => `    ${kind}_temp_path ${scratch}/${kind};`,
    );
    fs.writeFileSync(
      path.join(scratch, 'nginx.conf'),
      [
        'daemon off;',
        // As root, the workers would be nobody's and could not read a
        // folder of the test's own.
        ...(isRoot ? ['user root;'] : []),
        'worker_processes 1;',
        `pid ${scratch}/nginx.pid;`,
        `error_log ${scratch}/error.log;`,
        'events {}',
        'http {',
        `    access_log ${scratch}/access.log;`,
        ...temp,
        '    server {',
        `        listen 127.0.0.1:${port};`,
        `        include ${scratch}/peruko-quiz.conf;`,
        '    }',
        '}',
      ].join('\n') + '\n',
    );
    return [this.program, ['-p', scratch, '-e', `${scratch}/error.log`, '-c', `${scratch}/nginx.conf`]];
  },
};

// Debian's modules folder; a main configuration as small as Debian's own
// default one in what matters here: its types, .ht* files refused, and
// AllowOverride for the site's folder.
const kApacheModules = '/usr/lib/apache2/modules';
const apache = {
  program: environment.apache,
  missing: 'Apache httpd is not installed (Debian: apache2)',
  configure({scratch, root, port}) {
    const modules = ['mpm_event', 'authz_core', 'mime', 'dir', 'headers', 'filter', 'deflate'];
    fs.writeFileSync(
      path.join(scratch, 'httpd.conf'),
      [
        `ServerRoot ${scratch}`,
        'ServerName 127.0.0.1',
        `Listen 127.0.0.1:${port}`,
        `PidFile ${scratch}/httpd.pid`,
        `DefaultRuntimeDir ${scratch}`,
        `ErrorLog ${scratch}/error.log`,
        ...modules.map((name) => `LoadModule ${name}_module ${kApacheModules}/mod_${name}.so`),
        // Apache serves no one as root: its children are nobody's, and the
        // test's folder is opened to them.
        ...(isRoot ? ['User nobody', 'Group nogroup'] : []),
        'TypesConfig /etc/mime.types',
        'LogFormat "\\"%r\\"" request',
        `CustomLog ${scratch}/access.log request`,
        `DocumentRoot ${root}`,
        '<Directory />',
        '    AllowOverride None',
        '    Require all denied',
        '</Directory>',
        `<Directory ${root}>`,
        '    AllowOverride FileInfo',
        '    Require all granted',
        '</Directory>',
        '<FilesMatch "^\\.ht">',
        '    Require all denied',
        '</FilesMatch>',
      ].join('\n') + '\n',
    );
    // Not -X, which serves one connection at a time.
    return [this.program, ['-f', `${scratch}/httpd.conf`, '-DFOREGROUND']];
  },
};

// It logs each request to its standard error.
const plain = {
  program: environment.python,
  missing: 'python3 is not installed',
  configure({root, port}) {
    return [this.program, ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', root, String(port)]];
  },
};

const kHosts = {nginx, apache, 'a host without headers': plain};

// A test that ends the process before it closes its host leaves no server
// behind.
const running = new Set();
process.on('exit', () => {
  for (const pid of running) {
    process.kill(pid, 'SIGTERM');
  }
});

// Starts the host `name` serving the site in `siteDir`, nginx with the
// build's `nginxFile` for it; resolves to
// {url, requests(), serve(otherSite), stop(), close()}.
async function startHost(name, siteDir, nginxFile = environment.nginxFile) {
  const host = kHosts[name];
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-host-'));
  const root = path.join(scratch, 'root');
  const served = path.join(root, kFolder);
  fs.mkdirSync(root);
  fs.cpSync(siteDir, served, {recursive: true, preserveTimestamps: true});
  if (isRoot) {
    fs.chmodSync(scratch, 0o755);
  }
  // nginx and Apache take no port 0.
  const port = await freePort();
  const [program, args] = host.configure({scratch, root, port, nginxFile});
  let output = '';
  const child = spawn(program, args, {cwd: scratch, stdio: ['ignore', 'pipe', 'pipe']});
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  child.stderr.on('data', (chunk) => {
    output += chunk;
  });
  // Once its output is all read, too: Python logs on it.
  const exited = new Promise((resolve) => child.on('close', (code, signal) => resolve(signal ?? code)));
  running.add(child.pid);
  let up = true;
  exited.then(() => {
    up = false;
    running.delete(child.pid);
  });
  const log = (file) => fs.readFileSync(path.join(scratch, file), {encoding: 'utf8', flag: 'a+'});
  const url = `http://127.0.0.1:${port}${kFolder}`;

  // Up once it answers; a host that ends first failed to start.
  const deadline = Date.now() + kStartMs;
  for (;;) {
    if (!up) {
      throw new Error(`${name} ended at its start (${await exited}): ${output}${log('error.log')}`);
    }
    const answer = await fetch(url).catch(() => null);
    if (answer) {
      await answer.arrayBuffer();
      break;
    }
    if (Date.now() > deadline) {
      child.kill('SIGTERM');
      throw new Error(`${name} did not answer within ${kStartMs} ms: ${output}${log('error.log')}`);
    }
    await sleep(50);
  }

  const stop = async () => {
    if (up) {
      process.kill(child.pid, 'SIGTERM');
      await exited;
    }
  };
  return {
    url,
    // Since the host started, but the test's own first one. A host logs a
    // request once it has answered it: they are all there once it stopped.
    requests: () => requestPaths(host === plain ? output : log('access.log')).slice(1),
    // Another build in place of the first, as a host's owner copies one in,
    // with its files' times: a host answers a browser that asks whether a
    // file changed since its time by that time alone (nginx: to the second).
    serve(otherSite) {
      fs.renameSync(served, path.join(scratch, `replaced-${Date.now()}`));
      fs.cpSync(otherSite, served, {recursive: true, preserveTimestamps: true});
    },
    stop,
    async close() {
      await stop();
      fs.rmSync(scratch, {recursive: true, force: true});
    },
  };
}

// Each host, and why it is skipped where it is.
const hostNames = Object.keys(kHosts);
const skipReason = (name) => (kHosts[name].program ? false : kHosts[name].missing);

module.exports = {startHost, hostNames, skipReason, kFolder};
