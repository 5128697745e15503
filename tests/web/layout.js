// Where the page draws what a player must see, and in which colours, as the
// browser laid it out, through either driver.
'use strict';

// Where the page draws the elements that `selectors` name and the
// transcript's last line that holds `text` (its last line of all for ''),
// against the screen's height and width, in the frame drawn next: the page
// keeps the input in view as that frame lays a turn out.
const screenBoxes = (page, selectors, text = '') =>
  page.evaluate(
    async (selectors, text) => {
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
      let line = null;
      while (walker.nextNode()) {
        const node = walker.currentNode;
        let start = 0;
        for (const part of node.data.split('\n')) {
          if (part.trim() !== '' && part.includes(text)) {
            line = [node, start, start + part.length];
          }
          start += part.length + 1;
        }
      }
      const box = ({top, bottom, left, right}) => ({top, bottom, left, right});
      const boxes = selectors.map((selector) => [
        selector,
        box(document.querySelector(selector).getBoundingClientRect()),
      ]);
      if (line) {
        const range = document.createRange();
        range.setStart(line[0], line[1]);
        range.setEnd(line[0], line[2]);
        boxes.push([`the line ${JSON.stringify(range.toString())}`, box(range.getBoundingClientRect())]);
      }
      return {boxes, height: innerHeight, width: innerWidth};
    },
    selectors,
    text,
  );

// What of those is not wholly on the screen, with where it is.
function outOfView({boxes, height, width}) {
  return boxes
    .filter(([, {top, bottom, left, right}]) => !(top >= 0 && left >= 0 && bottom <= height && right <= width))
    .map(([what, {top, bottom}]) => `${what} at y ${Math.round(top)} to ${Math.round(bottom)} of ${height}`);
}

// The contrast ratio of two colours, WCAG's: their relative luminances,
// each with 0.05, the lighter over the darker.
function contrast(...colours) {
  const luminance = (colour) => {
    const [r, g, b] = colour
      .slice(0, 3)
      .map((value) => value / 255)
      .map((value) => (value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [lighter, darker] = colours.map(luminance).sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

// The colours that the page draws an element's text in and on, as the
// browser computed them: its own background, or what shows through it from
// the elements under it, down to the browser's own canvas.
const drawnColours = (page, selector) =>
  page.evaluate((selector) => {
    const parse = (text) => {
      const numbers = text
        .match(/^rgba?\(([^)]*)\)$/)?.[1]
        .split(/[\s,/]+/)
        .map(Number);
      if (!numbers || numbers.length < 3 || numbers.some(Number.isNaN)) {
        throw new Error(`a colour of another form: ${text}`);
      }
      return [...numbers.slice(0, 3), numbers[3] ?? 1];
    };
    const over = (top, under) => [...[0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])), 1];
    const element = document.querySelector(selector);
    const layers = [];
    for (let at = element; at; at = at.parentElement) {
      layers.push(parse(getComputedStyle(at).backgroundColor));
    }
    const canvas = document.createElement('div');
    canvas.style.backgroundColor = 'Canvas';
    document.body.append(canvas);
    layers.push(parse(getComputedStyle(canvas).backgroundColor));
    canvas.remove();
    const background = layers.reduceRight((under, top) => over(top, under));
    return {text: over(parse(getComputedStyle(element).color), background), background};
  }, selector);

module.exports = {screenBoxes, outOfView, contrast, drawnColours};
