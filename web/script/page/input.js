// The page's input: each line typed goes to the game's queue, heard from
// the moment the input exists, and the end of a game offers a new one. The
// game's console is a host linked into the game's own script
// (web/script/console/console_host.js); this script queues each line for it, in
// `Module.lines`, whenever it is typed.
(() => {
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
    const {notice, again, line} = elements();
    playing = false;
    notice.textContent = 'ゲームが終わりました。Enter キーか「もう一度遊ぶ」で新しいゲームを始めます。';
    again.hidden = false;
    line.focus({preventScroll: true});
  }

  // A fresh game, with none of the last one's lines.
  function newGame() {
    const {notice, again, line} = elements();
    playing = true;
    Module.lines.length = 0;
    notice.textContent = '';
    again.hidden = true;
    line.value = '';
    line.focus();
    Module.newGame();
  }

  // The line in the input goes to the game; once a game has ended, Enter
  // plays a new one.
  function take() {
    if (!playing) {
      newGame();
      return;
    }
    const {line} = elements();
    const text = line.value;
    line.value = '';
    submit(text);
    // Back from the send button; an input that has the focus keeps it
    // without the browser's looking again at what it has just changed.
    if (document.activeElement !== line) {
      line.focus();
    }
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
    if (event.target !== elements().entry) {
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
    const {line} = elements();
    if (event.target !== line || event.isComposing || event.keyCode === 229) {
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
      line.value === '' &&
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
    const {entry, line, again} = elements();
    if (event.target === again) {
      newGame();
    } else if (event.target.closest?.('button')?.form === entry) {
      event.preventDefault();
      take();
    } else if (!event.target.closest?.('input, button, label, a') && getSelection()?.isCollapsed !== false) {
      line.focus({preventScroll: true});
    }
  });

  Module.ended = ended;
  Module.tell = (text) => {
    elements().notice.textContent = text;
  };
})();
