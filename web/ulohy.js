// The page: a terminal panel for each program of the list, the one that
// the address names shown.  The modules: load.js fetches and compiles a
// program, wasi.js runs it, input.js queues what is typed for it,
// panel.js is its terminal, session.js the session's controls, address.js
// the addresses, worker.js keeps the page offline; picture.js, loaded
// when a run ends, draws its result, and series.js, loaded when a series
// is first asked for, runs the program over a list of inputs.
import { addressed, route } from './address.js';
import { compile } from './load.js';
import { Panel } from './panel.js';
import { keepOffline } from './worker.js';

const panels = new Map();
for (const link of document.querySelectorAll('.programs a')) {
  const name = link.hash.slice(1);
  if (name === addressed()[0]) compile(name).catch(() => {}); // at once; the panel tells a failure
  const what = link.parentElement.querySelector('.what').textContent.replace(/\s+/g, ' ');
  const panel = new Panel(name, what);
  panels.set(name, panel);
  document.getElementById('panels').append(panel.node);
}

window.addEventListener('hashchange', () => route(panels));
route(panels);

// Its install, which fetches the whole folder, waits for the page's load.
window.addEventListener('load', keepOffline);
