// Every refusal the tool gives, each with its HTTP status and what it says:
// in Japanese to the learner who sees it, in English to the administrator
// who reads the log, which names the reason and the platform, never a
// token.
'use strict';

const kRetry = 'この起動は受け付けられませんでした。学習システムのページからもう一度開いてください。';

const kRefusals = {
  // A launch.
  'no-id-token': [400, 'the launch carries no id_token', kRetry],
  'not-a-token': [400, 'the id_token is not a signed token', kRetry],
  algorithm: [401, 'the id_token is not signed with RS256', kRetry],
  'unknown-issuer': [401, "the id_token's issuer is no platform registered with the tool", kRetry],
  'wrong-audience': [401, "the id_token's audience is not the tool's client id on its platform", kRetry],
  'unknown-deployment': [401, "the id_token's deployment is not registered with the tool", kRetry],
  expired: [401, 'the id_token has expired', kRetry],
  'too-old': [401, 'the id_token was issued more than a minute ago', kRetry],
  'issued-later': [401, "the id_token is issued in the future: the platform's or the tool's clock is wrong", kRetry],
  'bad-state': [401, "the launch's state is not that of a login the tool began, or it was used already", kRetry],
  'state-elsewhere': [401, 'the state was begun for another platform or client', kRetry],
  'wrong-nonce': [401, "the id_token's nonce is not the one the tool sent with its login", kRetry],
  replayed: [401, "the id_token's nonce has been used already", kRetry],
  'not-a-launch': [400, 'the id_token is not an LTI 1.3.0 resource link launch with the claims one needs', kRetry],
  signature: [401, "the id_token's signature does not verify with the platform's keys", kRetry],
  'no-cookie': [
    401,
    "the browser did not send the login's cookie back, as a browser that refuses cookies in a frame of another site does",
    'このブラウザは学習システムの枠の中で必要なクッキーを受け付けませんでした。' +
      'このツールを新しいウィンドウで開く設定にするよう、先生か学校の管理者に伝えてください。',
  ],
  'launch-failed': [500, 'the launch could not be checked', kRetry],
  // A page's request.
  'no-launch-token': [401, 'the request carries no launch token', null],
  'forged-launch-token': [401, 'the launch token is not one the tool gave', null],
  'expired-launch-token': [401, 'the launch token has expired', null],
  'launch-gone': [401, "the launch's records have expired", null],
  'not-recorded': [
    403,
    'a score from a launch whose scores are not recorded: not a learner, or no grade service',
    null,
  ],
  'not-a-score': [400, 'the score is not a number from 0 to 100', null],
  'platform-refused': [502, 'the platform did not take the score', null],
};

// A value from outside on a log line: one line, printable, and short.
const logged = (value) =>
  String(value ?? '')
    .replace(/[^\x20-\x7e]/g, '?')
    .slice(0, 200);

const escaped = (text) =>
  text.replace(
    /[&<>"']/g,
    (character) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'})[character],
  );

function refusalPage(code) {
  const [, english, japanese] = kRefusals[code];
  return `<!doctype html>
<html lang="ja">
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ペルコクイズ: 起動できませんでした</title>
<h1>ペルコクイズ</h1>
<p>${escaped(japanese)}</p>
<p lang="en">${escaped(english)}.</p>
`;
}

// A launch refused: its page to the learner, its reason to the log.
function refuseLaunch(res, log, code, issuer) {
  const [status, english] = kRefusals[code];
  log(`refused a launch from ${logged(issuer) || 'an unknown platform'}: ${english} (${code})`);
  res
    .status(status)
    .set({
      'Content-Type': 'text/html; charset=utf-8',
      'Content-Security-Policy': "default-src 'none'; frame-ancestors *",
      'Cache-Control': 'no-store',
    })
    .send(refusalPage(code));
}

// A page's request refused, as scorm-again reads a platform's answer.
function refuseRequest(res, log, code, what) {
  const [status, english] = kRefusals[code];
  log(`refused ${what}: ${english} (${code})`);
  res
    .status(status)
    .set('Cache-Control', 'no-store')
    .json({result: false, errorCode: 101, error: code, message: english});
}

module.exports = {kRefusals, refuseLaunch, refuseRequest, logged};
