// What the page's script and the game's console host hand each other: the
// one object, Emscripten's Module, that the page makes the game from and
// the host is linked into. Every field either side sets or reads is here,
// and so are those that only the page's tests read.
//
// It opens the page's own script, whose files (cmake/web.cmake) are one
// inline script, strict as a whole.
'use strict';

window.Module = {
  // Set by the page (input.js, elements.js, start.js).
  //
  // The typed lines the game has not read yet, oldest first: each its text,
  // or null for an end of input. The host replaces it once, with the tab's
  // kept lines ahead of those typed before the game started.
  lines: [],
  // elements(): the page's elements by their ids, found when first asked
  // for (elements.js).
  elements: null,
  // whenIdle(callback): calls it once the browser is idle.
  whenIdle: null,
  // ended(): a game has ended; the page offers a new one.
  ended: null,
  // tell(text): the page says it in its notice.
  tell: null,
  // The game's wasm, unpacked from the page: Emscripten's own field.
  wasmBinary: null,

  // Set by the console host (console_host.js).
  //
  // onLine(): while the host waits for a line, the page calls it after it
  // queues one.
  onLine: null,
  // newGame(): a fresh game, with an empty transcript.
  newGame: null,
  // The game's console, which its web channels call
  // (src/console/web_channel.h).
  consoleHost: null,
  // Emscripten's own: called once the game is made.
  onRuntimeInitialized: null,

  // Emscripten's own, which it adds once the game is made, so that until
  // then they are not there: ccall(name, returns, types, args, options),
  // through which the host calls the game's main (cmake/web.cmake exports
  // it); _rehearse(), the game's rehearsal (src/web_main.cpp), called as
  // it stands, since a ccall while the game is paused would take the
  // paused game's end for its own; and calledRun, true once the game has
  // started, which the page's tests wait for.

  // For the page's tests alone, set by the console host.
  //
  // toCodePage932(text): the bytes that the game reads for a typed text.
  toCodePage932: null,
};
