// The page's addresses: the fragment names the program shown, so that a
// link can open one, and may give its input, typed once:
// #program:input, the input percent-encoded, a final U+0004 ending it; or
// a series of inputs, each run once (series.js): #program;input;input...
// Whatever comes from an address is input, never code or markup.

const encoder = /* @__PURE__ */ new TextEncoder(); // first.js needs none
export const longest = 4096; // bytes of input, UTF-8

// Whether text, typed with its line ends, fits in an address.
export const fits = (text) => encoder.encode(text).length <= longest;

// Why no address can hold text, named `what`: a lone half of a UTF-16
// pair (pasted, it may be), which encodeURIComponent refuses; or ''.
export const unwritable = (text, what) =>
  (/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text)
    ? `${what} má neplatný znak (polovinu dvojice UTF-16, nejspíš z vloženého textu), adresa ho zapsat nedokáže; ` +
      'žádný odkaz nevznikl.'
    : '');

// The program that the address names, and the input or the series' row of
// inputs it may give (whichever of : and ; comes first).
export const addressed = () => {
  const [name, mark, rest] = location.hash.slice(1).split(/([:;])(.*)/s);
  return [name, mark === ':' ? rest : undefined, mark === ';' ? rest : undefined];
};

// The input an address gives a program: the lines typed with Enter, then
// `last`, typed before the end of the input where the address ends it; or
// `refused`, the sentence that says why it gives none.
export function given(name, raw) {
  let text = null;
  try {
    text = decodeURIComponent(raw);
  } catch {
    // refused below
  }
  const ended = text?.endsWith('\x04');
  const typed = ended ? text.slice(0, -1) : `${text}\n`;
  const refused =
    name === 'rootdemo' ? 'Program rootdemo nic nečte, vstup z adresy nedostal.'
      : text === null ? 'Vstup v adrese je chybně zapsaný, program nedostal nic.'
        : !fits(typed) ? `Vstup v adrese je delší než ${longest} bajtů, program nedostal nic.`
          : '';
  if (refused) return { refused };
  const lines = typed.split('\n');
  const last = lines.pop();
  return { lines, last, ended };
}

// The address that opens a program and types `typed` again, ended as the
// run's input was; without a pasted U+0004 ending the last line, which
// would end it.
export function addressOf(name, typed, ended) {
  const text = ended ? `${typed}\x04` : typed.slice(0, -1).replace(/\x04+$/, '');
  return `${location.href.split('#')[0]}#${name}${typed || ended ? `:${encodeURIComponent(text)}` : ''}`;
}

// Shows the panel of the program `name`, or none, and gives it.  A page
// without script shows the panel that the address names by its target
// (index.html's style), an element whose id is the fragment; a page that
// shows panels itself removes the targets, as the browser would scroll to
// one, and move the focus there, at each new fragment.
export function show(name) {
  for (const target of document.querySelectorAll('.target[id]')) target.removeAttribute('id');
  let shown = null;
  for (const panel of document.querySelectorAll('.panel')) {
    panel.hidden = panel.id !== `program-${name}`;
    if (!panel.hidden) shown = panel;
  }
  for (const link of document.querySelectorAll('.programs a')) {
    if (link.hash === `#${name}`) link.setAttribute('aria-current', 'true');
    else link.removeAttribute('aria-current');
  }
  return shown;
}

// Shows the panel that the address names (panels: the Map of each
// program's), typing its input once for each address.
export function route(panels) {
  const hash = location.hash.slice(1);
  const [name, raw, row] = addressed();
  show(name);
  const panel = panels.get(name);
  document.getElementById('adresa').textContent =
    hash && !panel ? 'Program, který adresa jmenuje, tu není.' : '';
  if (!panel) return;
  const fresh = (raw ?? row) !== undefined && panel.address !== hash;
  if (fresh) panel.address = hash;
  if (fresh && raw !== undefined) panel.replay(given(name, raw));
  else if (!panel.run) panel.start();
  if (fresh && row !== undefined) panel.openSeries(row);
  // The focus scrolls the page only where the control is out of view; the
  // whole panel brought into view would scroll one taller than the window
  // up to its top.
  (panel.input.disabled ? panel.again : panel.input).focus();
}
