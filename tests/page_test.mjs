// The web page in one browser engine, served as a static host would serve
// it, under the strict Content-Security-Policy.  One table of cases for
// every engine: typed input against the native program given the same
// bytes (standard output byte for byte, the echoed input set apart;
// standard error; exit status), a program that cannot load, the page
// offline in new tabs and replaced by new builds, both colour schemes,
// touch; axe-core's checks, a screenshot per case, and no page error,
// console error or policy violation.  Chromium also measures the page's
// figures: the bytes each program's page loads and the time to its prompt.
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
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { errorCollector, puppeteerEngine, webdriverEngine } from './page_engines.mjs';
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
          /^request failed: .*\/vrh\.(js|wasm) \(/,
          /^console error: .*'wasm-unsafe-eval'/,
          /^page error: Content-Security-Policy: The page’s settings blocked WebAssembly/,
          /^page error: Loading module from “[^”]*\/vrh\.js” was blocked/],
  async run({ s, server }) {
    const wrong = await server(kept ? { held: new Set(['sw.js']) } : change);
    if (kept) {
      // The first visit, under the host's policy as it was.
      await load(s, `${wrong.base}/index.html`);
      Object.assign(wrong, change);
      wrong.release();
      await waitFor(s, 'the service worker',
        async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));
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
    await waitOutput(s, 'vrh');
    await s.type('20 30');
    await s.press('Enter');
    await compare(s, `${name}, served right`, 'vrh', '20 30\n');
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
    slow.release();
    await compare(s, `${program}: ${row.name} while it loads`, program, input, { afterPrompt: false });
    await slow.close();
  },
});

// The page with no network after one visit, as a user meets it: the
// server gone (and the browser offline, where its driver can take the
// network away), each address opened in a new tab: the folder's own,
// with no fragment (the first screen, whose links open a program and the
// guide, and the guide's link leads back to index.html) and with each
// program's.  Then new builds of the folder, once the network is back.
const examples = { vrh: '20 30\n', rootsolve: '1 -3 2\n', operace: '7 -2\n', rootdemo: '' };
const offlineAddresses = ['', '#vrh', '#rootsolve', '#operace', '#rootdemo'];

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
  await waitFor(s, 'the service worker',
    async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));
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
      const program = address.split('#')[1];
      const tab = await s.tab();
      try {
        if (engine.can.offline) await tab.offline(true);
        await tab.open(`${base}/${address}`);
        if (program) {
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
  loadFailure('vrh.wasm answered 404', { missing: new Set(['vrh.wasm']) }, { missing: new Set() }),
  loadFailure('vrh.js answered 404', { missing: new Set(['vrh.js']) }, { missing: new Set() }),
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
    run: offline,
  },
];

// ---- The page's figures (Chromium) ----

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function size(file) {
  const bytes = readFileSync(join(arg.page, file));
  return { raw: statSync(join(arg.page, file)).size, gzip: gzipSync(bytes, { level: 9 }).length };
}

// Time from the navigation's start to the first frame after the prompt is
// in the page, on a page loaded from the network (no cache, no service
// worker), 20 times.
async function figures(engine, base) {
  const s = await engine.session();
  const page = s.page;
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      if (document.querySelector('.panel:not([hidden]) .transcript')?.textContent) {
        observer.disconnect();
        requestAnimationFrame(() => {
          window.promptShownAt = performance.now();
        });
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.setCacheEnabled(false);
  await page.setBypassServiceWorker(true);
  const own = ['index.html', 'style.css', 'ulohy.js'].map(size);
  const ownGzip = own.reduce((sum, s) => sum + s.gzip, 0);
  const ownRaw = own.reduce((sum, s) => sum + s.raw, 0);
  const rows = [
    '| program | js raw | js gzip | wasm raw | wasm gzip | page loads, gzip | to the prompt (median of 20) |',
    '|---|---:|---:|---:|---:|---:|---:|',
  ];
  for (const program of Object.keys(inputs)) {
    const js = size(`${program}.js`);
    const wasm = size(`${program}.wasm`);
    const total = ownGzip + js.gzip + wasm.gzip;
    const times = [];
    for (let i = 0; i < 20; i++) {
      await page.goto('about:blank');
      await page.goto(`${base}/index.html#${program}`);
      const t = await page.waitForFunction(() => window.promptShownAt, { timeout: 20000 });
      times.push(await t.jsonValue());
    }
    check(total <= 45 * 1024, `${program}: the page loads at most 45 KB gzipped`, `${total} bytes`);
    rows.push(`| \`${program}\` | ${js.raw} | ${js.gzip} | ${wasm.raw} | ${wasm.gzip} | ${total} | ` +
              `${median(times).toFixed(0)} ms |`);
  }
  rows.push(`| the page's own (html, css, js) | | | | | ${ownGzip} (raw ${ownRaw}) | |`);
  const table = rows.join('\n');
  writeFileSync(join(arg.out, 'page-figures.md'), `${table}\n`);
  console.log(table);
  const troubles = s.troubles();
  await s.close();
  return troubles;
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
  if (engineName === 'chromium') troubles.push(...(await figures(engine, main.base)));
} finally {
  await engine.close();
  for (const each of servers) {
    troubles.push(...each.troubles);
    await each.close();
  }
}
check(troubles.length === 0, 'no page error, console error, policy violation or unasked-for 404',
  troubles.join('\n'));

console.log(`${engineName}: ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
