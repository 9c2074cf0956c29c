// The page test's cases of the picture below the terminal: each program's
// runs, the marks where their printed values fall on the picture's own
// axes, the curve through them, the sentences; both colour schemes.
import { join } from 'node:path';
import { viewport } from './page_engines.mjs';
import {
  again, axe, bezier, check, checkDrawing, compare, drawing, engineName, load, mapping, native, redrawn,
  shots, waitFor, waitInput,
} from './page_common.mjs';

// Each program's runs, one after another in its panel, in a window 320 px
// wide where the engine can, and what the box below the terminal shows
// (`absent`: there is none): a picture, or with `none` only its sentences;
// `says` the sentences, in order; `own` each axis its own scale (else vrh's
// is true); `off` the labels of marks that the curve visibly misses.
// Every label is a printed text and every printed number a label; a mark
// sits where its value falls on the svg's stated axes (data-x, data-y),
// inside them, within 1 px, the curve through it; rootsolve's curve is
// y = a·x² + b·x + c of the printed equation, shows its vertex, and meets
// the x axis where the equation has real roots.
const nan = /^Program vypsal x1=nan a x2=nan, ne čísla: zda a kde parabola protíná osu x/;
const pictures = {
  vrh: [
    { input: '20 30', says: [], shot: 'print' },
    { input: '10 45', says: [] },
    { input: '100 1', says: [], own: true, axe: true },
    { input: '10 89', says: [], own: true },
    { input: '10 90', says: [/^Při svislém hodu těleso dopadne zpět, dolet -0\.000001 m je zaokrouhlovací chyba\./] },
    // A range of negative zero: a label the page formatted would read 0.000000.
    { input: '1 90', says: [/^Při svislém hodu těleso dopadne zpět, dolet -0\.000000 m je zaokrouhlovací chyba\./] },
    { input: '10 120', says: [/^Dolet je záporný: těleso letí dozadu\./] },
    { input: '10 -30', none: true, says: [/^Hod míří do země:/] },
    { input: '0 45', none: true, says: [/^Výška 0\.000000 m: těleso se nezvedne\./] },
    { input: '2147483647 45', says: [/^Tak daleko vzorce pro rovnou Zemi/] },
  ],
  rootsolve: [
    { input: '1 -3 2', says: [] },
    { input: '1 2 1', says: [] },
    { input: '1 0 1', says: [nan] },
    { input: '0 2 1', none: true, says: [/^Pro a = 0 je grafem přímka a vzorec dělí nulou: x1=nan a x2=-inf\./] },
    { input: '0 0 0', none: true, says: [/^Pro a = 0 je grafem přímka a vzorec dělí nulou: x1=nan a x2=nan\./] },
    { input: '-1 0 4', says: [] },
    // Both roots negative zero, one mark: their labels as printed, not 0.000000.
    { input: '-1 0 0', says: [] },
    // b² wraps: no root printed, though the parabola meets the axis.
    { input: '1 -1000000 1', says: [nan] },
    { input: '1 -40000 1', says: [/^Parabola neprotíná osu x přesně v x2=0\.000000:/] },
    { input: '1 -46340 0', says: [/^Parabola neprotíná osu x přesně v x2=0\.000086:/], axe: true },
    { input: '-2147483648 0 1', says: [nan] },
    // 4ac wraps to 0: roots printed where the parabola is far from the axis.
    { input: '1 0 1073741824', says: [/^Parabola neprotíná osu x přesně v x1=0\.000000 a x2=0\.000000:/],
      off: ['x1=0.000000', 'x2=0.000000'] },
  ],
  rootdemo: [{ input: null, says: [] }],
  operace: [{ input: '7 -2', absent: true }],
};

// The box below a panel's terminal, as the test reads it.
const pictureOf = (s, program) =>
  s.evaluate((name) => {
    const box = document.querySelector(`#program-${name} .picture`);
    if (!box) return null;
    const svg = box.querySelector('svg');
    const all = [box, ...box.querySelectorAll('*')];
    return {
      says: [...box.querySelectorAll('p')].map((p) => p.textContent),
      nonFinite: all.flatMap((el) => [...el.attributes].filter((a) => /NaN|Infinity/.test(a.value))
        .map((a) => `${el.tagName} ${a.name}="${a.value}"`)),
      svg: svg && {
        role: svg.getAttribute('role'),
        name: svg.querySelector('title')?.textContent ?? '',
        texts: [...svg.querySelectorAll('text')].map((t) => t.textContent.trim()),
        x: svg.dataset.x.split(' ').map(Number),
        y: svg.dataset.y.split(' ').map(Number),
        curve: svg.querySelector('path').getAttribute('d').match(/-?[\d.]+(e[-+]?\d+)?/g).map(Number),
        marks: [...svg.querySelectorAll('g')].map((g) => ({
          at: ['cx', 'cy'].map((a) => Number(g.querySelector('circle').getAttribute(a))),
          labels: [...g.querySelectorAll('text')].map((t) => t.textContent),
        })),
      },
    };
  }, program);

// What the program printed, as the picture must show it: its marks
// [label, x, y] and, for the graph, the equation's coefficients.
function printed(program, out) {
  const throw_ = /vzdalenosti (\S+) metru a dosahne maximalni vysky (\S+) metru/.exec(out);
  if (throw_) {
    const [d, h] = throw_.slice(1).map(Number);
    return { marks: [[`${throw_[1]} m`, d, 0], [`${throw_[2]} m`, d / 2, h]] };
  }
  const [, a, b, c] = /(-?\d+)x\^2\+(-?\d+)x\+(-?\d+)=0/.exec(out);
  const roots = [...out.matchAll(/^(x[12]=(\S+))$/gm)].filter((m) => Number.isFinite(Number(m[2])));
  return { marks: roots.map((m) => [m[1], Number(m[2]), 0]), abc: [a, b, c] };
}

function checkPicture(what, program, out, row, got) {
  if (!got) return check(false, `${what}: the picture or its sentence`);
  check(got.nonFinite.length === 0, `${what}: no attribute holds NaN or Infinity`, got.nonFinite.join('\n'));
  check(got.says.length === row.says.length && row.says.every((re, i) => re.test(got.says[i])),
    `${what}: the sentences`, got.says.join('\n'));
  check(!got.svg === Boolean(row.none), `${what}: ${row.none ? 'no picture' : 'a picture'}`);
  if (!got.svg) return;
  const { svg } = got;
  const expected = printed(program, out);
  const labels = svg.marks.flatMap((m) => m.labels).sort();
  check(JSON.stringify(labels) === JSON.stringify(expected.marks.map(([l]) => l).sort()),
    `${what}: the labels are the printed texts`, labels.join('\n'));
  check(svg.role === 'img' && expected.marks.every(([l]) => svg.name.includes(l.replace(/ m$/, ''))),
    `${what}: a text alternative with the printed digits`, svg.name);
  const [x0, x1, left, right] = svg.x;
  const [y0, y1, bottom, top] = svg.y;
  const { X, Y, inside } = mapping(svg);
  const curve = bezier(svg.curve);
  const { distance } = curve;
  const [px, py] = svg.curve;
  for (const [label, u, v] of expected.marks) {
    const mark = svg.marks.find((m) => m.labels.includes(label));
    if (!mark) continue;
    check(inside(u, v), `${what}: ${label} inside the window`, `${svg.x} ${svg.y}`);
    check(Math.abs(mark.at[0] - X(u)) <= 1 && Math.abs(mark.at[1] - Y(v)) <= 1, `${what}: ${label} where it falls`,
      `at ${mark.at}, falls at ${X(u)},${Y(v)}`);
    check((distance(mark.at) <= 1) !== Boolean(row.off?.includes(label)),
      `${what}: the curve ${row.off?.includes(label) ? 'misses' : 'passes through'} ${label}`,
      `${distance(mark.at)} px`);
  }
  const places = new Set(expected.marks.map(([, u, v]) => `${u} ${v}`));
  check(svg.marks.length === places.size, `${what}: one mark for each place`, `${svg.marks.length} marks`);
  check(svg.texts.includes('Osy mají různá měřítka.') === Boolean(row.own), `${what}: the axes' scales said`);
  if (program === 'vrh') {
    check(Math.hypot(px - X(0), py - Y(0)) <= 1, `${what}: the path starts at the launch point`);
    if (!row.own) {
      const ratio = ((right - left) / (x1 - x0)) / ((bottom - top) / (y1 - y0));
      check(Math.abs(ratio - 1) < 1e-9, `${what}: a true scale`, `${ratio}`);
    }
    return;
  }
  const [a, b, c] = expected.abc.map(Number);
  const f = (u) => (a * u + b) * u + c;
  const off = curve.filter((_, i) => i % 100 === 0).map(([p, q]) => {
    const u = x0 + ((p - left) * (x1 - x0)) / (right - left);
    return Math.abs(q - Y(f(u)));
  });
  check(Math.max(...off) <= 1, `${what}: the curve is y = ${expected.abc.join(', ')}`, `${Math.max(...off)} px off`);
  if (a) {
    const vertex = -b / (2 * a);
    check(vertex >= x0 && vertex <= x1 && f(vertex) >= y0 && f(vertex) <= y1, `${what}: the vertex in the window`);
  }
  const [A, B, C] = expected.abc.map(BigInt);
  if (A !== 0n && B * B - 4n * A * C >= 0n)
    check(Math.min(...curve.map(([, q]) => Math.abs(q - Y(0)))) <= 1, `${what}: the curve meets the x axis`);
}

const shotName = (program, input) =>
  join(shots, `picture-${program}${input ? `-${input.replace(/-/g, 'm').replace(/\W+/g, '_')}` : ''}.png`);

// The panel's box, which comes with the run's end, in view.
async function showPicture(s, program) {
  await s.evaluate((name) => {
    document.querySelector(`#program-${name} .picture`)?.scrollIntoView({ block: 'center' });
  }, program);
  return pictureOf(s, program);
}

// On an origin of their own: the main one's service worker is replaced
// by a new build in the offline case, and a page then loads itself again.
const pictureCase = (program) => ({
  name: `${program}: the pictures`,
  async run({ s, server }) {
    const own = await server({});
    await s.page?.setViewport({ ...viewport, width: 320 });
    await load(s, `${own.base}/index.html#${program}`);
    for (const [i, row] of pictures[program].entries()) {
      const what = `${program} ${row.input ?? ''}: picture`;
      if (i > 0) {
        await again(s, program);
        check(await s.evaluate((name) => !document.querySelector(`#program-${name} .picture`), program),
          `${what}: "Spustit znovu" removed the last one`);
      }
      if (row.input !== null) {
        await waitInput(s, program);
        await s.type(row.input);
        await s.press('Enter');
      }
      const input = row.input === null ? '' : `${row.input}\n`;
      await compare(s, what, program, input);
      const got = await showPicture(s, program);
      if (row.absent) check(got === null, `${what}: none`);
      else checkPicture(what, program, native(program, input).out, row, got);
      if (got?.svg) {
        checkDrawing(what, await drawing(s, `#program-${program} .picture svg`));
      }
      await s.screenshot(shotName(program, row.input));
      if (row.axe) await axe(s, what);
      if (row.shot === 'print' && s.page && engineName === 'chromium') {
        await s.page.emulateMediaType('print');
        const ink = await s.evaluate(
          (name) => getComputedStyle(document.querySelector(`#program-${name} .picture svg`)).color, program);
        check(ink === 'rgb(0, 0, 0)', `${what}: printed in black`, ink);
        await s.page.screenshot({ path: shotName(program, `${row.input} print`), fullPage: true });
        await s.page.emulateMediaType(null);
        // Print media hides the buttons, and Chromium takes the focus
        // from a button it hides; a real print lays out a copy.
        await s.evaluate((name) => document.querySelector(`#program-${name} .again`).focus(), program);
      }
    }
    await s.page?.setViewport(viewport);
  },
});

// A run's picture at 1366 px, then at 390 px (WebKit: its narrowest,
// 447 px), then at 1366 px again, as a tablet turned or a window halved:
// drawn anew at its box's width each time, and as its run printed it.  In
// print media (where the driver can emulate it), at most 640 px wide.
const turned = [['vrh', pictures.vrh[0]], ['rootsolve', pictures.rootsolve[0]]];

const follows = {
  name: 'a run\'s picture follows its box',
  async run({ s, base }) {
    for (const [program, row] of turned) {
      const selector = `#program-${program} > .picture svg`;
      let was = null;
      for (const width of [1366, 390, 1366]) {
        await s.resize(width);
        if (was === null) {
          await load(s, `${base}/index.html#${program}`);
          await waitInput(s, program);
          await s.type(row.input);
          await s.press('Enter');
          await compare(s, `${program} ${row.input}`, program, `${row.input}\n`);
        }
        was = await redrawn(s, selector, was);
        const what = `${program} ${row.input} at ${width} px`;
        checkPicture(what, program, native(program, `${row.input}\n`).out, row, await pictureOf(s, program));
        checkDrawing(what, await drawing(s, selector));
      }
      if (s.page && engineName === 'chromium') {
        await s.page.emulateMediaType('print');
        try {
          await waitFor(s, 'the picture drawn for print', (within) =>
            document.querySelector(within).viewBox.baseVal.width <= 640, selector);
          checkDrawing(`${program} ${row.input}, print media`, await drawing(s, selector), true);
        } finally {
          await s.page.emulateMediaType(null);
        }
        await redrawn(s, selector, null);
        await s.evaluate((name) => document.querySelector(`#program-${name} .again`).focus(), program);
      }
      await s.screenshot(shotName(program, `${row.input} wide`));
    }
    await s.resize(null);
  },
};

// The dark scheme: axe on the rows that ask for it.
const darkPictures = {
  name: 'the pictures, dark',
  async run({ engine, server }) {
    const { base } = await server({});
    const dark = await engine.session({ dark: true });
    try {
      for (const program of Object.keys(pictures)) {
        for (const row of pictures[program].filter((each) => each.axe)) {
          await load(dark, `${base}/index.html#${program}`);
          await waitInput(dark, program);
          await dark.type(row.input);
          await dark.press('Enter');
          await compare(dark, `dark: ${program} ${row.input}`, program, `${row.input}\n`);
          await showPicture(dark, program);
          await dark.screenshot(shotName(program, `${row.input} dark`));
          await axe(dark, `${program} ${row.input}: picture, dark`);
        }
      }
      return dark.troubles();
    } finally {
      await dark.close();
    }
  },
};
export const cases = [...Object.keys(pictures).map(pictureCase), follows, darkPictures];
