// The transcript: what the game writes and the lines it reads, in turns a
// screen reader hears once each, with the input and at a game's end its
// score kept in view. One of the console's parts (cmake/web.cmake gives
// their order).
const transcript = (() => {
  'use strict';

  const elements = Module.elements();
  const log = elements.transcript;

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
  let turn;

  // What of the page's opening the game has not written yet, or null once
  // the transcript is the game's own. The game's writes that match it are
  // already shown; the first that does not, or a first read before all of
  // it was written, makes the transcript what the game wrote.
  let unwritten = null;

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

  function write(text) {
    if (unwritten !== null && unwritten.startsWith(text)) {
      unwritten = unwritten.slice(text.length);
    } else if (text) {
      takeOver();
      turn.append(text);
    }
  }

  // A line as the player saw it, where the game reads it.
  function echo(text) {
    const line = document.createElement('span');
    line.className = 'typed';
    line.textContent = text + '\n';
    turn.append(line);
  }

  // A replay's turns were heard before the reload: they go into the block
  // after the opening that the page holds off the log's announcements, and
  // a screen reader hears only the turn that the player must answer after
  // them. Orca takes an addition's politeness from the element it was added
  // to, not from the addition, so the block is there from the first frame:
  // an off turn added to the log itself was heard all the same.
  function endTurn(replayed) {
    if (!turn.isConnected && turn.hasChildNodes()) {
      (replayed ? elements.replayed : log).append(turn);
    }
    turn = document.createElement('div');
  }

  // The input stays in view below a transcript that grows, scrolled to once
  // the frame that draws a turn has laid it out: a scroll in the game's own
  // task would make the browser lay the turn out there, ahead of that frame.
  // Only while a game is played: at its end the score is put in view, which
  // the input's place must not undo.
  const growing = new ResizeObserver(() => elements.line.scrollIntoView({block: 'nearest'}));

  // A game begins; the first keeps the opening that the page shows.
  function begin(first) {
    growing.observe(log);
    turn = document.createElement('div');
    if (first) {
      unwritten = log.textContent;
    } else {
      unwritten = null;
      turn.id = kOpeningId;
      log.replaceChildren();
    }
  }

  // The line that the game wrote last, as a range: at the end, its score.
  // Where the game wrote nothing, the transcript.
  function lastWords() {
    const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
    let last = null;
    while (walker.nextNode()) {
      const text = walker.currentNode;
      if (text.data.trim() !== '' && !text.parentElement.closest('.typed')) {
        last = text;
      }
    }
    if (!last) {
      return log;
    }
    const end = last.data.trimEnd().length;
    const range = document.createRange();
    range.setStart(last, last.data.lastIndexOf('\n', end - 1) + 1);
    range.setEnd(last, end);
    return range;
  }

  // A game has ended: its last turn shown, and once the page has shown the
  // end, the end in view, below a whole game on a phone's screen too, as
  // much of it as fits under the game's last line: with large text on a
  // short screen, the button scrolled into view took the score off the top.
  function end(replayed, showEnd) {
    endTurn(replayed);
    growing.disconnect();
    showEnd();
    // In the page's own coordinates, within what the screen shows of it
    // (a phone's keyboard covers some of the window).
    const view = window.visualViewport;
    const viewTop = view ? view.pageTop : scrollY;
    const viewHeight = view ? view.height : innerHeight;
    const top = lastWords().getBoundingClientRect().top + scrollY;
    const bottom = elements.again.getBoundingClientRect().bottom + scrollY;
    scrollBy(0, Math.min(top, Math.max(viewTop, bottom - viewHeight)) - viewTop);
  }

  return {begin, write, takeOver, echo, endTurn, end};
})();
