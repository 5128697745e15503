// The lines a game has read, kept in this tab's own sessionStorage, so that
// a tab the browser discarded and reloads plays the same game again: the
// game is deterministic, the same lines read give the same game. An end of
// input is kept as null. Storage never stands in the game's way: a line
// that cannot be kept gives up the store for this game, and a store that
// cannot be read back is a fresh game. One of the console's parts
// (cmake/web.cmake gives their order).

// A game's lines as a store gives them back: each a string, or null for an
// end of input. The tab's store and the learning platform's suspend data
// each hold such a list.
function isLines(value) {
  return Array.isArray(value) && value.every((line) => line === null || typeof line === 'string');
}

const keptLines = (() => {
  'use strict';

  const kStoreKey = 'peruko-quiz:lines';

  // How many of the game's lines the store holds, and whether it gave up
  // for this game.
  let stored = 0;
  let gaveUp = false;

  function forget() {
    try {
      sessionStorage.removeItem(kStoreKey);
    } catch {
      // No storage: nothing was kept.
    }
  }

  // What the tab kept of its game, which it goes on with.
  function load() {
    try {
      const store = JSON.parse(sessionStorage.getItem(kStoreKey));
      if (store !== null && isLines(store.lines)) {
        stored = store.lines.length;
        return store.lines;
      }
    } catch {
      // Cut short, or not the page's own: a fresh game.
    }
    clear();
    return [];
  }

  // The game's lines, written when the game next waits, its answer to the
  // lines read shown: the reply to a line waits for nothing that it does not
  // need.
  function save(lines) {
    if (gaveUp || lines.length === stored) {
      return;
    }
    try {
      sessionStorage.setItem(kStoreKey, JSON.stringify({lines}));
      stored = lines.length;
    } catch {
      gaveUp = true;
      forget();
    }
  }

  // A fresh game, with nothing kept of the last one.
  function clear() {
    stored = 0;
    gaveUp = false;
    forget();
  }

  return {load, save, clear, forget};
})();
