// The page test's cases of a series on paper: its worksheet (the
// problems, then the key from a new page), and the series printed
// without it.  Where the engine's driver prints a PDF (Chromium, Firefox),
// its pages as pdftotext reads them; in every engine the print layout, in
// print media.  The page's window.print() is the test's own, which counts
// the calls: a real one opens the browser's dialog.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, load, native, shots, show, waitFor } from './page_common.mjs';

// The values a run printed, as the series' table shows them.
function printed(program, input) {
  const { out } = native(program, `${input}\n`);
  if (program === 'vrh') return /vzdalenosti (\S+) metru a dosahne maximalni vysky (\S+) metru/.exec(out).slice(1);
  if (program === 'rootsolve') return /^x1=(.*)\nx2=(.*)$/m.exec(out).slice(1);
  return [...out.matchAll(/=(.*)$/gm)].map((m) => m[1]);
}

const columns = {
  vrh: ['Dolet (m)', 'Výška (m)'],
  rootsolve: ['x1', 'x2'],
  operace: ['Součet', 'Rozdíl', 'Součin', 'Podíl'],
};

// A problem as the worksheet states an input: its numbers named as the
// guide names them; an input that is not the program's numbers, as typed.
const words = {
  vrh: (v, a) => `v₀ = ${v} m/s, α = ${a}°`,
  rootsolve: (a, b, c) => `a = ${a}, b = ${b}, c = ${c}`,
  operace: (a, b) => `a = ${a}, b = ${b}`,
};
const named = (program, inputs) => inputs.map((input) => [input, words[program](...input.split(' '))]);
const asTyped = (inputs) => inputs.map((input) => [input, `vstup: ${input}`]);

// 5, 15 and 50 inputs: a decimal comma, three numbers for vrh, a number
// past 32 bits and a sign, each stated as typed or named as the row says;
// the guide's divisions by zero.
const sheets = [
  { program: 'vrh', problems: [...named('vrh', ['20 15', '+20 75']), ...asTyped(['12,5 45', '20 30 5', '2147483648 45'])] },
  { program: 'rootsolve', problems: [...named('rootsolve', Array.from({ length: 13 }, (_, i) => `1 -4 ${i - 4}`)),
    ...asTyped(['1 -3', '1 x 2'])] },
  { program: 'operace', problems: named('operace', ['7 1', '7 0', '-7 0', '0 0', '0 -5',
    ...Array.from({ length: 45 }, (_, i) => `${i * 37 - 800} ${(i % 9) - 4}`)]) },
  { program: 'vrh', problems: named('vrh', Array.from({ length: 50 }, (_, i) => `${10 + i} ${20 + i}`)) },
];

const linkOf = (base, program, inputs) => `${base}/index.html#${program};${inputs.map(encodeURIComponent).join(';')}`;

// A series run from its address, its table and picture shown.
async function series(s, base, program, inputs) {
  await load(s, linkOf(base, program, inputs));
  await waitFor(s, `${program}'s series`, (name) => {
    const part = document.querySelector(`#program-${name} .series-part`);
    return Boolean(part?.querySelector('.status').textContent.startsWith('Hotovo') &&
      (name === 'operace' || part.querySelector('.picture svg')));
  }, program);
}

// A PDF's pages as pdftotext reads them, each a list of its lines, blanks
// made one space; the file kept beside the screenshots.
function pdfPages(bytes, name) {
  const file = join(shots, `${name}.pdf`);
  writeFileSync(file, bytes);
  const text = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  if (text.status !== 0) throw new Error(`pdftotext: ${text.error?.message ?? text.stderr}`);
  return text.stdout.split('\f').slice(0, -1)
    .map((page) => page.split('\n').map((line) => line.trim().replace(/\s+/g, ' ')).filter(Boolean));
}

// What print media shows of a panel: the worksheet's parts, the key's
// heading after the problems and before the table, the series' table and
// picture (one picture, in the box the series drew it in before the
// print, which the case marked: picture.js may draw it again at the
// box's width), what must not be shown, and how the breaks are set.
const paper = (s, program) =>
  s.evaluate((name) => {
    const panel = document.getElementById(`program-${name}`);
    const seen = (node) => Boolean(node?.getClientRects().length);
    const style = (selector) => getComputedStyle(panel.querySelector(selector) ?? document.body);
    const svg = panel.querySelector('.series-part svg');
    const top = (selector) => panel.querySelector(selector)?.getBoundingClientRect().top;
    return {
      sheet: ['.worksheet h1', '.worksheet li', '.worksheet .key'].map((sel) => seen(panel.querySelector(sel))),
      keyLast: top('.worksheet .key') > top('.worksheet li:last-child') &&
        top('.series-part table') > top('.worksheet .key'),
      table: seen(panel.querySelector('.series-part table')),
      picture: svg ? seen(svg) && svg.closest('.picture').dataset.pageTest === 'drawn' &&
        panel.querySelectorAll('.series-part svg').length === 1 : null,
      hidden: [...panel.querySelectorAll('h2, .transcript, :scope > .picture, form, textarea, .picture ol')]
        .filter(seen).map((node) => node.tagName),
      controls: [...document.querySelectorAll('a, button, input, textarea, select')].filter(seen)
        .map((node) => node.textContent || node.outerHTML.slice(0, 60)),
      breaks: [style('.worksheet .key').breakBefore, style('.worksheet li').breakInside, style('tbody tr').breakInside],
    };
  }, program);

// Presses "Vytisknout pracovní list" with window.print() the test's own,
// the series' picture marked, and waits for the worksheet.
async function press(s, program) {
  await s.evaluate((name) => {
    window.printed = 0;
    window.print = () => window.printed++;
    const box = document.querySelector(`#program-${name} .series-part .picture`);
    if (box) box.dataset.pageTest = 'drawn';
  }, program);
  await s.click(program, 'Vytisknout pracovní list');
  await waitFor(s, 'the worksheet', () => window.printed === 1 && document.documentElement.classList.contains('sheet'));
}

// The worksheet of each row: its problems in the page (the title the
// page's description of the program, each problem its input in words and
// a blank for each printed value), its print layout, and its PDF: the
// problems' pages with every problem whole and none of the printed
// values, then the key from a new page with every row whole on one line,
// no page blank.  Then, the print done, the page as before.
async function worksheet({ s, base }) {
  for (const { program, problems } of sheets) {
    const inputs = problems.map(([input]) => input);
    const what = `a worksheet of ${program}, ${inputs.length} inputs`;
    const values = inputs.map((input) => printed(program, input));
    await series(s, base, program, inputs);
    await press(s, program);
    const made = await s.evaluate((name) => {
      const sheet = document.querySelector(`#program-${name} .worksheet`);
      const texts = (nodes) => [...nodes].map((node) => node.textContent);
      return {
        title: sheet.querySelector('h1').textContent,
        what: document.querySelector(`.programs a[href="#${name}"] + .what`).textContent.replace(/\s+/g, ' '),
        who: texts(sheet.querySelectorAll('.who span')),
        problems: [...sheet.querySelectorAll('li')]
          .map((li) => [li.firstChild.textContent, texts(li.querySelectorAll('span'))]),
        key: sheet.querySelector('.key').textContent,
      };
    }, program);
    const wanted = problems.map(([, words]) => [words, columns[program].map((c) => `${c}:`)]);
    check(made.title === `${program}: ${made.what}` && made.who.join() === 'Jméno:,Třída:,Datum:' &&
          made.key === 'Řešení', `${what}: the title, the page's description, and the lines for a name, class and date`,
    show(made));
    check(JSON.stringify(made.problems) === JSON.stringify(wanted), `${what}: each input in words, a blank for each value`,
      `page:   ${show(made.problems)}\nwanted: ${show(wanted)}`);

    await s.printMedia();
    const laid = await paper(s, program);
    check(laid.sheet.every(Boolean) && laid.keyLast && laid.table && laid.picture !== false &&
          laid.hidden.length === 0 && laid.controls.length === 0,
    `${what}: printed, the problems, then the table and the picture as drawn, nothing else`,
    JSON.stringify(laid));
    check(laid.breaks.join() === 'page,avoid,avoid', `${what}: the key from a new page, no problem or row split`,
      laid.breaks.join());

    if (s.page) {
      const pages = pdfPages(await s.page.pdf({ format: 'A4' }), `worksheet-${program}-${inputs.length}`);
      const key = pages.findIndex((lines) => lines.includes('Řešení'));
      check(key > 0 && pages.every((lines) => lines.length > 0),
        `${what}: the PDF's pages, the key after the problems, none blank`, pages.map((lines) => lines.length).join(', '));
      const [asked, answered] = [pages.slice(0, key), pages.slice(key)];
      const split = problems.filter(([, words], i) => {
        const page = asked.find((lines) => lines.includes(`${i + 1}. ${words}`));
        return !page?.[page.indexOf(`${i + 1}. ${words}`) + 1]?.startsWith(`${columns[program][0]}:`);
      });
      check(split.length === 0, `${what}: the PDF's problems, each whole on a page, its blanks below it`, show(split));
      // A printed value that the problems' own words hold (a whole number
      // of operace as an input's) cannot be told from them.
      const tokens = (lines) => new Set(lines.join(' ').split(/[\s,]+/).map((token) => token.replace(/\.$/, '')));
      const own = tokens([made.title, ...problems.map(([, words], i) => `${i + 1}. ${words}`)]);
      const shown = tokens(asked.flat());
      const leaked = [...new Set(values.flat())].filter((value) => !own.has(value) && shown.has(value));
      check(leaked.length === 0, `${what}: the PDF's problems hold none of the printed values`, leaked.join(' '));
      const rows = inputs.map((input, i) => `${i + 1}. ${input} ${values[i].join(' ')}`)
        .filter((row) => !answered.some((lines) => lines.includes(row)));
      check(rows.length === 0, `${what}: the PDF's key, each row whole on one line`, show(rows));
    } else {
      await s.evaluate(() => dispatchEvent(new Event('afterprint')));
    }
    await waitFor(s, 'the page as before the print', () =>
      !document.querySelector('.worksheet') && !document.documentElement.classList.contains('sheet'));
  }
}

// A series printed without its worksheet, a run of it shown in the
// terminal: the table and the picture, not the terminal, the run's picture
// or the list below the series' picture, which repeats the table; in the
// PDF no page blank, each row whole on one line, no prompt.
const plain = [['20 15', '20 30', '20 45', '20 60', '20 75'], Array.from({ length: 15 }, (_, i) => `20 ${5 * i + 5}`)];

async function seriesPrinted({ s, base }) {
  for (const inputs of plain) {
    const what = `a series of vrh, ${inputs.length} inputs, printed`;
    await series(s, base, 'vrh', inputs);
    await s.evaluate(() => {
      document.querySelector('#program-vrh .series-part .picture').dataset.pageTest = 'drawn';
    });
    await s.click('vrh', '20 30');
    await waitFor(s, 'the run\'s picture', () => Boolean(document.querySelector('#program-vrh > .picture svg')));
    await s.printMedia();
    const laid = await paper(s, 'vrh');
    check(laid.table && laid.picture && laid.hidden.join() === 'H2' && laid.controls.length === 0 &&
          !laid.sheet.some(Boolean), `${what}: the name, the table and the picture, nothing else`, JSON.stringify(laid));
    if (!s.page) continue;
    const pages = pdfPages(await s.page.pdf({ format: 'A4' }), `series-vrh-${inputs.length}`);
    const text = pages.flat().join('\n');
    const rows = inputs.map((input, i) => `${i + 1}. ${input} ${printed('vrh', input).join(' ')}`)
      .filter((row) => !pages.some((lines) => lines.includes(row)));
    check(pages.every((lines) => lines.length > 0) && rows.length === 0 && !text.includes('Zadejte') &&
          !text.includes(': dolet '), `${what}: the PDF, no page blank, each row whole, no terminal or list`,
    `${pages.map((lines) => lines.length).join(', ')} lines; ${show(rows)}`);
  }
}

export const cases = [
  { name: 'a series\' worksheet', run: worksheet },
  { name: 'a series printed', run: seriesPrinted },
];
