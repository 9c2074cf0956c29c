// A picture of a run's result, or of a series' results on one set of axes,
// from the lines the programs printed: every number on it is printed text,
// and it marks nothing that a run did not print.  It is drawn in pixels at
// its box's width, and again when that changes, so that its labels are the
// page's small text however wide the panel is; no label covers another.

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
// closer than `room(labels)` px; written as the programs write numbers,
// with a point, without trailing zeros, and where one would be longer than
// seven characters, which would squeeze a narrow picture, as a calculator
// writes it: 2E17.
function axis(d0, d1, r0, r1, room) {
  const px = Math.abs(r1 - r0) / (d1 - d0);
  const e = Math.floor(Math.log10((d1 - d0) / 5));
  for (let i = 0; ; i++) {
    const m = [1, 2, 5][i % 3];
    const p = e + Math.floor(i / 3);
    const step = m * 10 ** p;
    if (step < (d1 - d0) / 5) continue;
    const values = [];
    for (let k = Math.ceil(d0 / step); k * step <= d1; k++) values.push(+`${k * m}e${p}`);
    const big = values.some((v) => /e|.{8}/.test(v));
    const ticks = values.map((v) => [v, big && v ? v.toExponential().replace(/e\+?/, 'E') : `${v}`]);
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
// halfway across), `marks` [x, y, [label, dy in lines]...] (a range's in
// a row of its own, below the axis' numbers), and the window that shows
// it.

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
    marks: [[d, 0, [`${ds} m`, 2.6]], [d / 2, h, [`${hs} m`, -0.6]]],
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
// curve and marks, with their labels (one item) or the item's number on
// its curve (a series, whose labels are in the list below).  Gives the
// svg, the numbers of the items too small to be seen, and of those whose
// number has no room.
function draw(drawn, width, title, numbers) {
  const size = sizes();
  const { small, text: rem } = size;
  const { unit, axes } = drawn[0];
  const char = 0.65 * small;
  const [T, R] = [1.6 * rem, width - 3 * char];
  const room = (labels) => (Math.max(...labels.map((l) => l.length)) + 3) * char;
  let L = 6 * char;
  let x, y, own;
  // The left margin fits the y axis' labels, which the scale may change.
  for (let pass = 0; pass < 3; pass++) {
    const most = Math.min(Math.max(0.6 * (R - L), 9 * small), 26 * small);
    [x, y, own] = axes(drawn, L, R, T, most, room, size);
    const need = room(y.ticks.map(([, text]) => text)) + 0.4 * small; // the unit's too
    if (need <= L) break;
    L = need;
  }
  const bottom = y.r0;
  const height = bottom + 3 * rem;
  const note = own ? ' Osy mají různá měřítka.' : '';
  const svg = node('svg', {
    width: at(width), viewBox: `0 0 ${at(width)} ${at(height)}`,
    role: 'img', 'data-x': x.state, 'data-y': y.state,
  });
  svg.append(node('title', {}, title + note));
  // Each label where its box, as its font gives it (a character 0.65 of
  // its size wide, most are 0.6; as high as it is above the baseline and
  // 0.3 below), stays inside the picture, overlaps no label placed before
  // it and holds none of `points`; x: its middle, or its end.  A printed
  // value's label, placed first, is placed anyway, kept to [lo, width].
  const taken = [];
  const put = (u, v, text, em, end, lo, points = []) => {
    const w = text.length * 0.65 * em;
    if (lo) u = Math.min(Math.max(u, lo + w / 2), width - w / 2);
    const box = [u - w / (end ? 1 : 2), v - em, u + (end ? 0 : w / 2), v + 0.3 * em];
    const [l, t, r, b] = box;
    if (!lo && (l < 0 || r > width || t < 0 || b > height ||
        taken.some(([l2, t2, r2, b2]) => l < r2 && l2 < r && t < b2 && t2 < b) ||
        points.some(([p, q]) => p > l && p < r && q > t && q < b))) return null;
    taken.push(box);
    return node('text', { x: at(u), y: at(v), 'text-anchor': end ? 'end' : 'middle' }, text);
  };
  const labels = [put(R, small, note.trim(), small, true)];
  const circle = ([u, v]) => node('circle', { cx: x(u), cy: y(v), r: at(small / 4) });
  const marks = numbers ? [] : drawn[0].marks.map(([u, v, ...texts]) => {
    const mark = node('g', {});
    mark.append(circle([u, v]), ...texts.map(([text, dy]) => put(x(u), y(v) + dy * rem, text, rem, false, L)));
    return mark;
  });
  // The axes' numbers, each that has room, the unit after the last.
  let last = unit;
  for (const [v, text] of [...y.ticks].reverse()) {
    svg.append(node('line', { x1: L, x2: R, y1: y(v), y2: y(v), 'stroke-opacity': 0.3 }));
    labels.push(put(L - 0.4 * small, y(v) + 0.35 * small, text + last, small, true));
    if (labels.at(-1)) last = '';
  }
  last = unit;
  for (const [v, text] of [...x.ticks].reverse()) {
    svg.append(node('line', { x1: x(v), x2: x(v), y1: T, y2: bottom, 'stroke-opacity': 0.3 }));
    labels.push(put(x(v), bottom + 1.45 * small, text + last, small));
    if (labels.at(-1)) last = '';
  }
  svg.append(node('line', { x1: L, x2: R, y1: y(0), y2: y(0) }));
  if (x.d0 <= 0 && x.d1 >= 0) svg.append(node('line', { x1: x(0), x2: x(0), y1: T, y2: bottom }));
  svg.append(...labels.filter(Boolean));
  // Each item's curve, a quadratic Bézier through its three points, and
  // the points of it and of its marks, which no other item's number
  // covers; too small to be seen, within a character of the page's small
  // text either way, as its window is a small part of this one.
  const curves = drawn.map((item) => {
    const [p, q, r] = item.curve.map(([u, v]) => [x(u), y(v)]);
    const c = q.map((w, i) => 2 * w - (p[i] + r[i]) / 2);
    const on = (t) => p.map((w, i) => (1 - t) ** 2 * w + 2 * t * (1 - t) * c[i] + t * t * r[i]);
    const points = [...Array.from({ length: 121 }, (_, i) => on(i / 120)),
      ...item.marks.map(([u, v]) => [x(u), y(v)])];
    const span = (i) => Math.max(...points.map((w) => w[i])) - Math.min(...points.map((w) => w[i]));
    return { d: `M${p}Q${c.map(at)} ${r}`, on, points, tiny: Math.max(span(0), span(1)) < small };
  });
  const out = [];
  for (const [n, item] of drawn.entries()) {
    const path = node('path', { d: curves[n].d });
    if (!numbers) {
      svg.append(path, ...marks);
      break;
    }
    const g = node('g', { class: 'item', 'data-item': numbers[n] });
    g.append(path, ...item.marks.map(circle));
    // Its number on its curve, where it covers no other label, curve
    // (but the same) or mark, from the curve's middle outwards; a curve
    // too small to be seen, at its place.
    const others = curves[n].tiny ? []
      : curves.flatMap((each) => (each.d === curves[n].d ? each.points.slice(121) : each.points));
    let number = null;
    for (let k = 0; k <= 20 && !number; k++) {
      const [u, v] = curves[n].on(0.5 + (k % 2 ? k : -k) * 0.025);
      number = put(u, v + 0.35 * rem, `${numbers[n]}`, rem, false, 0, others);
    }
    if (number) g.append(number);
    else out.push(numbers[n]);
    svg.append(g);
  }
  return [svg, numbers?.filter((_, i) => curves[i].tiny), out];
}

// The box below a terminal or a series' table, drawn at its width, and
// again when that changes: a resize, a turn, print.  Firefox prints a
// copy it lays out later, at a paper width that no script sees, so a
// picture printed is drawn at most 640 px wide, which A4 and Letter hold
// within their margins; drawn narrower than its box, it is not stretched.
const paper = matchMedia('print');

function box(where, paint) {
  const div = Object.assign(document.createElement('div'), { className: 'picture' });
  let drawn = 0;
  const fit = () => {
    const width = Math.min(div.clientWidth, paper.matches ? 640 : 1e4);
    if (!div.isConnected) {
      observer.disconnect();
      paper.removeEventListener('change', fit);
    } else if (width && width !== drawn) {
      div.replaceChildren(...paint((drawn = width)));
    }
  };
  // A frame later: drawn in the observer's own call, the box's new height
  // would be a change it reports as an error.
  const observer = new ResizeObserver(() => requestAnimationFrame(fit));
  where(div);
  fit();
  observer.observe(div);
  paper.addEventListener('change', fit);
}

const para = (text) => Object.assign(document.createElement('p'), { textContent: text });

// A run's picture below its terminal.
export function show(panel, output) {
  const item = items(output);
  if (item)
    box((div) => panel.transcript.after((panel.picture = div)),
      (width) => [...(item.curve ? [draw([item], width, item.title)[0]] : []), ...item.says.map(para)]);
}

// A series' picture, one item a run (runs: [{ input, out }]), numbered as
// the table's rows, with a list of the items' inputs and printed values
// below it.  Where one window cannot show every item, or a number, its
// sentences say which; none, where no run printed what a picture shows.
export function series(where, program, runs) {
  const all = runs.map((run, i) => ({ ...run, n: i + 1, item: items(run.out) }));
  const drawn = all.filter((run) => run.item?.curve);
  if (!all.some((run) => run.item)) return;
  const what = program === 'vrh' ? 'Dráhy hodů' : 'Grafy rovnic';
  const title = `${what} řady na jedněch osách: ${all.map((run) => `${run.n}) ${run.input}: ${run.item?.alt ?? ''}`).join('; ')}.`;
  box(where, (width) => {
    const said = new Map(); // a sentence and the numbers of the items it is of
    const say = (text, n) => said.set(text, [...(said.get(text) ?? []), n]);
    for (const run of all) for (const text of run.item?.says ?? []) say(text, run.n);
    const shown = [];
    if (drawn[0]) {
      const [svg, small, out] = draw(drawn.map((run) => run.item), width, title, drawn.map((run) => run.n));
      for (const n of small) say('V jednom okně s ostatními je příliš malá: čísla ukazuje tabulka.', n);
      for (const n of out) say('Číslo řádku se do obrázku nevešlo.', n);
      const list = document.createElement('ol');
      list.append(...all.map((run) => Object.assign(document.createElement('li'), {
        textContent: `${run.input}: ${run.item?.alt ?? ''}`,
      })));
      shown.push(svg, list);
    }
    return [...shown, ...[...said].map(([text, numbers]) => para(`${numbers.join(', ')}: ${text}`))];
  });
}
