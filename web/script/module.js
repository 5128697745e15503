// What the page's script and the game's console host hand each other: the
// one object, Emscripten's Module, that the page makes the game from and
// the host is linked into. Every field either side sets or reads is here.
window.Module = {
  // Set by the page (start.js).
  //
  // The typed lines the game has not read yet, oldest first: each its text,
  // or null for an end of input. The host replaces it once, with the tab's
  // kept lines ahead of those typed before the game started.
  lines: [],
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
  // toCodePage932(text): the bytes that the game reads for a typed text.
  toCodePage932: null,
  // The game's console, which its web channels call
  // (src/console/web_channel.h).
  consoleHost: null,
  // Emscripten's own: called once the game is made.
  onRuntimeInitialized: null,
};
