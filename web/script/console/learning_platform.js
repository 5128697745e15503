// The school's learning platform, where one launched the page: its SCORM
// run-time API, found in a window above the page or its opener's, is told
// what the game itself hands over (each question's result, each game's
// score) and keeps the lines of a game in progress, so that a learner who
// leaves comes back to the same prompt. Without a platform none of this
// happens, and a launch that is not to be recorded (a review, a preview, no
// credit) plays as if there were none: the platform's server stores
// whatever it is sent. An attempt's record only improves: it holds the
// best of its games. A platform that refuses something never stops the
// game. One of the console's parts (cmake/web.cmake gives their order).
const learningPlatform = (() => {
  'use strict';

  // Each version's API by the name it is found under, its calls and the
  // words of its data model. A data model element a version lacks is null.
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
      mode: 'cmi.mode',
      credit: 'cmi.credit',
      suspendData: 'cmi.suspend_data',
      // 64,000 characters.
      suspendLimit: 64000,
      completion: 'cmi.completion_status',
      browsed: null,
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
      mode: 'cmi.core.lesson_mode',
      credit: 'cmi.core.credit',
      suspendData: 'cmi.suspend_data',
      suspendLimit: 4096,
      completion: 'cmi.core.lesson_status',
      // What 1.2 calls an attempt only looked at, in browse mode.
      browsed: 'browsed',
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

  // Why a launch records nothing, as the page says it: by its mode, or by
  // its credit in normal mode.
  const kUnrecordedModes = new Map([
    ['review', '終わった受験の復習'],
    ['browse', 'プレビュー'],
  ]);
  const kNoCredit = '評点に数えない受験';

  let platform = null;
  let version = null;
  let recording = false;
  let started = 0;
  let finished = false;
  // The game in progress, numbered in its attempt from 1; whether its end
  // was reported; the interactions' next index; and the best score of the
  // attempt's games, out of 100, or null before the first.
  let game = 1;
  let gameOver = false;
  let interactions = 0;
  let best = null;
  // Whether the game in progress still fits what the platform keeps as
  // suspend data.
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

  // What the attempt keeps to come back to: the game in progress, as its
  // number, the lines it read and those typed but not read yet. At a game's
  // end, or once a game outgrows what the platform keeps, it is the next
  // game, with no lines. A commit in the middle of a game already says to
  // come back to it: a page that goes may send nothing more.
  const nextGame = () => ascii(JSON.stringify([[], [], game + 1]));

  function keepGame(lines, typed) {
    if (gameOver) {
      return;
    }
    let data = resumable ? ascii(JSON.stringify([lines, typed, game])) : nextGame();
    if (data.length > version.suspendLimit) {
      resumable = false;
      data = nextGame();
    }
    set(version.suspendData, data);
    set(version.exit, 'suspend');
  }

  // What the platform kept of the attempt's games, or null where it is not
  // the page's own or is cut short: [lines, typed, game], the game's number
  // missing in what earlier versions of the page kept.
  function keptGame() {
    let kept;
    try {
      kept = JSON.parse(get(version.suspendData));
    } catch {
      return null;
    }
    if (!Array.isArray(kept) || !isLines(kept[0]) || !isLines(kept[1])) {
      return null;
    }
    if (kept.length === 2) {
      return [kept[0], kept[1], 1];
    }
    return kept.length === 3 && Number.isSafeInteger(kept[2]) && kept[2] >= 1 ? kept : null;
  }

  // The attempt's score so far, out of 100, if the platform holds one
  // that the page could have given.
  function scoreSoFar() {
    const raw = get(`${version.score}.raw`);
    return raw !== '' && Number(raw) >= 0 && Number(raw) <= 100 ? Number(raw) : null;
  }

  // The game in progress as the console host tells it: the lines it has
  // read and those typed that it has not read yet.
  let played = {lines: () => [], unread: () => []};

  // The page's own look at its platform, once the game is there to start:
  // null where there is none, or where this launch is not to be recorded,
  // or else the attempt's lines, to be replayed, and those typed but not
  // read, to be read as typed.
  function start(inProgress) {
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
    addEventListener('pagehide', leave);
    const mode = get(version.mode);
    const unrecorded = kUnrecordedModes.get(mode) ?? (get(version.credit) === 'no-credit' ? kNoCredit : null);
    if (unrecorded) {
      // A preview of an attempt not begun is browsed, as 1.2 has it: a
      // platform may take the session's end for a completed attempt
      // otherwise (Moodle does), which no later launch could then grade.
      if (mode === 'browse' && version.browsed && get(version.completion) === 'not attempted') {
        set(version.completion, version.browsed);
      }
      Module.tell(`${unrecorded}なので、ここで遊んだ結果は記録されません。`);
      return null;
    }
    recording = true;
    started = Date.now();
    played = inProgress;
    interactions = Number(get(`${version.interactions}._count`)) || 0;
    best = scoreSoFar();
    const kept = keptGame();
    const resumed = kept && get(version.entry) === 'resume';
    if (kept) {
      // A game not resumed is a new one, unless the kept one had not begun.
      game = kept[2] + (resumed || kept[0].length === 0 ? 0 : 1);
    }
    const status = get(version.completion);
    // An attempt only browsed begins now.
    if (status === '' || status === 'not attempted' || status === 'unknown' || status === 'browsed') {
      set(version.completion, 'incomplete');
      keepGame(resumed ? kept[0] : [], played.unread());
      commit();
    }
    addEventListener('visibilitychange', () => {
      // Hidden as it is left, too, after its session has finished.
      if (document.visibilityState === 'hidden' && !finished) {
        keepGame(played.lines(), played.unread());
        commit();
      }
    });
    return resumed ? {replayed: kept[0], typed: kept[1]} : {replayed: [], typed: []};
  }

  // A question played, as the game judged it: an interaction, named for
  // its game and its question, and the game's lines so far, committed.
  function questionPlayed(number, answer, won, response) {
    if (!recording || finished) {
      return;
    }
    const at = `${version.interactions}.${interactions}`;
    interactions += 1;
    set(`${at}.id`, `game-${game}-question-${number}`);
    set(`${at}.type`, 'fill-in');
    if (version.timestamp) {
      set(`${at}.timestamp`, localTime(new Date()));
    }
    if (response) {
      set(`${at}.${version.response}`, [...response].slice(0, version.responseLimit).join(''));
    }
    set(`${at}.result`, won ? 'correct' : version.incorrect);
    set(`${at}.correct_responses.0.pattern`, version.pattern(answer));
    keepGame(played.lines(), played.unread());
    commit();
  }

  // A game's score, out of 100 as platforms grade: the attempt's standing
  // is its best game's, passed or failed where the platform has a mastery
  // score. The game is over: nothing of it is to come back to.
  function gameScored(score) {
    if (!recording || finished) {
      return;
    }
    best = Math.max(best ?? 0, score * 20);
    set(`${version.score}.min`, 0);
    set(`${version.score}.max`, 100);
    set(`${version.score}.raw`, best);
    set(version.scaled, best / 100);
    const passing = get(version.passing);
    const verdict =
      passing === '' || Number.isNaN(Number(passing))
        ? null
        : version.scaled
          ? best / 100 >= Number(passing)
          : best >= Number(passing);
    if (version.success) {
      set(version.completion, 'completed');
      set(version.success, verdict === null ? 'unknown' : verdict ? 'passed' : 'failed');
    } else {
      set(version.completion, verdict === null ? 'completed' : verdict ? 'passed' : 'failed');
    }
    set(version.suspendData, nextGame());
    set(version.exit, version.exitDone);
    gameOver = true;
    commit();
  }

  // A new game in the same attempt, kept as the one in progress.
  function newGame() {
    if (gameOver) {
      game += 1;
    }
    gameOver = false;
    resumable = true;
  }

  // The learner leaves: the game in progress kept as it is now, how long
  // this session took, and the platform's session finished, once. Where
  // this launch records nothing, the session is only finished.
  function leave() {
    if (!platform || finished) {
      return;
    }
    if (recording) {
      keepGame(played.lines(), played.unread());
      set(version.sessionTime, version.duration(Math.round((Date.now() - started) / 1000)));
      commit();
    }
    finished = true;
    call('finish', '');
  }

  return {start, questionPlayed, gameScored, newGame};
})();
