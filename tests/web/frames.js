// What both drivers do for a page whose game is inside a frame: its reload,
// from inside the frame, since a host page cannot reload a frame of another
// origin, and then the wait for the new document.
'use strict';

function reloadFromInside() {
  window.reloading = true;
  setTimeout(() => location.reload());
}

const reloaded = () => !window.reloading && document.readyState !== 'loading';

// `page` is a driver's page whose evaluate and waitFor go into the frame.
async function reloadFrame(page) {
  await page.evaluate(reloadFromInside);
  await page.waitFor(reloaded);
}

module.exports = {reloadFrame};
