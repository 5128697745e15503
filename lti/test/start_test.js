// The tool's start: its key pair made on a fresh database, once, however
// many instances start together, and served as its keyset; the address it
// listens on; the settings it refuses; and the registration of a platform,
// which prints what the platform needs of the tool.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {startPlatform} = require('./fake_platform.js');
const {freshDatabase, everyRow, toolSettings, secretFile, runCommand, startTool, sql} = require('./harness.js');

const keyset = async (tool) => (await fetch(`${tool.url}keys`)).json();

test('on a fresh database the tool makes its key pair, keeps it encrypted, and serves its keyset', async () => {
  const database = await freshDatabase();
  const settings = await toolSettings(database);
  const tool = await startTool(settings);
  let first;
  try {
    assert.match(tool.log(), /made the tool's key pair/);
    first = await keyset(tool);
    assert.equal(first.keys.length, 1);
    const [key] = first.keys;
    assert.deepEqual([key.kty, key.alg, key.use, key.e], ['RSA', 'RS256', 'sig', 'AQAB']);
    assert.ok(Buffer.from(key.n, 'base64url').length >= 256, 'a 2048-bit key at least');
    const [{kid}] = await sql(database, 'SELECT kid FROM peruko_tool_key');
    assert.equal(key.kid, kid);
    // The private key is in the database only as ltijs encrypts it with the
    // tool's secret.
    const stored = JSON.stringify(await everyRow(database));
    assert.ok(!stored.includes('PRIVATE KEY'), 'a private key is stored in the clear');
    assert.ok(!stored.includes(settings.secret), 'the secret is stored');
  } finally {
    await tool.stop();
  }
  assert.ok(!tool.log().includes(settings.secret), 'the secret is logged');

  const again = await startTool(settings);
  try {
    assert.doesNotMatch(again.log(), /made the tool's key pair/);
    assert.deepEqual(await keyset(again), first);
  } finally {
    await again.stop();
  }
});

test('instances that start together on a fresh database make one key pair', async () => {
  const database = await freshDatabase();
  const secret = secretFile();
  const instances = await Promise.all([1, 2, 3].map(async () => startTool(await toolSettings(database, {secret}))));
  try {
    assert.equal(instances.filter((tool) => /made the tool's key pair/.test(tool.log())).length, 1);
    const keysets = await Promise.all(instances.map(keyset));
    assert.equal(keysets[0].keys.length, 1);
    assert.deepEqual(keysets[1], keysets[0]);
    assert.deepEqual(keysets[2], keysets[0]);
  } finally {
    await Promise.all(instances.map((tool) => tool.stop()));
  }
});

test('the tool listens on the address it is given, not on every interface', async () => {
  const settings = await toolSettings(await freshDatabase(), {host: '127.0.0.2'});
  const tool = await startTool(settings);
  try {
    const port = Number(new URL(settings.url).port);
    assert.equal((await fetch(`${tool.url}keys`)).status, 200);
    const reached = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => resolve(true) || socket.destroy());
      socket.once('error', () => resolve(false));
    });
    assert.equal(reached, false, 'the tool answers on 127.0.0.1 too');
  } finally {
    await tool.stop();
  }
});

test('the tool refuses settings that would be unsafe or cannot work, saying which', async (t) => {
  const settings = await toolSettings(await freshDatabase());
  const openSecret = secretFile(crypto.randomBytes(32).toString('hex'), 0o644);
  const shortSecret = secretFile('short');
  const cases = [
    ['no public address', {PERUKO_LTI_URL: ''}, /missing: PERUKO_LTI_URL/],
    ['no database', {PERUKO_LTI_DATABASE: ''}, /missing: PERUKO_LTI_DATABASE/],
    ['no secret, for which there is no default', {PERUKO_LTI_SECRET_FILE: ''}, /missing: PERUKO_LTI_SECRET_FILE/],
    ['a secret that others may read', {PERUKO_LTI_SECRET_FILE: openSecret.file}, /may be read by others.*chmod 600/],
    ['a secret too short', {PERUKO_LTI_SECRET_FILE: shortSecret.file}, /shorter than 32 characters/],
    ['plain HTTP to another machine', {PERUKO_LTI_URL: 'http://quiz.example-school.jp/'}, /must be https/],
    ['an address to listen on without a port', {PERUKO_LTI_LISTEN: '127.0.0.1'}, /HOST:PORT/],
    ['a database that is no PostgreSQL address', {PERUKO_LTI_DATABASE: 'mysql://db/lti'}, /postgresql:\/\//],
    [
      'a database that cannot be reached',
      {PERUKO_LTI_DATABASE: 'postgresql:///peruko_quiz_lti?host=/nowhere'},
      /cannot use the database/,
    ],
    ['no game page', {PERUKO_LTI_PAGE: '/nowhere/peruko-quiz.html'}, /game's page is not at/],
  ];
  for (const [name, change, message] of cases) {
    await t.test(name, async () => {
      const result = await runCommand({env: {...settings.env, ...change}}, []);
      assert.equal(result.code, 1);
      assert.match(result.stderr, message);
      assert.ok(!result.stderr.includes(settings.secret));
    });
  }
});

test('platform add registers a platform and prints what the platform needs of the tool', async () => {
  const platform = await startPlatform();
  try {
    const database = await freshDatabase();
    const settings = await toolSettings(database);
    const added = await runCommand(settings, ['platform', 'add', ...platform.registration()]);
    assert.ok(!(added instanceof Error), added.stderr);
    const url = settings.url;
    for (const line of [
      `Tool URL (target link URI):   ${url}launch`,
      `Public keyset URL:            ${url}keys`,
      `Initiate login URL:           ${url}login`,
      `Redirection URI:              ${url}launch`,
      'https://purl.imsglobal.org/spec/lti-ags/scope/lineitem',
      'https://purl.imsglobal.org/spec/lti-ags/scope/lineitem.readonly',
      'https://purl.imsglobal.org/spec/lti-ags/scope/score',
    ]) {
      assert.ok(added.stdout.includes(line), `the output lacks ${line}:\n${added.stdout}`);
    }
    // The public key printed is the tool's, as its keyset gives it.
    const printed = /-----BEGIN PUBLIC KEY-----[\s\S]+?-----END PUBLIC KEY-----/.exec(added.stdout)[0];
    const tool = await startTool(settings);
    try {
      const {keys} = await keyset(tool);
      const published = crypto.createPublicKey({key: keys[0], format: 'jwk'}).export({type: 'spki', format: 'pem'});
      assert.equal(printed.trim(), published.trim());
      // Each key id in the keyset, the tool's and the platform's, is that key.
      assert.equal(keys.length, 2);
      assert.equal(keys[1].n, keys[0].n);
    } finally {
      await tool.stop();
    }

    // Again with another deployment: both are registered.
    const registration = platform.registration();
    registration[registration.indexOf('--deployment-id') + 1] = '8';
    assert.ok(!((await runCommand(settings, ['platform', 'add', ...registration])) instanceof Error));
    const listed = await runCommand(settings, ['platform', 'list']);
    assert.match(listed.stdout, new RegExp(`${platform.issuer}\\tclient id ${platform.clientId}\\tdeployment 7\\n`));
    assert.match(listed.stdout, new RegExp(`${platform.issuer}\\tclient id ${platform.clientId}\\tdeployment 8\\n`));
  } finally {
    await platform.close();
  }
});

test('platform add refuses what it cannot register, saying what', async (t) => {
  const settings = await toolSettings(await freshDatabase());
  const platform = await startPlatform();
  t.after(() => platform.close());
  const without = (option) => {
    const registration = platform.registration();
    registration.splice(registration.indexOf(option), 2);
    return registration;
  };
  const replaced = (option, value) => {
    const registration = platform.registration();
    registration[registration.indexOf(option) + 1] = value;
    return registration;
  };
  for (const [name, args, message] of [
    ['no issuer', without('--issuer'), /needs --issuer/],
    ['no deployment', without('--deployment-id'), /needs --deployment-id/],
    [
      'a keyset over plain HTTP',
      replaced('--keyset', 'http://moodle.example-school.jp/keys'),
      /--keyset must be https/,
    ],
    ['a login that is no address', replaced('--login', 'moodle'), /--login is not an address/],
    ['an option it does not know', [...platform.registration(), '--colour', 'red'], /Unknown option '--colour'/],
  ]) {
    await t.test(name, async () => {
      const result = await runCommand(settings, ['platform', 'add', ...args]);
      assert.equal(result.code, 2);
      assert.match(result.stderr, message);
    });
  }
  assert.deepEqual(
    await sql(settings.env.PERUKO_LTI_DATABASE, 'SELECT * FROM pg_tables WHERE tablename = $1', ['platforms']),
    [],
  );
});

test('settings come from a file of KEY=value lines, the environment first', async (t) => {
  const settings = await toolSettings(await freshDatabase());
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peruko-lti-settings-'));
  const file = (name, text) => {
    fs.writeFileSync(path.join(dir, name), text);
    return path.join(dir, name);
  };
  const lines = Object.entries(settings.env).map(([key, value]) => `${key}="${value}"`);
  const whole = file('whole.env', `# The tool's settings\n\n${lines.join('\n')}\n`);
  await t.test('a whole file', async () => {
    const listed = await runCommand({env: {}}, ['--settings', whole, 'platform', 'list']);
    assert.match(listed.stdout, new RegExp(`Initiate login URL: +${settings.url}login`));
  });
  await t.test('the environment over the file', async () => {
    const listed = await runCommand(
      {env: {PERUKO_LTI_SETTINGS: whole, PERUKO_LTI_URL: 'https://quiz.example-school.jp/lti/'}},
      ['platform', 'list'],
    );
    assert.match(listed.stdout, /Initiate login URL: +https:\/\/quiz\.example-school\.jp\/lti\/login\n/);
  });
  for (const [name, text, message] of [
    ['a key that is no setting', `${lines.join('\n')}\nPERUKO_LTI_SECRET=abc\n`, /:6: PERUKO_LTI_SECRET is no setting/],
    ['a line that is not KEY=value', `${lines.join('\n')}\nlisten 8045\n`, /:6: not KEY=value/],
  ]) {
    await t.test(name, async () => {
      const refused = await runCommand({env: {}}, ['--settings', file('refused.env', text), 'platform', 'list']);
      assert.equal(refused.code, 1);
      assert.match(refused.stderr, message);
    });
  }
});
