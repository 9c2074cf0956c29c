// The page: a terminal panel for each program of the list, the one that
// the address names shown.  The modules: load.js fetches and compiles a
// program, wasi.js runs it, input.js queues what is typed for it,
// panel.js is its terminal, session.js the session's controls, address.js
// the addresses, worker.js keeps the page offline; picture.js and
// hints.js, loaded once a run has input, draw its result and say what its
// words and values mean, and series.js, loaded when a series is first
// asked for, runs the program over a list of inputs.  The panels
// are in the page as the build wrote them (first.js, inline, has shown the
// one addressed), all of them before this script's element.
import { addressed, route } from './address.js';
import { compile } from './load.js';
import { Panel } from './panel.js';
import { keepOffline } from './worker.js';

// The whole style sheet, which index.html fetched but kept for print: the
// picture's rules beside what the inline style has, and all of it where
// the host's policy refused the inline style (its header without the
// hashes that the page's policy names).
document.querySelector('link[rel="stylesheet"]').media = 'all';

const [shown] = addressed();
const panels = new Map();
let addressedLoad = null;
for (const link of document.querySelectorAll('.programs a')) {
  const name = link.hash.slice(1);
  if (name === shown) addressedLoad = compile(name); // at once; the panel tells a failure
  panels.set(name, new Panel(name));
}

window.addEventListener('hashchange', () => route(panels));
route(panels);

// Its install, which fetches the whole folder, waits for the page's load
// and for the program addressed.
const loaded = new Promise((resolve) => {
  if (document.readyState === 'complete') resolve();
  else window.addEventListener('load', resolve, { once: true });
});
Promise.allSettled([loaded, addressedLoad]).then(keepOffline);
