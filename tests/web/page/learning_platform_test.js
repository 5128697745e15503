// The page as an activity of a school's learning platform: each SCORM
// package, unzipped, served with a course's page of the platform on one
// origin, as Moodle serves them, and a real SCORM run time, scorm-again,
// as the platform's side. The cases judge the values and the calls that the
// page made, each with the run time's error code: scorm-again quietly mends
// some of what other platforms refuse, and its defaults hide a value never
// set.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  dialogue,
  shown,
  kOpening,
  kChoose,
  transcript,
  notice,
  waitShown,
  waitReady,
  waitEnded,
  playDialogue,
  playWholeGame,
  inputLine,
} = require('../game.js');
const {listen} = require('../servers.js');
const {browserName, pagePath} = require('../environment.js');
const {browser, launchBrowser, testNeeding} = require('./browser.js');

// The run time as a script that a page loads, beside the package's entry.
const kRunTime = path.join(path.dirname(require.resolve('scorm-again')), 'scorm-again.min.js');
const kCourseScript = path.join(__dirname, 'course.js');

// Each version's package, and what the course's page needs to launch it:
// the API's name, scorm-again's class for it, and the calls that the course
// keeps, by what each does. The elements of each version's data model, and
// what the page must give them, are written out in the cases that expect
// them, as the version's standard has them, never taken from the page's own
// words for them: the run time refuses an element that its version lacks,
// but takes, or mends, some values that other platforms refuse (in 1.2, an
// exit of 'normal', suspend data over its 4,096 characters).
const kVersions = [
  {
    name: 'SCORM 1.2',
    folder: 'scorm12',
    api: 'API',
    runTime: 'Scorm12API',
    calls: {
      initialize: 'LMSInitialize',
      getValue: 'LMSGetValue',
      setValue: 'LMSSetValue',
      commit: 'LMSCommit',
      finish: 'LMSFinish',
    },
    lastErrorCall: 'LMSGetLastError',
    // Reading an element that was never set is no fault in either version;
    // in 1.2 it is no error either.
    unsetRead: [],
  },
  {
    name: 'SCORM 2004',
    folder: 'scorm2004',
    api: 'API_1484_11',
    runTime: 'Scorm2004API',
    calls: {
      initialize: 'Initialize',
      getValue: 'GetValue',
      setValue: 'SetValue',
      commit: 'Commit',
      finish: 'Terminate',
    },
    lastErrorCall: 'GetLastError',
    unsetRead: ['403'],
  },
];

// What a case writes out for each version, by its package's folder.
function forVersion(version, each) {
  assert.ok(version.folder in each, `nothing written out for ${version.name}`);
  return each[version.folder];
}

// The packages, unzipped, where the web build leaves them beside the page.
const webDir = path.dirname(pagePath);

// The course's pages, the run time and the packages on one origin.
function servePlatform() {
  const page = (body) => `<!doctype html><html lang="en"><title>A course</title><link rel="icon" href="data:,">${body}`;
  return listen((request, response) => {
    const url = new URL(request.url, 'http://host');
    const send = (type, body) => {
      response.writeHead(200, {'Content-Type': type});
      response.end(body);
    };
    if (url.pathname === '/course.html') {
      const options = url.searchParams.get('options').replaceAll('<', '\\u003c');
      send(
        'text/html; charset=utf-8',
        page(
          `<h1>Today's lesson</h1><style>iframe { width: 100%; height: 30rem; }</style>` +
            `<script id="options" type="application/json">${options}</script>` +
            '<script src="/scorm-again.js"></script><script src="/course.js"></script>',
        ),
      );
    } else if (url.pathname === '/middle.html') {
      const launch = url.searchParams.get('launch').replaceAll('"', '&quot;');
      send('text/html; charset=utf-8', page(`<iframe title="Activity" src="${launch}"></iframe>`));
    } else if (url.pathname === '/left.html') {
      send('text/html; charset=utf-8', page('<p>The course goes on.</p>'));
    } else if (url.pathname === '/scorm-again.js') {
      send('text/javascript', fs.readFileSync(kRunTime));
    } else if (url.pathname === '/course.js') {
      send('text/javascript', fs.readFileSync(kCourseScript));
    } else {
      const file = path.join(webDir, path.normalize(decodeURIComponent(url.pathname)));
      if (/^\/scorm(12|2004)\//.test(url.pathname) && fs.statSync(file, {throwIfNoEntry: false})?.isFile()) {
        send(file.endsWith('.html') ? 'text/html; charset=utf-8' : 'application/xml', fs.readFileSync(file));
      } else {
        response.writeHead(404);
        response.end();
      }
    }
  });
}

// What the questions of a dialogue come to: each question played, the last
// line typed for it, whether it was won and its answer.
function questionsOf(exchanges) {
  const questions = [];
  let current = null;
  for (const {typed, shown} of exchanges) {
    if (/Give up/.test(shown)) {
      current = {number: Number(typed), response: null};
      continue;
    }
    if (!current) {
      continue;
    }
    const answer = /answer is "([a-z]+)"/.exec(shown);
    if (/got it!/.test(shown) || answer) {
      const response = inputLine(typed);
      questions.push({...current, response, won: !answer, answer: answer ? answer[1] : response});
      current = null;
    }
  }
  return questions;
}

// The course, launching `version`'s package with the attempt's `data`:
// the activity in a frame, in a frame inside a frame, or in a window the
// course opened.
async function openCourse(platform, version, {layout = 'frame', data = {}, refusedCommits = 0, on = browser()} = {}) {
  // What the course's page needs of the version, and of the attempt.
  const options = {
    api: version.api,
    runTime: version.runTime,
    calls: version.calls,
    lastErrorCall: version.lastErrorCall,
    launch: `/${version.folder}/peruko-quiz.html`,
    layout,
    data,
    refusedCommits,
  };
  const url = `${platform.origin}/course.html?options=${encodeURIComponent(JSON.stringify(options))}`;
  const page = await on.open(url, layout === 'window' ? {opened: true} : {framed: true});
  await waitShown(page, kOpening);
  if (layout !== 'window') {
    // The frame gets no focus of its own: the learner clicks into it.
    await page.click('h1');
  }
  await waitReady(page);
  return page;
}

const course = (page) => page.evaluateTab(() => ({calls: window.course.calls(), data: window.course.data()}));

async function leave(page, version) {
  await page.evaluateTab(() => window.course.leave());
  await page.waitForTab((finish) => window.course.calls().some(({name}) => name === finish), version.calls.finish);
  return course(page);
}

// Every call accepted by the run time: no error, or a read of what was
// never set where the version says so; the session begun once, first,
// and finished once, last, where it was finished.
function assertCalls(version, calls, {finished = true, refused = 0} = {}) {
  const faults = calls.filter(({name, error}) => {
    if (error === 'refused') {
      return false;
    }
    return error !== '0' && !(name === version.calls.getValue && version.unsetRead.includes(error));
  });
  assert.deepEqual(faults, [], 'calls the run time refused');
  assert.equal(calls.filter(({error}) => error === 'refused').length, refused, 'refused commits');
  const names = calls.map(({name}) => name);
  assert.equal(names[0], version.calls.initialize);
  assert.equal(names.filter((name) => name === version.calls.initialize).length, 1);
  assert.equal(names.filter((name) => name === version.calls.finish).length, finished ? 1 : 0);
  if (finished) {
    assert.equal(names.at(-1), version.calls.finish);
  }
}

// The values the page set, the last of each.
function setValues(version, calls) {
  return Object.fromEntries(
    calls.filter(({name, result}) => name === version.calls.setValue && result === 'true').map(({args}) => args),
  );
}

// What the platform holds at each commit the page made: every value set
// so far, the last of each, and the calls up to the commit.
function atCommits(version, calls) {
  return calls.flatMap(({name}, index) =>
    name === version.calls.commit ? [setValues(version, calls.slice(0, index))] : [],
  );
}

// What the page keeps to come back to when a game has ended: the next
// game, with no lines.
const nextGame = (game) => JSON.stringify([[], [], game]);

// The values that the platform holds of the elements that `expected`
// names, against it.
function assertHolds(values, expected, message) {
  const held = Object.fromEntries(Object.keys(expected).map((element) => [element, values[element]]));
  assert.deepEqual(held, expected, message);
}

// The score that the platform holds, out of 100, as each version names it.
const scoreOf = (version, values) =>
  values[forVersion(version, {scorm12: 'cmi.core.score.raw', scorm2004: 'cmi.score.raw'})];

// A learner's own time of day, to the second, with no zone, as the cases
// compare it.
const kLocalTime = 'a local time';

// The interactions the page set from index `from` on, in order, each as
// every element that it set of it.
function interactionsOf(values, from = 0) {
  const found = [];
  for (let index = from; `cmi.interactions.${index}.id` in values; index++) {
    const prefix = `cmi.interactions.${index}.`;
    found.push(
      Object.fromEntries(
        Object.entries(values)
          .filter(([element]) => element.startsWith(prefix))
          .map(([element, value]) => [element.slice(prefix.length), value])
          .map(([field, value]) => [
            field,
            field === 'timestamp' && /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/.test(value) ? kLocalTime : value,
          ]),
      ),
    );
  }
  return found;
}

// A question played, as each version records it: 2004 with the time it
// was played and an answer whose case matters, which 1.2 has no way to say.
const expectedInteraction = (version, {number, response, won, answer}, game = 1) => ({
  id: `game-${game}-question-${number}`,
  type: 'fill-in',
  ...forVersion(version, {
    scorm12: {
      student_response: response,
      result: won ? 'correct' : 'wrong',
      'correct_responses.0.pattern': answer,
    },
    scorm2004: {
      timestamp: kLocalTime,
      learner_response: response,
      result: won ? 'correct' : 'incorrect',
      'correct_responses.0.pattern': `{case_matters=true}${answer}`,
    },
  }),
});

// A short game: question 2 won, then a number prompt given no number,
// which ends the game at 1/5.
const kShortGame = ['1', '2', 'night', 'x'];
async function playShortGame(page) {
  for (const line of kShortGame) {
    await page.typeLine(line);
  }
  await waitShown(page, '点数=1/5\n');
}

// A case on the platform's own server; `needs`, what of the driver it
// needs beyond a frame, which every case's course shows.
function withPlatform(name, body, needs = []) {
  testNeeding(['framed', 'evaluateTab', 'waitForTab', ...needs], name, async (t) => {
    const platform = await servePlatform();
    t.after(() => platform.close());
    await body(t, platform);
  });
}

// A whole game's exchanges after the opening; how many make half of it,
// and how many end at the question prompt before that.
const kExchanges = dialogue.slice(1);
const kHalf = Math.floor(kExchanges.length / 2);
const kAtPrompt =
  kExchanges.findLastIndex(({shown: next}, index) => index < kHalf && shown(next).endsWith(kChoose)) + 1;

for (const version of kVersions) {
  withPlatform(
    `in a ${version.name} course: a whole game's dialogue, grade, status and interactions, committed, ` +
      'and the session finished when the learner leaves',
    async (t, platform) => {
      const page = await openCourse(platform, version);
      await playWholeGame(page);

      // Before the learner leaves, the platform already holds where to
      // come back to after each commit of the game, and the game's end after
      // the last.
      const held = atCommits(version, (await course(page)).calls);
      const scored = held.findIndex((values) => scoreOf(version, values) !== undefined);
      assert.ok(scored > questionsOf(kExchanges).length, `the score at commit ${scored}`);
      const exit = forVersion(version, {scorm12: 'cmi.core.exit', scorm2004: 'cmi.exit'});
      for (const [index, values] of held.slice(0, scored).entries()) {
        assert.equal(values[exit], 'suspend', `commit ${index}`);
        const [lines, typed, game] = JSON.parse(values['cmi.suspend_data']);
        assert.ok(Array.isArray(lines) && Array.isArray(typed) && game === 1, `commit ${index}`);
      }
      assertHolds(
        held[scored],
        forVersion(version, {
          scorm12: {
            'cmi.core.exit': '',
            'cmi.core.score.raw': '80',
            'cmi.core.lesson_status': 'completed',
            'cmi.suspend_data': nextGame(2),
          },
          scorm2004: {
            'cmi.exit': 'normal',
            'cmi.score.raw': '80',
            'cmi.completion_status': 'completed',
            'cmi.suspend_data': nextGame(2),
          },
        }),
        `commit ${scored}`,
      );

      const {calls} = await leave(page, version);
      assertCalls(version, calls);
      const values = setValues(version, calls);
      assert.deepEqual(
        interactionsOf(values),
        questionsOf(kExchanges).map((question) => expectedInteraction(version, question)),
      );
      // Four questions of five, with no mastery score to pass.
      assertHolds(
        values,
        forVersion(version, {
          scorm12: {
            'cmi.core.score.raw': '80',
            'cmi.core.score.min': '0',
            'cmi.core.score.max': '100',
            'cmi.core.lesson_status': 'completed',
            'cmi.core.exit': '',
            'cmi.suspend_data': nextGame(2),
          },
          scorm2004: {
            'cmi.score.raw': '80',
            'cmi.score.min': '0',
            'cmi.score.max': '100',
            'cmi.score.scaled': '0.8',
            'cmi.success_status': 'unknown',
            'cmi.completion_status': 'completed',
            'cmi.exit': 'normal',
            'cmi.suspend_data': nextGame(2),
          },
        }),
      );
      const [sessionTime, form] = forVersion(version, {
        scorm12: ['cmi.core.session_time', /^\d{2,4}:\d{2}:\d{2}$/],
        scorm2004: ['cmi.session_time', /^PT\d+H\d+M\d+S$/],
      });
      assert.match(values[sessionTime], form);
      // A commit after each question, after the score, and before the
      // session's end.
      const names = calls.map(({name}) => name);
      const commits = names.filter((name) => name === version.calls.commit).length;
      assert.ok(commits >= questionsOf(kExchanges).length + 2, `${commits} commits`);
      for (const [index] of questionsOf(kExchanges).entries()) {
        const last = calls.findLastIndex(
          ({args}) => args[0] === `cmi.interactions.${index}.correct_responses.0.pattern`,
        );
        assert.equal(
          names.slice(last).find((name) => name !== version.calls.setValue),
          version.calls.commit,
        );
      }
      t.diagnostic(`${browserName}, ${version.name}: ${calls.length} calls, ${commits} commits`);
      await page.close();
    },
  );

  withPlatform(
    `in a ${version.name} course the platform's mastery score decides passed or failed`,
    async (t, platform) => {
      for (const [grade, verdict] of [
        [20, 'passed'],
        [40, 'failed'],
      ]) {
        // 1.2's mastery score is out of 100, 2004's passing score scaled.
        const data = forVersion(version, {
          scorm12: {'cmi.student_data.mastery_score': String(grade)},
          scorm2004: {'cmi.scaled_passing_score': String(grade / 100)},
        });
        const page = await openCourse(platform, version, {data});
        await playShortGame(page);
        const {calls} = await course(page);
        assertCalls(version, calls, {finished: false});
        // 1.2 says passed or failed in its status, 2004 in a status of its
        // own.
        assertHolds(
          setValues(version, calls),
          forVersion(version, {
            scorm12: {'cmi.core.score.raw': '20', 'cmi.core.lesson_status': verdict},
            scorm2004: {'cmi.score.raw': '20', 'cmi.completion_status': 'completed', 'cmi.success_status': verdict},
          }),
          `mastery ${grade}`,
        );
        await page.close();
      }
    },
  );

  // The learner goes in the middle of a question and leaves the page for
  // another, which commits what was typed since the last question; or
  // closes the tab outright at a question's prompt, the platform keeping
  // nothing that the closing page sent: what it held before is all there is.
  for (const [how, played, gone, finished] of [
    ['leaves the page mid-game', kHalf, (page) => leave(page, version), true],
    ['closes the tab mid-game', kAtPrompt, (page) => course(page), false],
  ]) {
    withPlatform(
      `in a ${version.name} course a learner who ${how} comes back to the same prompt in another browser, ` +
        "from the platform's data alone",
      async (t, platform) => {
        const first = await openCourse(platform, version);
        const before = await playDialogue(first, kExchanges.slice(0, played));
        const held = await gone(first);
        await first.close();
        assertCalls(version, held.calls, {finished});
        const values = setValues(version, held.calls);
        assertHolds(
          values,
          forVersion(version, {
            scorm12: {'cmi.core.exit': 'suspend', 'cmi.core.lesson_status': 'incomplete'},
            scorm2004: {'cmi.exit': 'suspend', 'cmi.completion_status': 'incomplete'},
          }),
        );
        assert.match(values['cmi.suspend_data'], /^[\x20-\x7e]+$/);

        // A browser of its own, with a profile of its own: nothing of the
        // first but what the platform kept.
        const other = await launchBrowser();
        t.after(() => other.close());
        const entry = forVersion(version, {scorm12: 'cmi.core.entry', scorm2004: 'cmi.entry'});
        const data = {...held.data, [entry]: 'resume'};
        const page = await openCourse(platform, version, {data, on: other});
        await waitShown(page, before);
        assert.equal(await transcript(page), before);
        await playWholeGame(page, {played, expected: before});
        const {calls} = await leave(page, version);
        assertCalls(version, calls);
        const resumed = setValues(version, calls);
        assert.equal(scoreOf(version, resumed), '80');
        // The questions ended before the learner went are not reported
        // again: the next are the game's own, after them.
        const answered = questionsOf(kExchanges.slice(0, played)).length;
        assert.deepEqual(
          interactionsOf(resumed, answered),
          questionsOf(kExchanges)
            .slice(answered)
            .map((question) => expectedInteraction(version, question)),
        );
        await page.close();
      },
    );
  }

  // A launch that is not to be recorded: a finished attempt reopened for
  // review, a preview, an attempt without credit. A 1.2 preview of an
  // attempt not begun says it was only browsed, as 1.2 has the platform say
  // it: Moodle takes an attempt that ends "not attempted" for a completed one.
  for (const [launch, data, said, browsed = {}] of [
    [
      'a finished attempt reopened for review',
      forVersion(version, {
        scorm12: {'cmi.core.lesson_mode': 'review', 'cmi.core.lesson_status': 'completed', 'cmi.core.score.raw': '80'},
        scorm2004: {'cmi.mode': 'review', 'cmi.completion_status': 'completed', 'cmi.score.raw': '80'},
      }),
      '終わった受験の復習なので、ここで遊んだ結果は記録されません。',
    ],
    [
      'a preview',
      forVersion(version, {scorm12: {'cmi.core.lesson_mode': 'browse'}, scorm2004: {'cmi.mode': 'browse'}}),
      'プレビューなので、ここで遊んだ結果は記録されません。',
      forVersion(version, {scorm12: {'cmi.core.lesson_status': 'browsed'}, scorm2004: {}}),
    ],
    [
      'an attempt without credit',
      forVersion(version, {scorm12: {'cmi.core.credit': 'no-credit'}, scorm2004: {'cmi.credit': 'no-credit'}}),
      '評点に数えない受験なので、ここで遊んだ結果は記録されません。',
    ],
  ]) {
    withPlatform(
      `in a ${version.name} course ${launch} plays to its end, says once that it is not recorded, ` +
        'and changes nothing that the platform holds',
      async (t, platform) => {
        const page = await openCourse(platform, version, {data});
        await playShortGame(page);
        assert.equal(await notice(page), said);
        await page.typeLine('');
        await waitEnded(page);
        // The session begun and finished, and between them reads and no
        // more than a preview's status: nothing committed.
        const {calls} = await leave(page, version);
        assertCalls(version, calls);
        assert.deepEqual(setValues(version, calls), browsed);
        assert.deepEqual(
          [...new Set(calls.map(({name}) => name))].filter((name) => name !== version.calls.setValue).sort(),
          [version.calls.initialize, version.calls.getValue, version.calls.finish].sort(),
        );
        await page.close();
      },
    );
  }

  // What a preview left is a fresh attempt still, which the next launch
  // begins and grades.
  withPlatform(
    `in a ${version.name} course a launch after a preview begins the attempt and grades it`,
    async (t, platform) => {
      const preview = await openCourse(platform, version, {
        data: forVersion(version, {scorm12: {'cmi.core.lesson_mode': 'browse'}, scorm2004: {'cmi.mode': 'browse'}}),
      });
      await playShortGame(preview);
      const {data} = await leave(preview, version);
      await preview.close();
      const mode = forVersion(version, {scorm12: 'cmi.core.lesson_mode', scorm2004: 'cmi.mode'});
      const page = await openCourse(platform, version, {data: {...data, [mode]: 'normal'}});
      await playShortGame(page);
      const {calls} = await leave(page, version);
      assertCalls(version, calls);
      const status = forVersion(version, {scorm12: 'cmi.core.lesson_status', scorm2004: 'cmi.completion_status'});
      const first = calls.find(({name, args}) => name === version.calls.setValue && args[0] === status);
      assert.equal(first.args[1], 'incomplete');
      assertHolds(
        setValues(version, calls),
        forVersion(version, {
          scorm12: {'cmi.core.score.raw': '20', 'cmi.core.lesson_status': 'completed'},
          scorm2004: {'cmi.score.raw': '20', 'cmi.completion_status': 'completed'},
        }),
      );
      await page.close();
    },
  );

  // Two games in one attempt, the second worse than the first, then a
  // later session of the same attempt, worse again.
  withPlatform(
    `in a ${version.name} course playing again never lowers the attempt's score or status, ` +
      "and each game's questions are recorded as its own",
    async (t, platform) => {
      const page = await openCourse(platform, version);
      await playWholeGame(page);
      await page.typeLine('');
      await waitReady(page);
      await playShortGame(page);
      const first = await leave(page, version);
      await page.close();
      assertCalls(version, first.calls);
      const values = setValues(version, first.calls);
      assertHolds(
        values,
        forVersion(version, {
          scorm12: {'cmi.core.score.raw': '80', 'cmi.core.lesson_status': 'completed', 'cmi.core.exit': ''},
          scorm2004: {'cmi.score.raw': '80', 'cmi.completion_status': 'completed', 'cmi.exit': 'normal'},
        }),
      );
      const games = questionsOf(kExchanges);
      assert.deepEqual(interactionsOf(values), [
        ...games.map((question) => expectedInteraction(version, question, 1)),
        expectedInteraction(version, {number: 2, response: 'night', won: true, answer: 'night'}, 2),
      ]);

      // The attempt again, not to be resumed: its next game is the third.
      const again = await openCourse(platform, version, {data: first.data});
      await playShortGame(again);
      const {calls} = await leave(again, version);
      const later = setValues(version, calls);
      assertHolds(
        later,
        forVersion(version, {
          scorm12: {'cmi.core.score.raw': '80', 'cmi.core.lesson_status': 'completed'},
          scorm2004: {'cmi.score.raw': '80', 'cmi.completion_status': 'completed'},
        }),
      );
      assert.deepEqual(interactionsOf(later, games.length + 1), [
        expectedInteraction(version, {number: 2, response: 'night', won: true, answer: 'night'}, 3),
      ]);
      await again.close();
    },
  );

  for (const [layout, where, needs] of [
    ['frames', 'two frames below the course', []],
    ['window', 'in a window the course opened', ['opened']],
  ]) {
    withPlatform(
      `in a ${version.name} course the activity ${where} finds the platform and reports to it`,
      async (t, platform) => {
        const page = await openCourse(platform, version, {layout});
        await playShortGame(page);
        const {calls} = await leave(page, version);
        assertCalls(version, calls);
        assert.equal(scoreOf(version, setValues(version, calls)), '20');
        await page.close();
      },
      needs,
    );
  }

  withPlatform(
    `in a ${version.name} course a refused commit is said once, the game goes on, and a later commit makes it good`,
    async (t, platform) => {
      // The commit after the status at the start and the one after the
      // first question.
      const page = await openCourse(platform, version, {refusedCommits: 2});
      await playShortGame(page);
      assert.equal(await notice(page), '学習システムが結果を受け取りませんでした。次の記録のときにもう一度送ります。');
      await page.typeLine('');
      await waitEnded(page);
      const {calls, data} = await leave(page, version);
      assertCalls(version, calls, {refused: 2});
      // What the platform keeps after the later commits.
      assert.equal(scoreOf(version, data), '20');
      assert.equal(data['cmi.interactions.0.id'], 'game-1-question-2');
      assert.equal(data['cmi.interactions.0.result'], 'correct');
      await page.close();
    },
  );
}

// SCORM 1.2 keeps 4,096 characters of suspend data and 255 of a
// response: a few long lines of Japanese outgrow both.
withPlatform(
  'in a SCORM 1.2 course a game that outgrows the suspend data plays on and reports its score, and a long line ' +
    'is cut to what the response takes',
  async (t, platform) => {
    const version = kVersions.find(({folder}) => folder === 'scorm12');
    const page = await openCourse(platform, version);
    const long = 'あ'.repeat(700);
    // Question 2 won and kept, then question 11 lost to long lines, each
    // put in the input at once, as an input method commits it.
    for (const line of ['1', '2', 'night', '11', ...Array(5).fill(long)]) {
      await page.evaluate((text) => {
        document.getElementById('line').value = text;
      }, line);
      await page.typeLine('');
    }
    await waitShown(page, 'answer is "butter"\n\n' + kChoose);
    await page.typeLine('x');
    await waitShown(page, '点数=1/5\n');
    const {calls} = await leave(page, version);
    assertCalls(version, calls);
    const values = setValues(version, calls);
    assert.equal(values['cmi.core.score.raw'], '20');
    assert.equal(values['cmi.interactions.1.student_response'], long.slice(0, 255));
    // Kept while it fitted, then given up before the game's end for a
    // fresh game next time.
    const scored = calls.findIndex(
      ({name, args}) => name === version.calls.setValue && args[0] === 'cmi.core.score.raw',
    );
    const kept = calls
      .slice(0, scored)
      .filter(({name, args}) => name === version.calls.setValue && args[0] === 'cmi.suspend_data')
      .map(({args}) => args[1]);
    assert.ok(kept.every((data) => data.length <= 4096));
    assert.ok(kept.some((data) => JSON.parse(data)[0].includes('night')));
    assert.equal(kept.at(-1), nextGame(2));
    await page.close();
  },
);

test("the package's page on its own, with no platform, plays as the page does and logs nothing", async (t) => {
  const platform = await servePlatform();
  t.after(() => platform.close());
  const page = await browser().open(`${platform.origin}/${kVersions[0].folder}/peruko-quiz.html`, {watch: true});
  await waitReady(page);
  await playShortGame(page);
  assert.deepEqual(await page.problems(), {violations: [], errors: []});
  assert.equal(await notice(page), '');
  await page.close();
});
