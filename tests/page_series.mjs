// The page test's cases of a series: a program run over a list of inputs,
// its table against the native program run singly on each input, its
// picture, any of its runs shown in the terminal, its copy, file and link;
// the addresses that cannot be used and the limits; the documents' series;
// offline; both schemes, print, and a wide window.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  axe, bezier, check, checkDrawing, compare, drawing, engineName, guideLinks, load, mapping, native,
  opened, panel, prompt, redrawn, saved, shots, show, waitFor, waitInput, workerActive,
} from './page_common.mjs';

// What a run printed, as a series shows it: its values (vrh: range and
// height; rootsolve: x1 and x2; operace: the four results), its picture's
// marks [x, y], and the item's text in the list below the picture.
function printed(program, input) {
  const { out } = native(program, `${input}\n`);
  if (program === 'vrh') {
    const values = /vzdalenosti (\S+) metru a dosahne maximalni vysky (\S+) metru/.exec(out).slice(1);
    const [d, h] = values.map(Number);
    return { values, marks: [[d, 0], [d / 2, h]], item: `${input}: dolet ${values[0]} m, výška ${values[1]} m` };
  }
  if (program === 'rootsolve') {
    const values = ['x1', 'x2'].map((x) => new RegExp(`^${x}=(.*)$`, 'm').exec(out)[1]);
    const roots = [...new Set(values.map(Number).filter(Number.isFinite))];
    return { values, marks: roots.map((r) => [r, 0]), item: `${input}: x1=${values[0]}, x2=${values[1]}` };
  }
  return { values: [...out.matchAll(/=(.*)$/gm)].map((m) => m[1]), marks: [] };
}

const heads = {
  vrh: ['Vstup', 'Dolet (m)', 'Výška (m)'],
  rootsolve: ['Vstup', 'x1', 'x2'],
  operace: ['Vstup', 'Součet', 'Rozdíl', 'Součin', 'Podíl'],
};

// A panel's series as the test reads it.
const seriesOf = (s, program) =>
  s.evaluate((name) => {
    const node = document.getElementById(`program-${name}`);
    const part = node.querySelector('.series-part');
    const table = part?.querySelector('table');
    const box = part?.querySelector('.picture');
    const svg = box?.querySelector('svg');
    const numbers = (text) => (text.match(/-?[\d.]+(e[-+]?\d+)?/g) ?? []).map(Number);
    return {
      open: Boolean(part && !part.hidden),
      expanded: node.querySelector('.series button').getAttribute('aria-expanded'),
      offered: node.querySelector('.series button').getClientRects().length > 0,
      status: part?.querySelector('.status').textContent ?? '',
      note: node.querySelector('.note').textContent,
      list: part?.querySelector('textarea').value ?? '',
      caption: table?.caption.textContent ?? '',
      heads: table ? [...table.tHead.rows[0].cells].map((c) => `${c.tagName} ${c.scope} ${c.textContent}`) : [],
      rows: table ? [...table.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)) : [],
      rowHeads: table ? [...table.tBodies[0].rows].every((r) => r.cells[0].tagName === 'TH' && r.cells[0].scope === 'row')
        : false,
      markup: table ? table.querySelectorAll('td *, th button *').length : 0,
      picture: box && {
        says: [...box.querySelectorAll(':scope > p')].map((p) => p.textContent),
        legend: [...box.querySelectorAll('li')].map((li) => li.textContent),
        nonFinite: [box, ...box.querySelectorAll('*')].flatMap((el) => [...el.attributes])
          .filter((a) => /NaN|Infinity/.test(a.value)).map((a) => `${a.name}="${a.value}"`),
        svg: svg && {
          role: svg.getAttribute('role'),
          name: svg.querySelector('title').textContent,
          x: svg.dataset.x.split(' ').map(Number),
          y: svg.dataset.y.split(' ').map(Number),
          width: [svg.viewBox.baseVal.width, svg.getBoundingClientRect().width, box.clientWidth],
          items: [...svg.querySelectorAll('g.item')].map((g) => ({
            n: Number(g.dataset.item),
            tag: g.querySelector('text').textContent,
            curve: numbers(g.querySelector('path').getAttribute('d')),
            marks: [...g.querySelectorAll('circle')].map((c) => ['cx', 'cy'].map((a) => Number(c.getAttribute(a)))),
          })),
        },
      },
    };
  }, program);

// Runs the series the panel's list holds, and waits for its table (and
// its picture, where the program has one) or its sentence.
async function runSeries(s, program) {
  await s.evaluate((name) => {
    document.querySelector(`#program-${name} .series-part .status`).textContent = '';
  }, program);
  await s.click(program, 'Spustit řadu');
  return shown(s, program);
}

const shown = async (s, program) => {
  await waitFor(s, `${program}'s series`, (name, drawn) => {
    const part = document.querySelector(`#program-${name} .series-part`);
    const status = part?.querySelector('.status').textContent ?? '';
    const done = status.startsWith('Hotovo');
    const refused = status && !done && !status.startsWith('Řada běží');
    return Boolean((done && (!drawn || part.querySelector('.picture'))) || refused);
  }, program, program !== 'operace');
  return seriesOf(s, program);
};

const setList = (s, program, text) =>
  s.evaluate((name, value) => {
    document.querySelector(`#program-${name} .series-part textarea`).value = value;
  }, program, text);

// The table and the picture of a series of `inputs`, each row and each
// item against the native program run on its input alone.
function checkSeries(what, program, inputs, got, says = []) {
  const runs = inputs.map((input) => printed(program, input));
  check(got.heads.join() === heads[program].map((h) => `TH col ${h}`).join() && got.rowHeads &&
        got.caption === `Řada programu ${program}, počet běhů: ${inputs.length}`,
    `${what}: a caption and header cells`, `${got.caption}\n${got.heads.join('\n')}`);
  check(got.rows.length === inputs.length, `${what}: a row for each input`, `${got.rows.length} rows`);
  for (const [i, input] of inputs.entries()) {
    const wanted = [input, ...runs[i].values];
    check(JSON.stringify(got.rows[i]) === JSON.stringify(wanted),
      `${what}: row ${i + 1} is ${show(input)} and its printed values`,
      `page:   ${show(got.rows[i])}\nnative: ${show(wanted)}`);
  }
  check(got.markup === 0, `${what}: no markup inside the cells`);
  if (program === 'operace') return check(!got.picture, `${what}: no picture`);
  const { picture } = got;
  if (!picture?.svg) return check(false, `${what}: a picture`);
  const { svg } = picture;
  check(picture.nonFinite.length === 0, `${what}: no attribute holds NaN or Infinity`, picture.nonFinite.join('\n'));
  check(picture.says.length === says.length && says.every((re, i) => re.test(picture.says[i])),
    `${what}: the picture's sentences`, picture.says.join('\n'));
  const { X, Y, inside } = mapping(svg);
  for (const [i, run] of runs.entries()) {
    check(picture.legend[i] === run.item, `${what}: item ${i + 1} labelled with its input and printed digits`,
      `${show(picture.legend[i])}\n${show(run.item)}`);
    check(svg.role === 'img' && svg.name.includes(`${i + 1}) ${run.item}`),
      `${what}: the text alternative has item ${i + 1}'s printed digits`, svg.name);
    const item = svg.items.find((each) => each.n === i + 1);
    if (!run.marks.length || !item) continue;
    check(item.tag === `${i + 1}`, `${what}: item ${i + 1} numbered`, item.tag);
    const curve = bezier(item.curve);
    check(item.marks.length === run.marks.length, `${what}: item ${i + 1}: a mark for each printed place`,
      `${item.marks.length} marks`);
    for (const [u, v] of run.marks) {
      const mark = item.marks.find(([cx, cy]) => Math.abs(cx - X(u)) <= 1 && Math.abs(cy - Y(v)) <= 1);
      check(inside(u, v) && mark, `${what}: item ${i + 1}: ${u},${v} marked where it falls`,
        `marks ${show(item.marks)}, falls at ${X(u)},${Y(v)}`);
      if (mark) check(curve.distance(mark) <= 1, `${what}: item ${i + 1}: the curve through ${u},${v}`);
    }
  }
}

// A screenshot with the series' table at the top of the window, where
// WebKit's (of the window only) sees it and what is below.
async function snap(s, program, name) {
  await s.evaluate((which) => document.querySelector(`#program-${which} .series-part .table`)
    ?.scrollIntoView({ block: 'start' }), program);
  await s.screenshot(join(shots, `series-${name}.png`));
}

// vrh over five angles, filled by the quick fill: the table, the picture;
// a run shown in the terminal; copied, saved and linked, the link opened
// in another tab; on a wide window, the pictures as wide as the panel,
// their labels no smaller than the page's small text; print.
const angles = ['20 15', '20 30', '20 45', '20 60', '20 75'];
const header = (program) => heads[program];
const rowsOf = (program, inputs) => [header(program), ...inputs.map((input) => [input, ...printed(program, input).values])];
const tsv = (rows) => rows.map((r) => r.map((f) => (/[\t\n"]/.test(f) ? `"${f.replaceAll('"', '""')}"` : f)).join('\t'))
  .join('\n') + '\n';
const csv = (rows) => `\uFEFF${rows.map((r) => r.map((f) => `"${f.replaceAll('"', '""')}"`).join(';')).join('\r\n')}\r\n`;
const linkOf = (base, program, inputs) => `${base}/index.html#${program};${inputs.map(encodeURIComponent).join(';')}`;

async function throws({ s, base, engine }) {
  await s.resize(320);
  await load(s, `${base}/index.html#vrh`);
  await waitInput(s, 'vrh');
  await s.click('vrh', 'Řada vstupů');
  await waitFor(s, 'the series opened', () => document.querySelector('#program-vrh .series-part textarea') ===
    document.activeElement);
  await s.click('vrh', 'Doplnit');
  let got = await seriesOf(s, 'vrh');
  check(got.open && got.expanded === 'true' && got.list === angles.join('\n'),
    'vrh: the quick fill gives 20 x for x from 15 to 75 by 15', show(got.list));
  got = await runSeries(s, 'vrh');
  checkSeries('vrh over five angles', 'vrh', angles, got);
  check((await panel(s, 'vrh')).text === prompt('vrh'), 'vrh: the series leaves the terminal as it was');
  await snap(s, 'vrh', 'vrh');
  await axe(s, 'a series of vrh');
  const { least, small } = await drawing(s, '#program-vrh .series-part svg');
  check(least >= small - 0.01, 'vrh series at 320 px: labels no smaller than the page\'s small text', `${least} px`);

  // The third run's whole session, in the terminal.
  await s.click('vrh', '20 45');
  await compare(s, 'vrh: the row 20 45 shown in the terminal', 'vrh', '20 45\n');

  const rows = rowsOf('vrh', angles);
  await s.click('vrh', 'Kopírovat tabulku');
  await waitFor(s, 'the copy', () => document.querySelector('#program-vrh .series-part .note').textContent);
  const copied = await s.clipboard();
  check(copied === tsv(rows), 'vrh: the table copied as tab-separated text', `${show(copied)}\n${show(tsv(rows))}`);
  const file = await saved(s, engine, 'vrh', 'Uložit tabulku (CSV)', 'vrh.csv');
  check(file.equals(Buffer.from(csv(rows))), 'vrh: vrh.csv, byte for byte',
    `${show(file.toString('latin1'))}\n${show(csv(rows))}`);
  await linked(s, base, engine, 'vrh', angles);

  // Wide: the series' picture and a run's redrawn at the panel's width.
  await s.resize(1280);
  got = await runSeries(s, 'vrh');
  await s.click('vrh', '20 45');
  await compare(s, 'vrh: the row 20 45 again, on a wide window', 'vrh', '20 45\n');
  await waitFor(s, 'the picture', () => Boolean(document.querySelector('#program-vrh > .picture svg')));
  const single = await s.evaluate(() => {
    const svg = document.querySelector('#program-vrh > .picture svg');
    return [svg.viewBox.baseVal.width, svg.getBoundingClientRect().width, svg.parentElement.clientWidth];
  });
  for (const [what, [drawn, width, room], selector] of [
    ['the series\' picture', got.picture.svg.width, '#program-vrh .series-part svg'],
    ['a run\'s picture', single, '#program-vrh > .picture svg']]) {
    check(room >= 700 && Math.abs(drawn - room) <= 1 && Math.abs(width - room) <= 1,
      `vrh, wide: ${what} drawn as wide as the panel`, `${drawn} in ${width} px of ${room}`);
    const sizes = await drawing(s, selector);
    check(sizes.least >= sizes.small - 0.01, `vrh, wide: ${what}'s labels no smaller than the page's small text`,
      `${sizes.least} px`);
  }
  checkSeries('vrh over five angles, wide', 'vrh', angles, got);
  await snap(s, 'vrh', 'vrh-wide');

  await s.printMedia();
  const paper = await s.evaluate(() => {
    const part = document.querySelector('#program-vrh .series-part');
    const seen = (selector) => [...part.querySelectorAll(selector)].some((n) => n.getClientRects().length);
    return { table: seen('table'), picture: seen('svg'), form: seen('textarea, input, .buttons') };
  });
  check(paper.table && paper.picture && !paper.form, 'vrh: a print shows the table and the picture, not the form',
    JSON.stringify(paper));
  await snap(s, 'vrh', 'vrh-print');
  await s.resize(null);
}

// "Odkaz na tuto řadu": the address on the clipboard, and opened in
// another tab (WebKit: the same one), the same table.
async function linked(s, base, engine, program, inputs) {
  const link = linkOf(base, program, inputs);
  await s.click(program, 'Odkaz na tuto řadu');
  const note = await waitFor(s, 'the link', (name) =>
    document.querySelector(`#program-${name} .series-part .note`).textContent.includes('#') &&
    document.querySelector(`#program-${name} .series-part .note`).textContent, program);
  const clipboard = await s.clipboard();
  check(clipboard === link && note.endsWith(link), `${program}: the series' link`, `${show(clipboard)}\n${show(link)}`);
  const made = await seriesOf(s, program);
  const other = engine.can.tabs ? await s.tab() : s;
  try {
    await load(other, clipboard);
    const opened = await shown(other, program);
    check(JSON.stringify(opened.rows) === JSON.stringify(made.rows) && opened.open,
      `${program}: the link opened in ${other === s ? 'the same tab' : 'another tab'} runs the same series`,
      `${show(opened.rows)}\n${show(made.rows)}`);
    check((await panel(other, program)).in === '', `${program}: the link types nothing into the terminal`);
    return other === s ? [] : other.troubles();
  } finally {
    if (other !== s) await other.close();
  }
}

// rootsolve by its address, c stepped through the discriminant's zero:
// two roots, equal roots, then nan; and two parabolas of scales far apart.
const sweep = ['1 -4 2', '1 -4 3', '1 -4 4', '1 -4 5', '1 -4 6'];
const nanSentence = /^4, 5: Program vypsal x1=nan a x2=nan, ne čísla: zda a kde parabola protíná osu x/;

// Scales far apart: the small item said, the other's own sentence too.
const apart = ['1 -3 2', '1 -40000 1'];
const apartSentences = [/^2: Parabola neprotíná osu x přesně v x2=0\.000000:/,
  /^1: V jednom okně s ostatními je příliš malá: čísla ukazuje tabulka\.$/];

async function parabolas({ s, base }) {
  await s.resize(320);
  await load(s, linkOf(base, 'rootsolve', sweep));
  const got = await shown(s, 'rootsolve');
  checkSeries('rootsolve, c through the discriminant\'s zero', 'rootsolve', sweep, got, [nanSentence]);
  check(got.picture?.svg?.items.find((item) => item.n === 3)?.marks.length === 1,
    'rootsolve: equal roots, one mark');
  await snap(s, 'rootsolve', 'rootsolve');
  await load(s, linkOf(base, 'rootsolve', apart));
  checkSeries('rootsolve, scales far apart', 'rootsolve', apart, await shown(s, 'rootsolve'), apartSentences);
  await s.resize(null);
}

// operace with 0 as a divisor, and inputs that hold markup, a quote, a
// tab and a `;`: text in the cells, each its own field of the copy and
// the file, and its own input of the link.
const divisions = ['7 0', '-7 0', '0 0', '7 2', '<b>x</b> 3', '7 "2"', '7\t-2', '7;2'];

async function divisors({ s, base, engine }) {
  await load(s, `${base}/index.html#operace`);
  await waitInput(s, 'operace');
  await s.click('operace', 'Řada vstupů');
  await waitFor(s, 'the series opened', () => Boolean(document.querySelector('#program-operace .series-part textarea')));
  await setList(s, 'operace', `${divisions.join('\n')}\n\n`);
  checkSeries('operace, 0 as a divisor', 'operace', divisions, await runSeries(s, 'operace'));
  const rows = rowsOf('operace', divisions);
  await s.click('operace', 'Kopírovat tabulku');
  await waitFor(s, 'the copy', () => document.querySelector('#program-operace .series-part .note').textContent);
  const copied = await s.clipboard();
  check(copied === tsv(rows), 'operace: the table copied as tab-separated text, a tab and a quote in quotes',
    `${show(copied)}\n${show(tsv(rows))}`);
  const file = await saved(s, engine, 'operace', 'Uložit tabulku (CSV)', 'operace.csv');
  check(file.equals(Buffer.from(csv(rows))), 'operace: operace.csv, byte for byte',
    `${show(file.toString('latin1'))}\n${show(csv(rows))}`);
  check(linkOf(base, 'operace', divisions).includes(';7%3B2'), 'operace: a ; inside an input is %3B in the link');
  await snap(s, 'operace', 'operace');
  return linked(s, base, engine, 'operace', divisions);
}

// Addresses of a series that cannot be used: each its sentence, and
// nothing run: no table, nothing typed into the terminal.
const refused = '; nic se nespustilo.';
const space = '%20';
const badSeries = [
  { name: 'a bad percent escape', address: 'vrh;20%2030;20%2G45', says: `Řada v adrese je chybně zapsaná${refused}` },
  { name: 'an unknown program', address: 'vrhh;20%2030', says: 'Program, který adresa jmenuje, tu není.' },
  { name: 'rootdemo', address: 'rootdemo;1', says: 'Program rootdemo nic nečte, řadu vstupů pro něj spustit nejde.' },
  { name: 'an empty input', address: 'vrh;20%2030;;20%2045', says: `Řada v adrese má prázdný vstup${refused}` },
  { name: 'a line end inside an input', address: 'vrh;20%0A30', says: `Vstup řady v adrese má víc řádků${refused}` },
  { name: '51 inputs', address: `operace;${Array.from({ length: 51 }, (_, i) => `${i}${space}1`).join(';')}`,
    says: `Řada smí mít nejvýš 50 vstupů, tato jich má 51${refused}` },
  { name: 'an input of 4,096 bytes and its Enter', address: `operace;7;7${space}-2${space.repeat(4092)}`,
    says: `Vstup 2 řady v adrese je i s Enterem delší než 4096 bajtů${refused}` },
];

async function badAddresses({ s, base }) {
  for (const row of badSeries) {
    const program = row.address.split(';')[0];
    const what = `a series address with ${row.name}`;
    await load(s, `${base}/index.html#${row.address}`);
    if (program === 'vrhh') {
      const said = await waitFor(s, 'the sentence', () => document.getElementById('adresa').textContent);
      check(said === row.says, `${what}: its sentence`, show(said));
      continue;
    }
    await opened(s, program);
    const said = await waitFor(s, 'the sentence', (name) =>
      document.querySelector(`#program-${name} .note`).textContent, program);
    const got = await seriesOf(s, program);
    check(said === row.says && got.rows.length === 0, `${what}: its sentence, nothing run`, show(said));
    if (program === 'rootdemo') {
      await compare(s, what, program, '');
      check(!got.offered, 'rootdemo, which reads nothing, offers no series');
    } else {
      check((await panel(s, program)).in === '', `${what}: nothing typed into the terminal`);
    }
  }
  // The longest input, 4,095 bytes and its Enter, is run.
  const longest = `7${space}-2${space.repeat(4091)}`;
  await load(s, `${base}/index.html#operace;${longest}`);
  const got = await shown(s, 'operace');
  checkSeries('a series address with an input of 4,095 bytes', 'operace', [decodeURIComponent(longest)], got);
}

// A lone half of a UTF-16 pair in an input, pasted: the series runs, and
// its link is refused with a sentence that names the input.
async function loneSurrogate({ s, base }) {
  await load(s, `${base}/index.html#vrh`);
  await waitInput(s, 'vrh');
  await s.click('vrh', 'Řada vstupů');
  await waitFor(s, 'the series opened', () => Boolean(document.querySelector('#program-vrh .series-part textarea')));
  await setList(s, 'vrh', '20 30\n20\uD800 45');
  const got = await runSeries(s, 'vrh');
  check(got.rows.length === 2, 'a series with a lone surrogate runs', got.status);
  await s.click('vrh', 'Odkaz na tuto řadu');
  const note = await waitFor(s, 'the note', () => document.querySelector('#program-vrh .series-part .note').textContent);
  check(note === 'Vstup 2 má neplatný znak (polovinu dvojice UTF-16, nejspíš z vloženého textu), adresa ho zapsat ' +
        'nedokáže; žádný odkaz nevznikl.', 'a series with a lone surrogate: its link refused, and said so', show(note));
}

// 50 inputs run, 51 refused, from the list; and the quick fill refuses
// what would give 51.
async function limits({ s, base }) {
  await load(s, `${base}/index.html#operace`);
  await waitInput(s, 'operace');
  await s.click('operace', 'Řada vstupů');
  await waitFor(s, 'the series opened', () => Boolean(document.querySelector('#program-operace .series-part textarea')));
  await s.evaluate(() => {
    const [pattern, from, to, step] = document.querySelectorAll('#program-operace .fill input');
    [pattern.value, from.value, to.value, step.value] = ['x 7', '1', '51', '1'];
  });
  await s.click('operace', 'Doplnit');
  let got = await seriesOf(s, 'operace');
  check(got.status.startsWith('Doplnit lze celá čísla od, do a krok, která dají 1 až 50 vstupů') && got.list === '',
    'operace: the quick fill refuses 51 inputs', got.status);
  const fifty = Array.from({ length: 50 }, (_, i) => `${i + 1} 7`);
  await setList(s, 'operace', fifty.join('\n'));
  checkSeries('operace, 50 inputs', 'operace', fifty, await runSeries(s, 'operace'));
  await setList(s, 'operace', [...fifty, '51 7'].join('\n'));
  got = await runSeries(s, 'operace');
  check(got.status === `Řada smí mít nejvýš 50 vstupů, tato jich má 51${refused}` && got.rows.length === 0,
    'operace: 51 inputs refused, nothing run', got.status);
}

// The series addresses of the README, the guide and docs/page.md, opened
// from the folder's own address, the guide's by its page's link.
async function documented({ s, base }) {
  const guide = await guideLinks(s, base);
  for (const file of ['README.md', 'docs/navod.md', 'docs/page.md']) {
    const text = readFileSync(new URL(`../${file}`, import.meta.url), 'utf8');
    const found = [...text.matchAll(/#((vrh|rootsolve|operace);[\w%.!~*'();-]*[\w%])/g)];
    check(found.length > 0, `${file} gives an example series`);
    for (const [, address, program] of found) {
      const url = file === 'docs/navod.md' ? guide.get(address) : `${base}/#${address}`;
      check(url, `navod.html links #${address}`);
      await load(s, url ?? `${base}/#${address}`);
      const inputs = address.slice(program.length + 1).split(';').map(decodeURIComponent);
      checkSeries(`${file}: #${address}`, program, inputs, await shown(s, program),
        program === 'rootsolve' ? [/: Program vypsal x1=nan a x2=nan/] : []);
    }
  }
}

// After one visit, with the server down (and the browser offline, where
// its driver can), a series address opened in a new tab.
async function offline({ s, server, engine }) {
  const own = await server({});
  await load(s, `${own.base}/index.html`);
  await workerActive(s);
  own.down = true;
  const tab = await s.tab();
  try {
    if (engine.can.offline) await tab.offline(true);
    await tab.open(linkOf(own.base, 'vrh', ['20 30', '20 45']));
    checkSeries('offline: a series address in a new tab', 'vrh', ['20 30', '20 45'], await shown(tab, 'vrh'));
    return tab.troubles();
  } finally {
    if (engine.can.offline) await tab.offline(false);
    await tab.close();
  }
}

async function dark({ engine, base }) {
  const dim = await engine.session({ dark: true });
  try {
    await load(dim, linkOf(base, 'rootsolve', sweep));
    checkSeries('dark: rootsolve', 'rootsolve', sweep, await shown(dim, 'rootsolve'), [nanSentence]);
    await snap(dim, 'rootsolve', 'rootsolve-dark');
    await axe(dim, 'a series of rootsolve, dark');
    return dim.troubles();
  } finally {
    await dim.close();
  }
}

// vrh's five angles at 1366 px, then at 390 px (WebKit: 447 px), then at
// 1366 px again: the picture drawn anew at its box's width each time, its
// items where their printed values fall, each numbered on its curve.
const seriesPicture = (program) => `#program-${program} .series-part .picture svg`;

async function follows({ s, base }) {
  let was = null;
  for (const width of [1366, 390, 1366]) {
    await s.resize(width);
    if (was === null) await load(s, linkOf(base, 'vrh', angles));
    await shown(s, 'vrh');
    was = await redrawn(s, seriesPicture('vrh'), was);
    const what = `vrh's series at ${width} px`;
    checkSeries(what, 'vrh', angles, await seriesOf(s, 'vrh'));
    checkDrawing(what, await drawing(s, seriesPicture('vrh')));
    check(checkNumbers(what, await numbersOf(s, 'vrh')).length === 0, `${what}: every row's number drawn`);
  }
  await snap(s, 'vrh', 'vrh-turned');
  await s.resize(null);
}

// A series' numbers as the test reads them: each item's number (or
// none), its box, and its curve; the list below the picture, and its
// sentences.
const numbersOf = (s, program) =>
  s.evaluate((name) => {
    const box = document.querySelector(`#program-${name} .series-part .picture`);
    return {
      items: [...box.querySelectorAll('g.item')].map((g) => {
        const text = g.querySelector('text');
        const b = text?.getBBox();
        return {
          n: Number(g.dataset.item), text: text?.textContent, box: b && [b.x, b.y, b.width, b.height],
          curve: g.querySelector('path').getAttribute('d').match(/-?[\d.]+(e[-+]?\d+)?/g).map(Number),
        };
      }),
      legend: [...box.querySelectorAll('li')].map((li) => li.textContent),
      says: [...box.querySelectorAll(':scope > p')].map((p) => p.textContent),
    };
  }, program);

// Each row's number on its own curve, which passes through its box, and no
// other curve (but the same) through the middle of it, where its digits
// are; the rows without one named in a sentence.  Gives those rows.
const notDrawn = ': Číslo řádku se do obrázku nevešlo.';

function checkNumbers(what, got) {
  const curves = got.items.map((item) => bezier(item.curve));
  const missing = got.items.filter((item) => !item.text).map((item) => item.n);
  for (const [i, { n, text, box, curve }] of got.items.entries()) {
    if (!box) continue;
    const [x, y, w, h] = box;
    const through = (points, top, bottom) => points.some(([p, q]) => p > x && p < x + w && q > top && q < bottom);
    check(text === `${n}` && through(curves[i], y, y + h), `${what}: row ${n}'s number on its curve`,
      `${text} at ${box}`);
    const crossing = got.items.filter((other, j) =>
      `${other.curve}` !== `${curve}` && through(curves[j], y + h / 4, y + (3 * h) / 4));
    check(crossing.length === 0, `${what}: no other curve through row ${n}'s number`,
      crossing.map((item) => item.n).join(', '));
  }
  check(got.says.includes(`${missing.join(', ')}${notDrawn}`) === missing.length > 0 &&
        got.says.filter((text) => text.endsWith(notDrawn)).length === Math.min(1, missing.length),
    `${what}: a sentence names the rows without their number`, got.says.join('\n'));
  return missing;
}

// rootsolve's 1 -2 x for x from -2 to 3, parabolas one above another,
// at 390 px and at 320 px (WebKit: 447 px both): every row's number on its
// curve, no label over another; one input three times over, three curves
// as one, numbered 1, 2 and 3; and 1 -2 x for x from -2 to 27, more
// parabolas than their numbers have room for, the rows left out named.
// The list gives each row's input and printed values.
const stacked = ['1 -2 -2', '1 -2 -1', '1 -2 0', '1 -2 1', '1 -2 2', '1 -2 3'];
const thrice = ['1 -3 2', '1 -3 2', '1 -3 2'];
const crowded = Array.from({ length: 30 }, (_, i) => `1 -2 ${i - 2}`);

async function numbered({ s, base }) {
  for (const width of [390, 320]) {
    await s.resize(width);
    await load(s, linkOf(base, 'rootsolve', stacked));
    let what = `rootsolve's 1 -2 x at ${width} px`;
    checkSeries(what, 'rootsolve', stacked, await shown(s, 'rootsolve'), [/^5, 6: Program vypsal x1=nan a x2=nan/]);
    checkDrawing(what, await drawing(s, seriesPicture('rootsolve')));
    check(checkNumbers(what, await numbersOf(s, 'rootsolve')).length === 0, `${what}: every row's number drawn`);
    await snap(s, 'rootsolve', `rootsolve-stacked-${width}`);
    for (const [inputs, name] of [[thrice, 'one input thrice'], [crowded, '1 -2 x for 30 x']]) {
      await load(s, linkOf(base, 'rootsolve', inputs));
      await redrawn(s, seriesPicture('rootsolve'), null);
      what = `rootsolve's ${name} at ${width} px`;
      const got = await numbersOf(s, 'rootsolve');
      check(JSON.stringify(got.legend) === JSON.stringify(inputs.map((input) => printed('rootsolve', input).item)),
        `${what}: the list gives each row's input and printed values`, show(got.legend));
      checkDrawing(what, await drawing(s, seriesPicture('rootsolve')));
      const missing = checkNumbers(what, got);
      check((missing.length > 0) === (inputs === crowded),
        `${what}: ${inputs === crowded ? 'some' : 'no'} numbers left out`, missing.join(', '));
    }
    await snap(s, 'rootsolve', `rootsolve-crowded-${width}`);
  }
  await s.resize(null);
}

// On a phone, 320 and 390 px (WebKit: its narrowest window, 447 px): an
// operace series of the guide's divisions by zero and the longest values,
// each cell inside the window with its text whole (a value on one line),
// each value after its column's heading (where the engine gives the
// label's text; Firefox: the value starts after something), and the
// table still a table to a screen reader (Chromium's accessibility tree:
// each cell named by its value alone); the quick fill's labels each on
// its field's line.
const phoneInputs = ['7 1', '7 0', '-7 0', '0 0', '0 -5', '-2147483648 -1'];

async function phone({ s, base }) {
  for (const width of [320, 390]) {
    await s.resize(width);
    await load(s, linkOf(base, 'operace', phoneInputs));
    const got = await shown(s, 'operace');
    const what = `operace at ${await s.evaluate(() => innerWidth)} px`;
    checkSeries(what, 'operace', phoneInputs, got);
    const laid = await s.evaluate(() => {
      const part = document.querySelector('#program-operace .series-part');
      const heads = [...part.querySelectorAll('thead th')].map((th) => th.textContent);
      const cells = [...part.querySelectorAll('tbody :is(th, td)')].map((cell) => {
        const { left, right } = cell.getBoundingClientRect();
        const text = document.createRange();
        text.selectNodeContents(cell);
        // Chromium's "Součet: ", WebKit's "Součet" ": ", Firefox's attr(…).
        const label = getComputedStyle(cell, '::before').content.replaceAll('" "', '');
        return {
          text: cell.textContent, left, right,
          whole: cell.scrollWidth <= cell.clientWidth && (cell.tagName === 'TH' || text.getClientRects().length === 1),
          labelled: cell.tagName === 'TH' || (label.startsWith('"') ? label.startsWith(`"${heads[cell.cellIndex]}: "`)
            : text.getBoundingClientRect().left > left + parseFloat(getComputedStyle(cell).paddingLeft) + 1),
        };
      });
      const fill = [...part.querySelectorAll('.fill label')].map((label) => {
        const text = document.createRange();
        text.selectNodeContents(label.firstChild);
        const [t, f] = [text, label.control].map((node) => node.getBoundingClientRect());
        return { label: label.firstChild.textContent, sameLine: t.bottom > f.top && t.top < f.bottom };
      });
      const table = part.querySelector('.table');
      return { cells, fill, width: innerWidth, scrolls: table.scrollWidth > table.clientWidth };
    });
    const out = laid.cells.filter((c) => c.left < 0 || c.right > laid.width || !c.whole || !c.labelled);
    check(out.length === 0 && !laid.scrolls && laid.cells.length === phoneInputs.length * 5,
      `${what}: every cell inside the window, whole, after its column's heading, nothing to scroll`, show(out));
    const apart = laid.fill.filter((f) => !f.sameLine).map((f) => f.label);
    check(apart.length === 0, `${what}: each label of the quick fill on its field's line`, apart.join(', '));
    if (engineName === 'chromium') await accessibleTable(s, what, got);
    await snap(s, 'operace', `operace-${width}`);
    await axe(s, what);
  }
  await s.resize(null);
}

// The table in Chromium's accessibility tree: a table named by its
// caption, the header row's column headers, and each row its input's row
// header and a cell named by each value as printed.
async function accessibleTable(s, what, got) {
  const tree = await s.page.accessibility.snapshot({
    root: await s.page.$('#program-operace .series-part table'), interestingOnly: false,
  });
  const rows = [];
  const walk = (node) => {
    if (node.role === 'row') rows.push(node.children.filter((c) => /header|cell/.test(c.role)).map((c) => `${c.role} ${c.name}`));
    else for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  const wanted = [heads.operace.map((h) => `columnheader ${h}`),
    ...got.rows.map(([input, ...values]) => [`rowheader ${input}`, ...values.map((v) => `cell ${v}`)])];
  check(tree.role === 'table' && tree.name === got.caption && JSON.stringify(rows) === JSON.stringify(wanted),
    `${what}: a table in the accessibility tree, each cell named by its value`, `${tree.role} ${tree.name}
${show(rows)}`);
}

export const cases = [
  { name: 'vrh: a series over five angles', run: throws },
  { name: 'rootsolve: a series through the discriminant\'s zero', run: parabolas },
  { name: 'operace: a series with 0 as a divisor', run: divisors },
  { name: 'series addresses that cannot be used', run: badAddresses },
  { name: 'a series of 50 inputs, and of 51', run: limits },
  { name: 'a series\' link with a lone surrogate', run: loneSurrogate },
  { name: 'the documents\' series', run: documented },
  // Firefox fetches the page's icon itself, not through the worker.
  { name: 'a series offline', allow: [/^request failed: .*\/icon\.svg \(/], run: offline },
  { name: 'a series, dark', run: dark },
  { name: 'a series\' picture follows its box', run: follows },
  { name: 'a series\' numbers, each on its curve', run: numbered },
  { name: 'operace: a series on a phone', run: phone },
];
