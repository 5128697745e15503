// The checks a launch passes before ltijs takes it, on what the id_token
// says of itself, and the login that its state names. ltijs then verifies
// the signature against the platform's keys, and the login's cookie; but
// it neither checks the deployment, nor ties the nonce to the login that
// sent it, nor bounds a token issued in the future, and it writes a
// token's nonce before its last checks. Here every claim that can refuse a
// launch refuses it before anything of it is written, and a login's state
// is taken once, whatever comes of the launch.
'use strict';

const {decodeJwt, decodeProtectedHeader} = require('jose');

// Where the names of LTI 1.3's claims begin, byte for byte as every
// platform sends them.
const kLti = 'https://purl.imsglobal.org/spec/lti/claim/';
// How old an id_token may be when it arrives, and how far ahead of this
// machine's clock a platform's may be. ltijs is given the same age.
const kTokenMaxAgeSeconds = 60;
const kClockSkewSeconds = 60;

const isText = (value) => typeof value === 'string' && value !== '';

// The launch's refusal, or null where it may go on to ltijs: {code, issuer}.
async function checkLaunch(body, store, now = Date.now() / 1000) {
  // The state is spent now, whatever follows: a refused launch cannot be
  // tried again with it.
  const login = body && isText(body.state) ? await store.takeLogin(body.state) : null;
  const token = body && body.id_token;
  if (!isText(token)) {
    return {code: 'no-id-token'};
  }
  let header;
  let claims;
  try {
    header = decodeProtectedHeader(token);
    claims = decodeJwt(token);
  } catch {
    return {code: 'not-a-token'};
  }
  const issuer = isText(claims.iss) ? claims.iss : '';
  const refuse = (code) => ({code, issuer});
  if (header.alg !== 'RS256') {
    return refuse('algorithm');
  }
  if (!issuer || !(await store.knowsIssuer(issuer))) {
    return refuse('unknown-issuer');
  }
  const audiences = Array.isArray(claims.aud) ? claims.aud : [claims.aud];
  // With several audiences, the one authorised is the tool's.
  const clientId = audiences.length === 1 ? audiences[0] : claims.azp;
  if (!isText(clientId) || !audiences.includes(clientId) || !(await store.knowsClient(issuer, clientId))) {
    return refuse('wrong-audience');
  }
  const deploymentId = claims[`${kLti}deployment_id`];
  if (!isText(deploymentId) || !(await store.knowsDeployment(issuer, clientId, deploymentId))) {
    return refuse('unknown-deployment');
  }
  if (typeof claims.exp !== 'number' || claims.exp <= now) {
    return refuse('expired');
  }
  if (typeof claims.iat !== 'number' || now - claims.iat > kTokenMaxAgeSeconds) {
    return refuse('too-old');
  }
  if (claims.iat > now + kClockSkewSeconds) {
    return refuse('issued-later');
  }
  if (!login) {
    return refuse('bad-state');
  }
  if (login.issuer !== issuer || login.client_id !== clientId) {
    return refuse('state-elsewhere');
  }
  if (!isText(claims.nonce) || claims.nonce !== login.nonce) {
    return refuse('wrong-nonce');
  }
  if (await store.nonceUsed(issuer, claims.nonce)) {
    return refuse('replayed');
  }
  const resourceLink = claims[`${kLti}resource_link`];
  if (
    claims[`${kLti}message_type`] !== 'LtiResourceLinkRequest' ||
    claims[`${kLti}version`] !== '1.3.0' ||
    !isText(claims.sub) ||
    !Array.isArray(claims[`${kLti}roles`]) ||
    !isText(claims[`${kLti}target_link_uri`]) ||
    !resourceLink ||
    !isText(resourceLink.id)
  ) {
    return refuse('not-a-launch');
  }
  return null;
}

// ltijs's reasons, as the tool says them.
function ltijsRefusal(message) {
  const text = String(message || '');
  if (text === 'MISSING_VALIDATION_COOKIE') {
    return 'no-cookie';
  }
  if (text === 'ISS_CLAIM_DOES_NOT_MATCH') {
    return 'state-elsewhere';
  }
  if (text === 'UNREGISTERED_PLATFORM' || text === 'PLATFORM_NOT_ACTIVATED') {
    return 'unknown-issuer';
  }
  if (text === 'NONCE_ALREADY_RECEIVED') {
    return 'replayed';
  }
  if (text === 'TOKEN_TOO_OLD') {
    return 'too-old';
  }
  if (text === 'jwt expired') {
    return 'expired';
  }
  if (text === 'INVALID_JWT_RECEIVED') {
    return 'not-a-token';
  }
  if (text === 'ALG_NOT_RS256') {
    return 'algorithm';
  }
  if (/^(NO_|WRONG_LTI)/.test(text)) {
    return 'not-a-launch';
  }
  if (/signature|KEY_NOT_FOUND|KID_NOT_FOUND|KEYSET_NOT_FOUND|jwt|invalid/i.test(text)) {
    return 'signature';
  }
  return 'launch-failed';
}

module.exports = {checkLaunch, ltijsRefusal, kTokenMaxAgeSeconds, kLti};
