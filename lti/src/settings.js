// The service's settings: from the environment, or from a settings file of
// KEY=value lines (the form systemd's EnvironmentFile= reads too) for what
// the environment leaves unset. The secret that encrypts the tool's keys is
// never a setting's value: it is read from a file that only the service's
// user may read, so that it shows in no process list, environment dump or
// log, and there is no default for it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

class SettingsError extends Error {}

// What a school's administrator sets, with what each is for.
const kSettings = {
  PERUKO_LTI_URL: 'the address at which platforms and browsers reach the tool, such as https://quiz.example-school.jp/',
  PERUKO_LTI_DATABASE:
    'the PostgreSQL database, as postgresql://USER@HOST/DATABASE or postgresql:///DATABASE?host=/run/postgresql',
  PERUKO_LTI_LISTEN: 'the address and port to listen on, such as 127.0.0.1:8045 behind a reverse proxy (the default)',
  PERUKO_LTI_SECRET_FILE:
    "the file holding the secret that encrypts the tool's keys, or systemd's credential `secret` (LoadCredential=)",
  PERUKO_LTI_PAGE: "the game's page, peruko-quiz.html (by default the one beside the tool's own files)",
};

const kDefaultListen = '127.0.0.1:8045';
// Long enough that it cannot be guessed; openssl rand -hex 32 gives 64.
const kShortestSecret = 32;

// KEY=value lines, # comments and blank lines; a value may be quoted.
function readSettingsFile(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (error) {
    throw new SettingsError(`cannot read the settings file ${file}: ${error.message}`);
  }
  const values = {};
  for (const [index, raw] of text.split('\n').entries()) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) {
      continue;
    }
    const match = /^([A-Z_][A-Z0-9_]*)\s*=\s*(.*)$/.exec(line);
    if (!match) {
      throw new SettingsError(`${file}:${index + 1}: not KEY=value`);
    }
    const [, key, value] = match;
    if (!(key in kSettings)) {
      throw new SettingsError(
        `${file}:${index + 1}: ${key} is no setting of the tool's (${Object.keys(kSettings).join(', ')})`,
      );
    }
    values[key] = value.replace(/^"(.*)"$/, '$1').replace(/^'(.*)'$/, '$1');
  }
  return values;
}

// A platform and a browser reach the tool over HTTPS; plain HTTP only on
// this machine's own loopback, for tests and a trial.
function isLoopback(hostname) {
  return hostname === 'localhost' || hostname === '[::1]' || /^127\.\d+\.\d+\.\d+$/.test(hostname);
}

function publicAddress(value) {
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new SettingsError(`PERUKO_LTI_URL is not an address: ${value}`);
  }
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && isLoopback(url.hostname))) {
    throw new SettingsError(
      `PERUKO_LTI_URL must be https:// (plain http:// only on this machine's loopback): ${value}`,
    );
  }
  if (url.search || url.hash || url.username || url.password) {
    throw new SettingsError(
      `PERUKO_LTI_URL is an origin with a path at most, with no query, fragment or password: ${value}`,
    );
  }
  if (!url.pathname.endsWith('/')) {
    url.pathname += '/';
  }
  return url;
}

function listenAddress(value) {
  const match = /^(\[[0-9a-fA-F:]+\]|[^:[\]]+):(\d{1,5})$/.exec(value);
  const port = match ? Number(match[2]) : NaN;
  if (!match || port < 1 || port > 65535) {
    throw new SettingsError(`PERUKO_LTI_LISTEN is HOST:PORT, such as ${kDefaultListen}: ${value}`);
  }
  return {host: match[1].replace(/^\[(.*)\]$/, '$1'), port};
}

// A socket's folder is a query's host, after a host left empty, which no
// web address may be: the form is PostgreSQL's own.
function databaseAddress(value) {
  if (!/^postgres(ql)?:\/\/[^\s]*$/.test(value)) {
    throw new SettingsError('PERUKO_LTI_DATABASE is not a postgresql:// address');
  }
  return value;
}

// The secret's file: readable by the service's user alone, as an SSH key
// is, and long enough.
function readSecret(file) {
  let stat;
  try {
    stat = fs.statSync(file);
  } catch (error) {
    throw new SettingsError(`cannot read the secret's file ${file}: ${error.code}`);
  }
  if (!stat.isFile()) {
    throw new SettingsError(`the secret's file ${file} is not a file`);
  }
  if ((stat.mode & 0o077) !== 0) {
    throw new SettingsError(
      `the secret's file ${file} may be read by others (mode ${(stat.mode & 0o777).toString(8)}): chmod 600 it`,
    );
  }
  const secret = fs.readFileSync(file, 'utf8').trim();
  if (secret.length < kShortestSecret) {
    throw new SettingsError(
      `the secret in ${file} is shorter than ${kShortestSecret} characters: make one with openssl rand -hex 32`,
    );
  }
  return secret;
}

// The settings, from `env` and the settings file that it or `file` names.
// `needed` says which the command at hand needs.
function readSettings({env = process.env, file = env.PERUKO_LTI_SETTINGS, packageDir}) {
  const fromFile = file ? readSettingsFile(file) : {};
  const value = (key) => (env[key] !== undefined && env[key] !== '' ? env[key] : fromFile[key]);
  const missing = ['PERUKO_LTI_URL', 'PERUKO_LTI_DATABASE'].filter((key) => !value(key));
  const secretFile =
    value('PERUKO_LTI_SECRET_FILE') ||
    (env.CREDENTIALS_DIRECTORY ? path.join(env.CREDENTIALS_DIRECTORY, 'secret') : '');
  if (!secretFile) {
    missing.push('PERUKO_LTI_SECRET_FILE');
  }
  if (missing.length > 0) {
    throw new SettingsError(
      `missing: ${missing.map((key) => `${key}, ${kSettings[key]}`).join('; ')}` +
        ' (in the environment, or in the settings file that --settings or PERUKO_LTI_SETTINGS names)',
    );
  }
  const page = value('PERUKO_LTI_PAGE') || path.join(packageDir, 'game', 'peruko-quiz.html');
  if (!fs.statSync(page, {throwIfNoEntry: false})?.isFile()) {
    throw new SettingsError(`the game's page is not at ${page}: set PERUKO_LTI_PAGE to peruko-quiz.html`);
  }
  return {
    url: publicAddress(value('PERUKO_LTI_URL')),
    database: databaseAddress(value('PERUKO_LTI_DATABASE')),
    listen: listenAddress(value('PERUKO_LTI_LISTEN') || kDefaultListen),
    secret: readSecret(secretFile),
    page,
  };
}

module.exports = {readSettings, SettingsError, kSettings, isLoopback};
