// ESLint's recommended rules over the page's script and console, the Node
// command's harness, the site's worker, the build's steps that make the
// pages and the SCORM packages, the page's tests and benchmark, and the LTI
// tool with its cases. The
// packages come from the page tests' lockfile, installed in the build's own
// folder (NODE_PATH).
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    languageOptions: {sourceType: 'commonjs'},
  },
  {
    // The page's own script, one inline script of several files, each a
    // name that the others use; it connects the game, Emscripten's Module,
    // to the page, and PerukoQuiz, which the game's script defines, makes
    // the game from it. cmake/web.cmake orders them.
    files: ['web/script/page/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'readonly',
        PerukoQuiz: 'readonly',
        elements: 'readonly',
        pagePolicy: 'readonly',
        offerSite: 'readonly',
      },
    },
    // Each file defines its own name among these.
    rules: {'no-unused-vars': ['error', {vars: 'local'}], 'no-redeclare': ['error', {builtinGlobals: false}]},
  },
  {
    // The console's parts, put before Emscripten's script, inside its
    // scope, file after file, each a name that the parts after it use.
    // Emscripten's minifier, which they go through, takes no optional
    // chaining and loses a destructuring's names.
    files: ['web/script/console/*.js', 'web/node/node_host.js'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {selector: 'ChainExpression', message: "Emscripten's minifier takes no optional chaining."},
        {selector: 'ObjectPattern', message: "Emscripten's minifier loses a destructuring's names."},
        {selector: 'ArrayPattern', message: "Emscripten's minifier loses a destructuring's names."},
      ],
    },
  },
  {
    files: ['web/script/console/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'writable',
        codePage932: 'readonly',
        isLines: 'readonly',
        keptLines: 'readonly',
        learningPlatform: 'readonly',
        transcript: 'readonly',
      },
    },
    // Each file defines its own name among these.
    rules: {'no-unused-vars': ['error', {vars: 'local'}], 'no-redeclare': ['error', {builtinGlobals: false}]},
  },
  {
    // The harness is put before Emscripten's script, inside its scope.
    files: ['web/node/node_host.js'],
    languageOptions: {globals: {...globals.node, Module: 'writable'}},
  },
  {
    // The build's steps that seal the pages, make the site and make the SCORM
    // packages, under Node.
    files: ['web/build/**/*.js'],
    languageOptions: {globals: globals.node},
  },
  {
    // The site's worker.
    files: ['web/page/service-worker.js'],
    languageOptions: {sourceType: 'script', globals: globals.serviceworker},
  },
  {
    // The LTI tool, its command and its cases run under Node; the functions
    // that its cases hand to a browser's page run in it.
    files: ['lti/bin/**/*.js', 'lti/src/**/*.js', 'lti/test/**/*.js'],
    languageOptions: {globals: globals.node},
  },
  {
    files: ['lti/test/**/*.js'],
    languageOptions: {globals: globals.browser},
  },
  {
    // The tool's launch page, one script of its own beside scorm-again's.
    files: ['lti/page/*.js'],
    languageOptions: {sourceType: 'script', globals: globals.browser},
  },
  {
    // The tests and the page's benchmark run under Node; the functions they
    // hand to the page run in it.
    files: ['tests/web/**/*.js', 'bench/**/*.js', 'eslint.config.cjs'],
    languageOptions: {globals: {...globals.node, ...globals.browser, Module: 'readonly', axe: 'readonly'}},
  },
];
