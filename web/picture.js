// A picture of a run's result, or of a series' results on one set of axes,
// from the lines the programs printed: every number on it is printed text,
// and it marks nothing that a run did not print.  It is drawn in pixels at
// its box's width, so that its labels are the page's small text however
// wide the panel is.

const svgNS = 'http://www.w3.org/2000/svg';

function node(name, attrs, text = '') {
  const el = document.createElementNS(svgNS, name);
  for (const key in attrs) el.setAttribute(key, attrs[key]);
  el.textContent = text;
  return el;
}

function at(v) {
  if (!Number.isFinite(v)) throw new RangeError(v); // never into an attribute
  return Math.round(v * 10) / 10;
}

// The page's small text (ticks) and its text (labels), in px; a character
// of the picture's monospace font is taken as 0.65 of its size wide (most
// are 0.6, a few wider).
function sizes() {
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return { small: 0.9 * rem, text: rem };
}

// One mapping per axis for marks and curves; data-x and data-y state it.
// Ticks at 1, 2 or 5 times a power of ten, about five of them, and no
// closer than `room(labels)` px.
function axis(d0, d1, r0, r1, room) {
  const px = Math.abs(r1 - r0) / (d1 - d0);
  const e = 10 ** Math.floor(Math.log10((d1 - d0) / 5));
  for (let i = 0; ; i++) {
    const step = [1, 2, 5][i % 3] * e * 10 ** Math.floor(i / 3);
    if (step < (d1 - d0) / 5) continue;
    const values = [];
    for (let v = Math.ceil(d0 / step) * step; v <= d1; v += step) values.push(Math.round(v / step) * step);
    const big = Math.max(...values.map(Math.abs)) >= 1e5 || step < 1e-3;
    const ticks = values.map((v) => [v, v ? v.toLocaleString('cs', big ? { notation: 'scientific' } : {}) : '0']);
    if (values.length < 3 || step * px >= room(ticks.map(([, text]) => text)))
      return Object.assign((v) => at(r0 + ((v - d0) * (r1 - r0)) / (d1 - d0)), {
        d0, d1, r0, state: `${d0} ${d1} ${r0} ${r1}`, ticks,
      });
  }
}

const wide = (values) => {
  const [l, h] = [Math.min(...values), Math.max(...values)];
  return h > l ? [l - (h - l) * 0.12, h + (h - l) * 0.12] : [l - 1, h + 1];
};

// ---- What one run printed, as a picture shows it ----
// An item: `alt`, its printed values in words; `says`, its sentences; and
// where it is drawn, `curve`, three points of its parabola (the middle
// halfway across), `marks` [x, y, [label, dy in lines]...], and the window
// that shows it.

function thrown(out) {
  const m = /rychlosti (\S+) m\/s pod uhlem (\S+) .*\n.* (\S+) metru a .* (\S+) metru\.\n/.exec(out);
  if (!m) return null;
  const [, speed, angle, ds, hs] = m;
  const [v0, a, d, h] = [speed, angle, ds, hs].map(Number);
  const turn = ((a % 360) + 360) % 360;
  const item = {
    alt: `dolet ${ds} m, výška ${hs} m`, title: `Dráha hodu: dolet ${ds} m, výška ${hs} m.`,
    unit: ' m', axes: throwAxes,
  };
  if (!h) return { ...item, says: [`Výška ${hs} m: těleso se nezvedne.`] };
  if (turn < 180 !== v0 > 0) return { ...item, says: ['Hod míří do země: dolet a výška jsou jen ze vzorců.'] };
  const upright = turn === (v0 > 0 ? 90 : 270);
  return {
    ...item,
    upright: upright || !d,
    x: [d * 1.08, d * -0.08].sort((p, q) => p - q),
    top: h * 1.18,
    curve: [[0, 0], [d / 2, h], [d, 0]],
    marks: [[d, 0, [`${ds} m`, 2]], [d / 2, h, [`${hs} m`, -0.6]]],
    says: [
      upright ? `Při svislém hodu těleso dopadne zpět, dolet ${ds} m je zaokrouhlovací chyba.`
        : d < 0 && 'Dolet je záporný: těleso letí dozadu.',
      Math.max(-d, d, h) >= 1e6 && 'Tak daleko vzorce pro rovnou Zemi a stálé g neplatí.',
    ].filter(Boolean),
  };
}

// The window of a graph: the vertex, the crossings and the printed roots.
function graphed(out) {
  const m = /ovnice ((\S+)x\^2\+(\S+)x\+(\S+)=0) ma koreny:\nx1=(\S+)\nx2=(\S+)\n/.exec(out);
  if (!m) return null;
  const [, equation, ...printed] = m;
  const [a, b, c] = printed.map(Number);
  const f = (u) => (a * u + b) * u + c;
  const top = -b / (2 * a);
  const w = Math.sqrt(Math.abs(f(top) / a));
  const labels = printed.slice(3).map((t, i) => [`x${i + 1}=${t}`, +t]);
  const roots = labels.filter(([, v]) => Number.isFinite(v));
  const missing = labels.filter(([, v]) => !Number.isFinite(v));
  const and = (list) => list.map(([l]) => l).join(' a ');
  const item = {
    alt: labels.map(([l]) => l).join(', '), title: `Graf rovnice ${equation}: ${and(roots) || 'kořeny nevyznačené'}.`,
    unit: '', axes: graphAxes,
  };
  if (!a) return { ...item, says: [`Pro a = 0 je grafem přímka a vzorec dělí nulou: ${and(missing)}.`] };
  const x = wide([...roots.map(([, v]) => v), top - w, top + w]);
  // Off: Newton's step to the axis is longer than the printed precision.
  const off = roots.filter(([, r]) => Math.abs(f(r)) > Math.abs(2 * a * r + b) * Math.max(5e-7, 5e-6 * Math.abs(r)));
  const marks = roots.map(([l, v]) => [v, 0, [l, l[1] === '2' ? 1.1 : -0.6]]);
  if (marks[1] && marks[1][0] === marks[0][0]) marks[0].push(marks.pop()[2]);
  return {
    ...item,
    x,
    y: [0, ...[...x, top].map(f)],
    // A series' number of the graph: inside its parabola, at the vertex.
    vertex: [top, f(top), a > 0 ? -0.35 : 1.05],
    curve: [x[0], (x[0] + x[1]) / 2, x[1]].map((u) => [u, f(u)]),
    marks,
    says: [
      missing[0] && `Program vypsal ${and(missing)}, ne čísla: zda a kde parabola protíná osu x, ukáže křivka.`,
      off[0] && `Parabola neprotíná osu x přesně v ${and(off)}: program počítá s omezenou přesností a rozsahem.`,
    ].filter(Boolean),
  };
}

const items = (out) => thrown(out) ?? graphed(out);

// ---- One set of axes for the items drawn ----

// vrh's: a true scale, a metre across as long as a metre up, where the
// paths can then be seen; else each axis its own.  Gives the axes and
// whether their scales differ.
function throwAxes(drawn, L, R, T, most, room, size) {
  const lo = Math.min(...drawn.map((i) => i.x[0]));
  const hi = Math.max(...drawn.map((i) => i.x[1]));
  const top = Math.max(...drawn.map((i) => i.top));
  const k = Math.min((R - L) / (hi - lo), most / top);
  const same = drawn.every((i) => i.upright) || Math.min(hi - lo, top) * k >= 27;
  const tall = same ? Math.max(top * k, 5 * size.small) : most;
  const half = same ? (R - L) / k / 2 : (hi - lo) / 2;
  return [axis((lo + hi) / 2 - half, (lo + hi) / 2 + half, L, R, room),
    axis(0, same ? tall / k : top, T + tall, T, () => 2 * size.small), !same];
}

function graphAxes(drawn, L, R, T, most, room, size) {
  return [axis(Math.min(...drawn.map((i) => i.x[0])), Math.max(...drawn.map((i) => i.x[1])), L, R, room),
    axis(...wide(drawn.flatMap((i) => i.y)), T + most, T, () => 2 * size.small), false];
}

// The svg of the items drawn, `width` px wide: its axes, and each item's
// curve and marks, with their labels (one item) or the item's number at
// its top (a series, whose labels are in the list below).
function draw(drawn, width, title, numbers) {
  const size = sizes();
  const { unit, axes } = drawn[0];
  const char = 0.65 * size.small;
  const [T, R] = [1.6 * size.text, width - 3 * char];
  const room = (labels) => (Math.max(...labels.map((l) => l.length)) + 3) * char;
  let L = 6 * char;
  let x, y, own;
  // The left margin fits the y axis' labels, which the scale may change.
  for (let pass = 0; pass < 3; pass++) {
    const most = Math.min(Math.max(0.6 * (R - L), 9 * size.small), 26 * size.small);
    [x, y, own] = axes(drawn, L, R, T, most, room, size);
    const need = room(y.ticks.map(([, text]) => text)) + 0.4 * size.small; // the unit's too
    if (need <= L) break;
    L = need;
  }
  const bottom = y.r0;
  const note = own ? ' Osy mají různá měřítka.' : '';
  const svg = node('svg', {
    viewBox: `0 0 ${at(width)} ${at(bottom + 1.4 * size.small + 1.4 * size.text)}`,
    role: 'img', 'data-x': x.state, 'data-y': y.state,
  });
  svg.append(node('title', {}, title + note));
  // A label centred at x, y, kept inside the picture; px: a character's width.
  const label = (u, v, text, px = char) => {
    const half = (text.length * px) / 2;
    return node('text', { x: at(Math.min(Math.max(u, half), width - half)), y: at(v), 'text-anchor': 'middle' }, text);
  };
  for (const [v, text] of x.ticks)
    svg.append(node('line', { x1: x(v), x2: x(v), y1: T, y2: bottom, 'stroke-opacity': 0.3 }),
      label(x(v), bottom + 1.2 * size.small, text + (v === x.ticks.at(-1)[0] ? unit : '')));
  for (const [v, text] of y.ticks)
    svg.append(node('line', { x1: L, x2: R, y1: y(v), y2: y(v), 'stroke-opacity': 0.3 }),
      node('text', { x: at(L - 0.4 * size.small), y: at(y(v) + 0.35 * size.small), 'text-anchor': 'end' },
        text + (v === y.ticks.at(-1)[0] ? unit : '')));
  svg.append(node('line', { x1: L, x2: R, y1: y(0), y2: y(0) }));
  if (x.d0 <= 0 && x.d1 >= 0) svg.append(node('line', { x1: x(0), x2: x(0), y1: T, y2: bottom }));
  // A printed value's label, or a series' number, dy lines below the place.
  const placed = (u, v, dy, text) => label(x(u), y(v) + dy * size.text, text, 0.65 * size.text);
  for (const [n, item] of drawn.entries()) {
    const g = numbers ? node('g', { class: 'item', 'data-item': numbers[n] }) : svg;
    const [p, q, r] = item.curve.map(([u, v]) => [x(u), y(v)]);
    g.append(node('path', { d: `M${p}Q${q.map((c, i) => at(2 * c - (p[i] + r[i]) / 2))} ${r}` }));
    for (const [u, v, ...labels] of item.marks) {
      const circle = node('circle', { cx: x(u), cy: y(v), r: at(size.small / 4) });
      if (numbers) {
        g.append(circle);
      } else {
        const mark = node('g', {});
        mark.append(circle, ...labels.map(([text, dy]) => placed(u, v, dy, text)));
        svg.append(mark);
      }
    }
    if (numbers) {
      const [u, v, dy] = item.vertex ?? [...item.curve[1], -0.6];
      g.append(placed(u, v, dy, `${numbers[n]}`));
      svg.append(g);
    }
  }
  svg.append(node('text', { x: R, y: at(0.9 * size.small), 'text-anchor': 'end' }, note.trim()));
  return [svg, x, y];
}

// The box below a terminal or a series' table, in the DOM at once so that
// its width is known.
function box(where) {
  const div = Object.assign(document.createElement('div'), { className: 'picture' });
  where(div);
  return [div, div.clientWidth || 320];
}

const para = (text) => Object.assign(document.createElement('p'), { textContent: text });

// A run's picture below its terminal.
export function show(panel, output) {
  const item = items(output);
  if (!item) return;
  const [div, width] = box((div) => panel.transcript.after((panel.picture = div)));
  if (item.curve) div.append(draw([item], width, item.title)[0]);
  div.append(...item.says.map(para));
}

// A series' picture, one item a run (runs: [{ input, out }]), numbered as
// the table's rows, with a list of the items' inputs and printed values
// below it.  Where one window cannot show every item, its sentences say
// which; none, where no run printed what a picture shows.
export function series(where, program, runs) {
  const all = runs.map((run, i) => ({ ...run, n: i + 1, item: items(run.out) }));
  const drawn = all.filter((run) => run.item?.curve);
  if (!all.some((run) => run.item)) return;
  const [div, width] = box(where);
  const said = new Map(); // a sentence and the numbers of the items it is of
  const say = (text, n) => said.set(text, [...(said.get(text) ?? []), n]);
  for (const run of all) for (const text of run.item?.says ?? []) say(text, run.n);
  const list = document.createElement('ol');
  list.append(...all.map((run) => Object.assign(document.createElement('li'), {
    textContent: `${run.input}: ${run.item?.alt ?? ''}`,
  })));
  if (drawn[0]) {
    const what = program === 'vrh' ? 'Dráhy hodů' : 'Grafy rovnic';
    const [svg, x, y] = draw(drawn.map((run) => run.item), width,
      `${what} řady na jedněch osách: ${all.map((run) => `${run.n}) ${run.input}: ${run.item?.alt ?? ''}`).join('; ')}.`,
      drawn.map((run) => run.n));
    // Too small: an item within a character of the page's small text
    // either way, as its window is a small part of this one.
    const small = sizes().small;
    for (const run of drawn) {
      const us = run.item.curve.map(([u]) => x(u));
      const vs = [...run.item.curve, ...run.item.marks].map(([, v]) => y(v));
      if (Math.max(Math.max(...us) - Math.min(...us), Math.max(...vs) - Math.min(...vs)) < small)
        say('V jednom okně s ostatními je příliš malá: čísla ukazuje tabulka.', run.n);
    }
    div.append(svg, list);
  }
  div.append(...[...said].map(([text, numbers]) => para(`${numbers.join(', ')}: ${text}`)));
}
