// A learning platform made of LTI 1.3's messages, on this machine's
// loopback: its keyset, its OIDC authorisation endpoint, its token endpoint,
// which takes a tool's client-credentials JWT only where the tool's keyset
// verifies it, and Assignment and Grade Services' line items and scores,
// each request kept as it came. Its id tokens are signed with jose, with
// claims that a case may change, and hold a learner's name, e-mail and
// more, as a platform that shares them sends them.
'use strict';

const crypto = require('node:crypto');
const http = require('node:http');
const {SignJWT, createRemoteJWKSet, exportJWK, generateKeyPair, jwtVerify} = require('jose');

const kLti = 'https://purl.imsglobal.org/spec/lti/claim/';
const kAgs = 'https://purl.imsglobal.org/spec/lti-ags/';
const kScopes = ['lineitem', 'lineitem.readonly', 'score', 'result.readonly'].map((scope) => `${kAgs}scope/${scope}`);
const kLearner = 'http://purl.imsglobal.org/vocab/lis/v2/membership#Learner';
const kInstructor = 'http://purl.imsglobal.org/vocab/lis/v2/membership#Instructor';

// What the platform shares of its learner, which the tool must keep nowhere.
const kPersonal = {
  name: 'Yamada Hanako',
  given_name: 'Hanako',
  family_name: 'Yamada',
  email: 'hanako.yamada@example-school.jp',
};

const readBody = (request) =>
  new Promise((resolve, reject) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => resolve(body));
    request.on('error', reject);
  });

const escaped = (text) => text.replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c]);

async function startPlatform({host = '127.0.0.1'} = {}) {
  const {publicKey, privateKey} = await generateKeyPair('RS256', {extractable: true});
  const kid = 'platform-key-1';
  const jwk = {...(await exportJWK(publicKey)), kid, alg: 'RS256', use: 'sig'};
  const received = {tokenRequests: [], lineItemsMade: [], scores: [], refusedTokens: []};
  const lineItems = [];
  const issued = new Set();
  // Answers that a case asks to fail, by path, with their status.
  const failures = new Map();
  let toolKeyset = null;
  let launchLogin = null;
  let launchTarget = null;
  // A learner's launch with the platform's defaults, unless a case says.
  let launchClaims = (query) => platform.claims({target: query.redirect_uri, nonce: query.nonce});

  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, platform.origin);
    const body = await readBody(request);
    const json = (status, value, type = 'application/json') => {
      response.writeHead(status, {'Content-Type': type});
      response.end(JSON.stringify(value));
    };
    const authorised = () => issued.has((request.headers.authorization || '').replace(/^Bearer /i, ''));
    const failure = failures.get(url.pathname);
    if (failure && failure.times > 0) {
      failure.times -= 1;
      json(failure.status, {error: 'a failure the case asked for'});
      return;
    }
    if (url.pathname === '/jwks') {
      json(200, {keys: [jwk]});
    } else if (url.pathname === '/course') {
      // A course's page with the activity in a frame, which begins the
      // tool's login as a platform does: a form that posts itself there.
      // A case may frame another page in the activity's place.
      const activity = url.searchParams.get('activity') || '/start';
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(
        '<!doctype html><html lang="en"><title>English 1</title><link rel="icon" href="data:,"><h1>Today\'s lesson</h1>' +
          `<iframe title="ペルコクイズ" src="${escaped(activity)}" style="width: 100%; height: 30rem"></iframe>`,
      );
    } else if (url.pathname === '/start') {
      const fields = {
        iss: platform.issuer,
        login_hint: 'learner-1',
        target_link_uri: launchTarget,
        client_id: platform.clientId,
        lti_deployment_id: platform.deploymentId,
      };
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(
        `<!doctype html><title>Launching</title><form method="post" action="${escaped(launchLogin)}">` +
          Object.entries(fields)
            .map(([name, value]) => `<input type="hidden" name="${name}" value="${escaped(value)}">`)
            .join('') +
          '</form><script>document.forms[0].submit()</script>',
      );
    } else if (url.pathname === '/auth') {
      // The learner's browser, sent here by the tool's login, is sent back
      // with the id token in a form that posts itself, as a platform does.
      const query = Object.fromEntries(url.searchParams);
      const idToken = await platform.idToken(launchClaims(query));
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(
        `<!doctype html><title>Launching</title><form method="post" action="${escaped(query.redirect_uri)}">` +
          `<input type="hidden" name="id_token" value="${escaped(idToken)}">` +
          `<input type="hidden" name="state" value="${escaped(query.state)}"></form>` +
          '<script>document.forms[0].submit()</script>',
      );
    } else if (url.pathname === '/token' && request.method === 'POST') {
      const form = Object.fromEntries(new URLSearchParams(body));
      received.tokenRequests.push(form);
      try {
        await jwtVerify(form.client_assertion, createRemoteJWKSet(new URL(toolKeyset)), {
          issuer: platform.clientId,
          subject: platform.clientId,
          audience: `${platform.origin}/token`,
          algorithms: ['RS256'],
        });
      } catch (error) {
        received.refusedTokens.push(error.message);
        json(401, {error: 'invalid_client'});
        return;
      }
      if (form.grant_type !== 'client_credentials') {
        json(400, {error: 'unsupported_grant_type'});
        return;
      }
      const token = crypto.randomBytes(16).toString('hex');
      issued.add(token);
      json(200, {access_token: token, token_type: 'bearer', expires_in: 3600, scope: form.scope});
    } else if (url.pathname === '/lineitems' && request.method === 'GET') {
      if (!authorised()) {
        json(401, {error: 'unauthorised'});
        return;
      }
      const link = url.searchParams.get('resource_link_id');
      json(
        200,
        lineItems.filter((item) => !link || item.resourceLinkId === link),
        'application/vnd.ims.lis.v2.lineitemcontainer+json',
      );
    } else if (url.pathname === '/lineitems' && request.method === 'POST') {
      if (!authorised()) {
        json(401, {error: 'unauthorised'});
        return;
      }
      const item = {...JSON.parse(body), id: `${platform.origin}/lineitems/${lineItems.length + 100}`};
      lineItems.push(item);
      received.lineItemsMade.push(item);
      json(201, item, 'application/vnd.ims.lis.v2.lineitem+json');
    } else if (/^\/lineitems\/\d+\/scores$/.test(url.pathname) && request.method === 'POST') {
      if (!authorised()) {
        json(401, {error: 'unauthorised'});
        return;
      }
      received.scores.push({
        lineItem: `${platform.origin}${url.pathname.replace(/\/scores$/, '')}`,
        contentType: request.headers['content-type'],
        score: JSON.parse(body),
      });
      json(200, {});
    } else {
      json(404, {error: 'not found'});
    }
  });
  await new Promise((resolve) => server.listen(0, host, resolve));

  const platform = {
    origin: `http://${host}:${server.address().port}`,
    get issuer() {
      return `${platform.origin}/moodle`;
    },
    clientId: 'peruko-client-1',
    deploymentId: '7',
    received,
    lineItems,
    // The registration's options for `platform add`.
    registration: () => [
      '--issuer',
      platform.issuer,
      '--client-id',
      platform.clientId,
      '--deployment-id',
      platform.deploymentId,
      '--keyset',
      `${platform.origin}/jwks`,
      '--login',
      `${platform.origin}/auth`,
      '--token',
      `${platform.origin}/token`,
    ],
    // The tool registered with the platform: where its keyset, its login
    // and its launch are.
    useTool(toolUrl, keyset = `${toolUrl}keys`) {
      toolKeyset = keyset;
      launchLogin = `${toolUrl}login`;
      launchTarget = `${toolUrl}launch`;
    },
    // The claims of the id tokens that /auth gives, from its query.
    launchWith(claims) {
      launchClaims = claims;
    },
    failNext(pathname, status, times = 1) {
      failures.set(pathname, {status, times});
    },
    // A launch's claims for `target`, a learner's unless a case says
    // otherwise: the platform's line item given, with every scope.
    claims({target, nonce, user = 'learner-1', link = 'link-1', roles = [kLearner], lineItem = true, now}) {
      const issuedAt = Math.floor(now ?? Date.now() / 1000);
      return {
        iss: platform.issuer,
        aud: platform.clientId,
        sub: user,
        nonce,
        iat: issuedAt,
        exp: issuedAt + 60,
        ...kPersonal,
        picture: 'https://example-school.jp/photos/hanako.jpg',
        [`${kLti}deployment_id`]: platform.deploymentId,
        [`${kLti}message_type`]: 'LtiResourceLinkRequest',
        [`${kLti}version`]: '1.3.0',
        [`${kLti}roles`]: roles,
        [`${kLti}target_link_uri`]: target,
        [`${kLti}resource_link`]: {id: link, title: 'ペルコクイズ'},
        [`${kLti}context`]: {id: 'course-1', label: 'EN1', title: 'English 1'},
        [`${kLti}launch_presentation`]: {document_target: 'iframe', return_url: `${platform.origin}/course`},
        [`${kLti}custom`]: {learner_name: kPersonal.name},
        [`${kLti}lis`]: {person_sourcedid: 'hanako-2024-001'},
        [`${kLti}ext`]: {user_username: 'hanako.yamada'},
        [`${kLti}tool_platform`]: {guid: 'moodle-1', contact_email: 'admin@example-school.jp'},
        [`${kAgs}claim/endpoint`]: {
          scope: kScopes,
          lineitems: `${platform.origin}/lineitems`,
          ...(lineItem ? {lineitem: `${platform.origin}/lineitems/1`} : {}),
        },
      };
    },
    // An id token of `claims`, signed with the platform's key unless a case
    // gives another key or algorithm.
    async idToken(claims, {key = privateKey, alg = 'RS256'} = {}) {
      return new SignJWT(claims).setProtectedHeader({alg, kid, typ: 'JWT'}).sign(key);
    },
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
  return platform;
}

module.exports = {startPlatform, kPersonal, kLearner, kInstructor, kLti, kAgs};
