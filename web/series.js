// A series: one program run over a list of inputs, one run a line, each
// from the program's start, given its line and Enter and then the end of
// the input, as a new run typed that line and then Ctrl+D.  Shown as a
// table of the values that each run printed, as printed, and one picture
// of them all (picture.js); copied as tab-separated text, saved as CSV,
// and linked as #program;input;input;... with each input percent-encoded.
// Its worksheet (worksheet.js) prints the inputs as problems, and its
// table and picture as their key.  Loaded when a series is first asked
// for, with its style sheet (series.css); the page lends it its loader,
// its input queue, its limit of an address's input and its clipboard and
// file, and its check of what an address can hold (`page`), which would
// otherwise be a chunk of their own.

const most = 50; // inputs
const encoder = new TextEncoder();

// Each program's columns, and the printed text of its values in a run's
// output (undefined where it printed none).
const programs = {
  vrh: [['Dolet (m)', 'Výška (m)'],
    (out) => /vzdalenosti (\S+) metru a dosahne maximalni vysky (\S+) metru/.exec(out)?.slice(1) ?? []],
  rootsolve: [['x1', 'x2'], (out) => /^x1=(.*)\nx2=(.*)$/m.exec(out)?.slice(1) ?? []],
  operace: [['Součet', 'Rozdíl', 'Součin', 'Podíl'], (out) => [...out.matchAll(/=(.*)$/gm)].map((m) => m[1])],
};

// The quick fill each program's form starts with: x in the pattern
// stepped from the first number to the second by the third.
const fills = { vrh: ['20 x', 15, 75, 15], rootsolve: ['1 -4 x', 2, 6, 1], operace: ['7 x', -2, 2, 1] };

// An element; its role, and a cell's label (data-label), as attributes.
function el(tag, { role, label, ...props } = {}, ...children) {
  const e = Object.assign(document.createElement(tag), props);
  if (role) e.setAttribute('role', role);
  if (label) e.dataset.label = label;
  e.append(...children);
  return e;
}

// The style sheet, which index.html names (its hashed name), taken once;
// nothing is shown before it has come, or failed.
let styled;
const style = () => (styled ??= new Promise((resolve) => {
  const link = document.getElementById('rada-styl').content.firstChild;
  link.onload = link.onerror = resolve;
  document.head.append(link);
}));

// Why a list of inputs is not run, or ''.  at: how an input is named.
function refusal(inputs, page, at) {
  const long = inputs.findIndex((input) => !page.fits(`${input}\n`));
  if (inputs.length > most) return `Řada smí mít nejvýš ${most} vstupů, tato jich má ${inputs.length}; nic se nespustilo.`;
  return long >= 0 ? `${at(long + 1)} je i s Enterem delší než ${page.longest} bajtů; nic se nespustilo.` : '';
}

// The inputs of an address's row (#program;row), or the sentence that
// refuses it: a `;` in an input is %3B, so the row splits before decoding.
function given(name, row, page) {
  if (!programs[name]) return { refused: `Program ${name} nic nečte, řadu vstupů pro něj spustit nejde.` };
  let inputs;
  try {
    inputs = row.split(';').map(decodeURIComponent);
  } catch {
    return { refused: 'Řada v adrese je chybně zapsaná; nic se nespustilo.' };
  }
  const refused = inputs.some((input) => /[\n\r]/.test(input))
    ? 'Vstup řady v adrese má víc řádků; nic se nespustilo.'
    : inputs.includes('') ? 'Řada v adrese má prázdný vstup; nic se nespustilo.'
      : refusal(inputs, page, (n) => `Vstup ${n} řady v adrese`);
  return refused ? { refused } : { inputs };
}

// One run from the program's start: a new instance on its own input.
async function runOnce(page, name, input) {
  const queue = new page.Input();
  queue.add(encoder.encode(`${input}\n`));
  queue.end();
  const decoder = new TextDecoder();
  let out = '';
  await page.runProgram(await page.compile(name), queue, (fd, bytes) => {
    if (fd === 1) out += decoder.decode(bytes, { stream: true });
  });
  return { input, out };
}

// Text for a spreadsheet: tab-separated (a field with a tab, a line end or
// a quote in quotes, as spreadsheets copy one), or CSV: each field quoted,
// separated by semicolons (the list separator of the Czech locale, whose
// decimal mark is the comma), lines ended CR LF, after a byte order mark,
// without which Excel does not read UTF-8.
const quoted = (field) => `"${field.replaceAll('"', '""')}"`;
const tsv = (rows) => rows.map((row) => row.map((f) => (/[\t\n\r"]/.test(f) ? quoted(f) : f)).join('\t')).join('\n') + '\n';
const csv = (rows) => `\uFEFF${rows.map((row) => row.map(quoted).join(';')).join('\r\n')}\r\n`;

// The series' part of a panel, made at its first use.
function build(panel, page) {
  const { name } = panel;
  const id = `${name}-rada`;
  // The pattern, then the whole numbers from, to and step, each inside
  // its label.
  const fill = ['Vzor s x', 'Od', 'Do', 'Krok'].map((label, i) => {
    const input = el('input', { type: i ? 'number' : 'text', value: fills[name][i] });
    if (i) input.step = 1;
    return el('label', {}, label, input);
  });
  const list = el('textarea', { id, rows: 5, spellcheck: false, autocomplete: 'off' });
  const say = el('p', { className: 'status', role: 'status' });
  const result = el('div');
  const part = el('div', { className: 'series-part', id: `${id}-cast` },
    el('form', { className: 'fill' }, ...fill, el('button', { type: 'submit', textContent: 'Doplnit' })),
    el('label', { htmlFor: id, textContent: 'Vstupy, jeden na řádek (prázdné řádky se vynechají)' }), list,
    el('p', { className: 'buttons' }, el('button', { type: 'button', textContent: 'Spustit řadu' })),
    say, result);
  panel.seriesButton.parentElement.after(part);
  panel.seriesButton.setAttribute('aria-controls', part.id);

  const [template, from, to, step] = fill.map((label) => label.lastChild);
  part.querySelector('form').addEventListener('submit', (event) => {
    event.preventDefault();
    const [a, b, c] = [from, to, step].map((input) => Number(input.value));
    const count = Math.floor((b - a) / c) + 1;
    if (![a, b, c].every(Number.isInteger) || !(count >= 1 && count <= most) || !template.value.includes('x')) {
      say.textContent = `Doplnit lze celá čísla od, do a krok, která dají 1 až ${most} vstupů, do vzoru s x.`;
      return;
    }
    say.textContent = '';
    list.value = Array.from({ length: count }, (_, i) => template.value.replaceAll('x', `${a + i * c}`)).join('\n');
  });
  const series = { part, list, say, result, run: null };
  part.querySelector('.buttons button').addEventListener('click', () => {
    const inputs = list.value.split('\n').filter((line) => line !== '');
    const refused = inputs.length === 0 ? 'Řada nemá žádný vstup.' : refusal(inputs, page, (n) => `Vstup ${n}`);
    if (refused) {
      result.replaceChildren();
      say.textContent = refused;
    } else {
      run(panel, page, series, inputs);
    }
  });
  return series;
}

// Runs the inputs one after another, in order, then shows the table and
// the picture together, so that nothing moves once it is shown.
async function run(panel, page, series, inputs) {
  const token = {};
  series.run = token;
  series.result.replaceChildren();
  series.say.textContent = 'Řada běží…';
  const picture = import('./picture.js').catch((error) => error);
  const runs = [];
  try {
    for (const input of inputs) {
      runs.push(await runOnce(page, panel.name, input));
      if (series.run !== token) return;
    }
  } catch (error) {
    if (series.run === token) series.say.textContent = `Řadu se nepodařilo spustit: ${error.message ?? error}.`;
    return;
  }
  const drawing = await picture;
  if (series.run !== token || (drawing instanceof Error && (await page.reloadIfReplaced()))) return;
  series.say.textContent =
    `Hotovo, počet běhů: ${runs.length}. Klepnutím na vstup v prvním sloupci tabulky se jeho běh ukáže v terminálu.`;
  table(panel, page, series, runs);
  if (drawing instanceof Error)
    series.say.textContent += ` Obrázek se nepodařilo nakreslit (${drawing.message ?? drawing}).`;
  else drawing.series((box) => series.result.querySelector('.table').after(box), panel.name, runs);
}

function table(panel, page, series, runs) {
  const { name } = panel;
  const [columns, values] = programs[name];
  const rows = [['Vstup', ...columns], ...runs.map(({ input, out }) => {
    const printed = values(out);
    return [input, ...columns.map((_, i) => printed[i] ?? '')];
  })];
  const caption = el('caption', {
    id: `${name}-rada-tabulka`, textContent: `Řada programu ${name}, počet běhů: ${runs.length}`,
  });
  // Its roles said, for the phone's layout (series.css).
  const head = el('tr', { role: 'row' },
    ...rows[0].map((text) => el('th', { scope: 'col', role: 'columnheader', textContent: text })));
  const body = rows.slice(1).map(([input, ...cells]) => {
    const show = el('button', { type: 'button', textContent: input });
    // The whole session of that run, in the terminal: a new run typed the
    // same line, and Ctrl+D if it asks for more.
    show.addEventListener('click', () => {
      panel.replay({ lines: [input], last: '', ended: true });
      panel.transcript.scrollIntoView({ block: 'nearest' });
    });
    return el('tr', { role: 'row' }, el('th', { scope: 'row', role: 'rowheader' }, show),
      ...cells.map((text, i) => el('td', { role: 'cell', label: columns[i], textContent: text })));
  });
  const scroll = el('div', { className: 'table', tabIndex: 0, role: 'region' }, el('table', { role: 'table' },
    caption, el('thead', { role: 'rowgroup' }, head), el('tbody', { role: 'rowgroup' }, ...body)));
  scroll.setAttribute('aria-labelledby', caption.id);
  const note = el('p', { className: 'note', role: 'status' });
  const buttons = ['Kopírovat tabulku', 'Uložit tabulku (CSV)', 'Odkaz na tuto řadu', 'Vytisknout pracovní list']
    .map((textContent) => el('button', { type: 'button', textContent }));
  const [copyButton, saveButton, linkButton, sheetButton] = buttons;
  const where = { note };
  copyButton.addEventListener('click', () => page.copy(where, tsv(rows), scroll.firstChild, 'text tabulky'));
  saveButton.addEventListener('click', () => page.save(`${name}.csv`, csv(rows), 'text/csv;charset=utf-8'));
  linkButton.addEventListener('click', () => {
    const refusal = runs.map((r, i) => page.unwritable(r.input, `Vstup ${i + 1}`)).find(Boolean);
    if (refusal) {
      note.textContent = refusal;
      return;
    }
    const address = el('code', {
      textContent: `${location.href.split('#')[0]}#${name};${runs.map((r) => encodeURIComponent(r.input)).join(';')}`,
    });
    page.copy(where, address.textContent, address, 'odkaz', address);
  });
  // Lent what it needs: the program's name and description, the columns,
  // the inputs, and the result, whose table and picture are the key.
  sheetButton.addEventListener('click', () => import('./worksheet.js').then(
    (sheet) => sheet.print({
      name, what: panel.node.querySelector('.what').textContent, columns, inputs: runs.map((r) => r.input),
      result: series.result,
    }),
    async (error) => {
      if (!(await page.reloadIfReplaced()))
        note.textContent = `Pracovní list se nepodařilo načíst (${error.message ?? error}).`;
    }));
  series.result.replaceChildren(scroll, el('p', { className: 'buttons' }, ...buttons), note);
}

// Each panel's series, once made.
const made = new Map();

// Opens or closes a panel's series, or, given an address's row, runs it.
export async function open(panel, page, row) {
  await style();
  if (row !== undefined) {
    const { inputs, refused } = given(panel.name, row, page);
    if (refused) {
      panel.note.textContent = refused;
      return;
    }
    const series = shown(panel, page, true);
    series.list.value = inputs.join('\n');
    run(panel, page, series, inputs);
    return;
  }
  const opening = !made.has(panel) || made.get(panel).part.hidden;
  const series = shown(panel, page, opening);
  if (opening) series.list.focus();
}

function shown(panel, page, yes) {
  if (!made.has(panel)) made.set(panel, build(panel, page));
  const series = made.get(panel);
  series.part.hidden = !yes;
  panel.seriesButton.setAttribute('aria-expanded', yes);
  return series;
}
