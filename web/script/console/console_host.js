// The game's console in the page: code page 932 in and out, one typed line
// per read, and the game's lifecycle, as web/node/node_host.js is for the
// Node command. The last of the console's parts (cmake/web.cmake gives
// their order), it stands on all the others. The game writes its own bytes
// and reads one submitted line per read; this host only shows the one and
// hands over the other. Everything else is the game's. What it shares with
// the page's own script is Module's fields, declared in
// web/script/page/module.js.
(() => {
  'use strict';

  // The line being read (its text, the bytes of it not read yet, and
  // whether it is a replayed one, kept already), the last one read, and
  // how many of the queue's first lines are replayed.
  let reading;
  let lastRead;
  let replays;
  // The lines that the game in progress has read, replayed ones first: one
  // list, which the tab's store and the learning platform each keep, each
  // as far as it can.
  let gameLines = [];

  // Whether the game that waits for a line is to be woken with none.
  let woken = false;

  // The next line of the queue, whenever it was typed; undefined when the
  // game is woken with none.
  async function nextLine() {
    while (Module.lines.length === 0) {
      await new Promise((resolve) => {
        Module.onLine = resolve;
      });
      if (woken) {
        woken = false;
        Module.onLine = null;
        return undefined;
      }
    }
    Module.onLine = null;
    const text = Module.lines.shift();
    const replayed = replays > 0;
    replays = Math.max(replays - 1, 0);
    const bytes = text === null ? new Uint8Array(0) : Uint8Array.from([...codePage932.encode(text), 0x0a]);
    return {text, bytes, replayed};
  }

  // What the game has written since it last read, shown when it next reads
  // or ends: the transcript shows a turn as a whole then all the same, and
  // one decode of a turn costs less than one of each write.
  let written = [];

  function showWritten() {
    if (written.length === 0) {
      return;
    }
    const bytes = new Uint8Array(written.reduce((size, part) => size + part.length, 0));
    let at = 0;
    for (const part of written) {
      bytes.set(part, at);
      at += part.length;
    }
    written = [];
    transcript.write(codePage932.decode(bytes));
  }

  Module.consoleHost = {
    inputIsConsole: true,
    outputIsConsole: true,
    write(bytes) {
      written.push(bytes);
      return true;
    },
    // The next submitted line, or as much of it as the read asks for. A line
    // is echoed where the game reads it, as the player saw it, and kept once
    // the game has read all of it.
    async read(capacity) {
      showWritten();
      transcript.takeOver();
      if (!reading) {
        transcript.endTurn(replays > 0);
        keptLines.save(gameLines);
        const next = await nextLine();
        if (!next) {
          return undefined;
        }
        reading = next;
        if (reading.text !== null) {
          transcript.echo(reading.text);
        }
      }
      if (reading.bytes.length > capacity) {
        const part = reading.bytes.subarray(0, capacity);
        reading.bytes = reading.bytes.subarray(capacity);
        return part;
      }
      const line = reading;
      reading = null;
      lastRead = line;
      if (!line.replayed) {
        gameLines.push(line.text);
      }
      return line.bytes;
    },
    // What the game made of a question and of a game, for the learning
    // platform; a replayed line's question was reported when it was typed.
    questionPlayed(number, answer, won) {
      if (!lastRead.replayed) {
        learningPlatform.questionPlayed(number, answer, won, lastRead.text);
      }
    },
    gameScored(score) {
      if (!lastRead.replayed) {
        learningPlatform.gameScored(score);
      }
    },
  };
  Module.toCodePage932 = codePage932.encode;

  // A fresh game; the first keeps what the page shows, the opening.
  function reset(first) {
    codePage932.reset();
    written = [];
    reading = null;
    lastRead = null;
    replays = 0;
    gameLines = [];
    if (!first) {
      keptLines.clear();
      learningPlatform.newGame();
    }
    transcript.begin(first);
  }

  function play() {
    const ended = () => {
      showWritten();
      keptLines.forget();
      transcript.end(replays > 0, Module.ended);
    };
    Module.ccall('main', 'number', [], [], {async: true}).then(ended, ended);
  }

  // The game that starts with the page first replays what its tab kept:
  // those lines go ahead of any typed before it started, in a new queue: a
  // call's spread of a long game's lines would pass the engine's limit on
  // arguments.
  reset(true);
  // A platform's attempt replaces the tab's store: a resumed one replays
  // its game and reads what was typed after, a fresh one is a fresh game.
  Module.onRuntimeInitialized = () => {
    const resumed = learningPlatform.start({lines: () => gameLines, unread: () => Module.lines.slice(replays)});
    if (resumed) {
      keptLines.clear();
    }
    gameLines = resumed ? resumed.replayed.slice() : keptLines.load();
    Module.lines = gameLines.concat(resumed ? resumed.typed : [], Module.lines);
    replays = gameLines.length;
    play();
    // While the player reads the opening, with the game paused at a read:
    // the encoder's first use, the game's rehearsal in memory
    // (src/web_main.cpp), and the game woken once with no line, which it
    // reads again: the way back into the game from a read and what the
    // game runs for a line are compiled before the first key.
    Module.whenIdle(() => {
      codePage932.encode('');
      Module._rehearse();
      if (Module.onLine && Module.lines.length === 0) {
        woken = true;
        Module.onLine();
      }
    });
  };

  Module.newGame = () => {
    reset(false);
    play();
  };
})();
