// The school's learning platform, where one launched the page: its SCORM
// run-time API, found in a window above the page or its opener's, is told
// what the game itself hands over (each question's result, each game's
// score) and keeps the lines of a game in progress, so that a learner who
// leaves comes back to the same prompt. Without a platform none of this
// happens. A platform that refuses something never stops the game. Put
// before Emscripten's script for the page, inside its scope, ahead of the
// console host.
const learningPlatform = (() => {
  'use strict';

  // Each version's API by the name it is found under, its calls and the
  // words of its data model. A data model element a version lacks is null.
  //
  // Emscripten's minifier, which this script goes through, takes no
  // optional chaining, and loses a destructuring's names: neither is here.
  const two = (number) => String(number).padStart(2, '0');

  const kVersions = [
    {
      api: 'API_1484_11',
      initialize: 'Initialize',
      getValue: 'GetValue',
      setValue: 'SetValue',
      commit: 'Commit',
      finish: 'Terminate',
      lastError: 'GetLastError',
      entry: 'cmi.entry',
      suspendData: 'cmi.suspend_data',
      // 64,000 characters.
      suspendLimit: 64000,
      completion: 'cmi.completion_status',
      success: 'cmi.success_status',
      passing: 'cmi.scaled_passing_score',
      score: 'cmi.score',
      scaled: 'cmi.score.scaled',
      exit: 'cmi.exit',
      exitDone: 'normal',
      sessionTime: 'cmi.session_time',
      duration: (seconds) => `PT${Math.floor(seconds / 3600)}H${Math.floor(seconds / 60) % 60}M${seconds % 60}S`,
      interactions: 'cmi.interactions',
      response: 'learner_response',
      // The learner's response is one of a fill-in's strings.
      responseLimit: 250,
      incorrect: 'incorrect',
      // The game tells a word's case.
      pattern: (word) => `{case_matters=true}${word}`,
      timestamp: true,
    },
    {
      api: 'API',
      initialize: 'LMSInitialize',
      getValue: 'LMSGetValue',
      setValue: 'LMSSetValue',
      commit: 'LMSCommit',
      finish: 'LMSFinish',
      lastError: 'LMSGetLastError',
      entry: 'cmi.core.entry',
      suspendData: 'cmi.suspend_data',
      suspendLimit: 4096,
      completion: 'cmi.core.lesson_status',
      success: null,
      passing: 'cmi.student_data.mastery_score',
      score: 'cmi.core.score',
      scaled: null,
      exit: 'cmi.core.exit',
      exitDone: '',
      sessionTime: 'cmi.core.session_time',
      // Two digits of hours, as every platform takes them, below 100.
      duration: (seconds) =>
        `${two(Math.min(Math.floor(seconds / 3600), 9999))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`,
      interactions: 'cmi.interactions',
      response: 'student_response',
      responseLimit: 255,
      incorrect: 'wrong',
      pattern: (word) => word,
      timestamp: false,
    },
  ];

  // What the SCORM run time prescribes: a few windows up, from this page
  // and then from its top window's opener.
  const kMostSteps = 10;

  function apiAbove(start) {
    let at = start;
    for (let step = 0; at && step <= kMostSteps; step++) {
      for (const version of kVersions) {
        try {
          const api = at[version.api];
          if (api && typeof api[version.initialize] === 'function') {
            return {api, version};
          }
        } catch {
          // A window of another origin: no API there for this page.
          return null;
        }
      }
      if (at.parent === at) {
        return null;
      }
      at = at.parent;
    }
    return null;
  }

  function findApi() {
    const found = apiAbove(window);
    if (found) {
      return found;
    }
    try {
      return apiAbove(window.top.opener);
    } catch {
      return null;
    }
  }

  let platform = null;
  let version = null;
  let started = 0;
  let finished = false;
  // Whether a game's end was reported, since the attempt began or its last
  // game began; the interactions' next index.
  let gameOver = false;
  let interactions = 0;
  // The lines that the game has read, and what the game in progress keeps
  // as suspend data, or false once it outgrew the platform's limit.
  let lines = [];
  let resumable = true;
  // What the platform did not take, to be given again at the next commit,
  // and whether the page has said so.
  let refused = [];
  let toldRefusal = false;

  function call(name, ...args) {
    try {
      return String(platform[version[name]](...args));
    } catch {
      return 'false';
    }
  }

  function get(element) {
    return element ? call('getValue', element) : '';
  }

  function refusal() {
    if (!toldRefusal) {
      toldRefusal = true;
      Module.tell('学習システムが結果を受け取りませんでした。次の記録のときにもう一度送ります。');
    }
  }

  function set(element, value) {
    if (element && call('setValue', element, String(value)) !== 'true') {
      refused.push([element, value]);
      refusal();
    }
  }

  function commit() {
    const again = refused;
    refused = [];
    for (const pair of again) {
      set(pair[0], pair[1]);
    }
    if (call('commit', '') !== 'true') {
      refusal();
    }
  }

  // The learner's own time, to the second, as 2004 writes it: with no zone,
  // which not every platform takes in the form that it allows.
  const localTime = (date) =>
    `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}` +
    `T${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;

  // Lines as ASCII: some platforms keep nothing else.
  const ascii = (text) =>
    text.replace(/[\u007f-\uffff]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`);

  function isLines(value) {
    return Array.isArray(value) && value.every((line) => line === null || typeof line === 'string');
  }

  // The game in progress, as the lines it read and those typed but not
  // read yet, or nothing once the game has outgrown what the platform keeps.
  function keepGame(typed) {
    if (gameOver || !resumable) {
      return;
    }
    const data = ascii(JSON.stringify([lines, typed]));
    if (data.length > version.suspendLimit) {
      resumable = false;
      set(version.suspendData, '');
      return;
    }
    set(version.suspendData, data);
  }

  // The lines typed that the game has not read yet, as the console host
  // tells them.
  let unreadLines = () => [];

  // The page's own look at its platform, once the game is there to start:
  // null where there is none, or else the attempt's lines, to be replayed,
  // and those typed but not read, to be read as typed.
  function start(unread) {
    const found = findApi();
    if (!found) {
      return null;
    }
    platform = found.api;
    version = found.version;
    if (call('initialize', '') !== 'true') {
      platform = null;
      return null;
    }
    started = Date.now();
    unreadLines = unread;
    interactions = Number(get(`${version.interactions}._count`)) || 0;
    let resumed = [[], []];
    if (get(version.entry) === 'resume') {
      try {
        const kept = JSON.parse(get(version.suspendData));
        if (Array.isArray(kept) && kept.length === 2 && isLines(kept[0]) && isLines(kept[1])) {
          resumed = kept;
        }
      } catch {
        // Not the page's own, or cut short: a fresh game.
      }
    }
    lines = resumed[0].slice();
    const status = get(version.completion);
    if (status === '' || status === 'not attempted' || status === 'unknown') {
      set(version.completion, 'incomplete');
      commit();
    }
    addEventListener('visibilitychange', () => {
      // Hidden as it is left, too, after its session has finished.
      if (document.visibilityState === 'hidden' && !finished) {
        keepGame(unreadLines());
        commit();
      }
    });
    addEventListener('pagehide', leave);
    return {replayed: resumed[0], typed: resumed[1]};
  }

  // A line the game has read, not replayed.
  function read(text) {
    if (platform && !finished) {
      lines.push(text);
    }
  }

  // A question played, as the game judged it: an interaction, and the
  // game's lines so far, committed.
  function questionPlayed(number, answer, won, response) {
    if (!platform || finished) {
      return;
    }
    const at = `${version.interactions}.${interactions}`;
    interactions += 1;
    set(`${at}.id`, `question-${number}`);
    set(`${at}.type`, 'fill-in');
    if (version.timestamp) {
      set(`${at}.timestamp`, localTime(new Date()));
    }
    if (response) {
      set(`${at}.${version.response}`, [...response].slice(0, version.responseLimit).join(''));
    }
    set(`${at}.result`, won ? 'correct' : version.incorrect);
    set(`${at}.correct_responses.0.pattern`, version.pattern(answer));
    keepGame(unreadLines());
    commit();
  }

  // A game's score, the latest finished game's standing for the attempt:
  // out of 100, as platforms grade, passed or failed where the platform has
  // a mastery score.
  function gameScored(score) {
    if (!platform || finished) {
      return;
    }
    const raw = score * 20;
    set(`${version.score}.min`, 0);
    set(`${version.score}.max`, 100);
    set(`${version.score}.raw`, raw);
    set(version.scaled, score / 5);
    const passing = get(version.passing);
    const verdict =
      passing === '' || Number.isNaN(Number(passing))
        ? null
        : version.scaled
          ? score / 5 >= Number(passing)
          : raw >= Number(passing);
    if (version.success) {
      set(version.completion, 'completed');
      set(version.success, verdict === null ? 'unknown' : verdict ? 'passed' : 'failed');
    } else {
      set(version.completion, verdict === null ? 'completed' : verdict ? 'passed' : 'failed');
    }
    gameOver = true;
    set(version.suspendData, '');
    commit();
  }

  // A new game in the same attempt, kept as the one in progress.
  function newGame() {
    lines = [];
    gameOver = false;
    resumable = true;
  }

  // The learner leaves: how long this session took, whether to come back
  // to a game in progress, and the platform's session finished, once.
  function leave() {
    if (!platform || finished) {
      return;
    }
    keepGame(unreadLines());
    set(version.sessionTime, version.duration(Math.round((Date.now() - started) / 1000)));
    set(version.exit, gameOver ? version.exitDone : 'suspend');
    commit();
    finished = true;
    call('finish', '');
  }

  return {start, read, questionPlayed, gameScored, newGame};
})();
