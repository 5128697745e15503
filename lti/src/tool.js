// The tool service: ltijs for LTI 1.3's launch and services, with the
// tool's own checks before it and its own routes after it, and the pages
// that the learner's browser shows, all under the tool's public address.
// Every request is answered from PostgreSQL and the request itself, never
// from what this process remembers, so that any instance can answer any
// request.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const express = require('express');
const {decodeJwt, jwtVerify} = require('jose');
const {Provider: lti} = require('ltijs');
const {Store} = require('./store.js');
const {LtijsStore} = require('./ltijs_store.js');
const {ensureToolKey} = require('./keys.js');
const {checkLaunch, ltijsRefusal, kTokenMaxAgeSeconds} = require('./launch_check.js');
const {launchRights, scoreSoFar, postScore, reportedScore} = require('./grades.js');
const {refuseLaunch, refuseRequest, logged} = require('./refusals.js');

// How long a launch's page may send the learner's scores: a school day.
const kLaunchLifeSeconds = 8 * 3600;
// Beyond a token's own expiry, how long its nonce is kept: the clock skew
// that a launch is allowed.
const kNonceMarginSeconds = 120;

const kPageDir = path.join(__dirname, '..', 'page');
const kRunTime = require.resolve('scorm-again/scorm2004/min');

const kRoutes = {login: 'login', launch: 'launch', keyset: 'keys', play: 'play'};

// The tool's addresses under its public address.
const addressesOf = (url) =>
  Object.fromEntries(Object.entries(kRoutes).map(([name, route]) => [name, new URL(route, url).href]));

// The origins that may show the tool's page in a frame: those of the
// platforms registered with it.
async function platformOrigins() {
  const origins = new Set();
  for (const platform of await lti.getAllPlatforms()) {
    for (const address of [await platform.platformUrl(), await platform.platformAuthenticationEndpoint()]) {
      try {
        const {protocol, origin} = new URL(address);
        if (protocol === 'https:' || protocol === 'http:') {
          origins.add(origin);
        }
      } catch {
        // An issuer need not be an address.
      }
    }
  }
  return [...origins];
}

const kCommonHeaders = {
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'Cache-Control': 'no-cache',
};

// The launch's own token from a page's request: its Authorization header,
// or the body that a closing page's beacon sends; never the address, which
// logs and proxies keep.
function launchToken(req) {
  const header = req.headers.authorization || '';
  const bearer = /^Bearer ([A-Za-z0-9._-]+)$/.exec(header);
  if (bearer) {
    return bearer[1];
  }
  return req.body && typeof req.body.ltik === 'string' ? req.body.ltik : null;
}

// What runs before ltijs's own checks: cookies that a browser keeps in a
// frame of another site, the login's state and nonce kept, a launch's
// claims checked, and a page's launch token checked and bounded in time.
function beforeLtijs(app, {store, log, secure, secretKey}) {
  if (secure) {
    // Chromium keeps a cookie set in a frame of another site, where it
    // refuses third-party cookies, only when it is partitioned: kept for
    // that top site alone.
    app.use((req, res, next) => {
      const cookie = res.cookie.bind(res);
      res.cookie = (name, value, options = {}) => cookie(name, value, {...options, partitioned: true});
      next();
    });
  }
  app.all(`/${kRoutes.login}`, (req, res, next) => {
    const redirect = res.redirect.bind(res);
    res.redirect = (...args) => {
      const location = args[args.length - 1];
      const params = {...req.query, ...req.body};
      let url;
      try {
        url = new URL(location);
      } catch {
        return redirect(...args);
      }
      const [state, nonce, clientId] = ['state', 'nonce', 'client_id'].map((name) => url.searchParams.get(name));
      store.startLogin(state, String(params.iss), clientId, nonce).then(
        () => {
          res.set('Cache-Control', 'no-store');
          redirect(...args);
        },
        (error) => {
          log(`could not keep a login's state: ${logged(error.message)}`);
          refuseLaunch(res, log, 'launch-failed', params.iss);
        },
      );
    };
    next();
  });
  app.post(`/${kRoutes.launch}`, async (req, res, next) => {
    // A launch is its id_token, never a launch token of an earlier one.
    delete req.token;
    let refusal;
    try {
      refusal = await checkLaunch(req.body, store);
    } catch (error) {
      log(`could not check a launch: ${logged(error.message)}`);
      refusal = {code: 'launch-failed'};
    }
    if (refusal) {
      refuseLaunch(res, log, refusal.code, refusal.issuer);
      return;
    }
    next();
  });
  app.use(['/attempt', '/commit'], async (req, res, next) => {
    const what = `a page's ${req.baseUrl.split('/').pop()}`;
    const token = launchToken(req);
    if (!token) {
      refuseRequest(res, log, 'no-launch-token', what);
      return;
    }
    try {
      await jwtVerify(token, secretKey, {algorithms: ['HS256'], maxTokenAge: kLaunchLifeSeconds});
    } catch (error) {
      refuseRequest(res, log, error.code === 'ERR_JWT_EXPIRED' ? 'expired-launch-token' : 'forged-launch-token', what);
      return;
    }
    req.token = token;
    next();
  });
}

// ltijs's outcomes, and the routes that it hands a checked request to.
function afterLtijs({store, log}) {
  const isPageRequest = (req) => req.path === '/attempt' || req.path === '/commit';
  const issuerOf = (req) => {
    try {
      return decodeJwt(req.body.id_token).iss;
    } catch {
      return '';
    }
  };
  lti.onInvalidToken((req, res) => {
    const message = res.locals.err && res.locals.err.details ? res.locals.err.details.message : '';
    if (isPageRequest(req)) {
      const gone = /NOT_FOUND_DB/.test(message);
      refuseRequest(res, log, gone ? 'launch-gone' : 'forged-launch-token', `a page's ${req.path.slice(1)}`);
    } else if (message === 'NO_LTIK_OR_IDTOKEN_FOUND') {
      refuseLaunch(res, log, 'no-id-token', '');
    } else {
      refuseLaunch(res, log, ltijsRefusal(message), issuerOf(req));
    }
  });
  lti.onSessionTimeout((req, res) => refuseRequest(res, log, 'launch-gone', `a page's ${req.path.slice(1)}`));
  const unknown = (req, res) => refuseLaunch(res, log, 'unknown-issuer', {...req.query, ...req.body}.iss);
  lti.onUnregisteredPlatform(unknown);
  lti.onInactivePlatform(unknown);

  lti.onConnect(async (token, req, res) => {
    if (!(req.method === 'POST' && req.body && typeof req.body.id_token === 'string')) {
      refuseLaunch(res, log, 'no-id-token', '');
      return;
    }
    const claims = decodeJwt(req.body.id_token);
    try {
      await store.useNonce(claims.iss, claims.nonce, claims.exp + kNonceMarginSeconds);
    } catch (error) {
      log(`could not keep a launch's nonce: ${logged(error.message)}`);
      refuseLaunch(res, log, 'launch-failed', claims.iss);
      return;
    }
    const {recorded} = launchRights(res.locals.context);
    log(
      `launched from ${logged(claims.iss)}, deployment ${logged(token.deploymentId)}${recorded ? '' : ', not recorded'}`,
    );
    // The launch's token goes in the address's fragment, which no request
    // carries, and the page takes it from there.
    res.set('Cache-Control', 'no-store').redirect(303, `${kRoutes.play}#${res.locals.ltik}`);
  });

  lti.app.get('/attempt', async (req, res) => {
    const {token, context} = res.locals;
    const rights = launchRights(context);
    try {
      const score = rights.recorded ? await scoreSoFar({store, lti, token, context}) : null;
      res.set('Cache-Control', 'no-store').json({
        mode: rights.learner ? 'normal' : 'browse',
        credit: rights.recorded ? 'credit' : 'no-credit',
        score,
      });
    } catch (error) {
      log(`could not read a learner's score so far: ${logged(error.message)}`);
      res.status(500).json({result: false, errorCode: 101, error: 'attempt-failed'});
    }
  });

  lti.app.post('/commit', async (req, res) => {
    const {token, context} = res.locals;
    const cmi = req.body && req.body.cmi && typeof req.body.cmi === 'object' ? req.body.cmi : {};
    const score = reportedScore(cmi.score && typeof cmi.score === 'object' ? cmi.score.raw : undefined);
    const done = () => res.set('Cache-Control', 'no-store').json({result: true, errorCode: 0});
    if (score === undefined) {
      refuseRequest(res, log, 'not-a-score', "a page's commit");
      return;
    }
    if (score === null) {
      done();
      return;
    }
    if (!launchRights(context).recorded) {
      refuseRequest(res, log, 'not-recorded', "a page's commit");
      return;
    }
    try {
      const {posted} = await postScore({store, lti, token, context}, score);
      if (posted) {
        log(`posted a score of ${score}/100 to ${logged(token.iss)}`);
      }
      done();
    } catch (error) {
      log(`${logged(token.iss)} did not take a score: ${logged(error.message)}`);
      refuseRequest(res, log, 'platform-refused', "a page's commit");
    }
  });
}

// The pages that the browser shows: the launch's own, which is the game's
// learning platform, and the game's page inside it, unchanged. Each may be
// framed by the tool's own page and the platforms' pages above it, as
// frame-ancestors counts every window above.
function pages(router, settings) {
  const send =
    (file, type, policy = null) =>
    async (req, res, next) => {
      try {
        const ancestors = ["'self'", ...(await platformOrigins())].join(' ');
        res
          .set({...kCommonHeaders, 'Content-Type': type})
          .set(policy === null ? {} : {'Content-Security-Policy': `${policy}frame-ancestors ${ancestors}`})
          .send(fs.readFileSync(file));
      } catch (error) {
        next(error);
      }
    };
  router.get(
    `/${kRoutes.play}`,
    send(
      path.join(kPageDir, 'play.html'),
      'text/html; charset=utf-8',
      "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; frame-src 'self'; " +
        "base-uri 'none'; form-action 'none'; ",
    ),
  );
  router.get('/play.js', send(path.join(kPageDir, 'play.js'), 'text/javascript; charset=utf-8'));
  router.get('/play.css', send(path.join(kPageDir, 'play.css'), 'text/css; charset=utf-8'));
  router.get('/scorm-again.js', send(kRunTime, 'text/javascript; charset=utf-8'));
  // The page's own policy is in the page; this adds only who may frame it.
  router.get('/game/peruko-quiz.html', send(settings.page, 'text/html; charset=utf-8', ''));
}

// The tool, set up on its database: its key pair made if it has none, and
// listening where its settings say, unless `listen` is false (the
// commands that only register or list).
async function startTool(settings, {log, listen = true}) {
  const store = new Store(settings.database);
  try {
    await store.setup();
  } catch (error) {
    await store.close().catch(() => {});
    throw new Error(`cannot use the database: ${error.message}`, {cause: error});
  }
  const ltijsStore = new LtijsStore(settings.database, (fn) => store.withLock('peruko-quiz-lti ltijs tables', fn));
  try {
    await ltijsStore.setup();
  } catch (error) {
    await store.close().catch(() => {});
    throw new Error(`cannot make ltijs's tables: ${error.message}`, {cause: error});
  }
  const secure = settings.url.protocol === 'https:';
  const secretKey = new TextEncoder().encode(settings.secret);
  lti.setup(
    settings.secret,
    {plugin: ltijsStore},
    {
      appRoute: `/${kRoutes.launch}`,
      loginRoute: `/${kRoutes.login}`,
      keysetRoute: `/${kRoutes.keyset}`,
      cookies: secure ? {secure: true, sameSite: 'None'} : {secure: false, sameSite: 'Lax'},
      tokenMaxAge: kTokenMaxAgeSeconds,
      // A launch's later requests carry its token alone, no cookie, which a
      // frame of another site may not keep.
      ltiaas: true,
      cors: false,
      serverAddon: (app) => beforeLtijs(app, {store, log, secure, secretKey}),
    },
  );
  afterLtijs({store, log});
  await lti.deploy({serverless: true, silent: true});
  const key = await ensureToolKey(store, ltijsStore, settings.secret);
  if (key.made) {
    log("made the tool's key pair");
  }

  const tool = {
    lti,
    store,
    ltijsStore,
    addresses: addressesOf(settings.url),
    server: null,
    async close() {
      if (tool.server) {
        await new Promise((resolve) => {
          tool.server.close(resolve);
          tool.server.closeAllConnections();
        });
      }
      await lti.close({silent: true});
      await store.close();
    },
  };
  if (!listen) {
    return tool;
  }
  const app = express();
  app.disable('x-powered-by');
  const router = express.Router();
  pages(router, settings);
  // For a load balancer: whether this instance can reach the database.
  router.get('/health', async (req, res) => {
    try {
      await store.query('SELECT 1');
      res.set('Cache-Control', 'no-store').type('text/plain').send('ok\n');
    } catch {
      res.status(503).type('text/plain').send('no database\n');
    }
  });
  router.use(lti.app);
  const base = settings.url.pathname.replace(/\/$/, '');
  app.use(base || '/', router);
  // What no route answered: a body that is not what it says (whose parser's
  // message quotes it, token and all), or a fault. Express's own handler
  // would print the message, and its stack to the browser.
  app.use((error, req, res, next) => {
    if (res.headersSent) {
      next(error);
      return;
    }
    const status = Number.isInteger(error.status) && error.status >= 400 && error.status < 500 ? error.status : 500;
    log(`answered ${req.method} ${logged(req.path)} with ${status}: ${logged(error.type || error.name)}`);
    res.status(status).set('Cache-Control', 'no-store').json({result: false, errorCode: 101, error: 'bad-request'});
  });
  tool.server = http.createServer(app);
  await new Promise((resolve, reject) => {
    tool.server.once('error', reject);
    tool.server.listen(settings.listen.port, settings.listen.host, resolve);
  });
  log(`listening on ${settings.listen.host}:${settings.listen.port} for ${settings.url.href}`);
  return tool;
}

module.exports = {startTool, addressesOf, kLaunchLifeSeconds};
