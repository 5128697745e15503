// A platform's launch of the tool: the OIDC login, the id token checked
// and the learner's page given the launch's own token; and every launch the
// tool refuses, each with its reason, stored nowhere and logged without
// its token.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {generateKeyPair} = require('jose');
const {startPlatform, kPersonal} = require('./fake_platform.js');
const {registeredTool, everyRow, launch, login, postLaunch, attempt, sql} = require('./harness.js');

let platform;
let tool;
let database;
// Every token the cases made, and every login's state and nonce, which
// would let another browser take a login under way: none may be logged.
const tokens = [];

before(async () => {
  platform = await startPlatform();
  // With every library's debugging asked for, as an administrator looking
  // into a fault might: ltijs's would print each request's tokens.
  ({tool, database} = await registeredTool(platform, {env: {DEBUG: '*'}}));
});

after(async () => {
  await tool?.stop();
  await platform?.close();
});

test('a good launch gives the learner the page, with a launch token that its requests carry', async () => {
  const launched = await launch(tool, platform);
  tokens.push(launched.idToken, launched.ltik);
  assert.equal(launched.response.status, 303);
  assert.ok(
    launched.ltik,
    `the launch is sent to the page with its token: ${launched.response.headers.get('location')}`,
  );
  assert.deepEqual(await attempt(tool, launched.ltik), {
    status: 200,
    body: {mode: 'normal', credit: 'credit', score: null},
  });
  // No cookie keeps the launch: its token does.
  assert.deepEqual(
    launched.response.headers.getSetCookie().filter((cookie) => !/Expires=Thu, 01 Jan 1970/.test(cookie)),
    [],
  );
});

test("nothing of the learner's name, e-mail or other details is stored, whatever the platform shares", async () => {
  tokens.push((await launch(tool, platform, {user: 'learner-details'})).ltik);
  const stored = JSON.stringify(await everyRow(database));
  assert.match(stored, /learner-details/, 'the launch was stored');
  for (const detail of [...Object.values(kPersonal), 'hanako.yamada', 'hanako-2024-001', 'photos/hanako', 'admin@']) {
    assert.ok(!stored.includes(detail), `the database holds ${detail}`);
  }
});

test('an instructor plays a preview, which the page records nothing of', async () => {
  const launched = await launch(tool, platform, {
    roles: ['http://purl.imsglobal.org/vocab/lis/v2/membership#Instructor'],
  });
  tokens.push(launched.ltik);
  assert.deepEqual((await attempt(tool, launched.ltik)).body, {mode: 'browse', credit: 'no-credit', score: null});
});

test('a launch without the grade service plays without credit', async () => {
  const launched = await launch(tool, platform, {
    change: (claims) => {
      delete claims['https://purl.imsglobal.org/spec/lti-ags/claim/endpoint'];
      return claims;
    },
  });
  tokens.push(launched.ltik);
  assert.deepEqual((await attempt(tool, launched.ltik)).body, {mode: 'normal', credit: 'no-credit', score: null});
});

// Each refused launch: how it differs from a good one, and the reason the
// tool gives.
const kLti = 'https://purl.imsglobal.org/spec/lti/claim/';
const now = () => Math.floor(Date.now() / 1000);
const kRefused = [
  {
    name: 'a bad signature',
    code: 'signature',
    sign: async () => ({key: (await generateKeyPair('RS256')).privateKey}),
  },
  {
    name: 'an algorithm other than RS256',
    code: 'algorithm',
    sign: async () => ({alg: 'HS256', key: new Uint8Array(32)}),
  },
  {name: 'a wrong issuer', code: 'unknown-issuer', change: (c) => ({...c, iss: 'https://elsewhere.example'})},
  {name: 'a wrong audience', code: 'wrong-audience', change: (c) => ({...c, aud: 'another-tool'})},
  {
    name: 'several audiences, none authorised',
    code: 'wrong-audience',
    change: (c) => ({...c, aud: [c.aud, 'another-tool']}),
  },
  {
    name: 'a deployment not registered',
    code: 'unknown-deployment',
    change: (c) => ({...c, [`${kLti}deployment_id`]: '8'}),
  },
  {name: 'an expired token', code: 'expired', change: (c) => ({...c, iat: now() - 120, exp: now() - 60})},
  {name: 'a token issued too long ago', code: 'too-old', change: (c) => ({...c, iat: now() - 600, exp: now() + 600})},
  {
    name: 'a token issued in the future',
    code: 'issued-later',
    change: (c) => ({...c, iat: now() + 600, exp: now() + 660}),
  },
  {name: 'a state the tool never gave', code: 'bad-state', state: () => 'f'.repeat(50)},
  {name: 'a nonce other than the one sent', code: 'wrong-nonce', change: (c) => ({...c, nonce: 'another-nonce'})},
  {
    name: 'a deep linking request',
    code: 'not-a-launch',
    change: (c) => ({...c, [`${kLti}message_type`]: 'LtiDeepLinkingRequest'}),
  },
  {
    name: 'no subject',
    code: 'not-a-launch',
    change: (c) => {
      delete c.sub;
      return c;
    },
  },
  {name: "a browser that kept no cookie of the login's", code: 'no-cookie', noCookie: true},
  {name: 'no id token', code: 'no-id-token', noToken: true},
  {name: 'a token that is not a JWT', code: 'not-a-token', raw: 'not.a-token'},
];

for (const refused of kRefused) {
  test(`a launch with ${refused.name} is refused, stored nowhere and logged without its token`, async () => {
    const storedBefore = await everyRow(database);
    const begun = await login(tool, platform);
    tokens.push(begun.state, begun.nonce);
    const loginsBegun = (await everyRow(database)).peruko_login_states;
    const claims = (refused.change ?? ((c) => c))(platform.claims({target: `${tool.url}launch`, nonce: begun.nonce}));
    const idToken = refused.raw ?? (await platform.idToken(claims, refused.sign ? await refused.sign() : {}));
    tokens.push(idToken);
    const response = await postLaunch(tool, {
      idToken: refused.noToken ? undefined : idToken,
      state: refused.state ? refused.state() : begun.state,
      jar: refused.noCookie ? null : begun.jar,
    });
    const page = await response.text();
    assert.ok(response.status >= 400 && response.status < 500, `status ${response.status}`);
    assert.match(page, /学習システム|クッキー/, 'the learner is told what to do');
    assert.match(tool.log(), new RegExp(`refused a launch .*\\(${refused.code}\\)`));
    // Nothing more than before the login; the login itself is still under
    // way only where the launch did not give its state.
    const {peruko_login_states: logins, ...stored} = await everyRow(database);
    const {peruko_login_states: loginsBefore, ...before} = storedBefore;
    assert.deepEqual(stored, before);
    assert.deepEqual(logins, refused.state ? loginsBegun : loginsBefore);
  });
}

test('a launch posted again is refused: its state was taken', async () => {
  const launched = await launch(tool, platform);
  tokens.push(launched.idToken, launched.ltik);
  const storedBefore = await everyRow(database);
  const again = await postLaunch(tool, {idToken: launched.idToken, state: launched.state, jar: launched.jar});
  assert.equal(again.status, 401);
  assert.match(tool.log(), /refused a launch .*\(bad-state\)/);
  assert.deepEqual(await everyRow(database), storedBefore);
});

test('a launch whose nonce was used already is refused', async () => {
  const begun = await login(tool, platform);
  await sql(database, "INSERT INTO peruko_used_nonces VALUES ($1, $2, now() + interval '1 minute')", [
    platform.issuer,
    begun.nonce,
  ]);
  const idToken = await platform.idToken(platform.claims({target: `${tool.url}launch`, nonce: begun.nonce}));
  tokens.push(idToken);
  const response = await postLaunch(tool, {idToken, state: begun.state, jar: begun.jar});
  assert.equal(response.status, 401);
  assert.match(tool.log(), /refused a launch .*\(replayed\)/);
});

test('a login from a platform not registered is refused', async () => {
  const begun = await login(tool, platform, {issuer: 'https://elsewhere.example'});
  assert.equal(begun.status, 401);
  assert.match(tool.log(), /refused a launch from https:\/\/elsewhere\.example: .*\(unknown-issuer\)/);
});

test("the log holds no token of any launch, good or refused, nor any login's state or nonce", () => {
  const log = tool.log();
  for (const token of tokens.filter(Boolean)) {
    assert.ok(!log.includes(token), 'the log holds a token');
    for (const part of token.split('.').filter((part) => part.length > 16)) {
      assert.ok(!log.includes(part), "the log holds a part of a token's");
    }
  }
});
