// Exercises in the page: ?exercise=URL opens an exercise file (a relative or
// same-origin URL) as `endplate FILE` does, ?seed=N starts the stream from N
// as `endplate --seed N` does; the exercise's title becomes the page's
// title, and the exercises that come with the page are listed in it, with a
// file picker that opens an exercise or a saved session from the student's
// disk (the page reloads with ?open=file). Loaded after page.js, before the
// program.
(function () {
  const settings = new URLSearchParams(window.location.search);
  const Module = window.Module;
  // The page did not start the program (it said why): nothing to open.
  if (!Module) return;
  const status = document.getElementById('status');
  const say = (text) => { if (status) status.textContent = text; };
  const firstLine = '# endplate exercise 1';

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

  // Writes a file the program opens as `endplate FILE`: for a saved session
  // of an exercise, the exercise beside it, fetched from the page's own
  // exercises.
  function openFile(name, bytes) {
    const text = new TextDecoder().decode(bytes);
    const title = titleOf(text);
    if (title) document.title = title + ' \u2013 Endplate';
    Module.FS.mkdirTree('/opened');
    const safe = name.replace(/[^A-Za-z0-9._-]/g, '_') || 'opened';
    Module.FS.writeFile('/opened/' + safe, new Uint8Array(bytes));
    // The array the program takes its arguments from at start-up.
    Module.arguments.push('/opened/' + safe);
    const exercise = /^exercise\s+([A-Za-z0-9._-]+)\s*$/m.exec(text);
    if (!text.startsWith('# endplate session') || !exercise) return Promise.resolve();
    return fetch('exercises/' + exercise[1]).then((r) => (r.ok ? r.arrayBuffer() : null)).then((found) => {
      if (found) Module.FS.writeFile('/opened/' + exercise[1], new Uint8Array(found));
    });
  }

  function whenStarting(work) {
    Module.preRun.push(() => {
      Module.addRunDependency('exercise');
      work().finally(() => Module.removeRunDependency('exercise'));
    });
  }

  // A file chosen with the page's file picker comes back after a reload of
  // the page, kept for this tab only.
  const storageKey = 'endplate.opened';
  const picked = settings.get('open') === 'file' ? sessionStorage.getItem(storageKey) : null;
  if (picked) {
    const {name, text} = JSON.parse(picked);
    whenStarting(() => openFile(name, new TextEncoder().encode(text)).catch((e) => say(e.message)));
  }

  const wanted = picked ? null : settings.get('exercise');
  if (wanted !== null) {
    const url = sameOrigin(wanted);
    if (!url) {
      say('?exercise= takes a relative or same-origin URL; the page starts without an exercise.');
    } else {
      whenStarting(() => fetch(url).then((response) => {
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then((bytes) => openFile(url.pathname.slice(url.pathname.lastIndexOf('/') + 1), bytes)).catch((e) => {
        say('The exercise ' + wanted + ' could not be fetched (' + e.message + '); the page starts without it.');
      }));
    }
  }

  // An exercise or a saved session from the student's disk (the file picker,
  // or a file dropped on the page): the page opens again with it, as
  // `endplate FILE` opens it. Anything else is refused with a message.
  function openFromDisk(file) {
    file.text().then((text) => {
      if (!text.startsWith(firstLine) && !text.startsWith('# endplate session')) {
        say(`'${file.name}' is not an Endplate exercise or session file, so nothing has changed.`);
        return;
      }
      sessionStorage.setItem(storageKey, JSON.stringify({name: file.name, text}));
      const params = new URLSearchParams(window.location.search);
      params.delete('exercise');
      params.set('open', 'file');
      window.location.search = params.toString();
    });
  }
  window.endplateOpenFile = openFromDisk;

  // The exercises that come with the page, each a link that opens it, and a
  // file picker, folded into one line of the header so that the page keeps
  // its layout while the list arrives.
  function listExercises() {
    const header = document.querySelector('header');
    if (!header) return;
    const nav = document.createElement('details');
    nav.id = 'exercises';
    const summary = document.createElement('summary');
    summary.textContent = 'Exercises, and opening a file';
    nav.append(summary);
    const list = document.createElement('ul');
    nav.append(list);
    // An exercise or a saved session from the student's own disk.
    const label = document.createElement('label');
    label.append('Open an exercise or a saved session: ');
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'open-file';
    input.accept = '.endplate,.txt';
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (file) openFromDisk(file);
    });
    label.append(input);
    nav.append(label);
    // In the header's one line, after the help: the picture keeps its room.
    const help = document.getElementById('help');
    if (help) help.after(nav);
    else header.append(nav);
    fetch('exercises/index.json').then((r) => (r.ok ? r.json() : [])).then((names) =>
      Promise.all(names.map((name) =>
        fetch('exercises/' + name).then((r) => (r.ok ? r.text() : '')).then((text) => ({name, title: titleOf(text) || name}))))
    ).then((exercises) => {
      for (const {name, title} of exercises) {
        const link = document.createElement('a');
        const params = new URLSearchParams(window.location.search);
        params.delete('open');
        params.set('exercise', 'exercises/' + name);
        link.href = '?' + params.toString();
        link.textContent = title;
        link.style.color = '#80c0ff';
        const item = document.createElement('li');
        item.append(link);
        list.append(item);
      }
    }).catch(() => {});
  }
  listExercises();
})();
