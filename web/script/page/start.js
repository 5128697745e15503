// The page's start: the game, unpacked and made once the first frame is
// drawn, and the site offered. The page's own script comes ahead of the
// page's form, right after the policy, so that Enter is heard from the
// input's first byte on (input.js): a form that no listener
// takes the submit of submits itself, which the policy refuses, and the
// page stays dead. The transcript holds the opening that the build wrote
// into the page from the game itself, so that the first frame shows it.
(() => {
  // When the browser is idle, or at the next task where it cannot tell
  // (WebKit). The game's console sets itself up for the first line then.
  const whenIdle = (callback) =>
    window.requestIdleCallback ? requestIdleCallback(callback, {timeout: 100}) : setTimeout(callback);
  Module.whenIdle = whenIdle;

  // The game's script and its wasm, which the build put into the page
  // gzipped, as base64 text, each in a template. The script runs as a
  // script of its own, which the page's policy allows by its hash. A
  // browser that cannot unpack them says so, and the opening stays as it
  // is.
  async function unpacked(template) {
    const text = atob(template.content.textContent);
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
    const {game, wasm: packed} = elements();
    const [code, wasm] = await Promise.all([unpacked(game), unpacked(packed)]);
    Module.wasmBinary = wasm;
    await idle();
    const script = document.createElement('script');
    script.text = pagePolicy.gameScript(new TextDecoder().decode(code));
    document.body.append(script);
    await idle();
    PerukoQuiz(Module);
  }

  function cannotBegin() {
    elements().notice.textContent = 'このブラウザーではゲームを始められません。';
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
  // starts it all once the page is all there, its game's templates too.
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
    const {line} = elements();
    if (document.activeElement !== line && window.top === window) {
      line.focus();
    }
    offerSite();
    whenIdle(() => begin().catch(cannotBegin));
  }
  requestAnimationFrame(() => whenIdle(start));
  setTimeout(start, 500);
})();
