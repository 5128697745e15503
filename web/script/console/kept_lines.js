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

  // How many of the game's lines the store holds, whether it gave up for
  // this game, and the lines not written yet, if any.
  let stored = 0;
  let gaveUp = false;
  let unsaved = null;

  function forget() {
    unsaved = null;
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

  // The game's lines, written once the browser is idle after the game's
  // answer to the lines read is drawn, so that the answer waits for nothing
  // it does not need; at once when the page is hidden or left before then,
  // as a tab is before the browser discards it.
  function write() {
    const lines = unsaved;
    unsaved = null;
    if (lines === null || gaveUp || lines.length === stored) {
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

  function save(lines) {
    if (unsaved === null) {
      Module.whenIdle(write);
    }
    unsaved = lines;
  }
  addEventListener('pagehide', write);
  addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      write();
    }
  });

  // A fresh game, with nothing kept of the last one.
  function clear() {
    stored = 0;
    gaveUp = false;
    forget();
  }

  return {load, save, clear, forget};
})();
