// The page's elements, each found by its id here and nowhere else: the
// page's other scripts and the console ask for them by that id. The page's
// own script comes ahead of the elements, and until its first frame is
// drawn, or an event asks, nothing touches the document, whose first use
// costs the browser a millisecond before it can draw; an event while the
// page is still arriving finds only those before it, so they are looked
// for again until the last one, the game's packed wasm, is there.
const elements = (() => {
  const kIds = ['transcript', 'replayed', 'entry', 'line', 'notice', 'again', 'game', 'wasm'];
  const found = {};
  return () => {
    if (!found.wasm) {
      for (const id of kIds) {
        found[id] = document.getElementById(id);
      }
    }
    return found;
  };
})();
Module.elements = elements;
