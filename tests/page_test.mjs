// The web page in one browser engine, served as a static host would serve
// it, under the strict Content-Security-Policy.  One table of cases for
// every engine: typed input against the native program given the same
// bytes (standard output byte for byte, the echoed input set apart;
// standard error; exit status), a program that cannot load, the page
// offline in new tabs and replaced by new builds (beside another copy of
// it on the same origin), both colour schemes,
// touch, a session copied, saved, linked and printed, addresses that type
// a program's input, the picture of each result; axe-core's checks, a
// screenshot per case, and no page error, console error or policy
// violation.  Chromium also checks the page's sizes: what a first view of
// each program loads, the page's own files, and the whole folder.
//
// node page_test.mjs --engine=chromium|firefox|webkit --page=DIR
//   --native=DIR --out=DIR --browser=FILE [--driver=FILE] --cmake=FILE
//   --version=X.Y
//   page     the page folder the build wrote
//   native   where the native programs are
//   out      gets screenshots/<engine>/*.png (and page-figures.md)
//   browser  chromium, firefox-esr, or WebKitGTK's MiniBrowser
//   driver   WebKitWebDriver, for webkit (run it under xvfb-run)
//   cmake    writes the service worker of a rebuilt folder
//   version  what the page's footer says after "ulohy"
//   cases    runs only the cases whose name this pattern finds
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { errorCollector, puppeteerEngine, viewport, webdriverEngine } from './page_engines.mjs';
import { serve, strictPolicy } from './page_server.mjs';

const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['engine', 'page', 'native', 'out', 'browser', 'driver', 'cmake', 'version', 'cases'].map((name) => [
      name,
      { type: 'string' },
    ]),
  ),
});
const engineName = arg.engine;
if (!['chromium', 'firefox', 'webkit'].includes(engineName) || !arg.page || !arg.native || !arg.out ||
    !arg.browser || !arg.cmake || !arg.version || (engineName === 'webkit' && !arg.driver)) {
  console.error('usage: node page_test.mjs --engine=chromium|firefox|webkit --page=DIR --native=DIR ' +
                '--out=DIR --browser=FILE [--driver=FILE] --cmake=FILE --version=X.Y');
  process.exit(2);
}
const shots = join(arg.out, 'screenshots', engineName);
mkdirSync(shots, { recursive: true });

const require = createRequire(new URL('../web/package.json', import.meta.url));
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const failures = [];
let passed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    passed++;
  } else {
    failures.push(what);
    console.log(`FAIL ${engineName}: ${what}${detail ? `\n${detail}` : ''}`);
  }
}
const show = (s) => {
  const text = JSON.stringify(s);
  return text.length > 300 ? `${text.slice(0, 150)}…(${text.length} characters)…${text.slice(-150)}` : text;
};

function native(program, input) {
  const r = spawnSync(join(arg.native, program), { input, encoding: 'latin1', maxBuffer: 1 << 24 });
  return { out: r.stdout, err: r.stderr, status: r.status };
}

// ---- What a session shows ----

// Polls fn in the page until it returns something true; a page that is
// loading anew is asked again.
async function waitFor(s, what, fn, ...args) {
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
const panel = (s, program) =>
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

const ended = /kódem (\d+)\./;
const waitEnd = async (s, program) =>
  Number(ended.exec(await waitFor(s, `the end of ${program}`, (name, pattern) => {
    const status = document.querySelector(`#program-${name} .status`).textContent;
    return new RegExp(pattern).test(status) && status;
  }, program, ended.source))[1]);
const waitOutput = (s, program) =>
  waitFor(s, `${program}'s output`,
    (name) => document.querySelector(`#program-${name} .transcript [data-kind="out"]`) !== null, program);

// The panel shown (the link followed: route() has run).
const opened = (s, program) =>
  waitFor(s, `${program}'s panel`, (name) => !document.getElementById(`program-${name}`).hidden, program);

const prompt = (program) => native(program, '').out.match(/^[^:]*:\n?/)[0];

// The panel after a run against the native program given `input`.
async function compare(s, what, program, input, { afterPrompt = true } = {}) {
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

async function axe(s, what) {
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
async function enter(s, row) {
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
async function load(s, url) {
  await s.open('about:blank');
  await s.open(url);
}

// ---- The cases ----

// Each program's runs, one after another in its panel, from the keyboard:
// the panel's input has the focus when it opens, and after a run
// "Spustit znovu" has it, so Enter starts the next run.
const inputs = {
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
    // The second echo joins the first line's span.
    { name: 'markup on the second line', lines: ['7', '<b>x</b>'] },
    // A read handed more than it asked for would lose the rest.
    { name: 'a line longer than the read buffer', lines: [`7${' '.repeat(1100)}2`] },
    { name: 'a pasted megabyte', lines: [`7 ${'0'.repeat((1 << 20) - 4)}2`], paste: true },
  ],
  rootdemo: [
    { name: 'output', lines: [] },
    { name: 'again', lines: [] },
  ],
};

const inputCase = (program) => ({
  name: `${program}: its runs`,
  async run({ s, base }) {
    await load(s, `${base}/index.html#${program}`);
    const rows = inputs[program];
    for (let i = 0; i < rows.length; i++) {
      if (i > 0) {
        const { focus } = await panel(s, program);
        check(focus === 'Spustit znovu', `${program}: "Spustit znovu" has the focus after a run`, focus);
        await s.press('Enter');
      }
      // The prompt comes before any input: the program waits for it.
      if (program !== 'rootdemo') await waitOutput(s, program);
      const input = await enter(s, rows[i]);
      if (rows[i].paste)
        check(input.length > 1 << 19, `${program}: ${rows[i].name}: the input line takes half a megabyte at least`,
          `${input.length} characters`);
      await compare(s, `${program}: ${rows[i].name}`, program, input);
      if (i === 0) {
        await s.screenshot(join(shots, `${program}.png`));
        await axe(s, `${program} after a run`);
      }
    }
  },
});

// A program that cannot load says so, its input closed, and "Spustit
// znovu" (which has the focus) tries again from the network; where the
// policy refused, by loading the page again, the only way to the host's
// policy as it is now.
// kept: the page's worker installed while the host sent that policy, so
// it keeps it with the files; the page lets go of the worker, so that the
// host's policy as it is now is seen again.
const loadFailure = (name, change, again, kept = false) => ({
  name,
  // The browsers report the failed load and the refused compile
  // themselves (Firefox as page errors); the page must not let a rejection
  // through.
  allow: [/^console error: Failed to load resource: the server responded with a status of 404/,
          /^request failed: .*\/vrh\.wasm \(/,
          /^console error: .*'wasm-unsafe-eval'/,
          /^page error: Content-Security-Policy: The page’s settings blocked WebAssembly/],
  async run({ s, server }) {
    const wrong = await server(kept ? { held: new Set(['sw.js']) } : change);
    if (kept) {
      // The first visit, under the host's policy as it was.
      await load(s, `${wrong.base}/index.html`);
      Object.assign(wrong, change);
      wrong.release();
      await workerActive(s);
    }
    await load(s, `${wrong.base}/index.html#vrh`);
    const { status } = await waitFor(s, 'the message', async (program) => {
      const status = document.querySelector(`#program-${program} .status`).textContent;
      return status && { status };
    }, 'vrh');
    const shown = await panel(s, 'vrh');
    check(status.startsWith('Program se nepodařilo spustit: '), `${name}: the message`, status);
    if (change.policy) check(status.includes("'wasm-unsafe-eval'"), `${name}: what the host must allow`, status);
    check(['Vstup programu', 'Odeslat řádek', 'Konec vstupu'].every((c) => shown.disabled.includes(c)) &&
          !shown.disabled.includes('Spustit znovu'), `${name}: input and its buttons disabled`,
          shown.disabled.join(', '));
    check(shown.focus === 'Spustit znovu', `${name}: "Spustit znovu" has the focus`, shown.focus);
    await s.screenshot(join(shots, `${name.replace(/\W+/g, '-')}.png`));
    if (kept) await waitFor(s, 'the worker let go', async () => !(await navigator.serviceWorker.getRegistration()));
    Object.assign(wrong, again);
    // Where the policy refused, the page loads itself again.
    await s.press('Enter');
    await example(s, `${name}, served right`, 'vrh');
    await wrong.close();
  },
});

// Typed while the server holds the program's .wasm back: nothing is
// lost, nothing read twice.
const typedAhead = (program, row) => ({
  name: `${program}: ${row.name} while it loads`,
  async run({ s, server }) {
    const slow = await server({ held: new Set([`${program}.wasm`]) });
    await load(s, `${slow.base}/index.html#${program}`);
    const input = await enter(s, row);
    const early = await panel(s, program);
    check(early.out === '', `${program}: ${row.name} typed before the program ran`, show(early.text));
    check(sessionButtons.every((button) => early.disabled.includes(button)),
      `${program}: the session's buttons wait for the program's output`, early.disabled.join(', '));
    slow.release();
    await compare(s, `${program}: ${row.name} while it loads`, program, input, { afterPrompt: false });
    const late = await panel(s, program);
    check(!sessionButtons.some((button) => late.disabled.includes(button)),
      `${program}: the session's buttons once the program has written`, late.disabled.join(', '));
    await slow.close();
  },
});

// The page with no network after one visit, as a user meets it: the
// server gone (and the browser offline, where its driver can take the
// network away), each address opened in a new tab: the folder's own,
// with no fragment (the first screen, whose links open a program and the
// guide, and the guide's link leads back to index.html) and with each
// program's, and with a query, which the page reads none of (a link
// passed on with one added).  Then new builds of the folder, once the
// network is back.
const examples = { vrh: '20 30\n', rootsolve: '1 -3 2\n', operace: '7 -2\n', rootdemo: '' };
const offlineAddresses = ['', '#vrh', '#rootsolve', '#operace', '#rootdemo', '#vrh:20%2030', '?z=odkaz#operace'];

const workerActive = (s) =>
  waitFor(s, 'the service worker', async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));

async function example(s, what, program) {
  if (program !== 'rootdemo') {
    await waitOutput(s, program);
    await s.type(examples[program].trimEnd());
    await s.press('Enter');
  }
  await compare(s, what, program, examples[program]);
}

// The browser's update check, run by the test (a browser makes it after a
// load, when it chooses): the state of the version it found at the end of
// its install.
const update = (s) =>
  s.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const found = new Promise((resolve) => {
      registration.addEventListener('updatefound', () => resolve(registration.installing), { once: true });
      setTimeout(() => resolve(null), 10000);
    });
    await registration.update();
    const installing = await found;
    if (!installing) return 'no new version found';
    return new Promise((resolve) => {
      const settled = () => ['installed', 'redundant'].includes(installing.state) && resolve(installing.state);
      installing.addEventListener('statechange', settled);
      settled();
    });
  });

// The page folder with its title marked, and its own service worker.
function build(mark) {
  const folder = mkdtempSync(join(tmpdir(), 'page-test-'));
  cpSync(arg.page, folder, { recursive: true });
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('</title>', ` (${mark})</title>`));
  const files = readdirSync(folder).filter((file) => file !== 'sw.js').sort();
  const worker = spawnSync(arg.cmake, [
    `-DPAGE_DIR=${folder}`, `-DFILES=${files.join(',')}`,
    `-DTEMPLATE=${fileURLToPath(new URL('../web/sw.js', import.meta.url))}`,
    '-P', fileURLToPath(new URL('../cmake/wasm-page-worker.cmake', import.meta.url)),
  ], { encoding: 'utf8' });
  check(worker.status === 0, `${mark}: the folder gets its service worker`, worker.stderr);
  return folder;
}

async function offline({ s, base, main, engine }) {
  await load(s, `${base}/index.html`);
  await workerActive(s);
  const troubles = [];
  const away = await s.tab();
  try {
    await load(away, `${base}/index.html`);
    check(await waitFor(away, 'the page controlled', () => navigator.serviceWorker.controller !== null),
      'offline: the page is controlled at its next load');
    if (engineName === 'chromium') {
      const cdp = await away.page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0, 'Chromium can install the page as an app',
        JSON.stringify(installabilityErrors));
      await cdp.detach();
    }
  } finally {
    troubles.push(...(await away.troubles()));
    await away.close();
  }
  main.down = true;
  try {
    for (const address of offlineAddresses) {
      const what = `offline: a new tab on …/${address}`;
      const [program, typed] = (address.split('#')[1] ?? '').split(':');
      const tab = await s.tab();
      try {
        if (engine.can.offline) await tab.offline(true);
        await tab.open(`${base}/${address}`);
        if (typed) {
          await compare(tab, what, program, `${decodeURIComponent(typed)}\n`);
          const { text } = await panel(tab, program);
          check((await saved(tab, engine, program)).equals(Buffer.from(text)), `${what}: "Uložit výpis"`);
        } else if (program) {
          await example(tab, what, program);
        } else {
          await waitFor(tab, 'the first screen', () => document.querySelectorAll('.programs a').length === 4);
          await tab.click(null, 'vrh');
          await example(tab, `${what}: vrh by its link`, 'vrh');
          await tab.click(null, 'Návod pro studenty a učitele');
          const guide = await waitFor(tab, 'the guide', () => document.querySelector('.guide h1')?.textContent);
          check(guide === 'Návod k programům ulohy', `${what}: the guide by its link`, guide);
          await tab.click(null, 'Zpět na programy');
          await waitFor(tab, 'index.html', () => location.pathname.endsWith('/index.html') &&
            document.querySelectorAll('.programs a').length === 4);
        }
      } finally {
        if (engine.can.offline) await tab.offline(false);
        troubles.push(...(await tab.troubles()));
        await tab.close();
      }
    }
  } finally {
    main.down = false;
  }
  const folders = [];
  let other = null;
  try {
    // The folder rebuilt with one changed file.  Served while the old
    // version's page is open: the browser's update check after that
    // page's load (Chromium's comes a second later) installs it, and it
    // takes over at the next load.  (Chromium, once its offline mode has
    // been used, does not let a version installed during a load take over
    // at the load after it; without the offline mode it does.)
    const rebuilt = build('nové sestavení');
    folders.push(rebuilt);
    main.root = rebuilt;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const rebuiltPage = () => document.title.includes('(nové sestavení)') && document.readyState === 'complete';
    await load(s, `${base}/index.html`);
    await waitFor(s, 'the new version installed', async () =>
      (document.title.includes('(nové sestavení)') && document.readyState === 'complete') ||
      Boolean((await navigator.serviceWorker.getRegistration())?.waiting));
    // The page that found it waiting loads again by itself: not
    // interrupted by a load of the test's.  A page that loaded before the
    // new version was installed does not; it is known by the new version
    // still waiting, for seconds, beside the settled page.
    const state = () =>
      navigator.serviceWorker.getRegistration().then((registration) =>
        document.title.includes('(nové sestavení)') && document.readyState === 'complete'
          ? 'new'
          : registration?.waiting && document.readyState === 'complete' ? 'waiting' : 'busy');
    const until = Date.now() + 20000;
    let waitingSince = Date.now();
    for (;;) {
      const now = await s.evaluate(state).catch(() => 'busy');
      if (now === 'new' || Date.now() > until) break;
      if (now !== 'waiting') waitingSince = Date.now();
      else if (Date.now() - waitingSince > 8000) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (!(await s.evaluate(rebuiltPage).catch(() => false))) await load(s, `${base}/index.html`);
    await waitFor(s, 'the new version', rebuiltPage);
    const kept = await s.evaluate(() => caches.keys());
    check(kept.length === 1, 'one version kept', kept.join('\n'));
    await load(s, `${base}/index.html#vrh`);
    await example(s, 'the new build: vrh', 'vrh');

    // New builds, while another tab of the folder is open.  One half
    // copied (its sw.js beside the files of the build before) is refused
    // whole; the next, copied whole, is installed and waits: the page that
    // finds it waiting asks it to take over, which it does not while the
    // other tab is open (long enough for a takeover to show: Chromium
    // lets a version take over about a second after it is asked).
    other = await s.tab();
    await load(other, `${base}/index.html`);
    await waitFor(other, 'the other tab controlled', () => navigator.serviceWorker.controller !== null);
    const half = build('neúplné sestavení');
    folders.push(half);
    cpSync(rebuilt, half, { recursive: true, filter: (file) => !file.endsWith('/sw.js') });
    const next = build('další sestavení');
    folders.push(next);
    main.root = half;
    const halfState = await update(s);
    check(halfState === 'redundant', 'a half-copied folder is not installed', halfState);
    main.root = next;
    const installed = await update(s);
    check(installed === 'installed', 'the next build is installed', installed);
    await load(s, `${base}/index.html`);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const beside = await s.evaluate(async () =>
      `${document.title}${(await navigator.serviceWorker.getRegistration())?.waiting ? ', a version waiting' : ''}`,
    ).catch((error) => error.message);
    check(beside.endsWith('(nové sestavení), a version waiting'),
      'the next build waits while another tab of the folder is open', beside);
  } finally {
    if (other) {
      troubles.push(...(await other.troubles()));
      await other.close();
    }
    main.root = arg.page;
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  }
  return troubles;
}

// Two copies of the folder on one origin, /ulohy/ and /ulohy-1.0/ (an
// old version a school keeps for a class), each with its own worker: a
// new build of /ulohy/, visited first, leaves /ulohy-1.0/ working offline.
// Its host sends no max-age: WebKit would answer a page it loaded before,
// and that page's files, from its memory cache, without the worker.
async function twoCopies({ s, server, engine }) {
  const rebuilt = build('nové sestavení');
  const own = await server({ folders: new Map([['ulohy', arg.page], ['ulohy-1.0', arg.page]]) });
  const troubles = [];
  try {
    await load(s, `${own.base}/ulohy/`);
    await workerActive(s);
    const old = await s.tab();
    try {
      await load(old, `${own.base}/ulohy-1.0/`);
      await workerActive(old);
    } finally {
      troubles.push(...(await old.troubles()));
      await old.close();
    }
    // No page of /ulohy/ is controlled yet: the new build takes over as
    // soon as it has installed.
    own.folders.set('ulohy', rebuilt);
    const installed = await update(s);
    check(installed === 'installed', 'two copies: the new build of /ulohy/ is installed', installed);
    await waitFor(s, 'the new build active', async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !registration.installing && !registration.waiting && registration.active?.state === 'activated';
    });
    await load(s, `${own.base}/ulohy/`);
    await waitFor(s, 'the new build of /ulohy/', () => document.title.includes('(nové sestavení)'));
    own.down = true;
    const tab = await s.tab();
    try {
      if (engine.can.offline) await tab.offline(true);
      await tab.open(`${own.base}/ulohy-1.0/#vrh`);
      await example(tab, 'two copies: /ulohy-1.0/ offline after a new build of /ulohy/', 'vrh');
    } finally {
      if (engine.can.offline) await tab.offline(false);
      troubles.push(...(await tab.troubles()));
      await tab.close();
    }
  } finally {
    own.down = false;
    own.folders.set('ulohy', arg.page); // for the browser's later update checks
    rmSync(rebuilt, { recursive: true, force: true });
  }
  return troubles;
}

// ---- The session: copy, save, link, print ----

const sessionButtons = ['Kopírovat výpis', 'Uložit výpis', 'Odkaz na tento výpočet'];
const copied = 'Zkopírováno do schránky. ';

// The note below the session's buttons once a click of one has said
// something.
async function noteAfter(s, program, button) {
  await s.evaluate((name) => {
    document.querySelector(`#program-${name} .note`).textContent = '';
  }, program);
  await s.click(program, button);
  return waitFor(s, `the note after "${button}"`,
    (name) => document.querySelector(`#program-${name} .note`).textContent, program);
}

// The file "Uložit výpis" saved, once whole: alone in the downloads
// folder (a browser writes it under another name first), then removed.
async function saved(s, engine, program) {
  await s.click(program, 'Uložit výpis');
  const file = `${program}.txt`;
  for (const until = Date.now() + 10000; ;) {
    const files = readdirSync(engine.downloads);
    if (files.length === 1 && files[0] === file) break;
    if (Date.now() > until) throw new Error(`no ${file} saved: ${files.join(', ') || 'nothing'}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = readFileSync(join(engine.downloads, file));
  rmSync(join(engine.downloads, file));
  return bytes;
}

// Runs typed in one tab (rows as enter() takes them; waits: the program
// still waits for input) and their links opened in another: the same
// terminal, ended or still waiting as the run was.  The first run is also
// copied and saved.
const links = [
  { program: 'rootsolve', lines: ['1', '-3'], partial: '2', end: 'ctrl-d', address: '#rootsolve:1%0A-3%0A2%04' },
  { program: 'operace', lines: ['7', '', '-2'], address: '#operace:7%0A%0A-2' },
  { program: 'vrh', lines: ['10'], waits: true, address: '#vrh:10' },
  { program: 'vrh', lines: ['10'], end: 'button', address: '#vrh:10%0A%04' },
  { program: 'vrh', lines: [], waits: true, address: '#vrh' },
  { program: 'operace', lines: [`<b>"x"</b> 'y' &amp;`], address: "#operace:%3Cb%3E%22x%22%3C%2Fb%3E%20'y'%20%26amp%3B" },
];

async function sessionLinks({ s, base, engine }) {
  if (!engine.can.tabs)
    console.log(`SKIP ${engineName}: links opened in a new tab: opened in the same one, a new document`);
  const other = engine.can.tabs ? await engine.session() : s;
  try {
    for (const [i, row] of links.entries()) {
      const what = `the link ${row.address}`;
      await load(s, `${base}/index.html#${row.program}`);
      await waitOutput(s, row.program);
      const input = await enter(s, row);
      if (row.waits) {
        await waitFor(s, 'the input echoed', (name, typed) => {
          const echoed = [...document.querySelectorAll(`#program-${name} .in`)].map((span) => span.textContent);
          return echoed.join('') === typed;
        }, row.program, input);
      } else {
        await compare(s, `${what}: the run`, row.program, input);
      }
      const made = await panel(s, row.program);
      if (i === 0) {
        const note = await noteAfter(s, row.program, 'Kopírovat výpis');
        const clipboard = await s.clipboard();
        check(note === copied && clipboard === made.text, 'copy: the clipboard holds the terminal\'s text',
          `note: ${show(note)}\nclipboard: ${show(clipboard)}\nterminal:  ${show(made.text)}`);
        const file = await saved(s, engine, row.program);
        check(file.equals(Buffer.from(made.text)), 'save: the file holds the terminal\'s text in UTF-8',
          `file:     ${show(file.toString('latin1'))}\nterminal: ${show(made.text)}`);
      }
      const note = await noteAfter(s, row.program, 'Odkaz na tento výpočet');
      const link = await s.clipboard();
      check(link === `${base}/index.html${row.address}` && note === copied + link,
        `${what}: on the clipboard and shown`, `clipboard: ${show(link)}\nnote: ${show(note)}`);
      await load(other, link);
      await waitFor(other, `${what} opened`, (name, text, ended) => {
        const node = document.getElementById(`program-${name}`);
        const status = node.querySelector('.status').textContent;
        return ended ? status : node.querySelector('.transcript').textContent === text || status;
      }, row.program, made.text, made.status !== '');
      const opened = await panel(other, row.program);
      check(opened.text === made.text && opened.status === made.status &&
            opened.disabled.join() === made.disabled.join(),
        `${what}: the same terminal, ${row.waits ? 'still waiting' : 'ended'}`,
        `opened: ${JSON.stringify(opened)}\nmade:   ${JSON.stringify(made)}`);
    }
    await s.screenshot(join(shots, 'session-link.png'));
    await axe(s, 'a link shown');
    return other === s ? [] : other.troubles();
  } finally {
    if (other !== s) await other.close();
  }
}

// Where the browser refuses the clipboard (an http:// address of another
// host has none), the text is selected for Ctrl+C, and the note says so.
// Chromium's text of the selection leaves out the transcript's final line
// end.
const refusals = [
  ['no clipboard', () => {
    Object.defineProperty(navigator, 'clipboard', { value: undefined });
  }],
  ['the clipboard refused', () => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  }],
];

async function clipboardRefused({ s, base }) {
  for (const [how, refuse] of refusals) {
    await load(s, `${base}/index.html#vrh:20%2030`);
    await waitEnd(s, 'vrh');
    await s.evaluate(refuse);
    const { text } = await panel(s, 'vrh');
    for (const [button, what, selection] of [['Kopírovat výpis', 'výpis', text],
                                              ['Odkaz na tento výpočet', 'odkaz', `${base}/index.html#vrh:20%2030`]]) {
      const note = await noteAfter(s, 'vrh', button);
      const selected = await s.evaluate(() => getSelection().toString());
      const wanted = engineName === 'chromium' ? selection.replace(/\n$/, '') : selection;
      check(note.startsWith(`Prohlížeč nedovolil zápis do schránky: ${what} je označený, zkopírujte ho ` +
                            'klávesami Ctrl+C.') && selected === wanted,
        `${how}: "${button}" selects the ${what} and says so`,
        `note: ${show(note)}\nselected: ${show(selected)}\nwanted:   ${show(wanted)}`);
    }
  }
}

// Addresses that cannot be used each say why in one sentence and type
// nothing: what is then typed is all the program reads.  Those that can
// are typed as text, whatever they hold.
const garbled = 'Vstup v adrese je chybně zapsaný, program nedostal nic.';
const addresses = [
  { name: 'a bad percent escape', address: 'vrh:20%2G30', says: garbled },
  { name: 'a broken UTF-8 sequence', address: 'vrh:%C3%2830', says: garbled },
  { name: 'an unknown program', address: 'vrhh:20%2030', says: 'Program, který adresa jmenuje, tu není.' },
  { name: 'input for rootdemo', address: 'rootdemo:1', says: 'Program rootdemo nic nečte, vstup z adresy nedostal.' },
  { name: '4,097 bytes of input in 2,049 characters', address: `operace:${'%C3%A9'.repeat(2048)}`,
    says: 'Vstup v adrese je delší než 4096 bajtů, program nedostal nic.' },
  { name: '4,096 bytes of input', address: `operace:7%20-2${'%20'.repeat(4091)}`,
    input: `7 -2${' '.repeat(4091)}\n` },
  { name: 'markup, quotes and a script', address:
      `operace:<img src=x onerror="window.ran=1"> "q" 'a' %3Cscript%3Ewindow.ran=1%3C/script%3E`,
    input: `<img src=x onerror="window.ran=1"> "q" 'a' <script>window.ran=1</script>\n` },
];

async function badAddresses({ s, base }) {
  for (const row of addresses) {
    const program = row.address.split(':')[0];
    await load(s, `${base}/index.html#${row.address}`);
    if (row.input !== undefined) {
      await compare(s, `an address of ${row.name}`, program, row.input);
      check(!(await s.evaluate(() => window.ran)), `an address of ${row.name}: nothing run`);
      continue;
    }
    // Said as the page opens.
    if (program === 'rootdemo') await waitEnd(s, program);
    else if (program !== 'vrhh') await waitOutput(s, program);
    const said = await s.evaluate((selector) => document.querySelector(selector).textContent,
      program === 'vrhh' ? '#adresa' : `#program-${program} .note`);
    check(said === row.says, `an address with ${row.name}: its sentence`, show(said));
    if (program === 'vrhh') {
      const shown = await s.evaluate(() => document.querySelectorAll('.panel:not([hidden])').length);
      check(shown === 0, `an address with ${row.name}: no program shown`);
    } else if (program === 'rootdemo') {
      await compare(s, `an address with ${row.name}`, program, '');
    } else {
      await s.type('1 2');
      await s.press('Enter');
      await compare(s, `an address with ${row.name}: only the line typed after it`, program, '1 2\n');
    }
  }
}

// Back and forward between addresses with input and a program's link, as
// between programs: a panel keeps its run, typed again only at another
// address.
async function backAndForward({ s, base }) {
  const typedAgain = (input) => waitFor(s, `vrh typed ${show(input)}`, (text) =>
    document.querySelector('#program-vrh .transcript').textContent.includes(text), input);
  await load(s, `${base}/index.html#vrh:20%2030`);
  await compare(s, 'an address', 'vrh', '20 30\n');
  await s.evaluate(() => {
    window.firstRun = document.querySelector('#program-vrh .transcript').firstChild;
  });
  await s.click(null, 'operace');
  await waitOutput(s, 'operace');
  await s.evaluate(() => history.back());
  await opened(s, 'vrh');
  check(await s.evaluate(() => document.querySelector('#program-vrh .transcript').firstChild === window.firstRun),
    'back at an address: its run as it was');
  await s.evaluate(() => {
    location.hash = 'vrh:10%0A45';
  });
  await typedAgain('10\n45\n');
  await compare(s, 'another address', 'vrh', '10\n45\n');
  await s.evaluate(() => history.back());
  await typedAgain('20 30\n');
  await compare(s, 'back at the first address', 'vrh', '20 30\n');
  await s.evaluate(() => history.forward());
  await typedAgain('10\n45\n');
  await compare(s, 'forward at the second', 'vrh', '10\n45\n');
}

// Printed, a terminal that scrolls on screen shows its whole session,
// dark on white, with the program's name and no control.
async function printCase({ s, base }) {
  const lines = 44; // above 60vh of WebKit's 1,400 px window, and within it printed
  await load(s, `${base}/index.html#operace:${'%0A'.repeat(lines)}7%20-2`);
  await compare(s, `an address of ${lines + 1} lines`, 'operace', `${'\n'.repeat(lines)}7 -2\n`);
  const measure = () => {
    const panel = document.getElementById('program-operace');
    const log = panel.querySelector('.transcript');
    const style = getComputedStyle(log);
    return {
      scrolls: log.scrollHeight > log.clientHeight,
      name: panel.querySelector('h2').getClientRects().length > 0,
      controls: [...document.querySelectorAll('a, button, input')].filter((node) => node.getClientRects().length)
        .map((node) => node.textContent || node.outerHTML),
      ink: style.color,
      paper: style.backgroundColor,
    };
  };
  check((await s.evaluate(measure)).scrolls, 'print: the terminal scrolls on screen');
  await s.printMedia();
  const paper = await s.evaluate(measure);
  check(!paper.scrolls && paper.name && paper.controls.length === 0 && paper.ink === 'rgb(0, 0, 0)' &&
        paper.paper === 'rgb(255, 255, 255)', 'print: the name and the whole session, dark on white, no control',
    JSON.stringify(paper));
  // WebKit's screenshot is of the viewport, drawn anew at a frame.
  await s.evaluate(() => new Promise((resolve) => {
    scrollTo(0, 0);
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  await s.screenshot(join(shots, 'print.png'));
}

// The example addresses of the README and the guide, opened from the
// folder's own address: each the run its input gives.
async function documentedAddresses({ s, base }) {
  for (const file of ['README.md', 'docs/navod.md']) {
    const text = readFileSync(new URL(`../${file}`, import.meta.url), 'utf8');
    const found = [...text.matchAll(/#((vrh|rootsolve|operace|rootdemo):[\w%.!~*'()-]*)/g)];
    check(found.length > 0, `${file} gives an example address`);
    for (const [, address, program] of found) {
      const given = decodeURIComponent(address.slice(program.length + 1));
      await load(s, `${base}/#${address}`);
      await compare(s, `${file}: #${address}`, program,
        given.endsWith('\x04') ? given.slice(0, -1) : `${given}\n`);
    }
  }
}

const cases = [
  {
    name: 'the first screen',
    // The browsers report the refused inline script themselves.
    allow: [/^(console error|page error): .*inline script|^policy violation: script-src(-elem)? inline$/],
    async run({ s, base }) {
      await load(s, `${base}/index.html`);
      const listed = await s.evaluate(() =>
        [...document.querySelectorAll('.programs li')].map((li) => li.textContent));
      check(listed.length === 4 && Object.keys(inputs).every((p, i) => listed[i].startsWith(p)),
        'the first screen names the four programs', listed.join('\n'));
      const footer = await s.evaluate(() => document.querySelector('footer')?.textContent.trim());
      check(footer === `ulohy ${arg.version}`, 'the footer names the version', footer);
      await s.screenshot(join(shots, 'first-screen.png'));
      await axe(s, 'the first screen');
      // The policy is in force: an inline script is refused and reported.
      const refused = await s.evaluate(
        () =>
          new Promise((resolve) => {
            document.addEventListener('securitypolicyviolation', (event) => resolve(event.violatedDirective));
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true';
            document.head.append(script);
            setTimeout(() => resolve(window.inlineRan ? 'it ran' : 'no report'), 5000);
          }),
      );
      check(refused.startsWith('script-src'), 'the policy refuses an inline script', refused);
      // From the keyboard: Tab reaches the first program's link (after the
      // header's links, if any), Enter opens its panel with the input line
      // focused.
      for (let i = 0; i < 5 && !(await s.evaluate(() => document.activeElement.hash === '#vrh')); i++)
        await s.press('Tab');
      await s.press('Enter');
      await waitOutput(s, 'vrh');
      const { focus } = await panel(s, 'vrh');
      check(focus === 'Vstup programu', 'a link opens its program, the input line focused', focus);
      const manifest = await s.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const response = await fetch(link.href);
        const json = await response.json();
        const icon = await fetch(new URL(json.icons[0].src, link.href));
        return { ...json, type: response.headers.get('Content-Type'), icon: icon.headers.get('Content-Type') };
      });
      check(manifest.type === 'application/manifest+json' && manifest.icon === 'image/svg+xml' &&
            manifest.display === 'standalone' && manifest.name && manifest.short_name,
        'the manifest', JSON.stringify(manifest));
    },
  },
  ...Object.keys(inputs).map(inputCase),
  {
    name: 'rootdemo: "Spustit znovu" twice in a row',
    async run({ s, base }) {
      await load(s, `${base}/index.html#rootdemo`);
      await waitEnd(s, 'rootdemo');
      // Both presses before the first new run has written: a press of a
      // user lands there only on a slow machine.
      await s.evaluate(() => {
        const again = document.querySelector('#program-rootdemo .again');
        again.click();
        again.click();
      });
      await compare(s, 'rootdemo: "Spustit znovu" twice in a row', 'rootdemo', '');
    },
  },
  {
    name: 'operace: "Spustit znovu" with text in the input line',
    async run({ s, base }) {
      await load(s, `${base}/index.html#operace`);
      await waitOutput(s, 'operace');
      await s.type('5');
      await s.click('operace', 'Spustit znovu');
      await waitOutput(s, 'operace');
      const { value } = await panel(s, 'operace');
      check(value === '', 'operace: a new run starts with an empty input line', show(value));
      await s.type('7 -2');
      await s.press('Enter');
      await compare(s, 'operace: run again with text left', 'operace', '7 -2\n');
    },
  },
  typedAhead('operace', { name: 'two lines', lines: ['7', '2'] }),
  typedAhead('vrh', { name: 'a line and Ctrl+D', lines: [], partial: '10 45', end: 'ctrl-d' }),
  {
    name: 'vrh: to operace and back by the links',
    async run({ s, base }) {
      await load(s, `${base}/index.html#vrh`);
      await waitOutput(s, 'vrh');
      await s.type('20');
      await s.press('Enter');
      await s.click(null, 'operace');
      await waitOutput(s, 'operace');
      await s.click(null, 'vrh');
      await opened(s, 'vrh');
      const back = await panel(s, 'vrh');
      check(back.text === `${prompt('vrh')}20\n` && back.focus === 'Vstup programu' && !back.status,
        'vrh: back by its link, its run still waiting', JSON.stringify(back));
      await s.type('30');
      await s.press('Enter');
      await compare(s, 'vrh: to operace and back', 'vrh', '20\n30\n');
      // Back to a program that has finished, from the keyboard.
      await s.click(null, 'operace');
      await opened(s, 'operace');
      await s.evaluate(() => [...document.querySelectorAll('nav a')].find((a) => a.textContent === 'vrh').focus());
      await s.press('Enter');
      await opened(s, 'vrh');
      const done = await panel(s, 'vrh');
      check(done.focus === 'Spustit znovu', 'vrh: back to it finished, "Spustit znovu" has the focus', done.focus);
      await s.press('Enter');
      await waitOutput(s, 'vrh');
      const again = await panel(s, 'vrh');
      check(again.text === prompt('vrh') && again.focus === 'Vstup programu', 'vrh: and Enter runs it again',
        JSON.stringify(again));
    },
  },
  { name: 'a session copied, saved and linked', run: sessionLinks },
  { name: 'the clipboard refused', run: clipboardRefused },
  { name: 'addresses that cannot be used, and what can', run: badAddresses },
  { name: 'back and forward between addresses', run: backAndForward },
  { name: 'print', run: printCase },
  { name: 'the documents\' example addresses', run: documentedAddresses },
  loadFailure('vrh.wasm answered 404', { missing: new Set(['vrh.wasm']) }, { missing: new Set() }),
  loadFailure('vrh.wasm answered with the HTML page', { instead: new Map([['vrh.wasm', 'index.html']]) },
    { instead: new Map() }),
  loadFailure("a policy without 'wasm-unsafe-eval'",
    { policy: strictPolicy.replace(" 'wasm-unsafe-eval'", '') }, { policy: strictPolicy }),
  loadFailure("a policy without 'wasm-unsafe-eval', kept by the worker",
    { policy: strictPolicy.replace(" 'wasm-unsafe-eval'", '') }, { policy: strictPolicy }, true),
  {
    name: 'touch, on a phone',
    needs: 'touch',
    async run({ engine, base }) {
      const phone = await engine.session({ touch: true });
      try {
        await load(phone, `${base}/index.html`);
        await phone.tap(null, 'rootsolve');
        await waitOutput(phone, 'rootsolve');
        await phone.tap('rootsolve', 'Vstup programu');
        await phone.type('1 -3');
        await phone.tap('rootsolve', 'Odeslat řádek');
        await phone.tap('rootsolve', 'Vstup programu');
        await phone.type('2');
        await phone.tap('rootsolve', 'Konec vstupu');
        await compare(phone, 'touch: rootsolve', 'rootsolve', '1 -3\n2');
        await phone.screenshot(join(shots, 'touch.png'));
        return phone.troubles();
      } finally {
        await phone.close();
      }
    },
  },
  {
    name: 'the dark scheme',
    async run({ engine, base }) {
      const dark = await engine.session({ dark: true });
      try {
        await load(dark, `${base}/index.html`);
        check(await dark.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches),
          'the dark scheme is asked for');
        // and shown: light ink on dark paper (each colour's mean channel).
        const colours = await dark.evaluate(() => {
          const body = getComputedStyle(document.body);
          return [body.backgroundColor, body.color].map((c) =>
            c.match(/[\d.]+/g).slice(0, 3).reduce((sum, channel) => sum + Number(channel), 0) / 765);
        });
        check(colours[0] < 0.2 && colours[1] > 0.8, 'the dark scheme shows light ink on dark paper',
          JSON.stringify(colours));
        await dark.screenshot(join(shots, 'first-screen-dark.png'));
        await axe(dark, 'the first screen, dark');
        await load(dark, `${base}/index.html#rootsolve`);
        await waitOutput(dark, 'rootsolve');
        await dark.type('1 -3 2');
        await dark.press('Enter');
        await compare(dark, 'dark: rootsolve', 'rootsolve', '1 -3 2\n');
        await dark.screenshot(join(shots, 'rootsolve-dark.png'));
        await axe(dark, 'rootsolve after a run, dark');
        return dark.troubles();
      } finally {
        await dark.close();
      }
    },
  },
  {
    name: 'offline, then new builds',
    // Firefox fetches the page's icon itself, not through the worker.  A
    // load of the page that loads again by itself, for the new version,
    // may be cut short by that load; what the page then shows is checked.
    allow: [/^request failed: .*\/icon\.svg \(/,
            /^request failed: .*\/index\.html \((net::ERR_ABORTED|NS_BINDING_ABORTED)\)$/],
    // On an origin of its own, first visited here: WebKit's automation
    // session keeps its storage in memory, and has been seen to lose the
    // records of a cache kept since the first case while the cache's
    // name stays, so that the worker finds nothing offline.  Its files
    // may be kept for ten minutes, as most hosts allow: a new build's
    // install must not take them from the browser's cache.  Not in
    // WebKit, whose automation session keeps no HTTP cache for the worker
    // and whose memory cache would answer a page loaded before, without
    // the worker.
    run: async ({ s, server, engine }) => {
      const own = await server({ maxAge: engineName === 'webkit' ? null : 600 });
      return offline({ s, base: own.base, main: own, engine });
    },
  },
  // Firefox fetches the page's icon itself, not through the worker.
  { name: 'two copies of the folder on one origin', allow: [/^request failed: .*\/icon\.svg \(/], run: twoCopies },
];

// ---- The picture of a result ----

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
    { input: '10 90', says: [/^Svislý hod dopadne zpět, dolet -0\.000001 m je zaokrouhlovací chyba\./] },
    // A range of negative zero: a label the page formatted would read 0.000000.
    { input: '1 90', says: [/^Svislý hod dopadne zpět, dolet -0\.000000 m je zaokrouhlovací chyba\./] },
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
  const X = (u) => left + ((u - x0) * (right - left)) / (x1 - x0);
  const Y = (v) => bottom + ((v - y0) * (top - bottom)) / (y1 - y0);
  // The curve, a quadratic Bézier M p Q c q, sampled.
  const [px, py, cx, cy, qx, qy] = svg.curve;
  const curve = Array.from({ length: 2001 }, (_, i) => {
    const t = i / 2000;
    const [p, q, r] = [(1 - t) ** 2, 2 * t * (1 - t), t * t];
    return [p * px + q * cx + r * qx, p * py + q * cy + r * qy];
  });
  const distance = ([u, v]) => Math.min(...curve.map(([p, q]) => Math.hypot(p - u, q - v)));
  for (const [label, u, v] of expected.marks) {
    const mark = svg.marks.find((m) => m.labels.includes(label));
    if (!mark) continue;
    check(u >= x0 && u <= x1 && v >= y0 && v <= y1, `${what}: ${label} inside the window`, `${svg.x} ${svg.y}`);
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

// The panel's box, once the module is loaded: the panel's own import of
// it, which came first, has then been answered.
async function showPicture(s, program) {
  await s.evaluate(async (name) => {
    await import(new URL('picture.js', location.href));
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
        await s.press('Enter'); // Spustit znovu
        check(await s.evaluate((name) => !document.querySelector(`#program-${name} .picture`), program),
          `${what}: "Spustit znovu" removed the last one`);
      }
      if (row.input !== null) {
        await waitOutput(s, program);
        await s.type(row.input);
        await s.press('Enter');
      }
      const input = row.input === null ? '' : `${row.input}\n`;
      await compare(s, what, program, input);
      const got = await showPicture(s, program);
      if (row.absent) check(got === null, `${what}: none`);
      else checkPicture(what, program, native(program, input).out, row, got);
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
    await own.close();
  },
});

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
          await waitOutput(dark, program);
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
cases.push(...Object.keys(pictures).map(pictureCase), darkPictures);

// ---- The page's sizes ----

// What a first view of each program loads, and the whole folder, which the
// service worker fetches at the first visit, each file gzipped at level 9
// as a host would send it: at most 25 KB and 70 KB; the page's own files
// at most 15 KB.  The table goes to
// page-figures.md; the times are bench/page's.
function sizes() {
  // The folder as the build made it: the files its worker keeps, and the
  // worker (a build folder may hold files of an older build).
  const worker = readFileSync(join(arg.page, 'sw.js'), 'utf8');
  const files = [...worker.matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)].map((m) => m[1]).concat('sw.js').sort();
  const size = Object.fromEntries(files.map((file) => {
    const bytes = readFileSync(join(arg.page, file));
    return [file, { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length }];
  }));
  const sum = (names, kind) => names.reduce((total, name) => total + size[name][kind], 0);
  const own = ['index.html', 'style.css', 'ulohy.js'];
  const rows = ['| what | raw | gzipped |', '|---|---:|---:|'];
  for (const program of Object.keys(inputs)) {
    const view = [...own, `${program}.wasm`];
    const gzip = sum(view, 'gzip');
    check(gzip <= 25 * 1024, `a first view of ${program} loads at most 25 KB gzipped`, `${gzip} bytes`);
    rows.push(`| a first view of \`${program}\` (${view.join(', ')}) | ${sum(view, 'raw')} | ${gzip} |`);
  }
  // The page's own, its picture and its worker (as the build wrote it).
  const mine = [...own, 'picture.js', 'sw.js'];
  const ours = sum(mine, 'gzip');
  check(ours <= 15 * 1024, 'the page\'s own files are at most 15 KB gzipped', `${ours} bytes`);
  rows.push(`| the page's own (${mine.join(', ')}) | ${sum(mine, 'raw')} | ${ours} |`);
  const folder = sum(files, 'gzip');
  check(folder <= 70 * 1024, 'the page folder is at most 70 KB gzipped', `${folder} bytes`);
  rows.push(`| the folder, ${files.length} files | ${sum(files, 'raw')} | ${folder} |`);
  for (const file of files) rows.push(`| \`${file}\` | ${size[file].raw} | ${size[file].gzip} |`);
  const table = rows.join('\n');
  writeFileSync(join(arg.out, 'page-figures.md'), `${table}\n`);
  console.log(table);
}

// ---- The run ----

const started = Date.now();
const inject = engineName === 'webkit' ? errorCollector : null;
const main = await serve({ root: arg.page, inject });
const servers = [main];
// Another origin, so another service worker: the page as another host
// serves it.
const server = async (settings) => {
  const other = await serve({ root: arg.page, inject, ...settings });
  servers.push(other);
  return other;
};
const engine = engineName === 'webkit'
  ? await webdriverEngine(arg.driver, arg.browser)
  : await puppeteerEngine(engineName, arg.browser);
const troubles = [];
try {
  const s = await engine.session();
  console.log(`${engineName}: ${engine.version}`);
  for (const c of cases) {
    if (arg.cases && !new RegExp(arg.cases).test(c.name)) continue;
    if (c.needs && !engine.can[c.needs]) {
      console.log(`SKIP ${engineName}: ${c.name}: this engine's driver has no ${c.needs}`);
      continue;
    }
    const caseStarted = Date.now();
    let own = [];
    try {
      own = (await c.run({ s, base: main.base, main, server, engine })) ?? [];
    } catch (error) {
      check(false, `${c.name}: ${error.message}${error.cause ? ` (${error.cause.message})` : ''}`);
    }
    for (const trouble of [...own, ...(await s.troubles())])
      if (!c.allow?.some((pattern) => pattern.test(trouble))) troubles.push(`${c.name}: ${trouble}`);
    console.log(`${engineName}: ${c.name}: ${((Date.now() - caseStarted) / 1000).toFixed(1)} s`);
  }
  await s.close();
} finally {
  await engine.close();
  for (const each of servers) {
    troubles.push(...each.troubles);
    await each.close();
  }
}
if (engineName === 'chromium') sizes();
check(troubles.length === 0, 'no page error, console error, policy violation or unasked-for 404',
  troubles.join('\n'));

console.log(`${engineName}: ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
