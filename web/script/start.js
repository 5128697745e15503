(() => {
  'use strict';

  // The page: its input, heard from the moment it exists, and the game,
  // which it starts once the first frame is drawn. The game's console is a
  // host linked into the game's own script (web/script/console_host.js);
  // this script queues each line for it, in `Module.lines`, whenever it is
  // typed, and shows the end of a game.
  //
  // It comes ahead of the page's form, right after the policy, so that
  // Enter is heard from the input's first byte on: a form that no listener
  // takes the submit of submits itself, which the policy refuses, and the
  // page stays dead.
  //
  // Its elements are found once its first frame is drawn, or at an event
  // before that: until then nothing here touches the document, whose first
  // use costs the browser a millisecond before it can draw. The transcript
  // holds the opening that the build wrote into the page from the game
  // itself, so that the first frame shows it.
  let entry;
  let field;
  let notice;
  let again;
  // The script comes ahead of the elements, so an event while the page is
  // still arriving finds only those before it: they are looked for again
  // until the last one is there.
  function connect() {
    if (again) {
      return;
    }
    entry = document.getElementById('entry');
    field = document.getElementById('line');
    notice = document.getElementById('notice');
    again = document.getElementById('again');
  }

  // Every line goes the same way, whenever it is typed: to the back of the
  // queue, to be echoed where the game reads it. An end of input is null.
  function submit(text) {
    Module.lines.push(text);
    Module.onLine?.();
  }

  // The end of a game: what to press for a new one. The focus stays in the
  // input, where Enter plays again.
  let playing = true;
  function ended() {
    playing = false;
    notice.textContent = 'ゲームが終わりました。Enter キーか「もう一度遊ぶ」で新しいゲームを始めます。';
    again.hidden = false;
    field.focus({preventScroll: true});
  }

  // A fresh game, with none of the last one's lines.
  function newGame() {
    playing = true;
    Module.lines.length = 0;
    notice.textContent = '';
    again.hidden = true;
    field.value = '';
    field.focus();
    Module.newGame();
  }

  // The line in the input goes to the game; once a game has ended, Enter
  // plays a new one.
  function take() {
    if (!playing) {
      newGame();
      return;
    }
    const text = field.value;
    field.value = '';
    submit(text);
    field.focus();
  }

  // The page's events, heard on the window where they bubble to, so that
  // they need no element found before the first frame.
  //
  // A line is taken at Enter in the input and at a click of the send button,
  // each heard here and kept from submitting the form: a frame sandboxed
  // without forms, as a school's page often shows the game, never fires a
  // form's submit. The form's own submit is heard as well, for a submission
  // that comes without either (a phone keyboard's key that submits).
  addEventListener('submit', (event) => {
    connect();
    if (event.target !== entry) {
      return;
    }
    event.preventDefault();
    take();
  });

  // Enter that an input method takes to commit its text sends nothing:
  // Chromium and Firefox mark it as composing, Safari gives it the key code
  // 229 alone. Ctrl+D in an empty line is the end of input, as at a
  // terminal.
  addEventListener('keydown', (event) => {
    connect();
    if (event.target !== field || event.isComposing || event.keyCode === 229) {
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      take();
    } else if (
      event.ctrlKey &&
      !event.altKey &&
      !event.metaKey &&
      event.key.toLowerCase() === 'd' &&
      field.value === '' &&
      playing
    ) {
      event.preventDefault();
      submit(null);
    }
  });

  // A click anywhere else in the page puts the focus in the input, as a
  // terminal takes the keys once it is clicked: a frame on another site's
  // page gets no focus from the input's autofocus. A click that selects
  // text, to copy it, keeps its selection.
  addEventListener('click', (event) => {
    connect();
    if (event.target === again) {
      newGame();
    } else if (event.target.closest?.('#entry button')) {
      event.preventDefault();
      take();
    } else if (!event.target.closest?.('input, button, label, a') && getSelection()?.isCollapsed !== false) {
      field.focus({preventScroll: true});
    }
  });

  Module.ended = ended;
  Module.tell = (text) => {
    connect();
    notice.textContent = text;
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
      createScript: only(() => gameScript, "game's script"),
      createScriptURL: only(() => kWorker, "site's worker"),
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
    for (const [rel, href] of [
      ['manifest', 'manifest.webmanifest'],
      ['apple-touch-icon', 'icons/maskable-512.png'],
    ]) {
      const link = document.createElement('link');
      link.rel = rel;
      link.href = href;
      document.head.append(link);
    }
    const workerAddress = trusted('createScriptURL', kWorker);
    // A frame of an opaque origin (sandboxed without the site's own) has no
    // worker, and Chromium throws at the very asking: the page plays online.
    try {
      navigator.serviceWorker?.register(workerAddress).catch(() => {});
    } catch {
      // No worker here.
    }
  }

  // When the browser is idle, or at the next task where it cannot tell
  // (WebKit). The game's console sets itself up for the first line then.
  const whenIdle = (callback) =>
    window.requestIdleCallback ? requestIdleCallback(callback, {timeout: 100}) : setTimeout(callback);
  Module.whenIdle = whenIdle;

  // The game's script and its wasm, which the build put into the page
  // gzipped, as base64 text. The script runs as a script of its own, which
  // the page's policy allows by its hash. A browser that cannot unpack them
  // says so, and the opening stays as it is.
  async function unpacked(id) {
    const text = atob(document.getElementById(id).text);
    const packed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      packed[i] = text.charCodeAt(i);
    }
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Unpacking, running the game's script and making the game each take a
  // task of their own, the browser idle before each: none of them keeps a
  // slow phone from answering a tap for long.
  const idle = () => new Promise((resolve) => whenIdle(resolve));

  async function begin() {
    const [code, wasm] = await Promise.all([unpacked('game'), unpacked('wasm')]);
    gameScript = new TextDecoder().decode(code);
    Module.wasmBinary = wasm;
    await idle();
    const script = document.createElement('script');
    script.text = trusted('createScript', gameScript);
    document.body.append(script);
    await idle();
    PerukoQuiz(Module);
  }

  function cannotBegin() {
    notice.textContent = 'このブラウザーではゲームを始められません。';
  }

  // The first frame shows the opening, and the input with the focus where
  // its autofocus gives it. Once that frame is drawn and the browser is idle
  // (or at once, where it cannot tell: WebKit), the page finds its elements,
  // gives the input the focus where the browser did not (WebKit, at times;
  // but never in a frame, which leaves the focus where the page around it
  // has it, until the player clicks or tabs into the game) and offers the
  // site; when it is idle again, the game starts. So the
  // game's setting up (its script, its wasm, the tab's kept lines, whose
  // storage waits on the browser) never holds up the first frame. A tab
  // that draws nothing starts it all after a moment. Lines typed until then
  // wait in the queue.
  //
  // A frame drawn, or the moment gone by, while the page is still arriving
  // starts it all once the page is all there, its game's blocks too.
  let started = false;
  function start() {
    if (started) {
      return;
    }
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', start, {once: true});
      return;
    }
    started = true;
    connect();
    if (document.activeElement !== field && window.top === window) {
      field.focus();
    }
    offerSite();
    whenIdle(() => begin().catch(cannotBegin));
  }
  requestAnimationFrame(() => whenIdle(start));
  setTimeout(start, 500);
})();
