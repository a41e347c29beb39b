// Exercises in the page: ?exercise=URL opens an exercise file (a relative or
// same-origin URL) as `endplate FILE` does, ?seed=N starts the stream from N
// as `endplate --seed N` does; the exercise's title becomes the page's
// title, and the exercises that come with the page are listed in it. Loaded
// after page.js, before the program.
(function () {
  const settings = new URLSearchParams(window.location.search);
  const Module = window.Module;
  const status = document.getElementById('status');
  const say = (text) => { if (status) status.textContent = text; };
  const firstLine = '# endplate exercise 1';
  const exercisePath = '/exercise.endplate';

  // A URL of this page's own origin, or null.
  function sameOrigin(text) {
    try {
      const url = new URL(text, window.location.href);
      return url.origin === window.location.origin ? url : null;
    } catch (e) {
      return null;
    }
  }

  // The title line of an exercise's text, or null.
  function titleOf(text) {
    const lines = text.split('\n');
    if (lines[0].trim() !== firstLine) return null;
    for (const line of lines) {
      const m = /^\s*title\s+(.+?)\s*$/.exec(line);
      if (m) return m[1];
    }
    return null;
  }

  // The program's arguments, as the native program takes them.
  const seed = settings.get('seed');
  if (seed !== null) {
    if (/^[0-9]{1,20}$/.test(seed) && BigInt(seed) < (1n << 64n)) {
      Module.arguments.push('--seed', seed);
    } else {
      say('?seed= takes a whole number from 0 to 18446744073709551615; the page starts without it.');
    }
  }

  const wanted = settings.get('exercise');
  if (wanted !== null) {
    const url = sameOrigin(wanted);
    if (!url) {
      say('?exercise= takes a relative or same-origin URL; the page starts without an exercise.');
    } else {
      Module.preRun.push(() => {
        Module.addRunDependency('exercise');
        fetch(url).then((response) => {
          if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
          return response.arrayBuffer();
        }).then((bytes) => {
          const text = new TextDecoder().decode(bytes);
          const title = titleOf(text);
          if (title) document.title = title + ' \u2013 Endplate';
          Module.FS.writeFile(exercisePath, new Uint8Array(bytes));
          // The array the program takes its arguments from at start-up.
          Module.arguments.push(exercisePath);
        }).catch((e) => {
          say('The exercise ' + wanted + ' could not be fetched (' + e.message + '); the page starts without it.');
        }).finally(() => Module.removeRunDependency('exercise'));
      });
    }
  }

  // The exercises that come with the page, each a link that opens it.
  function listExercises() {
    const header = document.querySelector('header');
    if (!header) return;
    fetch('exercises/index.json').then((r) => (r.ok ? r.json() : [])).then((names) =>
      Promise.all(names.map((name) =>
        fetch('exercises/' + name).then((r) => (r.ok ? r.text() : '')).then((text) => ({name, title: titleOf(text) || name}))))
    ).then((exercises) => {
      if (exercises.length === 0) return;
      const nav = document.createElement('nav');
      nav.id = 'exercises';
      nav.setAttribute('aria-label', 'Exercises');
      nav.append('Exercises: ');
      exercises.forEach(({name, title}, i) => {
        const link = document.createElement('a');
        const params = new URLSearchParams(window.location.search);
        params.set('exercise', 'exercises/' + name);
        link.href = '?' + params.toString();
        link.textContent = title;
        link.style.color = '#80c0ff';
        if (i > 0) nav.append(' \u00b7 ');
        nav.append(link);
      });
      header.append(nav);
    }).catch(() => {});
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', listExercises);
  else listExercises();
})();
