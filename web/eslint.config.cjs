// ESLint's recommended rules over the page's script, the Node command's
// harness and the page's tests. The packages come from the page tests'
// lockfile, installed in the build's own folder (NODE_PATH).
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    languageOptions: {sourceType: 'commonjs'},
  },
  {
    // The page's script connects the game, Emscripten's Module, to the page.
    files: ['web/page.js'],
    languageOptions: {sourceType: 'script', globals: {...globals.browser, Module: 'readonly'}},
  },
  {
    // The harness is put before Emscripten's script, inside its scope.
    files: ['web/node_host.js'],
    languageOptions: {globals: {...globals.node, Module: 'writable'}},
  },
  {
    // The tests run under Node; the functions they hand to the page run in it.
    files: ['tests/web/**/*.js', 'web/eslint.config.cjs'],
    languageOptions: {globals: {...globals.node, ...globals.browser, Module: 'readonly', axe: 'readonly'}},
  },
];
