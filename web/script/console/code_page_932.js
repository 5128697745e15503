// The page's code page 932: typed text to the bytes the game reads, and the
// game's bytes to the text the transcript shows. One of the console's
// parts (cmake/web.cmake gives their order).
const codePage932 = (() => {
  'use strict';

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
  function makeEncoder() {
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
      ['\u00A5', 0x5c], // ¥
      ['\u203E', 0x7e], // ‾
      ['\u00A2', 0x8191], // ¢
      ['\u00A3', 0x8192], // £
      ['\u00AC', 0x81ca], // ¬
      ['\u2014', 0x815c], // —
      ['\u2016', 0x8161], // ‖
      ['\u2212', 0x817c], // −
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
  const encode = (text) => (encoder ??= makeEncoder())(text);

  // What the game writes, as the transcript shows it: its CR LF line ends
  // as line feeds, a character or a CR LF cut between two writes held until
  // the next. The browser's Shift_JIS decoder takes it a while to make: it
  // is made at the first write, and kept for every game after.
  let decoder = null;
  let heldReturn = '';

  function decode(bytes) {
    decoder ??= new TextDecoder('shift_jis');
    const text = heldReturn + decoder.decode(bytes, {stream: true});
    heldReturn = text.endsWith('\r') ? '\r' : '';
    return text.slice(0, text.length - heldReturn.length).replaceAll('\r\n', '\n');
  }

  // A new game's writes, with nothing held of the last one's.
  function reset() {
    if (decoder) {
      decoder.decode();
    }
    heldReturn = '';
  }

  return {encode, decode, reset};
})();
