// What the page's benchmarks hold the page against, and how they sum up
// their rounds. The static twin is the built page with every script taken
// out, the game's packed in its templates too: the same bytes before the
// first frame, the opening in its transcript, the same log, form and input,
// and no game.
'use strict';

const kScript = /<script\b[^>]*>[\s\S]*?<\/script\s*>|<template id="(?:game|wasm)">[^<]*<\/template>/gi;

// The twin of the built page `html`, whose transcript must hold `transcript`
// as the page shows it, so that nothing the game draws is missing from it.
function staticTwin(html, transcript) {
  const twin = html.replace(kScript, '');
  if (!twin.includes(transcript) || /<script\b|<template\b/i.test(twin)) {
    throw new Error(
      'the twin could not be made from the page: no opening in its transcript, or a script or a packed template left',
    );
  }
  return twin;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => [Math.min(...values), Math.max(...values)];

module.exports = {staticTwin, median, spread};
