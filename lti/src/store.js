// What the tool keeps of its own in PostgreSQL, beside what ltijs keeps
// there: the deployments that each platform was registered with, the logins
// under way (each state with the nonce that was sent with it), the nonces
// of the launches taken, for as long as their tokens live, the line items
// that the tool made, and each learner's best score on each line item. All
// of it is here, and none of it in a process, so that several instances
// behind a load balancer are one tool. Every value goes to PostgreSQL as a
// query's parameter, never inside its text.
'use strict';

const {Pool} = require('pg');

// One number for the tool's schema lock, the same on every instance.
const kSchemaLock = 7_044_000_001;
// A login's state lives as long as a learner takes between the platform's
// redirect and its answer, which a browser posts at once.
const kStateLifeSeconds = 600;

const kSchema = `
CREATE TABLE IF NOT EXISTS peruko_deployments (
  issuer text NOT NULL,
  client_id text NOT NULL,
  deployment_id text NOT NULL,
  PRIMARY KEY (issuer, client_id, deployment_id)
);
CREATE TABLE IF NOT EXISTS peruko_login_states (
  state text PRIMARY KEY,
  issuer text NOT NULL,
  client_id text NOT NULL,
  nonce text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS peruko_used_nonces (
  issuer text NOT NULL,
  nonce text NOT NULL,
  expires_at timestamptz NOT NULL,
  PRIMARY KEY (issuer, nonce)
);
CREATE TABLE IF NOT EXISTS peruko_line_items (
  issuer text NOT NULL,
  client_id text NOT NULL,
  deployment_id text NOT NULL,
  context_id text NOT NULL,
  resource_link_id text NOT NULL,
  url text NOT NULL,
  PRIMARY KEY (issuer, client_id, deployment_id, context_id, resource_link_id)
);
CREATE TABLE IF NOT EXISTS peruko_best_scores (
  issuer text NOT NULL,
  client_id text NOT NULL,
  line_item text NOT NULL,
  user_id text NOT NULL,
  score numeric NOT NULL,
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (issuer, client_id, line_item, user_id)
);
CREATE TABLE IF NOT EXISTS peruko_tool_key (
  kid text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now()
);
`;

class Store {
  constructor(databaseUrl) {
    this.pool = new Pool({connectionString: databaseUrl, max: 10});
    // A connection that PostgreSQL drops is the pool's to replace; the
    // error carries no value of a query's.
    this.pool.on('error', () => {});
  }

  // The schema, made by the first instance to start and found by the rest.
  async setup() {
    await this.withLock(kSchemaLock, (client) => client.query(kSchema));
  }

  close() {
    return this.pool.end();
  }

  query(text, values) {
    return this.pool.query(text, values);
  }

  // Whether the query `text`, a SELECT of rows that match, finds any.
  async any(text, values) {
    const {rowCount} = await this.query(text, values);
    return rowCount > 0;
  }

  // `fn(client)` in a transaction that holds a lock named `key` (a string
  // or a number), so that one instance at a time does what it does.
  async withLock(key, fn) {
    const client = await this.pool.connect();
    try {
      await client.query('BEGIN');
      if (typeof key === 'number') {
        await client.query('SELECT pg_advisory_xact_lock($1)', [key]);
      } else {
        await client.query('SELECT pg_advisory_xact_lock(hashtextextended($1, 0))', [key]);
      }
      const result = await fn(client);
      await client.query('COMMIT');
      return result;
    } catch (error) {
      await client.query('ROLLBACK').catch(() => {});
      throw error;
    } finally {
      client.release();
    }
  }

  async addDeployment(issuer, clientId, deploymentId) {
    await this.query(
      'INSERT INTO peruko_deployments (issuer, client_id, deployment_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING',
      [issuer, clientId, deploymentId],
    );
  }

  async deployments() {
    const {rows} = await this.query(
      'SELECT issuer, client_id, deployment_id FROM peruko_deployments ORDER BY issuer, client_id, deployment_id',
    );
    return rows;
  }

  async knowsIssuer(issuer) {
    return this.any('SELECT 1 FROM peruko_deployments WHERE issuer = $1 LIMIT 1', [issuer]);
  }

  async knowsClient(issuer, clientId) {
    return this.any('SELECT 1 FROM peruko_deployments WHERE issuer = $1 AND client_id = $2 LIMIT 1', [
      issuer,
      clientId,
    ]);
  }

  async knowsDeployment(issuer, clientId, deploymentId) {
    return this.any('SELECT 1 FROM peruko_deployments WHERE issuer = $1 AND client_id = $2 AND deployment_id = $3', [
      issuer,
      clientId,
      deploymentId,
    ]);
  }

  async startLogin(state, issuer, clientId, nonce) {
    await this.query('DELETE FROM peruko_login_states WHERE created_at < now() - make_interval(secs => $1)', [
      kStateLifeSeconds,
    ]);
    await this.query('INSERT INTO peruko_login_states (state, issuer, client_id, nonce) VALUES ($1, $2, $3, $4)', [
      state,
      issuer,
      clientId,
      nonce,
    ]);
  }

  // The login that `state` began, taken once: null where there is none,
  // it has been taken, or it is too old.
  async takeLogin(state) {
    const {rows} = await this.query(
      `DELETE FROM peruko_login_states WHERE state = $1
       RETURNING issuer, client_id, nonce, created_at > now() - make_interval(secs => $2) AS fresh`,
      [state, kStateLifeSeconds],
    );
    return rows.length === 1 && rows[0].fresh ? rows[0] : null;
  }

  async nonceUsed(issuer, nonce) {
    return this.any('SELECT 1 FROM peruko_used_nonces WHERE issuer = $1 AND nonce = $2 AND expires_at > now()', [
      issuer,
      nonce,
    ]);
  }

  // A launch's nonce, kept until its token would have expired anyway.
  async useNonce(issuer, nonce, expiresAtSeconds) {
    await this.query('DELETE FROM peruko_used_nonces WHERE expires_at <= now()');
    await this.query(
      `INSERT INTO peruko_used_nonces (issuer, nonce, expires_at) VALUES ($1, $2, to_timestamp($3))
       ON CONFLICT (issuer, nonce) DO UPDATE SET expires_at = GREATEST(peruko_used_nonces.expires_at, EXCLUDED.expires_at)`,
      [issuer, nonce, expiresAtSeconds],
    );
  }

  async lineItem(client, where) {
    const {rows} = await client.query(
      `SELECT url FROM peruko_line_items WHERE issuer = $1 AND client_id = $2 AND deployment_id = $3
       AND context_id = $4 AND resource_link_id = $5`,
      [where.issuer, where.clientId, where.deploymentId, where.contextId, where.resourceLinkId],
    );
    return rows.length === 1 ? rows[0].url : null;
  }

  async keepLineItem(client, where, url) {
    await client.query(
      `INSERT INTO peruko_line_items (issuer, client_id, deployment_id, context_id, resource_link_id, url)
       VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING`,
      [where.issuer, where.clientId, where.deploymentId, where.contextId, where.resourceLinkId, url],
    );
  }

  async bestScore(client, where) {
    const {rows} = await client.query(
      `SELECT score FROM peruko_best_scores WHERE issuer = $1 AND client_id = $2 AND line_item = $3 AND user_id = $4`,
      [where.issuer, where.clientId, where.lineItem, where.userId],
    );
    return rows.length === 1 ? Number(rows[0].score) : null;
  }

  async keepBestScore(client, where, score) {
    await client.query(
      `INSERT INTO peruko_best_scores (issuer, client_id, line_item, user_id, score) VALUES ($1, $2, $3, $4, $5)
       ON CONFLICT (issuer, client_id, line_item, user_id)
       DO UPDATE SET score = GREATEST(peruko_best_scores.score, EXCLUDED.score), updated_at = now()`,
      [where.issuer, where.clientId, where.lineItem, where.userId, score],
    );
  }
}

module.exports = {Store, kStateLifeSeconds};
