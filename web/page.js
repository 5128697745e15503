(() => {
  'use strict';

  // A code page 932 console with line input. The game writes its own bytes
  // and reads one submitted line per read; this page only shows the one and
  // hands over the other. Everything else is the game's.
  //
  // Its elements are found once its first frame is drawn, or at an event
  // before that: until then nothing here touches the document, whose first
  // use costs the browser a millisecond before it can draw. The transcript
  // holds the opening that the build wrote into the page from the game
  // itself, so that the first frame shows it.
  let transcript;
  let entry;
  let field;
  let notice;
  let again;
  function connect() {
    if (transcript) {
      return;
    }
    transcript = document.getElementById('transcript');
    entry = document.getElementById('entry');
    field = document.getElementById('line');
    notice = document.getElementById('notice');
    again = document.getElementById('again');
    unwritten = transcript.textContent;
  }

  // Typed text to code page 932, as the Encoding Standard builds its
  // Shift_JIS encoder: the inverse of the browser's own decoder, without
  // rows 0xED and 0xEE, which repeat rows 0xFA to 0xFC, and the first code
  // of a character kept where it has several. Beside that, what glibc's
  // CP932 takes as well, so that the game gets from the page the bytes it
  // gets from a UTF-8 terminal; and not U+0080, which glibc does not take.
  function codePage932Encoder() {
    const decoder = new TextDecoder('shift_jis');
    const table = new Map();
    const learn = (character, bytes) => {
      if (character.length === 1 && character !== '\uFFFD' && !table.has(character)) {
        table.set(character, bytes);
      }
    };
    for (let byte = 0x00; byte <= 0xDF; byte++) {
      if (byte <= 0x7F || byte >= 0xA1) {
        learn(decoder.decode(Uint8Array.of(byte)), [byte]);
      }
    }
    // The double-byte codes in one decode, each ended by a line feed, which
    // no trail byte is: one call instead of twenty thousand. A code without
    // a character decodes as U+FFFD, followed by its trail where that is
    // ASCII, and is not learnt either way.
    const codes = [];
    for (let lead = 0x81; lead <= 0xFC; lead++) {
      if ((lead >= 0xA0 && lead <= 0xDF) || lead === 0xED || lead === 0xEE) {
        continue;
      }
      for (let trail = 0x40; trail <= 0xFC; trail++) {
        if (trail !== 0x7F) {
          codes.push([lead, trail]);
        }
      }
    }
    const decoded = decoder.decode(Uint8Array.from(codes.flatMap((code) => [...code, 0x0A]))).split('\n');
    codes.forEach((code, index) => learn(decoded[index], code));
    const glibcAlso = [
      ['\u00A5', [0x5C]], ['\u203E', [0x7E]],             // ¥ ‾
      ['\u00A2', [0x81, 0x91]], ['\u00A3', [0x81, 0x92]], // ¢ £
      ['\u00AC', [0x81, 0xCA]], ['\u2014', [0x81, 0x5C]], // ¬ —
      ['\u2016', [0x81, 0x61]], ['\u2212', [0x81, 0x7C]], // ‖ −
      ['\u301C', [0x81, 0x60]],                           // 〜
    ];
    for (const [character, bytes] of glibcAlso) {
      table.set(character, bytes);
    }
    // A character that code page 932 lacks is a question mark.
    return (text) => {
      const bytes = [];
      for (const character of text) {
        bytes.push(...(table.get(character) || [0x3F]));
      }
      return bytes;
    };
  }
  // Made at the first line typed: the first prompt waits for nothing the
  // game does not need.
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
      if (Array.isArray(stored?.lines) && stored.lines.every((line) => line === null || typeof line === 'string')) {
        return stored.lines;
      }
    } catch {
      // Cut short, or not the page's own: a fresh game.
    }
    forgetLines();
    return [];
  }

  // One game's console: the decoder of what it writes (a character cut
  // between two writes waits in it; made at the game's first write, since a
  // Shift_JIS decoder takes the browser a while to make), a carriage return
  // that may begin the next write's CR LF, the lines submitted and not yet
  // read (each its text, null for the end of input, its bytes, and whether
  // it has been echoed and kept: a replayed line is kept already), the read
  // that waits for the next of them, and the lines read so far, or null once
  // they could not be kept.
  let decoder;
  let heldReturn;
  let lines;
  let wake;
  let playing;
  let kept;

  // What of the page's opening the game has not written yet, or null once
  // the transcript is the game's own. The game's writes that match it are
  // already shown; the first that does not, or a first read before all of
  // it was written, makes the transcript what the game wrote.
  let unwritten;

  function takeOver() {
    if (unwritten) {
      const shown = transcript.textContent;
      transcript.replaceChildren(shown.slice(0, shown.length - unwritten.length));
    }
    unwritten = null;
  }

  function keep(text) {
    if (!kept) {
      return;
    }
    kept.push(text);
    try {
      sessionStorage.setItem(kStoreKey, JSON.stringify({lines: kept}));
    } catch {
      kept = null;
      forgetLines();
    }
  }

  function show(text) {
    transcript.append(text);
    field.scrollIntoView({block: 'nearest'});
  }

  function echo(text) {
    const line = document.createElement('span');
    line.className = 'typed';
    line.textContent = text + '\n';
    show(line);
  }

  function queued(text, replayed) {
    const bytes = text === null ? new Uint8Array(0) : Uint8Array.from([...toCodePage932(text), 0x0A]);
    return {text, bytes, echoed: false, stored: replayed};
  }

  // Every line goes the same way, whenever it is typed: to the back of the
  // queue, to be echoed where the game reads it.
  function submit(text) {
    lines.push(queued(text, false));
    if (wake) {
      const waiting = wake;
      wake = null;
      waiting();
    }
  }

  const consoleHost = {
    inputIsConsole: true,
    outputIsConsole: true,
    write(bytes) {
      decoder ??= new TextDecoder('shift_jis');
      let text = heldReturn + decoder.decode(bytes, {stream: true});
      heldReturn = text.endsWith('\r') ? '\r' : '';
      text = text.slice(0, text.length - heldReturn.length).replaceAll('\r\n', '\n');
      if (unwritten?.startsWith(text)) {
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
      while (lines.length === 0) {
        await new Promise((resolve) => { wake = resolve; });
      }
      const line = lines[0];
      if (!line.echoed && line.text !== null) {
        echo(line.text);
        line.echoed = true;
      }
      if (line.bytes.length > capacity) {
        const part = line.bytes.subarray(0, capacity);
        line.bytes = line.bytes.subarray(capacity);
        return part;
      }
      lines.shift();
      if (!line.stored) {
        keep(line.text);
      }
      return line.bytes;
    },
  };

  // The game that starts with the page first replays what its tab kept:
  // those lines go ahead of any typed before it started.
  function replayKept() {
    kept = storedLines();
    lines.unshift(...kept.map((text) => queued(text, true)));
  }

  // A fresh game; the page's first keeps what the page shows, the opening.
  function reset({first = false} = {}) {
    decoder = null;
    heldReturn = '';
    lines = [];
    wake = null;
    playing = true;
    kept = [];
    if (!first) {
      forgetLines();
      unwritten = null;
      transcript.replaceChildren();
      notice.textContent = '';
      again.hidden = true;
      field.value = '';
      field.focus();
    }
  }

  // The end notice and the button come into view, below a whole game on a
  // phone's screen too; the focus stays in the input, where Enter plays again.
  function ended() {
    playing = false;
    forgetLines();
    notice.textContent = 'ゲームが終わりました。Enter キーか「もう一度遊ぶ」で新しいゲームを始めます。';
    again.hidden = false;
    field.focus({preventScroll: true});
    again.scrollIntoView({block: 'nearest'});
  }

  function play() {
    Module.ccall('main', 'number', [], [], {async: true}).then(ended, ended);
  }

  function newGame() {
    reset();
    play();
  }

  // The page's events, heard on the window where they bubble to, so that
  // they need no element found before the first frame.
  addEventListener('submit', (event) => {
    connect();
    if (event.target !== entry) {
      return;
    }
    event.preventDefault();
    if (!playing) {
      newGame();
      return;
    }
    const text = field.value;
    field.value = '';
    submit(text);
    field.focus();
  });

  // Ctrl+D in an empty line is the end of input, as at a terminal.
  addEventListener('keydown', (event) => {
    connect();
    if (event.target === field && event.ctrlKey && !event.altKey && !event.metaKey && !event.isComposing &&
        event.key.toLowerCase() === 'd' && field.value === '' && playing) {
      event.preventDefault();
      submit(null);
    }
  });

  addEventListener('click', (event) => {
    connect();
    if (event.target === again) {
      newGame();
    }
  });

  reset({first: true});
  window.Module = {
    consoleHost,
    toCodePage932,
    onRuntimeInitialized() {
      replayKept();
      play();
    },
  };

  // The page's one Trusted Types policy, the one its own policy names: it
  // makes a script of the game's own script, as unpacked from its data
  // block, and a worker of the site's own worker, and of nothing else. A
  // browser without Trusted Types takes them as they are.
  const kWorker = 'service-worker.js';
  let gameScript = null;
  let policy;
  function trusted(kind, value) {
    if (!window.trustedTypes) {
      return value;
    }
    const only = (expected, what) => (given) => {
      if (given !== expected()) {
        throw new TypeError(`not the ${what}`);
      }
      return given;
    };
    policy ??= trustedTypes.createPolicy('peruko-quiz', {
      createScript: only(() => gameScript, 'game\'s script'),
      createScriptURL: only(() => kWorker, 'site\'s worker'),
    });
    return policy[kind](value);
  }

  // Installable and playable offline from the site: its manifest, its icon
  // for an iPhone's home screen, and its worker, which keeps the site. The
  // page asks for them only where its own policy lets it, in the site's
  // index.html, and only over http or https: from disk, or on its own from a
  // server, it asks for nothing beyond itself. Without a worker the page
  // plays all the same, online.
  function offerSite() {
    const ownPolicy = document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '';
    if (!/^https?:$/.test(location.protocol) || !/(?:^|;)\s*worker-src 'self'/.test(ownPolicy)) {
      return;
    }
    for (const [rel, href] of [['manifest', 'manifest.webmanifest'], ['apple-touch-icon', 'icons/maskable-512.png']]) {
      const link = document.createElement('link');
      link.rel = rel;
      link.href = href;
      document.head.append(link);
    }
    const workerAddress = trusted('createScriptURL', kWorker);
    navigator.serviceWorker?.register(workerAddress).catch(() => {});
  }

  // The first frame shows the opening, and the input with the focus where
  // its autofocus gives it. Once that frame is drawn and the browser is idle
  // (or at once, where it cannot tell: WebKit), the page finds its elements,
  // gives the input the focus where the browser did not (WebKit, at times)
  // and offers the site; when it is idle again, the game starts. So the
  // game's setting up (its script, its wasm, the tab's kept lines, whose
  // storage waits on the browser) never holds up the first frame. A tab
  // that draws nothing starts it all after a moment. Lines typed until then
  // wait in the queue.
  const whenIdle = (callback) => (window.requestIdleCallback ?
    requestIdleCallback(callback, {timeout: 100}) : setTimeout(callback));

  // The game's script and its wasm, which the build put into the page
  // gzipped, as base64 text. The script runs as a script of its own, which
  // the page's policy allows by its hash. A browser that cannot unpack them
  // says so, and the opening stays as it is.
  async function unpacked(id) {
    const packed = Uint8Array.from(atob(document.getElementById(id).text), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function begin() {
    const [code, wasm] = await Promise.all([unpacked('game'), unpacked('wasm')]);
    gameScript = new TextDecoder().decode(code);
    Module.wasmBinary = wasm;
    const script = document.createElement('script');
    script.text = trusted('createScript', gameScript);
    document.body.append(script);
    PerukoQuiz(Module);
  }

  function cannotBegin() {
    notice.textContent = 'このブラウザーではゲームを始められません。';
  }

  let started = false;
  function start() {
    if (started) {
      return;
    }
    started = true;
    connect();
    if (document.activeElement !== field) {
      field.focus();
    }
    offerSite();
    whenIdle(() => begin().catch(cannotBegin));
  }
  requestAnimationFrame(() => whenIdle(start));
  setTimeout(start, 500);

})();
