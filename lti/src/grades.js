// A learner's score to the platform's gradebook by Assignment and Grade
// Services: the game's score as the page reports it, out of 100, posted as
// finished and fully graded, and only where it beats the best that the tool
// has posted for that learner on that line item, so that a worse game never
// lowers a grade. One instance at a time does this for a learner and line
// item (a lock in PostgreSQL), so that two commits at once cannot post out
// of order.
'use strict';

const {kLti} = require('./launch_check.js');

// Where the names of the grade service's claim and scopes begin, byte for
// byte as every platform sends and grants them.
const kAgs = 'https://purl.imsglobal.org/spec/lti-ags/';
const kScopes = {
  lineItem: `${kAgs}scope/lineitem`,
  lineItemReadOnly: `${kAgs}scope/lineitem.readonly`,
  score: `${kAgs}scope/score`,
};
const kTag = 'peruko-quiz';
const kScoreMaximum = 100;

const learnerRoles = [
  'http://purl.imsglobal.org/vocab/lis/v2/membership#Learner',
  'http://purl.imsglobal.org/vocab/lis/v2/institution/person#Student',
  'http://purl.imsglobal.org/vocab/lis/v2/institution/person#Learner',
];

// What a launch allows: whether its user plays as a learner, and whether
// a score can reach the gradebook (the service granted, and a line item
// given or one that the tool may make).
function launchRights(context) {
  const roles = Array.isArray(context.roles) ? context.roles : [];
  const learner = roles.some((role) => learnerRoles.includes(role));
  const endpoint = context.endpoint || {};
  const scopes = Array.isArray(endpoint.scope) ? endpoint.scope : [];
  const graded =
    scopes.includes(kScopes.score) &&
    (typeof endpoint.lineitem === 'string' ||
      (typeof endpoint.lineitems === 'string' && scopes.includes(kScopes.lineItem)));
  return {learner, graded, recorded: learner && graded};
}

function placeOf(token, context) {
  return {
    issuer: token.iss,
    clientId: token.clientId,
    deploymentId: token.deploymentId,
    contextId: (context.context && context.context.id) || '',
    resourceLinkId: context.resource.id,
  };
}

// The launch's line item: the platform's, or the one that the tool made for
// the resource link, found again, or made now under a lock.
async function lineItemOf({store, lti, token, context}, {make}) {
  const given = context.endpoint.lineitem;
  if (typeof given === 'string') {
    return given;
  }
  const place = placeOf(token, context);
  const kept = await store.lineItem(store.pool, place);
  if (kept || !make) {
    return kept;
  }
  return store.withLock(`peruko-quiz-lti line item ${JSON.stringify(place)}`, async (client) => {
    const again = await store.lineItem(client, place);
    if (again) {
      return again;
    }
    const {lineItems} = await lti.Grade.getLineItems(token, {resourceLinkId: true, tag: kTag});
    let item = (lineItems || []).find((found) => found.resourceLinkId === place.resourceLinkId && found.tag === kTag);
    if (!item) {
      item = await lti.Grade.createLineItem(
        token,
        {
          scoreMaximum: kScoreMaximum,
          label: (context.resource && context.resource.title) || 'ペルコクイズ',
          tag: kTag,
          resourceLinkId: place.resourceLinkId,
        },
        {resourceLinkId: true},
      );
    }
    await store.keepLineItem(client, place, item.id);
    return item.id;
  });
}

// The best score posted for the launch's learner, or null.
async function scoreSoFar(tool) {
  const lineItem = await lineItemOf(tool, {make: false});
  if (!lineItem) {
    return null;
  }
  const {token} = tool;
  return tool.store.bestScore(tool.store.pool, {
    issuer: token.iss,
    clientId: token.clientId,
    lineItem,
    userId: token.user,
  });
}

// Posts `score` where it beats the learner's best: {posted, best}.
async function postScore(tool, score) {
  const {store, lti, token} = tool;
  const lineItem = await lineItemOf(tool, {make: true});
  const where = {issuer: token.iss, clientId: token.clientId, lineItem, userId: token.user};
  return store.withLock(`peruko-quiz-lti score ${JSON.stringify(where)}`, async (client) => {
    const best = await store.bestScore(client, where);
    if (best !== null && score <= best) {
      return {posted: false, best};
    }
    await lti.Grade.submitScore(token, lineItem, {
      userId: token.user,
      scoreGiven: score,
      scoreMaximum: kScoreMaximum,
      activityProgress: 'Completed',
      gradingProgress: 'FullyGraded',
    });
    await store.keepBestScore(client, where, score);
    return {posted: true, best: score};
  });
}

// A score as the page's run time reports it, out of 100, or null where it
// reports none yet; undefined where it is no score at all.
function reportedScore(raw) {
  if (raw === undefined || raw === null || raw === '') {
    return null;
  }
  if (typeof raw !== 'string' && typeof raw !== 'number') {
    return undefined;
  }
  const text = String(raw).trim();
  if (!/^\d{1,3}(\.\d{1,7})?$/.test(text)) {
    return undefined;
  }
  const score = Number(text);
  return score >= 0 && score <= kScoreMaximum ? score : undefined;
}

module.exports = {launchRights, scoreSoFar, postScore, reportedScore, kScopes, kLti};
