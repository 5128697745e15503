// What the tool's cases share: a fresh database in the PostgreSQL that
// pg_virtualenv made for the run (its PG* variables), the tool started as
// its command starts it, with its log kept, and a launch made as a browser
// makes one, its cookies and all.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, execFile} = require('node:child_process');
const {promisify} = require('node:util');
const net = require('node:net');
const {Client} = require('pg');

const kCommand = path.join(__dirname, '..', 'bin', 'peruko-quiz-lti.js');
const kPage = process.env.PERUKO_PAGE;

// The server that pg_virtualenv started, as a URL with `database`.
function databaseUrl(database) {
  const {PGHOST, PGPORT, PGUSER, PGPASSWORD} = process.env;
  if (!PGHOST || !PGUSER) {
    throw new Error('no PostgreSQL: run the cases under pg_virtualenv');
  }
  const auth = `${encodeURIComponent(PGUSER)}${PGPASSWORD ? `:${encodeURIComponent(PGPASSWORD)}` : ''}`;
  return `postgresql://${auth}@${PGHOST}:${PGPORT || 5432}/${database}`;
}

async function freshDatabase() {
  const name = `lti_${crypto.randomBytes(6).toString('hex')}`;
  const client = new Client({connectionString: databaseUrl('postgres')});
  await client.connect();
  await client.query(`CREATE DATABASE ${name}`);
  await client.end();
  return databaseUrl(name);
}

// Every row of every table, as text: what a case compares before and after,
// and searches for what must never be stored.
async function everyRow(database) {
  const client = new Client({connectionString: database});
  await client.connect();
  try {
    const {rows: tables} = await client.query(
      "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename",
    );
    const result = {};
    for (const {tablename} of tables) {
      const {rows} = await client.query(
        `SELECT row_to_json(t)::text AS row FROM "${tablename}" t ORDER BY row_to_json(t)::text`,
      );
      result[tablename] = rows.map(({row}) => row);
    }
    return result;
  } finally {
    await client.end();
  }
}

async function sql(database, text, values) {
  const client = new Client({connectionString: database});
  await client.connect();
  try {
    return (await client.query(text, values)).rows;
  } finally {
    await client.end();
  }
}

function freePort(host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, host, () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A secret in a file that its owner alone reads, as the tool asks.
function secretFile(secret = crypto.randomBytes(32).toString('hex'), mode = 0o600) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-lti-'));
  const file = path.join(dir, 'secret');
  fs.writeFileSync(file, `${secret}\n`, {mode});
  fs.chmodSync(file, mode);
  return {file, secret};
}

// The tool's settings for `database` on a free port of `host`.
// `env` adds to the environment, as an administrator's shell might.
async function toolSettings(database, {host = '127.0.0.1', secret = secretFile(), env = {}} = {}) {
  const port = await freePort(host);
  return {
    url: `http://${host}:${port}/`,
    secret: secret.secret,
    env: {
      PERUKO_LTI_URL: `http://${host}:${port}/`,
      PERUKO_LTI_DATABASE: database,
      PERUKO_LTI_LISTEN: `${host}:${port}`,
      PERUKO_LTI_SECRET_FILE: secret.file,
      PERUKO_LTI_PAGE: kPage,
      ...env,
    },
  };
}

// The command with `args`, its environment the settings' alone.
function runCommand(settings, args) {
  return promisify(execFile)(process.execPath, [kCommand, ...args], {env: commandEnv(settings.env)}).catch(
    (error) => error,
  );
}

const commandEnv = (env) => ({PATH: process.env.PATH, NODE_PATH: process.env.NODE_PATH || '', ...env});

// The tool serving, once it says it listens: {url, log(), stop()}.
async function startTool(settings) {
  const child = spawn(process.execPath, [kCommand], {env: commandEnv(settings.env), stdio: ['ignore', 'pipe', 'pipe']});
  let log = '';
  child.stdout.on('data', (chunk) => (log += chunk));
  child.stderr.on('data', (chunk) => (log += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  await new Promise((resolve, reject) => {
    const timer = setInterval(() => {
      if (log.includes('listening on')) {
        clearInterval(timer);
        resolve();
      }
    }, 50);
    exited.then((code) => {
      clearInterval(timer);
      reject(new Error(`the tool stopped (${code}): ${log}`));
    });
  });
  return {
    url: settings.url,
    log: () => log,
    exited,
    async stop() {
      child.kill('SIGTERM');
      return exited;
    },
  };
}

// A browser's cookies for one site, as few as the tool sets.
function cookieJar() {
  const cookies = new Map();
  return {
    take(response) {
      for (const line of response.headers.getSetCookie()) {
        const [pair, ...attributes] = line.split(';');
        const [name, value] = pair.split('=');
        const expired = attributes.some((a) => /^\s*expires=/i.test(a) && new Date(a.split('=')[1]) < new Date());
        if (expired || value === '') {
          cookies.delete(name);
        } else {
          cookies.set(name, value);
        }
      }
    },
    header: () => [...cookies].map(([name, value]) => `${name}=${value}`).join('; '),
    clear: () => cookies.clear(),
  };
}

// The login that a platform begins, as the learner's browser follows it:
// {state, nonce, jar, location}, the browser at the platform's endpoint.
async function login(tool, platform, {issuer = platform.issuer, clientId = platform.clientId} = {}) {
  const jar = cookieJar();
  const query = new URLSearchParams({
    iss: issuer,
    client_id: clientId,
    login_hint: 'learner-1',
    target_link_uri: `${tool.url}launch`,
    lti_deployment_id: platform.deploymentId,
  });
  const response = await fetch(`${tool.url}login?${query}`, {redirect: 'manual'});
  jar.take(response);
  const location = response.headers.get('location');
  if (response.status !== 302 || !location) {
    return {status: response.status, body: await response.text(), jar};
  }
  const sent = new URL(location).searchParams;
  return {status: response.status, state: sent.get('state'), nonce: sent.get('nonce'), jar, location};
}

// The form post of a launch back to the tool, with the browser's cookies.
async function postLaunch(tool, {idToken, state, jar}) {
  const form = new URLSearchParams();
  if (idToken !== undefined) {
    form.set('id_token', idToken);
  }
  if (state !== undefined) {
    form.set('state', state);
  }
  const response = await fetch(`${tool.url}launch`, {
    method: 'POST',
    redirect: 'manual',
    headers: {'Content-Type': 'application/x-www-form-urlencoded', Cookie: jar ? jar.header() : ''},
    body: form,
  });
  if (jar) {
    jar.take(response);
  }
  return response;
}

// A whole launch of `claims` (the platform's defaults, changed by
// `change`): {response, ltik, idToken, state}.
async function launch(tool, platform, {change = (claims) => claims, sign = {}, ...options} = {}) {
  const begun = await login(tool, platform);
  const claims = change(platform.claims({target: `${tool.url}launch`, nonce: begun.nonce, ...options}));
  const idToken = await platform.idToken(claims, sign);
  const response = await postLaunch(tool, {idToken, state: begun.state, jar: begun.jar});
  const location = response.headers.get('location') || '';
  const ltik = response.status === 303 && location.startsWith('play#') ? location.slice('play#'.length) : null;
  return {response, ltik, idToken, state: begun.state, jar: begun.jar};
}

// A commit as the launch's page sends it: the run time's score.
async function commit(tool, {ltik, raw, headers = {}, body}) {
  const response = await fetch(`${tool.url}commit`, {
    method: 'POST',
    headers: {'Content-Type': 'application/json;charset=UTF-8', ...headers},
    body: JSON.stringify(body ?? {ltik, cmi: {score: {raw: raw === undefined ? '' : String(raw)}}}),
  });
  return {status: response.status, body: await response.json().catch(() => null)};
}

async function attempt(tool, ltik) {
  const response = await fetch(`${tool.url}attempt`, {headers: {Authorization: `Bearer ${ltik}`}});
  return {status: response.status, body: await response.json().catch(() => null)};
}

// A tool registered with `platform` on a fresh database, serving.
async function registeredTool(platform, options = {}) {
  const database = await freshDatabase();
  const settings = await toolSettings(database, options);
  const added = await runCommand(settings, ['platform', 'add', ...platform.registration()]);
  if (added instanceof Error) {
    throw added;
  }
  const tool = await startTool(settings);
  platform.useTool(tool.url);
  return {tool, settings, database, added};
}

module.exports = {
  freshDatabase,
  everyRow,
  sql,
  toolSettings,
  secretFile,
  runCommand,
  startTool,
  login,
  postLaunch,
  launch,
  commit,
  attempt,
  registeredTool,
  freePort,
};
