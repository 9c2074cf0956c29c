// What the page test's cases share: the test's arguments, the count of
// checks, and what a user does and sees in a panel (type, read the
// transcript, compare it with the native program), axe-core's checks,
// the service worker's wait and the saved file.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { pagePolicy } from './page_server.mjs';

export const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['engine', 'page', 'native', 'out', 'browser', 'driver', 'cmake', 'version', 'cases'].map((name) => [
      name,
      { type: 'string' },
    ]),
  ),
});
export const engineName = arg.engine;
if (!['chromium', 'firefox', 'webkit'].includes(engineName) || !arg.page || !arg.native || !arg.out ||
    !arg.browser || !arg.cmake || !arg.version || (engineName === 'webkit' && !arg.driver)) {
  console.error('usage: node page_test.mjs --engine=chromium|firefox|webkit --page=DIR --native=DIR ' +
                '--out=DIR --browser=FILE [--driver=FILE] --cmake=FILE --version=X.Y');
  process.exit(2);
}
export const shots = join(arg.out, 'screenshots', engineName);
mkdirSync(shots, { recursive: true });
// What the page's <meta> says and a host should send: the strict policy
// with the hashes of the page's inline parts.
export const policy = pagePolicy(arg.page);

const require = createRequire(new URL('../web/package.json', import.meta.url));
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const failures = [];
let passed = 0;
export const results = () => ({ passed, failed: failures.length });
export function check(ok, what, detail = '') {
  if (ok) {
    passed++;
  } else {
    failures.push(what);
    console.log(`FAIL ${engineName}: ${what}${detail ? `\n${detail}` : ''}`);
  }
}
export const show = (s) => {
  const text = JSON.stringify(s);
  return text.length > 300 ? `${text.slice(0, 150)}…(${text.length} characters)…${text.slice(-150)}` : text;
};

export function native(program, input) {
  const r = spawnSync(join(arg.native, program), { input, encoding: 'latin1', maxBuffer: 1 << 24 });
  return { out: r.stdout, err: r.stderr, status: r.status };
}

// ---- What a panel shows ----

// Polls fn in the page until it returns something true; a page that is
// loading anew is asked again.
export async function waitFor(s, what, fn, ...args) {
  // Long enough for a loaded machine; a page that is right is seen at once.
  const until = Date.now() + 10000;
  for (;;) {
    try {
      const value = await s.evaluate(fn, ...args);
      if (value) return value;
    } catch (error) {
      if (Date.now() > until) throw error;
    }
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The panel: program output, standard error and the echoed input, each
// put together in order; the whole transcript's text; the status line;
// the input line; which control has the focus.
export const panel = (s, program) =>
  s.evaluate((name) => {
    const node = document.getElementById(`program-${name}`);
    const log = node.querySelector('.transcript');
    const parts = { out: '', err: '', in: '' };
    for (const span of log.children) parts[span.dataset.kind] += span.textContent;
    return {
      ...parts,
      text: log.textContent,
      elements: log.querySelectorAll('*').length - log.children.length,
      status: node.querySelector('.status').textContent,
      value: node.querySelector('input').value,
      disabled: [...node.querySelectorAll('input, button')]
        .filter((control) => control.disabled)
        .map((control) => control.labels?.[0]?.textContent ?? control.textContent),
      focus: node.contains(document.activeElement)
        ? document.activeElement.labels?.[0]?.textContent ?? document.activeElement.textContent
        : `outside the panel: ${document.activeElement.outerHTML.slice(0, 80)}`,
    };
  }, program);

// The end of a run, and its exit status: the panel names one other than 0.
const ended = /^Program skončil(?: s návratovým kódem (\d+))?\./;
export const waitEnd = async (s, program) =>
  Number(ended.exec(await waitFor(s, `the end of ${program}`, (name, pattern) => {
    const status = document.querySelector(`#program-${name} .status`).textContent;
    return new RegExp(pattern).test(status) && status;
  }, program, ended.source))[1] ?? 0);

// The panel ready for typing: shown, its program's output in it, and its
// input line enabled and focused, so that no key typed next goes
// elsewhere; and it is not the run (or the document) that again() left.
export const waitInput = (s, program) =>
  waitFor(s, `${program}'s input line, focused`, (name) => {
    const node = document.getElementById(`program-${name}`);
    const input = node.querySelector('.line input');
    return !node.hidden && !node.querySelector('[data-page-test-old]') &&
      node.querySelector('.transcript [data-kind="out"]') !== null && !input.disabled &&
      document.activeElement === input;
  }, program);

// Does what starts a new run ("Spustit znovu": by default Enter on it,
// which has the focus after a run), and waits until the run left is gone:
// its transcript cleared, or the document replaced where the button loads
// the page again.  Then waitInput() or waitEnd() waits for the new one.
export async function again(s, program, press = () => s.press('Enter')) {
  await s.evaluate((name) => {
    for (const part of document.querySelectorAll(`#program-${name} .transcript > *`))
      part.dataset.pageTestOld = '';
    document.documentElement.dataset.pageTestOld = '';
  }, program);
  await press();
  await waitFor(s, `${program}'s run left`, (name) =>
    !document.documentElement.hasAttribute('data-page-test-old') ||
    !document.querySelector(`#program-${name} [data-page-test-old]`), program);
  await s.evaluate(() => document.documentElement.removeAttribute('data-page-test-old'));
}

// The panel shown (the link followed: route() has run).
export const opened = (s, program) =>
  waitFor(s, `${program}'s panel`, (name) => !document.getElementById(`program-${name}`).hidden, program);

export const prompt = (program) => native(program, '').out.match(/^[^:]*:\n?/)[0];

// The panel after a run against the native program given `input`.
export async function compare(s, what, program, input, { afterPrompt = true } = {}) {
  const expected = native(program, input);
  const status = await waitEnd(s, program).catch((error) => {
    throw new Error(`${what}: ${error.message}`);
  });
  const shown = await panel(s, program);
  check(shown.out === expected.out, `${what}: standard output`,
    `page:   ${show(shown.out)}\nnative: ${show(expected.out)}`);
  check(shown.err === expected.err, `${what}: standard error`,
    `page:   ${show(shown.err)}\nnative: ${show(expected.err)}`);
  check(status === expected.status, `${what}: exit status`, `page: ${status}, native: ${expected.status}`);
  check(shown.in === input, `${what}: echoed input`, `${show(shown.in)} for ${show(input)}`);
  check(shown.elements === 0, `${what}: no markup inside the transcript`);
  // The echoed lines sit where a terminal shows them: right after the
  // prompt, rootsolve's on the prompt's own line.
  if (afterPrompt && program !== 'rootdemo')
    check(shown.text.startsWith(prompt(program) + input), `${what}: input echoed after the prompt`,
      show(shown.text));
}

export async function axe(s, what) {
  await s.evaluate(axeSource);
  const violations = await s.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) =>
      `${v.id}: ${v.help}\n${v.nodes.map((n) => `  ${n.target}: ${n.failureSummary}`).join('\n')}`);
  });
  check(violations.length === 0, `axe, ${what}`, violations.join('\n'));
  const width = await s.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
  check(width[0] <= width[1], `${what}: nothing wider than the window`, `${width[0]} px in ${width[1]} px`);
}

// Types the input of a row of `inputs`: each line ended with Enter (typed,
// or put in at once as a paste does), then the end as it says: 'ctrl-d'
// or 'button' after the last, possibly partial, line (the button reached
// with Tab, as from the keyboard alone), or none.  Gives the input as the
// page took it: WebKit keeps at most 524,288 characters of a paste.
export async function enter(s, row) {
  let input = '';
  for (const line of row.lines) {
    if (row.paste) {
      input += await s.evaluate((text) => {
        document.activeElement.value = text;
        document.activeElement.dispatchEvent(new Event('input', { bubbles: true }));
        return document.activeElement.value;
      }, line);
    } else {
      await s.type(line);
      input += line;
    }
    await s.press('Enter');
    input += '\n';
  }
  if (row.partial) await s.type(row.partial);
  if (row.end === 'ctrl-d') {
    await s.press('ctrl-d');
  } else if (row.end === 'button') {
    await s.press('Tab'); // Odeslat řádek
    await s.press('Tab'); // Konec vstupu
    await s.press('Enter');
  }
  return input + (row.partial ?? '');
}

// Opens a page anew (not the same document with another fragment).
export async function load(s, url) {
  await s.open('about:blank');
  await s.open(url);
}

// Each program's README example, typed at its prompt.
export const examples = { vrh: '20 30\n', rootsolve: '1 -3 2\n', operace: '7 -2\n', rootdemo: '' };
export const programs = Object.keys(examples);

export async function example(s, what, program) {
  if (program !== 'rootdemo') {
    await waitInput(s, program);
    await s.type(examples[program].trimEnd());
    await s.press('Enter');
  }
  await compare(s, what, program, examples[program]);
}

// The guide's page's links to the page (navod.html, as the build made it
// from docs/navod.md): each address, and where its link goes.
export async function guideLinks(s, base) {
  await load(s, `${base}/navod.html`);
  return new Map(await s.evaluate(() => [...document.querySelectorAll('a[href^="index.html#"]')]
    .map((a) => [a.hash.slice(1), a.href])));
}

export const workerActive = (s) =>
  waitFor(s, 'the service worker', async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));

// What the page's policy does to an inline script added to it: the
// directive that refused it, 'it ran', or 'no report' (Firefox reports a
// refusal a while after the event).
export const inlineScript = (s) =>
  s.evaluate(() => new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation', (event) => resolve(event.violatedDirective));
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true';
    document.head.append(script);
    setTimeout(() => resolve(window.inlineRan ? 'it ran' : 'no report'), 5000);
  }));

// ---- The session's controls ----

export const sessionButtons = ['Kopírovat výpis', 'Uložit výpis', 'Odkaz na tento výpočet'];

// The file a button saved ("Uložit výpis": `program`.txt), once whole:
// alone in the downloads folder and not empty (a browser writes it under
// another name first, beside an empty file of its own name, as Firefox
// does, and WebKit was seen to), then removed.  No save is empty.
export async function saved(s, engine, program, button = 'Uložit výpis', file = `${program}.txt`) {
  await s.click(program, button);
  for (const until = Date.now() + 10000; ;) {
    const files = readdirSync(engine.downloads);
    const whole = files.length === 1 && files[0] === file &&
      statSync(join(engine.downloads, file), { throwIfNoEntry: false })?.size > 0;
    if (whole) break;
    if (Date.now() > until) throw new Error(`no ${file} saved: ${files.join(', ') || 'nothing'}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = readFileSync(join(engine.downloads, file));
  rmSync(join(engine.downloads, file));
  return bytes;
}

// ---- A picture ----

// The mapping of a picture's axes, as its svg states them (data-x, data-y:
// domain and range): X(u) and Y(v) in the svg's pixels.
export function mapping(svg) {
  const [x0, x1, left, right] = svg.x;
  const [y0, y1, bottom, top] = svg.y;
  return {
    X: (u) => left + ((u - x0) * (right - left)) / (x1 - x0),
    Y: (v) => bottom + ((v - y0) * (top - bottom)) / (y1 - y0),
    inside: (u, v) => u >= x0 && u <= x1 && v >= y0 && v <= y1,
  };
}

// A curve M p Q c q (a quadratic Bézier) sampled, and the distance of a
// point from it.
export function bezier([px, py, cx, cy, qx, qy]) {
  const points = Array.from({ length: 2001 }, (_, i) => {
    const t = i / 2000;
    const [p, q, r] = [(1 - t) ** 2, 2 * t * (1 - t), t * t];
    return [p * px + q * cx + r * qx, p * py + q * cy + r * qy];
  });
  return Object.assign(points, {
    distance: ([u, v]) => Math.min(...points.map(([p, q]) => Math.hypot(p - u, q - v))),
  });
}

// A picture as the test measures it: the width it is drawn at (its
// viewBox's), shown at and its box's; its smallest label, in px as shown,
// against the page's small text (the keys' line below the input); the
// axes' numbers (the labels outside a g, but the
// note on the scales); and each two labels whose boxes overlap (getBBox:
// the cells of the glyphs, as every engine gives them).
export const drawing = (s, selector) =>
  s.evaluate((within) => {
    const svg = document.querySelector(within);
    const texts = [...svg.querySelectorAll('text')].filter((t) => t.textContent);
    const boxes = texts.map((t) => t.getBBox());
    const overlaps = boxes.flatMap((a, i) => boxes.slice(0, i)
      .filter((b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
      .map((b) => `${texts[boxes.indexOf(b)].textContent} and ${texts[i].textContent}`));
    const drawn = svg.viewBox.baseVal.width;
    const { width } = svg.getBoundingClientRect();
    return {
      widths: [drawn, width, svg.parentElement.clientWidth],
      least: Math.min(...texts.map((t) => parseFloat(getComputedStyle(t).fontSize))) * (width / drawn),
      small: parseFloat(getComputedStyle(document.querySelector('.keys')).fontSize),
      ticks: texts.map((t) => !t.closest('g') && t.textContent).filter((t) => t && t !== 'Osy mají různá měřítka.'),
      overlaps,
    };
  }, selector);

// The picture drawn again at its box's width, once the box is no longer
// `was` px wide (null: at once); gives the box's width.
export const redrawn = (s, selector, was) =>
  waitFor(s, 'the picture drawn at its box\'s width', (within, old) => {
    const svg = document.querySelector(within);
    const box = svg?.parentElement.clientWidth;
    return box !== old && Math.abs(svg.viewBox.baseVal.width - box) <= 1 && box;
  }, selector, was);

// What every picture keeps at any width: drawn at its box's width (in
// print at most 640 px) and not stretched, its labels no smaller than the
// page's small text and none over another, the axes' numbers written as
// the programs write numbers, with a decimal point and without trailing
// zeros, or as a calculator shows a long one (2E17), the unit after the last.
export function checkDrawing(what, got, print = false) {
  const [drawn, shown, box] = got.widths;
  check(Math.abs(shown - drawn) <= 1 && (print ? drawn <= Math.min(box, 640) : Math.abs(drawn - box) <= 1),
    `${what}: drawn at ${print ? 'most 640 px wide' : 'its box\'s width'}, not stretched`,
    `${drawn} px drawn, ${shown} px shown, in ${box} px`);
  check(got.least >= got.small - 0.01, `${what}: labels no smaller than the page's small text`,
    `${got.least} px, ${got.small} px`);
  check(got.overlaps.length === 0, `${what}: no label over another`, got.overlaps.join('\n'));
  const odd = got.ticks.filter((text) => !/^-?\d+(\.\d*[1-9])?(E-?[1-9]\d*)?( m)?$/.test(text));
  check(odd.length === 0 && got.ticks.filter((text) => text.endsWith(' m')).length <= 2,
    `${what}: the axes' numbers with a decimal point`, got.ticks.join('\n'));
}
