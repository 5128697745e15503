// The one command: the service itself, or the registration of a platform
// that is to launch it.
//
//   peruko-quiz-lti [--settings FILE]
//   peruko-quiz-lti [--settings FILE] platform add --issuer ISSUER --client-id ID --deployment-id ID
//       --keyset URL --login URL --token URL [--name NAME]
//   peruko-quiz-lti [--settings FILE] platform list
'use strict';

// ltijs and the libraries under it print, under DEBUG, every request's
// body with its tokens: the service never lets them.
delete process.env.DEBUG;

const path = require('node:path');
const {parseArgs} = require('node:util');
const {readSettings, SettingsError, isLoopback} = require('./settings.js');
const {startTool} = require('./tool.js');
const {giveToolKey, toolKey} = require('./keys.js');
const {kScopes} = require('./grades.js');

const kPackageDir = path.join(__dirname, '..');
const kUsage = `usage:
  peruko-quiz-lti [--settings FILE]
      serves the tool
  peruko-quiz-lti [--settings FILE] platform add --issuer ISSUER --client-id ID --deployment-id ID
      --keyset URL --login URL --token URL [--name NAME]
      registers a platform (again, to add a deployment or change its addresses),
      and prints what the platform needs of the tool
  peruko-quiz-lti [--settings FILE] platform list
      lists the platforms registered, with their deployments`;

class UsageError extends Error {}

const log = (line) => process.stderr.write(`peruko-quiz-lti: ${line}\n`);

// A platform's address as the tool reaches it: HTTPS, or plain HTTP on this
// machine's loopback alone.
function platformAddress(option, value) {
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new UsageError(`--${option} is not an address: ${value}`);
  }
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && isLoopback(url.hostname))) {
    throw new UsageError(`--${option} must be https:// (plain http:// only on this machine's loopback): ${value}`);
  }
  return url.href;
}

function platformOptions(args) {
  const options = {
    issuer: {type: 'string'},
    'client-id': {type: 'string'},
    'deployment-id': {type: 'string'},
    keyset: {type: 'string'},
    login: {type: 'string'},
    token: {type: 'string'},
    name: {type: 'string'},
  };
  let parsed;
  try {
    parsed = parseArgs({args, options, strict: true});
  } catch (error) {
    throw new UsageError(error.message);
  }
  const values = parsed.values;
  const missing = ['issuer', 'client-id', 'deployment-id', 'keyset', 'login', 'token'].filter(
    (option) => !values[option],
  );
  if (missing.length > 0) {
    throw new UsageError(`platform add needs ${missing.map((option) => `--${option}`).join(', ')}`);
  }
  return {
    issuer: values.issuer,
    clientId: values['client-id'],
    deploymentId: values['deployment-id'],
    keyset: platformAddress('keyset', values.keyset),
    login: platformAddress('login', values.login),
    token: platformAddress('token', values.token),
    name: values.name || values.issuer,
  };
}

// What a platform's administrator enters for the tool, in the order that
// platforms ask for it.
function toolDetails(addresses, publicKey) {
  return `What the platform needs of the tool:
  Tool URL (target link URI):   ${addresses.launch}
  LTI version:                  LTI 1.3
  Public keyset URL:            ${addresses.keyset}
  Initiate login URL:           ${addresses.login}
  Redirection URI:              ${addresses.launch}
  Assignment and Grade Services, with the scopes
                                ${kScopes.lineItem}
                                ${kScopes.lineItemReadOnly}
                                ${kScopes.score}
  Public key (RSA), where the platform takes a key in place of the keyset URL:
${publicKey.trim()}
`;
}

async function addPlatform(tool, settings, platform) {
  const registered = await tool.lti.registerPlatform({
    url: platform.issuer,
    name: platform.name,
    clientId: platform.clientId,
    authenticationEndpoint: platform.login,
    accesstokenEndpoint: platform.token,
    authConfig: {method: 'JWK_SET', key: platform.keyset},
  });
  const key = await giveToolKey(
    tool.store,
    tool.ltijsStore,
    settings.secret,
    await registered.platformKid(),
    platform.issuer,
    platform.clientId,
  );
  await tool.store.addDeployment(platform.issuer, platform.clientId, platform.deploymentId);
  process.stdout.write(
    `Registered ${platform.issuer}, client id ${platform.clientId}, deployment ${platform.deploymentId}.\n\n` +
      toolDetails(tool.addresses, key.publicKey),
  );
}

async function listPlatforms(tool, settings) {
  const deployments = await tool.store.deployments();
  if (deployments.length === 0) {
    process.stdout.write('No platform is registered.\n');
  }
  for (const {issuer, client_id: clientId, deployment_id: deploymentId} of deployments) {
    process.stdout.write(`${issuer}\tclient id ${clientId}\tdeployment ${deploymentId}\n`);
  }
  const key = await toolKey(tool.store, tool.ltijsStore, settings.secret);
  process.stdout.write(`\n${toolDetails(tool.addresses, key.publicKey)}`);
}

async function main(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: {settings: {type: 'string'}, help: {type: 'boolean'}},
      allowPositionals: true,
      strict: false,
    });
  } catch (error) {
    throw new UsageError(error.message);
  }
  if (parsed.values.help) {
    process.stdout.write(`${kUsage}\n`);
    return;
  }
  // The command's words, and what follows them for its own options.
  const rest = argv.filter(
    (arg, index) => !(arg === '--settings' || argv[index - 1] === '--settings') && !arg.startsWith('--settings='),
  );
  const [command, subcommand, ...options] = rest;
  const settings = readSettings({
    file: parsed.values.settings || process.env.PERUKO_LTI_SETTINGS,
    packageDir: kPackageDir,
  });
  if (command === undefined) {
    const tool = await startTool(settings, {log});
    for (const signal of ['SIGTERM', 'SIGINT']) {
      process.once(signal, () => {
        tool.close().then(
          () => process.exit(0),
          () => process.exit(1),
        );
      });
    }
    return;
  }
  if (command !== 'platform' || !['add', 'list'].includes(subcommand)) {
    throw new UsageError(`no such command: ${rest.join(' ')}`);
  }
  if (subcommand === 'list' && options.length > 0) {
    throw new UsageError('platform list takes no options');
  }
  const platform = subcommand === 'add' ? platformOptions(options) : null;
  const tool = await startTool(settings, {log, listen: false});
  try {
    if (platform) {
      await addPlatform(tool, settings, platform);
    } else {
      await listPlatforms(tool, settings);
    }
  } finally {
    await tool.close();
  }
}

function run(argv) {
  main(argv).catch((error) => {
    if (error instanceof UsageError) {
      log(`${error.message}\n${kUsage}`);
      process.exit(2);
    }
    log(error instanceof SettingsError ? error.message : `stopped: ${error.message}`);
    process.exit(1);
  });
}

module.exports = {run, toolDetails};
