// The web page in headless Chromium, served as a static host would serve
// it, under the strict Content-Security-Policy: for each program, typed
// input against the native program given the same bytes (standard output
// byte for byte, the echoed input set apart; standard error; exit status),
// axe-core's checks, a screenshot, and the page's figures: the bytes each
// program's page loads and the time to its prompt.
//
// node page_test.mjs PAGE_DIR NATIVE_DIR CHROMIUM OUT_DIR
//   PAGE_DIR    the page folder the build wrote
//   NATIVE_DIR  where the native programs are
//   OUT_DIR     gets screenshots/<program>.png and page-figures.md
import { spawnSync } from 'node:child_process';
import { readFileSync, mkdirSync, writeFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const [pageDir, nativeDir, chromium, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node page_test.mjs PAGE_DIR NATIVE_DIR CHROMIUM OUT_DIR');
  process.exit(2);
}

// puppeteer-core and axe-core as web/package-lock.json pins them.
const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const policy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

function serve() {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(pageDir, path.endsWith('/') ? `${path}index.html` : path));
    let body = null;
    if (file.startsWith(normalize(pageDir) + sep) && types[extname(file)]) {
      try {
        body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (request.method !== 'GET' || body === null) {
      response.writeHead(404, { 'Content-Security-Policy': policy });
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)],
      'Content-Security-Policy': policy,
      'X-Content-Type-Options': 'nosniff',
    });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const failures = [];
let passed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    passed++;
  } else {
    failures.push(what);
    console.log(`FAIL ${what}${detail ? `\n${detail}` : ''}`);
  }
}
const show = (s) => JSON.stringify(s);

function native(program, input) {
  const r = spawnSync(join(nativeDir, program), { input, encoding: 'latin1' });
  return { out: r.stdout, err: r.stderr, status: r.status };
}

// What the panel shows: program output, standard error and the echoed
// input, each put together in order, and the whole transcript's text.
function transcript(page, program) {
  return page.$eval(`#program-${program} .transcript`, (log) => {
    const parts = { out: '', err: '', in: '' };
    for (const span of log.children) parts[span.dataset.kind] += span.textContent;
    return {
      ...parts,
      text: log.textContent,
      elements: log.querySelectorAll('*').length - log.children.length,
    };
  });
}

function statusOf(page, program) {
  return page.$eval(`#program-${program} .status`, (node) => node.textContent);
}

const ended = /kódem (\d+)\./;

async function waitEnd(page, program) {
  await page.waitForFunction(
    (selector, pattern) => new RegExp(pattern).test(document.querySelector(selector).textContent),
    { timeout: 20000 },
    `#program-${program} .status`,
    ended.source,
  );
  return Number(ended.exec(await statusOf(page, program))[1]);
}

async function waitOutput(page, program) {
  await page.waitForFunction(
    (selector) => document.querySelector(selector).textContent.length > 0,
    { timeout: 20000 },
    `#program-${program} .transcript`,
  );
}

// Each case types its lines, each ended with Enter, then ends the input
// as it says: 'ctrl-d' or 'button' after the last, possibly partial, line
// (the button reached with Tab, as from the keyboard alone), or not at all.
const programs = {
  vrh: [
    { name: 'example', lines: ['20 30'] },
    { name: 'two lines', lines: ['10', '45'] },
    { name: 'partial line, Ctrl-D', lines: [], partial: '10 45', end: 'ctrl-d' },
    { name: 'nothing, the button', lines: [], end: 'button' },
    { name: 'largest speed', lines: ['2147483647 90'] },
  ],
  rootsolve: [
    { name: 'example', lines: ['1 -3 2'] },
    { name: 'two lines', lines: ['1 -3', '2'] },
    { name: 'partial line, Ctrl-D', lines: ['1'], partial: '-3 2', end: 'ctrl-d' },
    { name: 'nan', lines: ['0 0 0'] },
    { name: 'no real root', lines: ['1 0 1'] },
  ],
  operace: [
    { name: 'example', lines: ['7 -2'] },
    { name: 'two lines', lines: ['7', '-2'] },
    { name: 'partial line, the button', lines: [], partial: '7 -2', end: 'button' },
    { name: 'infinity', lines: ['1 0'] },
    { name: 'nan', lines: ['0 0'] },
    { name: 'markup stays text', lines: ['<b>x</b> 3'] },
  ],
  rootdemo: [
    { name: 'output', lines: [] },
    { name: 'again', lines: [] },
  ],
};

async function runCase(page, program, c) {
  let input = c.lines.map((line) => `${line}\n`).join('');
  if (c.partial) input += c.partial;
  const expected = native(program, input);
  const reads = program !== 'rootdemo';
  // The prompt comes before any input: the program waits for it.
  if (reads) await waitOutput(page, program);
  for (const line of c.lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  if (c.partial) await page.keyboard.type(c.partial);
  if (c.end === 'ctrl-d') {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyD');
    await page.keyboard.up('Control');
  } else if (c.end === 'button') {
    await page.keyboard.press('Tab'); // Odeslat řádek
    await page.keyboard.press('Tab'); // Konec vstupu
    await page.keyboard.press('Enter');
  }
  const status = await waitEnd(page, program);
  const shown = await transcript(page, program);
  const what = `${program}: ${c.name}`;
  check(shown.out === expected.out, `${what}: standard output`,
    `page:   ${show(shown.out)}\nnative: ${show(expected.out)}`);
  check(shown.err === expected.err, `${what}: standard error`,
    `page:   ${show(shown.err)}\nnative: ${show(expected.err)}`);
  check(status === expected.status, `${what}: exit status`,
    `page: ${status}, native: ${expected.status}`);
  check(shown.in === input, `${what}: echoed input`, `${show(shown.in)} for ${show(input)}`);
  check(shown.elements === 0, `${what}: no markup inside the transcript`);
  if (reads) {
    // The echoed lines sit where a terminal shows them: right after the
    // prompt, rootsolve's on the prompt's own line.
    const prompt = native(program, '').out.match(/^[^:]*:\n?/)[0];
    check(shown.text.startsWith(prompt + input), `${what}: input echoed after the prompt`,
      show(shown.text));
  }
}

// Keyboard only: the panel's input has the focus when it opens, and after a
// run "Spustit znovu" has it, so Enter starts the next run.
async function testProgram(page, base, program) {
  await page.goto('about:blank');
  await page.goto(`${base}/index.html#${program}`);
  const cases = programs[program];
  for (let i = 0; i < cases.length; i++) {
    if (i > 0) {
      const focused = await page.evaluate(() => document.activeElement.className);
      check(focused === 'again', `${program}: "Spustit znovu" has the focus after a run`, focused);
      await page.keyboard.press('Enter');
    }
    await runCase(page, program, cases[i]);
    if (i === 0) {
      mkdirSync(join(outDir, 'screenshots'), { recursive: true });
      await page.screenshot({ path: join(outDir, 'screenshots', `${program}.png`), fullPage: true });
      await axe(page, `${program} after a run`);
    }
  }
}

async function axe(page, what) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target).join(', ')})`);
  });
  check(violations.length === 0, `axe, ${what}`, violations.join('\n'));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Time from the navigation's start to the first frame after the prompt is
// in the page, on a page loaded without a cache, 20 times.
async function timeToPrompt(page, base, program) {
  const times = [];
  await page.setCacheEnabled(false);
  for (let i = 0; i < 20; i++) {
    await page.goto('about:blank');
    await page.goto(`${base}/index.html#${program}`);
    const t = await page.waitForFunction(() => window.promptShownAt, { timeout: 20000 });
    times.push(await t.jsonValue());
  }
  await page.setCacheEnabled(true);
  return median(times);
}

function size(file) {
  const bytes = readFileSync(join(pageDir, file));
  return { raw: statSync(join(pageDir, file)).size, gzip: gzipSync(bytes, { level: 9 }).length };
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  pipe: true,
  // As root, as CI runs, Chromium's sandbox cannot start.
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'],
});
const troubles = [];
let violationsExpected = 0; // reported by Chromium on the console too
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 780 });
  page.on('pageerror', (error) => troubles.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    // Chromium asks for /favicon.ico of its own accord; the page has none.
    if (message.location().url?.endsWith('/favicon.ico')) return;
    if (violationsExpected > 0 && message.text().includes('Content Security Policy')) {
      violationsExpected--;
      return;
    }
    if (message.type() === 'error' || message.type() === 'warn')
      troubles.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('requestfailed', (request) => troubles.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400 && !response.url().endsWith('/favicon.ico'))
      troubles.push(`${response.status()}: ${response.url()}`);
  });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      if (!window.violationExpected)
        console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
    new MutationObserver((changes, observer) => {
      if (document.querySelector('.panel:not([hidden]) .transcript')?.textContent) {
        observer.disconnect();
        requestAnimationFrame(() => {
          window.promptShownAt = performance.now();
        });
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });

  // The first screen: the four programs, each with its line.
  await page.goto(`${base}/index.html`);
  const listed = await page.$$eval('.programs li', (items) => items.map((li) => li.textContent));
  check(listed.length === 4 && Object.keys(programs).every((p, i) => listed[i].startsWith(p)),
    'the first screen names the four programs', listed.join('\n'));
  await axe(page, 'the first screen');
  // The policy is in force: an inline script is refused and reported.
  violationsExpected = 1;
  const refused = await page.evaluate(
    () =>
      new Promise((resolve) => {
        window.violationExpected = true;
        document.addEventListener('securitypolicyviolation', (event) => {
          window.violationExpected = false;
          resolve(event.violatedDirective);
        });
        const script = document.createElement('script');
        script.textContent = 'window.inlineRan = true';
        document.head.append(script);
        setTimeout(() => resolve(window.inlineRan ? 'it ran' : 'no report'), 5000);
      }),
  );
  check(refused.startsWith('script-src'), 'the policy refuses an inline script', refused);

  // From the keyboard: the first Tab reaches the guide's link in the
  // header, the second the first program's link; Enter opens its panel
  // with the input line focused.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await waitOutput(page, 'vrh');
  const focused = await page.evaluate(() => document.activeElement.id);
  check(focused === 'vrh-vstup', 'a link opens its program, the input line focused', focused);

  for (const program of Object.keys(programs)) await testProgram(page, base, program);

  const own = ['index.html', 'style.css', 'ulohy.js'].map(size);
  const ownGzip = own.reduce((sum, s) => sum + s.gzip, 0);
  const ownRaw = own.reduce((sum, s) => sum + s.raw, 0);
  const rows = [
    '| program | js raw | js gzip | wasm raw | wasm gzip | page loads, gzip | to the prompt (median of 20) |',
    '|---|---:|---:|---:|---:|---:|---:|',
  ];
  for (const program of Object.keys(programs)) {
    const js = size(`${program}.js`);
    const wasm = size(`${program}.wasm`);
    const total = ownGzip + js.gzip + wasm.gzip;
    const ms = await timeToPrompt(page, base, program);
    check(total <= 45 * 1024, `${program}: the page loads at most 45 KB gzipped`, `${total} bytes`);
    rows.push(`| \`${program}\` | ${js.raw} | ${js.gzip} | ${wasm.raw} | ${wasm.gzip} | ${total} | ${ms.toFixed(0)} ms |`);
  }
  rows.push(`| the page's own (html, css, js) | | | | | ${ownGzip} (raw ${ownRaw}) | |`);
  const table = rows.join('\n');
  writeFileSync(join(outDir, 'page-figures.md'), `${table}\n`);
  console.log(table);
} finally {
  await browser.close();
  server.close();
}
check(troubles.length === 0, 'no page error, console error or CSP violation', troubles.join('\n'));

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
