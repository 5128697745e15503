// The launch's page: the learning platform that the game's page, in its
// frame, finds above it, as a SCORM package finds its platform's. The game
// reports each question and each game to this SCORM 2004 run time
// (scorm-again), which keeps the attempt, and each commit goes to the tool
// with the launch's own token; the tool posts the score to the platform's
// gradebook. What the game reports and when is the page's own concern;
// nothing here knows the game's rules.
'use strict';

(() => {
  const kStored = 'peruko-quiz-lti-launch';
  const status = (text) => {
    const shown = document.getElementById('status');
    shown.textContent = text;
    shown.hidden = false;
  };

  // The launch's token came in the address's fragment; the tab keeps it, so
  // that a reload plays on, and the address shows it no more.
  function launchToken() {
    const given = location.hash.slice(1);
    try {
      if (given) {
        sessionStorage.setItem(kStored, given);
      }
      return given || sessionStorage.getItem(kStored);
    } catch {
      return given;
    } finally {
      if (given) {
        history.replaceState(null, '', location.pathname);
      }
    }
  }

  async function start() {
    const token = launchToken();
    if (!token) {
      status('学習システムのページから開いてください。');
      return;
    }
    let attempt;
    try {
      const answer = await fetch('attempt', {headers: {Authorization: `Bearer ${token}`}, cache: 'no-store'});
      if (!answer.ok) {
        throw new Error(String(answer.status));
      }
      attempt = await answer.json();
    } catch {
      status('この起動の期限が切れたか、ツールに届きませんでした。学習システムのページからもう一度開いてください。');
      return;
    }
    // Only the score and the statuses go to the tool: what the gradebook
    // takes. Every other element stays in the run time for the page.
    const api = new window.Scorm2004API({
      lmsCommitUrl: 'commit',
      dataCommitFormat: 'json',
      autocommit: false,
      terminationCommitContentType: 'application/json',
      logLevel: 5,
      requestHandler: (commit) => ({
        ltik: token,
        cmi: {
          score: commit.cmi.score,
          completion_status: commit.cmi.completion_status,
          success_status: commit.cmi.success_status,
        },
      }),
    });
    const data = {'cmi.mode': attempt.mode, 'cmi.credit': attempt.credit, 'cmi.entry': 'ab-initio'};
    if (typeof attempt.score === 'number') {
      Object.assign(data, {'cmi.score.raw': String(attempt.score), 'cmi.score.min': '0', 'cmi.score.max': '100'});
    }
    api.loadFromFlattenedJSON(data);
    window.API_1484_11 = api;
    const frame = document.getElementById('game');
    frame.src = 'game/peruko-quiz.html';
    frame.hidden = false;
    frame.addEventListener('load', () => frame.focus());
  }

  addEventListener('DOMContentLoaded', start);
})();
