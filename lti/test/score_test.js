// The learner's score from the launch's page to the platform's gradebook:
// posted by Assignment and Grade Services as the page reports it, out of
// 100 and finished, never lowered by a worse game, on a line item that the
// tool makes where the platform gave none; and every score that comes
// without a valid launch, refused and posted nowhere.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {SignJWT, decodeJwt} = require('jose');
const {startPlatform, kInstructor} = require('./fake_platform.js');
const {registeredTool, everyRow, launch, commit, attempt, sql} = require('./harness.js');

let platform;
let tool;
let settings;
let database;

before(async () => {
  platform = await startPlatform();
  ({tool, settings, database} = await registeredTool(platform));
});

after(async () => {
  await tool?.stop();
  await platform?.close();
});

const scoresOf = (user) => platform.received.scores.filter(({score}) => score.userId === user);

test("a game's score goes to the gradebook, finished, and a worse game keeps it", async () => {
  const {ltik} = await launch(tool, platform, {user: 'learner-80'});
  // The page's first commit, before any game's end, reports no score.
  assert.deepEqual(await commit(tool, {ltik, raw: ''}), {status: 200, body: {result: true, errorCode: 0}});
  assert.deepEqual(scoresOf('learner-80'), []);

  assert.deepEqual((await commit(tool, {ltik, raw: '80'})).body, {result: true, errorCode: 0});
  const [posted, ...more] = scoresOf('learner-80');
  assert.deepEqual(more, []);
  assert.equal(posted.lineItem, `${platform.origin}/lineitems/1`);
  assert.equal(posted.contentType, 'application/vnd.ims.lis.v1.score+json');
  const {timestamp, ...score} = posted.score;
  assert.ok(!Number.isNaN(Date.parse(timestamp)));
  assert.deepEqual(score, {
    userId: 'learner-80',
    scoreGiven: 80,
    scoreMaximum: 100,
    activityProgress: 'Completed',
    gradingProgress: 'FullyGraded',
  });

  // A worse game, and the same score again, post nothing; the learner's
  // next launch begins from the best.
  assert.equal((await commit(tool, {ltik, raw: '60'})).status, 200);
  assert.equal((await commit(tool, {ltik, raw: '80'})).status, 200);
  assert.equal(scoresOf('learner-80').length, 1);
  const next = await launch(tool, platform, {user: 'learner-80'});
  assert.equal((await attempt(tool, next.ltik)).body.score, 80);
  assert.equal((await commit(tool, {ltik: next.ltik, raw: '40'})).status, 200);
  assert.equal(scoresOf('learner-80').length, 1);

  // A better one is posted.
  await commit(tool, {ltik: next.ltik, raw: '100'});
  assert.deepEqual(
    scoresOf('learner-80').map(({score}) => score.scoreGiven),
    [80, 100],
  );
});

test('a score of 0 is posted: the game was played', async () => {
  const {ltik} = await launch(tool, platform, {user: 'learner-0'});
  await commit(tool, {ltik, raw: '0'});
  assert.deepEqual(
    scoresOf('learner-0').map(({score}) => [score.scoreGiven, score.gradingProgress]),
    [[0, 'FullyGraded']],
  );
});

test("the tool signs its request for the platform's token with its own key, which its keyset gives", () => {
  // The fake platform gives a token only to an assertion that the tool's
  // keyset verifies; every score above needed one.
  assert.ok(platform.received.tokenRequests.length > 0);
  assert.deepEqual(platform.received.refusedTokens, []);
  for (const request of platform.received.tokenRequests) {
    assert.equal(request.client_assertion_type, 'urn:ietf:params:oauth:client-assertion-type:jwt-bearer');
    assert.match(request.scope, /lti-ags\/scope\/score/);
  }
});

test('where the platform gave no line item, the tool makes one for the link, once', async () => {
  const first = await launch(tool, platform, {user: 'learner-a', link: 'link-without-item', lineItem: false});
  assert.equal((await attempt(tool, first.ltik)).body.credit, 'credit');
  await commit(tool, {ltik: first.ltik, raw: '40'});
  const second = await launch(tool, platform, {user: 'learner-b', link: 'link-without-item', lineItem: false});
  await commit(tool, {ltik: second.ltik, raw: '60'});

  const made = platform.received.lineItemsMade.filter((item) => item.resourceLinkId === 'link-without-item');
  assert.equal(made.length, 1);
  assert.deepEqual(
    {...made[0], id: undefined},
    {id: undefined, scoreMaximum: 100, label: 'ペルコクイズ', tag: 'peruko-quiz', resourceLinkId: 'link-without-item'},
  );
  assert.deepEqual(
    [...scoresOf('learner-a'), ...scoresOf('learner-b')].map(({lineItem, score}) => [lineItem, score.scoreGiven]),
    [
      [made[0].id, 40],
      [made[0].id, 60],
    ],
  );
});

test('a score the platform did not take is posted again at the next commit', async () => {
  const {ltik} = await launch(tool, platform, {user: 'learner-retry'});
  platform.failNext('/lineitems/1/scores', 500);
  const refused = await commit(tool, {ltik, raw: '60'});
  assert.equal(refused.status, 502);
  assert.equal(refused.body.result, false);
  assert.equal((await commit(tool, {ltik, raw: '60'})).status, 200);
  assert.deepEqual(
    scoresOf('learner-retry').map(({score}) => score.scoreGiven),
    [60],
  );
});

// A launch token of the tool's own form, signed with `secret`, issued
// `age` seconds ago: what a forger or an old page holds.
async function launchToken(payload, secret, age = 0) {
  return new SignJWT(payload)
    .setProtectedHeader({alg: 'HS256', typ: 'JWT'})
    .setIssuedAt(Math.floor(Date.now() / 1000) - age)
    .sign(new TextEncoder().encode(secret));
}

test('a score without a valid launch is refused, posted nowhere and stored nowhere', async (t) => {
  const {ltik} = await launch(tool, platform, {user: 'learner-forged'});
  const {iat, ...payload} = decodeJwt(ltik);
  assert.ok(iat);
  const cases = [
    {name: 'no launch token', code: 'no-launch-token', request: {body: {cmi: {score: {raw: '100'}}}}},
    {
      name: 'a token in the address alone, which logs keep',
      code: 'no-launch-token',
      request: {body: {cmi: {score: {raw: '100'}}}},
      query: `?ltik=${ltik}`,
    },
    {name: 'a tampered token', code: 'forged-launch-token', request: {ltik: `${ltik.slice(0, -2)}AA`, raw: '100'}},
    {
      name: 'a token signed with another secret',
      code: 'forged-launch-token',
      request: {ltik: await launchToken(payload, 'x'.repeat(64)), raw: '100'},
    },
    {
      name: 'a token signed with no key at all',
      code: 'forged-launch-token',
      request: {ltik: `${Buffer.from('{"alg":"none"}').toString('base64url')}.${ltik.split('.')[1]}.`, raw: '100'},
    },
    {
      name: 'an expired token',
      code: 'expired-launch-token',
      request: {ltik: await launchToken(payload, settings.secret, 9 * 3600), raw: '100'},
    },
    {
      name: 'the launch of an instructor, which records nothing',
      code: 'not-recorded',
      request: {ltik: (await launch(tool, platform, {user: 'learner-forged', roles: [kInstructor]})).ltik, raw: '100'},
    },
    ...['abc', '150', '-20', '1e2', 'Infinity'].map((raw) => ({
      name: `a score of ${raw}`,
      code: 'not-a-score',
      request: {ltik, raw},
    })),
    {name: 'a score that is not text', code: 'not-a-score', request: {body: {ltik, cmi: {score: {raw: [80]}}}}},
  ];
  const storedBefore = await everyRow(database);
  for (const {name, code, request, query = ''} of cases) {
    await t.test(name, async () => {
      const response = await fetch(`${tool.url}commit${query}`, {
        method: 'POST',
        headers: {'Content-Type': 'application/json'},
        body: JSON.stringify(request.body ?? {ltik: request.ltik, cmi: {score: {raw: request.raw}}}),
      });
      const body = await response.json();
      assert.ok(response.status >= 400 && response.status < 500, `status ${response.status}`);
      assert.deepEqual([body.result, body.error], [false, code]);
      assert.match(tool.log(), new RegExp(`refused a page's commit: .*\\(${code}\\)`));
    });
  }
  assert.deepEqual(scoresOf('learner-forged'), []);
  assert.deepEqual(await everyRow(database), storedBefore);
  assert.ok(!tool.log().includes(ltik.split('.')[2]), 'the log holds a launch token');
});

test("a page's request for the attempt needs a valid launch token too", async () => {
  const {ltik} = await launch(tool, platform, {user: 'learner-attempt'});
  const {iat, ...payload} = decodeJwt(ltik);
  assert.ok(iat);
  for (const [token, code] of [
    ['not-a-token', 'forged-launch-token'],
    [await launchToken(payload, settings.secret, 9 * 3600), 'expired-launch-token'],
  ]) {
    const refused = await attempt(tool, token);
    assert.deepEqual([refused.status, refused.body.error], [401, code]);
  }
  assert.equal((await attempt(tool, ltik)).status, 200);
});

test('the best scores are kept per learner and line item, in the database', async () => {
  const rows = await sql(database, 'SELECT user_id, score FROM peruko_best_scores ORDER BY user_id');
  assert.deepEqual(
    rows.map(({user_id: user, score}) => [user, Number(score)]),
    [
      ['learner-0', 0],
      ['learner-80', 100],
      ['learner-a', 40],
      ['learner-b', 60],
      ['learner-retry', 60],
    ],
  );
});

test("a page's request whose body is not what it says is refused, and the log quotes none of it", async () => {
  const {ltik} = await launch(tool, platform, {user: 'learner-garbled'});
  const response = await fetch(`${tool.url}commit`, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: `{"ltik": "${ltik}", "cmi": {`,
  });
  assert.equal(response.status, 400);
  assert.equal((await response.json()).result, false);
  assert.match(tool.log(), /answered POST \/commit with 400: entity\.parse\.failed/);
  assert.ok(!tool.log().includes(ltik.slice(0, 20)), 'the log quotes the body');
  assert.deepEqual(scoresOf('learner-garbled'), []);
});

test('a load balancer asks an instance whether it can answer', async () => {
  const response = await fetch(`${tool.url}health`);
  assert.deepEqual([response.status, await response.text()], [200, 'ok\n']);
});
