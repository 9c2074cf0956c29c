// A picture of a run's result, from the lines the program printed.

const [L, R, T, B] = [44, 298, 20, 180]; // the plot's edges

function node(name, attrs, text = '') {
  const el = document.createElementNS('http://www.w3.org/2000/svg', name);
  for (const key in attrs) el.setAttribute(key, attrs[key]);
  el.textContent = text;
  return el;
}

function at(v) {
  if (!Number.isFinite(v)) throw new RangeError(v); // never into an attribute
  return Math.round(v * 10) / 10;
}

// One mapping per axis for marks and curve; data-x and data-y state it.
function axis(d0, d1, r0, r1) {
  const rough = ((d1 - d0) * 40) / Math.abs(r1 - r0);
  const e = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].find((m) => m * e >= rough) * e;
  const ticks = [];
  for (let v = Math.ceil(d0 / step) * step; v <= d1; v += step) ticks.push(Math.round(v / step) * step);
  const big = Math.max(...ticks.map(Math.abs)) >= 1e5 || e < 1e-3;
  return Object.assign((v) => at(r0 + ((v - d0) * (r1 - r0)) / (d1 - d0)), {
    d0, d1, r0, state: `${d0} ${d1} ${r0} ${r1}`,
    ticks: ticks.map((v) => [v, v ? v.toLocaleString('cs', big ? { notation: 'scientific' } : {}) : '0']),
  });
}

// The curve through three points, the middle halfway across: a quadratic
// Bézier, exactly a parabola.
function draw(x, y, unit, curve, marks, title, note = '') {
  const bottom = y.r0;
  const svg = node('svg', { viewBox: `0 0 320 ${at(bottom + 42)}`, role: 'img', 'data-x': x.state, 'data-y': y.state });
  svg.append(node('title', {}, title + note));
  for (const [v, text] of x.ticks)
    svg.append(node('line', { x1: x(v), x2: x(v), y1: T, y2: bottom, 'stroke-opacity': 0.3 }),
      node('text', { x: x(v), y: bottom + 13, 'text-anchor': 'middle' }, text + (v === x.ticks.at(-1)[0] ? unit : '')));
  for (const [v, text] of y.ticks)
    svg.append(node('line', { x1: L, x2: R, y1: y(v), y2: y(v), 'stroke-opacity': 0.3 }),
      node('text', { x: L - 4, y: y(v) + 3, 'text-anchor': 'end' }, text + (v === y.ticks.at(-1)[0] ? unit : '')));
  svg.append(node('line', { x1: L, x2: R, y1: y(0), y2: y(0) }));
  if (x.d0 <= 0 && x.d1 >= 0) svg.append(node('line', { x1: x(0), x2: x(0), y1: T, y2: bottom }));
  const [p, q, r] = curve.map(([u, v]) => [x(u), y(v)]);
  svg.append(node('path', { d: `M${p}Q${q.map((c, i) => at(2 * c - (p[i] + r[i]) / 2))} ${r}` }));
  for (const [u, v, ...labels] of marks) {
    const g = node('g', {});
    g.append(node('circle', { cx: x(u), cy: y(v), r: 3.5 }));
    for (const [text, dy = -8] of labels) {
      const half = text.length * 3.5;
      g.append(
        node('text', { x: Math.min(Math.max(x(u), half), 320 - half), y: y(v) + dy, 'text-anchor': 'middle' }, text));
    }
    svg.append(g);
  }
  svg.append(node('text', { x: R, y: 12, 'text-anchor': 'end' }, note));
  return svg;
}

function path(speed, angle, ds, hs) {
  const [v0, a, d, h] = [speed, angle, ds, hs].map(Number);
  const turn = ((a % 360) + 360) % 360;
  const upright = turn === (v0 > 0 ? 90 : 270);
  if (!h) return [0, `Výška ${hs} m: těleso se nezvedne.`];
  if (turn < 180 !== v0 > 0) return [0, 'Hod míří do země: dolet a výška jsou jen ze vzorců.'];
  const [lo, hi] = [d * 1.08, d * -0.08].sort((p, q) => p - q);
  const k = Math.min((R - L) / (hi - lo), (B - T) / h / 1.18);
  const same = upright || !d || Math.min(hi - lo, h * 1.18) * k >= 27;
  const tall = same ? Math.max(h * 1.18 * k, 70) : B - T;
  const half = same ? (R - L) / k / 2 : (hi - lo) / 2;
  return [
    draw(axis((lo + hi) / 2 - half, (lo + hi) / 2 + half, L, R), axis(0, same ? tall / k : h * 1.18, T + tall, T), ' m',
      [[0, 0], [d / 2, h], [d, 0]], [[d, 0, [`${ds} m`, 29]], [d / 2, h, [`${hs} m`]]],
      `Dráha hodu: dolet ${ds} m, výška ${hs} m.`, same ? '' : ' Osy mají různá měřítka.'),
    upright ? `Svislý hod dopadne zpět, dolet ${ds} m je zaokrouhlovací chyba.`
      : d < 0 && 'Dolet je záporný: těleso letí dozadu.',
    Math.max(-d, d, h) >= 1e6 && 'Tak daleko vzorce pro rovnou Zemi a stálé g neplatí.',
  ];
}

// The window: the vertex, the crossings and the printed roots.
function graph(equation, ...printed) {
  const [a, b, c] = printed.map(Number);
  const f = (u) => (a * u + b) * u + c;
  const top = -b / (2 * a);
  const w = Math.sqrt(Math.abs(f(top) / a));
  const labels = printed.slice(3).map((t, i) => [`x${i + 1}=${t}`, +t]);
  const roots = labels.filter(([, v]) => Number.isFinite(v));
  const missing = labels.filter(([, v]) => !Number.isFinite(v));
  const and = (list) => list.map(([l]) => l).join(' a ');
  if (!a) return [0, `Pro a = 0 je grafem přímka a vzorec dělí nulou: ${and(missing)}.`];
  const wide = (values) => {
    const [l, h] = [Math.min(...values), Math.max(...values)];
    return h > l ? [l - (h - l) * 0.12, h + (h - l) * 0.12] : [l - 1, h + 1];
  };
  const x = axis(...wide([...roots.map(([, v]) => v), top - w, top + w]), L, R);
  const y = axis(...wide([0, ...[x.d0, x.d1, top].map(f)]), B, T);
  // Off: Newton's step to the axis is longer than the printed precision.
  const off = roots.filter(([, r]) => Math.abs(f(r)) > Math.abs(2 * a * r + b) * Math.max(5e-7, 5e-6 * Math.abs(r)));
  const marks = roots.map(([l, v]) => [v, 0, [l, l[1] === '2' ? 15 : -8]]);
  if (marks[1] && marks[1][0] === marks[0][0]) marks[0].push(marks.pop()[2]);
  return [
    draw(x, y, '', [x.d0, (x.d0 + x.d1) / 2, x.d1].map((u) => [u, f(u)]), marks,
      `Graf rovnice ${equation}: ${and(roots) || 'kořeny nevyznačené'}.`),
    missing[0] && `Program vypsal ${and(missing)}, ne čísla: zda a kde parabola protíná osu x, ukáže křivka.`,
    off[0] && `Parabola neprotíná osu x přesně v ${and(off)}: program počítá s omezenou přesností a rozsahem.`,
  ];
}

export function show(panel, output) {
  let m = /rychlosti (\S+) m\/s pod uhlem (\S+) .*\n.* (\S+) metru a .* (\S+) metru\.\n/.exec(output);
  const [svg, ...says] = m ? path(...m.slice(1))
    : (m = /ovnice ((\S+)x\^2\+(\S+)x\+(\S+)=0) ma koreny:\nx1=(\S+)\nx2=(\S+)\n/.exec(output))
      ? graph(...m.slice(1)) : [];
  if (!m) return;
  const box = Object.assign(document.createElement('div'), { className: 'picture' });
  for (const text of says) if (text) box.append(Object.assign(document.createElement('p'), { textContent: text }));
  if (svg) box.prepend(svg);
  panel.transcript.after((panel.picture = box));
}
