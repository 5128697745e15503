// ltijs's own records, kept by ltijs-sequelize in the same PostgreSQL, with
// what the tool must not keep taken out before anything is written: ltijs
// stores each launch's id token and context, which hold the learner's name
// and e-mail where the platform shares them, and whatever else the platform
// adds. Only what a launch's later requests and the grade need is written;
// every other claim is dropped, whatever the platform sends.
'use strict';

const {parse} = require('pg-connection-string');
const SequelizeDatabase = require('ltijs-sequelize');

// What each of ltijs's records keeps, by table; other tables as ltijs has them.
const kKept = {
  idtoken: ['iss', 'user', 'clientId', 'platformId', 'deploymentId'],
  contexttoken: [
    'contextId',
    'user',
    'context',
    'resource',
    'messageType',
    'version',
    'path',
    'roles',
    'targetLinkUri',
    'launchPresentation',
    'endpoint',
  ],
};

function kept(table, item) {
  const fields = kKept[table];
  if (!fields || !item) {
    return item;
  }
  const result = {};
  for (const field of fields) {
    if (item[field] !== undefined) {
      result[field] = item[field];
    }
  }
  // A course's id, label and title, and a link's id and title: the course's
  // own, and nothing of the learner's.
  if (result.context) {
    result.context = pick(result.context, ['id', 'label', 'title', 'type']);
  }
  if (result.resource) {
    result.resource = pick(result.resource, ['id', 'title']);
  }
  if (result.launchPresentation) {
    result.launchPresentation = pick(result.launchPresentation, ['document_target', 'return_url', 'locale']);
  }
  return result;
}

function pick(object, fields) {
  const result = {};
  for (const field of fields) {
    if (object[field] !== undefined) {
      result[field] = object[field];
    }
  }
  return result;
}

class LtijsStore extends SequelizeDatabase {
  // `serialised(fn)` runs fn while no other instance runs it: ltijs-sequelize
  // makes its tables and indexes on its first start, and two instances
  // making them together on a fresh database fail.
  constructor(databaseUrl, serialised) {
    // The address read as the tool's own pool reads it, a socket's folder
    // (?host=) and all.
    const address = parse(databaseUrl);
    super(address.database, address.user || undefined, address.password || undefined, {
      dialect: 'postgres',
      host: address.host || undefined,
      port: address.port ? Number(address.port) : undefined,
      // Sequelize would print every query, values and all.
      logging: false,
    });
    this.serialised = serialised;
    this.ready = null;
  }

  // Once, whoever asks: the tool before ltijs, so that a failure is the
  // tool's to report, and ltijs's own call after it.
  // ltijs-sequelize's migrations report each step on the console, where a
  // command's output goes: those reports are dropped.
  setup() {
    this.ready ??= this.serialised(async () => {
      const info = console.info;
      console.info = () => {};
      try {
        return await super.setup();
      } finally {
        console.info = info;
      }
    });
    return this.ready;
  }

  Insert(key, table, item, index) {
    return super.Insert(key, table, kept(table, item), index);
  }

  Replace(key, table, info, item, index) {
    return super.Replace(key, table, info, kept(table, item), index);
  }

  Modify(key, table, info, modification) {
    return super.Modify(key, table, info, kept(table, modification));
  }
}

module.exports = {LtijsStore, kKept};
