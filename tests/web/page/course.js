// A course's page of a learning platform, as the page's cases serve it: the
// platform's SCORM run time (scorm-again) as window.API or API_1484_11, with
// the attempt's data loaded, every call the activity makes kept with its
// result and the run time's error code, and the activity shown in a frame,
// in a frame inside a frame, or in a window that the course opens. Its
// options come from the element #options, as the cases' server writes it.
'use strict';

(() => {
  const options = JSON.parse(document.getElementById('options').textContent);
  const api = new window[options.runTime]({logLevel: 5});
  api.loadFromFlattenedJSON(options.data);
  const calls = [];
  // A platform that refuses the activity's first commits.
  let refusals = options.refusedCommits;
  for (const name of Object.values(options.calls)) {
    const original = api[name].bind(api);
    api[name] = (...args) => {
      const refused = name === options.calls.commit && refusals > 0;
      refusals -= refused ? 1 : 0;
      const result = String(refused ? 'false' : original(...args));
      calls.push({name, args, result, error: refused ? 'refused' : String(api[options.lastErrorCall]())});
      return result;
    };
  }
  window[options.api] = api;

  let activity;
  if (options.layout === 'window') {
    activity = open(options.launch, 'activity');
  } else {
    const frame = document.createElement('iframe');
    frame.src =
      options.layout === 'frames' ? `/middle.html?launch=${encodeURIComponent(options.launch)}` : options.launch;
    frame.title = 'Activity';
    document.body.append(frame);
    activity = frame.contentWindow;
  }

  window.course = {
    calls: () => calls.slice(),
    // What the platform keeps of the attempt, element by element.
    data: () => api.getFlattenedCMI(),
    // The learner leaves the activity: the platform shows another page in
    // its place.
    leave() {
      activity.location.href = '/left.html';
    },
  };
})();
