// The page's one Trusted Types policy, the one its own policy names: it
// makes a script of the game's own script, as unpacked from its template,
// and a worker of the site's own worker, and of nothing else. A browser
// without Trusted Types takes them as they are.
const pagePolicy = (() => {
  const kWorker = 'service-worker.js';
  let gameScript = null;
  let policy;

  function trusted(kind, value) {
    if (!window.trustedTypes) {
      return value;
    }
    const only = (expected, what) => (given) => {
      if (given !== expected()) {
        throw new TypeError(`not the ${what}`);
      }
      return given;
    };
    policy ??= trustedTypes.createPolicy('peruko-quiz', {
      createScript: only(() => gameScript, "game's script"),
      createScriptURL: only(() => kWorker, "site's worker"),
    });
    return policy[kind](value);
  }

  return {
    gameScript(text) {
      gameScript = text;
      return trusted('createScript', text);
    },
    worker: () => trusted('createScriptURL', kWorker),
  };
})();
