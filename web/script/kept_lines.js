// The lines a game has read, kept in this tab's own sessionStorage, so that
// a tab the browser discarded and reloads plays the same game again: the
// game is deterministic, the same lines read give the same game. An end of
// input is kept as null. Storage never stands in the game's way: a line
// that cannot be kept gives up the store for this game, and a store that
// cannot be read back is a fresh game. Put before Emscripten's script for
// the page, inside its scope, ahead of the console host.
const keptLines = (() => {
  'use strict';

  const kStoreKey = 'peruko-quiz:lines';

  // The lines read so far, or null once they could not be kept, and how
  // many of them the store holds.
  let kept = [];
  let stored = 0;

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
      if (
        store !== null &&
        Array.isArray(store.lines) &&
        store.lines.every((line) => line === null || typeof line === 'string')
      ) {
        kept = store.lines;
        stored = kept.length;
        return kept;
      }
    } catch {
      // Cut short, or not the page's own: a fresh game.
    }
    clear();
    return kept;
  }

  // A game that another store kept, to be kept here from now on.
  function resume(lines) {
    clear();
    kept = lines.slice();
    return kept;
  }

  // A line the game has read, to be kept at the next save.
  function add(line) {
    if (kept) {
      kept.push(line);
    }
  }

  // The store is written when the game next waits, its answer to the lines
  // read shown: the reply to a line waits for nothing that it does not need.
  function save() {
    if (!kept || kept.length === stored) {
      return;
    }
    try {
      sessionStorage.setItem(kStoreKey, JSON.stringify({lines: kept}));
      stored = kept.length;
    } catch {
      kept = null;
      forget();
    }
  }

  // A fresh game, with nothing kept of the last one.
  function clear() {
    kept = [];
    stored = 0;
    forget();
  }

  return {load, resume, add, save, clear, forget};
})();
