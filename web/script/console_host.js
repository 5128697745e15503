// The game in the page: a code page 932 console with line input, put before
// Emscripten's script for the page, inside its scope, as web/node_host.js is
// for the Node command. The game writes its own bytes and reads one
// submitted line per read; this host only shows the one and hands over the
// other. Everything else is the game's.
//
// The page's own script (web/page.js) hears the player from the moment the
// input exists and queues each line in `Module.lines`, its text or null for
// an end of input, calling `Module.onLine` when one comes; it starts the
// game, and this script with it, once the first frame is drawn. It hands over
// `Module.ended`, which this host calls when a game ends, and
// `Module.whenIdle`, its way to wait for the browser to be idle, and takes
// `Module.newGame` from it, to play again.
(() => {
  'use strict';

  const transcript = document.getElementById('transcript');
  const field = document.getElementById('line');

  // Typed text to code page 932, as the Encoding Standard builds its
  // Shift_JIS encoder: the inverse of the browser's own decoder, without
  // rows 0xED and 0xEE, which repeat rows 0xFA to 0xFC, and the first code
  // of a character kept where it has several. Beside that, what glibc's
  // CP932 takes as well, so that the game gets from the page the bytes it
  // gets from a UTF-8 terminal; and not U+0080, which glibc does not take.
  // Every character of code page 932 is one UTF-16 unit, so the table is
  // indexed by it, without a string made or hashed for each of ten thousand
  // characters: each holds its code, the lead byte above the trail, or
  // kNone.
  function codePage932Encoder() {
    const kNone = 0xffff;
    const decoder = new TextDecoder('shift_jis');
    const table = new Uint16Array(0x10000).fill(kNone);
    const learn = (unit, code) => {
      if (unit !== 0xfffd && table[unit] === kNone) {
        table[unit] = code;
      }
    };
    // The single bytes in one decode, each of them one character.
    const singles = [];
    for (let byte = 0x00; byte <= 0xdf; byte++) {
      if (byte <= 0x7f || byte >= 0xa1) {
        singles.push(byte);
      }
    }
    const single = decoder.decode(Uint8Array.from(singles));
    singles.forEach((byte, index) => learn(single.charCodeAt(index), byte));
    // The double-byte codes in one decode, each ended by a line feed, which
    // no trail byte is: one call instead of twenty thousand. A code without
    // a character decodes as U+FFFD, followed by its trail where that is
    // ASCII, and is not learnt either way. The bytes go straight into one
    // array: ten thousand small ones cost a slow phone more than the decode.
    const codes = [];
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if ((lead >= 0xa0 && lead <= 0xdf) || lead === 0xed || lead === 0xee) {
        continue;
      }
      for (let trail = 0x40; trail <= 0xfc; trail++) {
        if (trail !== 0x7f) {
          codes.push((lead << 8) | trail);
        }
      }
    }
    const bytes = new Uint8Array(codes.length * 3);
    codes.forEach((code, index) => {
      bytes[3 * index] = code >> 8;
      bytes[3 * index + 1] = code & 0xff;
      bytes[3 * index + 2] = 0x0a;
    });
    const decoded = decoder.decode(bytes);
    let from = 0;
    for (const code of codes) {
      const end = decoded.indexOf('\n', from);
      if (end === from + 1) {
        learn(decoded.charCodeAt(from), code);
      }
      from = end + 1;
    }
    const glibcAlso = [
      ['\u00A5', 0x5c],
      ['\u203E', 0x7e], // ¥ ‾
      ['\u00A2', 0x8191],
      ['\u00A3', 0x8192], // ¢ £
      ['\u00AC', 0x81ca],
      ['\u2014', 0x815c], // ¬ —
      ['\u2016', 0x8161],
      ['\u2212', 0x817c], // ‖ −
      ['\u301C', 0x8160], // 〜
    ];
    glibcAlso.forEach((pair) => {
      table[pair[0].charCodeAt(0)] = pair[1];
    });
    // A character that code page 932 lacks is a question mark.
    return (text) => {
      const line = [];
      for (const character of text) {
        const unit = character.length === 1 ? table[character.charCodeAt(0)] : kNone;
        const code = unit === kNone ? 0x3f : unit;
        if (code > 0xff) {
          line.push(code >> 8);
        }
        line.push(code & 0xff);
      }
      return line;
    };
  }
  // Made while the player reads the opening, or at the first line read
  // where that comes first.
  let encoder = null;
  const toCodePage932 = (text) => (encoder ??= codePage932Encoder())(text);

  // The lines this game has read, kept in this tab's own sessionStorage, so
  // that a tab the browser discarded and reloads plays the same game again:
  // the game is deterministic, the same lines read give the same game. An
  // end of input is kept as null. Storage never stands in the game's way: a
  // line that cannot be kept gives up the store for this game, and a store
  // that cannot be read back is a fresh game.
  const kStoreKey = 'peruko-quiz:lines';

  function forgetLines() {
    try {
      sessionStorage.removeItem(kStoreKey);
    } catch {
      // No storage: nothing was kept.
    }
  }

  function storedLines() {
    try {
      const stored = JSON.parse(sessionStorage.getItem(kStoreKey));
      if (
        stored !== null &&
        Array.isArray(stored.lines) &&
        stored.lines.every((line) => line === null || typeof line === 'string')
      ) {
        return stored.lines;
      }
    } catch {
      // Cut short, or not the page's own: a fresh game.
    }
    forgetLines();
    return [];
  }

  // The console: the decoder of what the game writes (a character cut
  // between two writes waits in it; made at the first game's first write,
  // since a Shift_JIS decoder takes the browser a while to make, and kept
  // for the games after it), and of each game: a carriage return that may
  // begin the next write's CR LF, the line being read (its text, the bytes
  // of it not read yet, and whether it is a replayed one, kept already), how
  // many of the queue's first lines are replayed, the lines read so far,
  // or null once they could not be kept, and how many of them the store
  // holds.
  //
  // Emscripten's minifier, which this script goes through, takes no
  // optional chaining, and loses a destructuring's names: neither is here.
  let decoder;
  let heldReturn;
  let reading;
  let replays;
  let kept;
  let stored;

  // What of the page's opening the game has not written yet, or null once
  // the transcript is the game's own. The game's writes that match it are
  // already shown; the first that does not, or a first read before all of
  // it was written, makes the transcript what the game wrote.
  let unwritten;

  function takeOver() {
    if (unwritten) {
      // Heard with the focus as it was: what the game writes in its place
      // is heard as it comes.
      const opening = document.getElementById(kOpeningId);
      const shown = opening.textContent;
      opening.textContent = shown.slice(0, shown.length - unwritten.length);
      opening.removeAttribute('aria-live');
      turn = opening;
    }
    unwritten = null;
  }

  // The store is written when the game next waits, its answer to the lines
  // read shown: the reply to a line waits for nothing that it does not need.
  function keep() {
    if (!kept || kept.length === stored) {
      return;
    }
    try {
      sessionStorage.setItem(kStoreKey, JSON.stringify({lines: kept}));
      stored = kept.length;
    } catch {
      kept = null;
      forgetLines();
    }
  }

  // A turn is what the game writes from one line it reads to the next read
  // that waits for the player, with that line: one element, added to the
  // transcript as a whole when the game waits. A screen reader hears each
  // addition to the log once, where a text grown in place is read again
  // from its top, and of several additions at once some are dropped or
  // reordered. A game's first turn, its opening, is the element that the
  // input's description names, so that the first prompt is heard with the
  // focus. The page holds the first game's from its first frame on, off the
  // log's announcements: heard with the focus, it is not heard again.
  const kOpeningId = 'opening';
  const kReplayedId = 'replayed';
  let turn;

  function show(node) {
    turn.append(node);
  }

  // A replay's turns were heard before the reload: they go into the block
  // after the opening that the page holds off the log's announcements, and
  // a screen reader hears only the turn that the player must answer after
  // them. Orca takes an addition's politeness from the element it was added
  // to, not from the addition, so the block is there from the first frame:
  // an off turn added to the log itself was heard all the same.
  function endTurn() {
    if (!turn.isConnected && turn.hasChildNodes()) {
      (replays > 0 ? document.getElementById(kReplayedId) : transcript).append(turn);
    }
    turn = document.createElement('div');
  }

  // The input stays in view below a transcript that grows, scrolled to once
  // the frame that draws a turn has laid it out: a scroll in the game's own
  // task would make the browser lay the turn out there, ahead of that frame.
  // Only while a game is played: at its end the page puts the score in view,
  // which the input's place must not undo.
  const growing = new ResizeObserver(() => field.scrollIntoView({block: 'nearest'}));

  function echo(text) {
    const line = document.createElement('span');
    line.className = 'typed';
    line.textContent = text + '\n';
    show(line);
  }

  // The next line of the queue, whenever it was typed.
  async function nextLine() {
    while (Module.lines.length === 0) {
      await new Promise((resolve) => {
        Module.onLine = resolve;
      });
    }
    Module.onLine = null;
    const text = Module.lines.shift();
    const replayed = replays > 0;
    replays = Math.max(replays - 1, 0);
    return {text, bytes: text === null ? new Uint8Array(0) : Uint8Array.from([...toCodePage932(text), 0x0a]), replayed};
  }

  Module.consoleHost = {
    inputIsConsole: true,
    outputIsConsole: true,
    write(bytes) {
      decoder ??= new TextDecoder('shift_jis');
      let text = heldReturn + decoder.decode(bytes, {stream: true});
      heldReturn = text.endsWith('\r') ? '\r' : '';
      text = text.slice(0, text.length - heldReturn.length).replaceAll('\r\n', '\n');
      if (unwritten !== null && unwritten.startsWith(text)) {
        unwritten = unwritten.slice(text.length);
      } else if (text) {
        takeOver();
        show(text);
      }
      return true;
    },
    // The next submitted line, or as much of it as the read asks for. A line
    // is echoed where the game reads it, as the player saw it, and kept once
    // the game has read all of it.
    async read(capacity) {
      takeOver();
      if (!reading) {
        endTurn();
        keep();
        reading = await nextLine();
        if (reading.text !== null) {
          echo(reading.text);
        }
      }
      if (reading.bytes.length > capacity) {
        const part = reading.bytes.subarray(0, capacity);
        reading.bytes = reading.bytes.subarray(capacity);
        return part;
      }
      const line = reading;
      reading = null;
      if (!line.replayed && kept) {
        kept.push(line.text);
      }
      return line.bytes;
    },
  };
  Module.toCodePage932 = toCodePage932;

  // A fresh game; the first keeps what the page shows, the opening.
  function reset(first) {
    if (decoder) {
      decoder.decode();
    }
    heldReturn = '';
    reading = null;
    replays = 0;
    kept = [];
    stored = 0;
    growing.observe(transcript);
    turn = document.createElement('div');
    if (first) {
      unwritten = transcript.textContent;
    } else {
      unwritten = null;
      turn.id = kOpeningId;
      forgetLines();
      transcript.replaceChildren();
    }
  }

  function play() {
    const ended = () => {
      endTurn();
      forgetLines();
      growing.disconnect();
      Module.ended();
    };
    Module.ccall('main', 'number', [], [], {async: true}).then(ended, ended);
  }

  // The game that starts with the page first replays what its tab kept:
  // those lines go ahead of any typed before it started, in a new queue: a
  // call's spread of a long game's lines would pass the engine's limit on
  // arguments.
  reset(true);
  Module.onRuntimeInitialized = () => {
    kept = storedLines();
    stored = kept.length;
    Module.lines = kept.concat(Module.lines);
    replays = kept.length;
    play();
    // The encoder's first use, while the player reads the opening.
    Module.whenIdle(() => toCodePage932(''));
  };

  Module.newGame = () => {
    reset(false);
    play();
  };
})();
