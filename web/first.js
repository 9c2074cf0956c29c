// The first paint's script, inline in index.html after the panels, allowed
// by its hash in the page's policy: it runs as the page is parsed, before
// the page's modules have come.  It shows the panel that the address names,
// its program's first output already in it (the build wrote it there), and
// focuses its input line right after the first frame, so that typing goes
// there at once; asks for that program's WebAssembly, which load.js takes;
// and echoes each line entered before the panel's own script has come, as
// the panel does, which the panel then hands to its program.  Where the
// page's modules cannot be had, as a new build has replaced them, it loads
// that build (stale.js).
import { addressed, show } from './address.js';
import { entersLine } from './input.js';
import { reloadIfReplaced } from './stale.js';

const [name] = addressed();
const panel = show(name);
if (panel) {
  for (const control of panel.querySelectorAll('.line :disabled')) control.disabled = false;
  // Not before: the focus would lay out the page, and the input line's
  // first layout would cost the first frame a third of its time.
  requestAnimationFrame(() => setTimeout(() => panel.querySelector('input').focus()));
  const file = panel.dataset.wasm;
  self.firstFetch = { file, response: fetch(file) };
  self.firstFetch.response.catch(() => {}); // load.js tells a failure
}

addEventListener('error', (event) => {
  if (event.target instanceof HTMLScriptElement) reloadIfReplaced();
}, true);

// A line entered, by Enter or its button; left to the panel's script once
// it has come, which handles the event first.
function entered(line) {
  const input = line.querySelector('input');
  const echo = document.createElement('span');
  echo.className = echo.dataset.kind = 'in';
  echo.textContent = `${input.value}\n`;
  line.closest('.panel').querySelector('.transcript').append(echo);
  input.value = '';
}
document.addEventListener('keydown', (event) => {
  if (event.defaultPrevented || !entersLine(event) || !event.target.matches('.line input')) return;
  event.preventDefault();
  entered(event.target.parentElement);
});
document.addEventListener('click', (event) => {
  const button = event.target.closest('.line button');
  if (!event.defaultPrevented && button) entered(button.parentElement);
});
