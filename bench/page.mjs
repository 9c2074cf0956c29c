// How soon the page shows a program's prompt, beside a blank page, in each
// browser engine: the time from the navigation's start to the first frame
// that shows the prompt, against the first frame of a page of one
// paragraph, both from the test's kind of server, under the strict policy.
// Each round loads, one after another so that a change of the machine's
// load touches every figure alike:
//   the blank page, in a new profile;
//   for each program: its address (index.html#vrh) in a new profile (the
//   first visit), then in the same profile after its service worker has
//   installed and been stopped (a repeat visit, as on another day).
// A frame is known by requestAnimationFrame, called when the text is in
// the page: its callback runs in the first frame that paints it.  A small
// script of the bench's own does that, inline at the head of both pages
// (allowed by its hash, so the policy stays as strict).
//
// node page.mjs --page=DIR [--loads=N] [--program=NAME] [--engines=LIST]
//   [--json=FILE] --chromium=FILE --firefox=FILE --driver=FILE
//   --minibrowser=FILE
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { webdriverEngine } from '../tests/page_engines.mjs';
import { serve, strictPolicy } from '../tests/page_server.mjs';

const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['page', 'loads', 'program', 'engines', 'json', 'chromium', 'firefox', 'driver', 'minibrowser'].map(
      (name) => [name, { type: 'string' }]),
  ),
});
const loads = Number(arg.loads ?? 21);
const programs = [...new Set([arg.program ?? 'vrh', 'rootdemo'])];
const engines = (arg.engines ?? 'chromium,firefox,webkit').split(',');
if (!arg.page || !(loads >= 1)) {
  console.error('usage: node page.mjs --page=DIR [--loads=N] [--program=NAME] [--engines=LIST] ' +
                '[--json=FILE] --chromium=FILE --firefox=FILE --driver=FILE --minibrowser=FILE');
  process.exit(2);
}

const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

// ---- The pages ----

// Keeps in window.shown the times (ms from the navigation's start) of the
// HTML's arrival, of the text in the page and of its first frame.
const observer = (selector) => `(() => {
  new MutationObserver((changes, observer) => {
    if (!document.querySelector(${JSON.stringify(selector)})?.textContent) return;
    observer.disconnect();
    const inserted = performance.now();
    requestAnimationFrame(() => {
      const html = performance.getEntriesByType('navigation')[0]?.responseEnd ?? 0;
      window.shown = { html, inserted, frame: performance.now() };
    });
  }).observe(document, { subtree: true, childList: true, characterData: true });
})();`;

const work = mkdtempSync(join(tmpdir(), 'bench-page-'));

// A copy of a folder with the observer at the head of its index.html, and
// the policy that allows it; the service worker's list is told the new
// bytes of index.html.
function observed(folder, from, selector) {
  const root = join(work, folder);
  if (from) cpSync(from, root, { recursive: true });
  const index = join(root, 'index.html');
  const before = readFileSync(index);
  const script = observer(selector);
  const after = Buffer.from(before.toString().replace('<head>', `<head>\n<script>${script}</script>`));
  writeFileSync(index, after);
  const sha = (bytes, encoding) => createHash('sha256').update(bytes).digest(encoding);
  try {
    const sw = join(root, 'sw.js');
    writeFileSync(sw, readFileSync(sw, 'utf8').replace(sha(before, 'hex'), sha(after, 'hex')));
  } catch {
    // the blank page has no worker
  }
  const policy = strictPolicy.replace("script-src 'self'", `script-src 'self' 'sha256-${sha(script, 'base64')}'`);
  return { root, policy };
}

mkdirSync(join(work, 'blank'));
writeFileSync(join(work, 'blank', 'index.html'),
  '<!doctype html>\n<html lang="cs">\n<head>\n<meta charset="utf-8">\n<title>Prázdná stránka</title>\n' +
  '</head>\n<body>\n<p>Jeden odstavec.</p>\n</body>\n</html>\n');
const blank = observed('blank', null, 'body > p');
const page = observed('page', arg.page, '.panel:not([hidden]) .transcript');

// ---- The engines ----

// Each gives first(url): a load in a new profile, and then again(): a load
// of the same address in that profile once the worker is active and has
// been stopped; each resolves to window.shown of its load.
const waitShown = async (evaluate) => {
  const until = Date.now() + 20000;
  for (;;) {
    const shown = await evaluate(() => window.shown).catch(() => null);
    if (shown) return shown;
    if (Date.now() > until) throw new Error('timed out waiting for the frame');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
};
const workerActive = () => navigator.serviceWorker.ready.then(() => true);

async function puppeteerEngine(name) {
  const firefox = name === 'firefox';
  const browser = await puppeteer.launch({
    browser: firefox ? 'firefox' : 'chrome',
    executablePath: firefox ? arg.firefox : arg.chromium,
    headless: true,
    protocolTimeout: 60000,
    ...(firefox
      ? // Firefox stops an idle worker after this long; the repeat visit
        // waits for it (Chromium's is stopped by the driver).
        { extraPrefsFirefox: { 'dom.serviceWorkers.idle_timeout': 500 } }
      : { pipe: true, args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'] }),
  });
  return {
    version: `${firefox ? 'Firefox' : 'Chromium'} ${(await browser.version()).split('/')[1]}`,
    async first(url) {
      const context = await browser.createBrowserContext();
      let tab = await context.newPage();
      const load = async () => {
        await tab.goto(url);
        return waitShown((fn) => tab.evaluate(fn));
      };
      const shown = await load();
      return {
        shown,
        async again() {
          await tab.evaluate(workerActive);
          await tab.close();
          if (firefox) await new Promise((resolve) => setTimeout(resolve, 1000));
          tab = await context.newPage();
          if (!firefox) {
            const cdp = await tab.createCDPSession();
            await cdp.send('ServiceWorker.enable');
            await cdp.send('ServiceWorker.stopAllWorkers');
            await cdp.detach();
          }
          return load();
        },
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

async function webkitEngine() {
  const engine = await webdriverEngine(arg.driver, arg.minibrowser);
  return {
    get version() {
      return engine.version?.replace('MiniBrowser', 'WebKitGTK');
    },
    async first(url) {
      const s = await engine.session();
      const load = async () => {
        await s.open('about:blank');
        await s.open(url);
        return waitShown((fn) => s.evaluate(fn));
      };
      const shown = await load();
      return {
        shown,
        async again() {
          await s.evaluate(workerActive);
          return load();
        },
        close: () => s.close(),
      };
    },
    close: () => engine.close(),
  };
}

// ---- The run ----

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const results = [];
try {
  for (const name of engines) {
    const engine = name === 'webkit' ? await webkitEngine() : await puppeteerEngine(name);
    const times = { blank: [] };
    for (const program of programs) times[program] = { first: [], repeat: [] };
    try {
      for (let i = 0; i < loads; i++) {
        const blankServer = await serve({ root: blank.root, policy: blank.policy });
        const b = await engine.first(`${blankServer.base}/index.html`);
        times.blank.push(b.shown);
        await b.close();
        await blankServer.close();
        for (const program of programs) {
          const server = await serve({ root: page.root, policy: page.policy });
          const visit = await engine.first(`${server.base}/index.html#${program}`);
          times[program].first.push(visit.shown);
          times[program].repeat.push(await visit.again());
          await visit.close();
          await server.close();
        }
      }
    } finally {
      await engine.close();
    }
    results.push({ engine: name, version: engine.version, times });
    console.error(`${engine.version}: done`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const summary = results.map(({ engine, version, times }) => {
  const medians = (list) => ({
    html: median(list.map((t) => t.html)),
    inserted: median(list.map((t) => t.inserted)),
    frame: median(list.map((t) => t.frame)),
  });
  const blankFrame = medians(times.blank).frame;
  const row = { engine, version, loads, blank: { ...medians(times.blank), frames: times.blank.map((t) => t.frame) } };
  for (const program of programs)
    for (const visit of ['first', 'repeat']) {
      const m = medians(times[program][visit]);
      row[`${program} ${visit}`] = { ...m, ratio: m.frame / blankFrame, frames: times[program][visit].map((t) => t.frame) };
    }
  return row;
});

const ms = (value) => `${value.toFixed(1)} ms`;
const columns = ['blank', ...programs.flatMap((p) => [`${p} first`, `${p} repeat`])];
console.log(`| engine | ${columns.join(' | ')} |`);
console.log(`|---|${columns.map(() => '---:').join('|')}|`);
for (const row of summary)
  console.log(`| ${row.version} | ${columns.map((c) =>
    c === 'blank' ? ms(row[c].frame) : `${ms(row[c].frame)} (${row[c].ratio.toFixed(2)}×)`).join(' | ')} |`);
console.log(`\nmedians of ${loads} loads; ratios over the blank page's; the frame that first shows the text`);
console.log('\nwhere the time goes (medians, ms from the navigation\'s start: the HTML in, the text in the page, its frame):');
for (const row of summary)
  console.log(`${row.version}: ${columns.map((c) =>
    `${c} ${row[c].html.toFixed(0)}/${row[c].inserted.toFixed(0)}/${row[c].frame.toFixed(0)}`).join(', ')}`);
const machine = { cores: cpus().length, loadavg: loadavg().map((l) => Number(l.toFixed(2))) };
console.log(`\nload average ${machine.loadavg.join(' ')} on ${machine.cores} cores`);
if (arg.json) writeFileSync(arg.json, `${JSON.stringify({ machine, date: new Date().toISOString(), results: summary }, null, 1)}\n`);
