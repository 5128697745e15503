// What CTest gives the web tests, each in a variable of their environment
// (cmake/web_tests.cmake; `ctest -R NAME -V -N` shows a test's), read here
// and nowhere else. Each test is given only what it needs, so each value is
// read when a test first asks for it, and one that a test asks for and was
// not given says which variable is missing rather than failing later on an
// undefined path.
'use strict';

const path = require('node:path');
const {pathToFileURL} = require('node:url');

function given(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set: CTest sets it, and \`ctest -R NAME -V -N\` shows the test's environment`);
  }
  return value;
}

// A program that CMake did not find is given as an empty value: null here,
// and the test that needs it is skipped.
const found = (name) => process.env[name] || null;

const environment = {
  // The page as the web build made it, and its address on disk.
  get pagePath() {
    return given('PERUKO_PAGE');
  },
  get pageUrl() {
    return pathToFileURL(given('PERUKO_PAGE')).href;
  },
  // The site's folder, which a web build without rsvg-convert does not make.
  get siteDir() {
    return given('PERUKO_SITE');
  },
  // What the site's build step takes: the page's shell, its script and the
  // game's.
  get shellPath() {
    return given('PERUKO_SHELL');
  },
  get pageScriptPath() {
    return given('PERUKO_PAGE_SCRIPT');
  },
  get gamePath() {
    return given('PERUKO_GAME');
  },
  // chrome, firefox or webkit, and the browser's program.
  get browserName() {
    return given('PERUKO_BROWSER');
  },
  get browserPath() {
    return given('PERUKO_BROWSER_PATH');
  },
  // The program that prints the whole game's dialogue
  // (tests/support/print_dialogue).
  get dialogueProgram() {
    return given('PERUKO_DIALOGUE');
  },
  // Where the screenshot of a game in progress goes; the page's other
  // screenshots go beside it.
  get screenshotPath() {
    return given('PERUKO_SCREENSHOT');
  },
  // The game's icon, as the page must hold it.
  get iconPath() {
    return given('PERUKO_ICON');
  },
  // The build's nginx file for the site, and the hosts' programs.
  get nginxFile() {
    return given('PERUKO_NGINX_FILE');
  },
  get nginx() {
    return found('PERUKO_NGINX');
  },
  get apache() {
    return found('PERUKO_APACHE');
  },
  get python() {
    return found('PERUKO_PYTHON');
  },
  // The bus of the accessibility tree: where CTest found it, or where
  // Debian keeps it.
  get atSpiBusLauncher() {
    return found('PERUKO_AT_SPI_BUS_LAUNCHER') ?? '/usr/libexec/at-spi-bus-launcher';
  },
  // A file beside the screenshot of a game in progress.
  besideScreenshot: (name) => path.join(path.dirname(environment.screenshotPath), name),
};

module.exports = environment;
