// ESLint's recommended rules over the page's script and console, the Node
// command's harness, the site's worker, the build's steps that make the
// pages and the SCORM packages, and the page's tests and benchmark. The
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
    // The page's script connects the game, Emscripten's Module, to the page;
    // PerukoQuiz, which the game's script defines, makes the game from it.
    files: ['web/script/module.js', 'web/script/start.js'],
    languageOptions: {sourceType: 'script', globals: {...globals.browser, Module: 'readonly', PerukoQuiz: 'readonly'}},
  },
  {
    // The page's console, put before Emscripten's script, inside its scope,
    // file after file: each part is one name that the parts after it use.
    files: [
      'web/script/code_page_932.js',
      'web/script/kept_lines.js',
      'web/script/learning_platform.js',
      'web/script/transcript.js',
    ],
    languageOptions: {sourceType: 'script', globals: {...globals.browser, Module: 'writable'}},
    rules: {'no-unused-vars': ['error', {vars: 'local'}]},
  },
  {
    files: ['web/script/console_host.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'writable',
        codePage932: 'readonly',
        keptLines: 'readonly',
        learningPlatform: 'readonly',
        transcript: 'readonly',
      },
    },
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
    // The tests and the page's benchmark run under Node; the functions they
    // hand to the page run in it.
    files: ['tests/web/**/*.js', 'bench/**/*.js', 'eslint.config.cjs'],
    languageOptions: {globals: {...globals.node, ...globals.browser, Module: 'readonly', axe: 'readonly'}},
  },
];
