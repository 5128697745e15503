// Watches a page for what its Content-Security-Policy refuses and for the
// errors it raises, from before its own scripts run until it is read. Any
// driver can use it that runs a script in each new document before the
// page's own (puppeteer's evaluateOnNewDocument, WebDriver BiDi's
// script.addPreloadScript) and evaluates an expression later:
//
//   watchSource      the script to run first in each new document;
//   reportExpression an expression that gives {violations, errors}, or null
//                    where the watch was never installed;
//   watchedReport    that value as a report: a document without the watch
//                    is an error, never an empty report.
'use strict';

// Runs in the page. What it keeps is plain data, so that any driver can
// bring it back.
function watch(key) {
  const report = {violations: [], errors: []};
  Object.defineProperty(window, Symbol.for(key), {value: report});
  document.addEventListener(
    'securitypolicyviolation',
    (event) => {
      report.violations.push({
        directive: event.effectiveDirective,
        blocked: event.blockedURI,
        sample: event.sample,
        source: `${event.sourceFile}:${event.lineNumber}`,
      });
    },
    true,
  );
  const describe = (value) => (value instanceof Error ? `${value.name}: ${value.message}` : String(value));
  // Uncaught exceptions, and elements that failed to load.
  window.addEventListener(
    'error',
    (event) => {
      const target = event.target;
      report.errors.push(
        target instanceof Element
          ? `${target.localName} failed to load: ${target.src || target.href || ''}`
          : `${describe(event.error ?? event.message)} at ${event.filename}:${event.lineno}`,
      );
    },
    true,
  );
  window.addEventListener('unhandledrejection', (event) => {
    report.errors.push(`unhandled rejection: ${describe(event.reason)}`);
  });
  const consoleError = console.error;
  console.error = (...values) => {
    report.errors.push(`console.error: ${values.map(describe).join(' ')}`);
    consoleError.apply(console, values);
  };
}

const kKey = 'peruko-quiz.policy-watch';
const watchSource = `(${watch})(${JSON.stringify(kKey)});`;
const reportExpression = `window[Symbol.for(${JSON.stringify(kKey)})] ?? null`;

function watchedReport(report, where) {
  if (!report) {
    throw new Error(`the policy watch is not installed in ${where}`);
  }
  return report;
}

module.exports = {watchSource, reportExpression, watchedReport};
