// Preloaded into the game's Node command by make_pages.js: a read of
// standard input that never comes back, so that Node ends once the game
// waits for its first line, and what the game wrote until then is its
// opening.
'use strict';

require('node:fs').read = () => {};
