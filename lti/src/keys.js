// The tool's own key pair, which it signs its requests to platforms with:
// made by the first instance that starts on a fresh database, under a lock
// so that instances starting together make one, and kept by ltijs,
// encrypted with the tool's secret. ltijs gives each registered platform a
// key of its own; each is given the tool's, so that a platform's
// administrator pastes one public key, the same for every platform, and
// the keyset lists it under each platform's key id as well as its own.
'use strict';

const crypto = require('node:crypto');
const {promisify} = require('node:util');

const generateKeyPair = promisify(crypto.generateKeyPair);

async function ensureToolKey(store, ltijsStore, secret) {
  return store.withLock('peruko-quiz-lti tool key', async (client) => {
    const {rows} = await client.query('SELECT kid FROM peruko_tool_key ORDER BY created_at LIMIT 1');
    if (rows.length === 1) {
      return {kid: rows[0].kid, made: false};
    }
    const {publicKey, privateKey} = await generateKeyPair('rsa', {
      modulusLength: 2048,
      publicKeyEncoding: {type: 'spki', format: 'pem'},
      privateKeyEncoding: {type: 'pkcs1', format: 'pem'},
    });
    const kid = crypto.randomBytes(16).toString('hex');
    await keepKey(ltijsStore, secret, kid, {publicKey, privateKey}, {platformUrl: null, clientId: null});
    await client.query('INSERT INTO peruko_tool_key (kid) VALUES ($1)', [kid]);
    return {kid, made: true};
  });
}

async function keepKey(ltijsStore, secret, kid, {publicKey, privateKey}, owner) {
  const index = {kid, ...owner};
  await ltijsStore.Replace(secret, 'publickey', {kid}, {key: publicKey, kid}, index);
  await ltijsStore.Replace(secret, 'privatekey', {kid}, {key: privateKey, kid}, index);
}

async function toolKey(store, ltijsStore, secret) {
  const {rows} = await store.query('SELECT kid FROM peruko_tool_key ORDER BY created_at LIMIT 1');
  if (rows.length !== 1) {
    throw new Error('the tool has no key pair yet');
  }
  const kid = rows[0].kid;
  const [publicRecord] = (await ltijsStore.Get(secret, 'publickey', {kid})) || [];
  const [privateRecord] = (await ltijsStore.Get(secret, 'privatekey', {kid})) || [];
  if (!publicRecord || !privateRecord) {
    throw new Error("the tool's key pair is missing from the database");
  }
  return {kid, publicKey: publicRecord.key, privateKey: privateRecord.key};
}

// The platform that ltijs registered under `platformKid` signs with the
// tool's key from now on.
async function giveToolKey(store, ltijsStore, secret, platformKid, platformUrl, clientId) {
  const key = await toolKey(store, ltijsStore, secret);
  await keepKey(ltijsStore, secret, platformKid, key, {platformUrl, clientId});
  return key;
}

module.exports = {ensureToolKey, toolKey, giveToolKey};
