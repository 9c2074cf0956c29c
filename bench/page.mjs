// How soon the page shows a program's prompt, beside a blank page, in each
// browser engine: the time from the navigation's start to the first frame
// that shows the prompt (styled, in the panel shown), against the first
// frame of a page of one paragraph, both from the page test's kind of
// server.  Each round loads, one after another, so that a change of the
// machine's load touches every figure alike:
//   the blank page, in a new profile;
//   for each page folder: its first screen (index.html, no program: the
//   frame that shows its footer) in a new profile, then for each program
//   its address (index.html#vrh) in a new profile (the first visit), and
//   in the same profile once its service worker is active and has been
//   stopped (a repeat visit, as on another day).
// A frame is known by requestAnimationFrame, asked for when the text is in
// the page: its callback runs as the frame that paints what the page then
// holds begins (or asks for the next), and a message it posts is handled
// once that frame's style, layout and paint are done, the time counted
// (the frame's begin would leave out a layout that a browser does in the
// frame, and count one it forces before).  When the live program is ready for input
// (its first read, or its end) is known by a wrapper of the calls that
// the page gives it.  A small script of the bench's own does both, inline
// at the head of both pages, before the page's own policy (so that the
// bench adds its hash only to a header's).  A first visit also counts the
// bytes the host sent (each file gzipped at level 9) until the program
// was ready, the service worker's among them.
//
// node page.mjs --page=DIR... [--loads=N] [--program=NAME] [--engines=LIST]
//   [--delay=MS] [--header=none|page|strict] [--cpu=RATE] [--json=FILE]
//   --chromium=FILE --firefox=FILE --driver=FILE --minibrowser=FILE
//   page    a page folder (more than one: each measured in the same rounds)
//   delay   ms that each answer of the server waits, the blank page's too
//   header  the host's policy: none (the page's own <meta> alone; the
//           default), page (the page's policy, as docs/page.md asks), or
//           strict (the strict policy without the hashes of the page's
//           inline parts)
//   cpu     Chromium's CPU slowed this many times (the others ignore it)
//   json    gets the medians and every load's times
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { webdriverEngine } from '../tests/page_engines.mjs';
import { pagePolicy, serve, strictPolicy } from '../tests/page_server.mjs';

const { values: arg } = parseArgs({
  options: {
    ...Object.fromEntries(['loads', 'program', 'engines', 'delay', 'header', 'cpu', 'json', 'chromium', 'firefox',
      'driver', 'minibrowser'].map((name) => [name, { type: 'string' }])),
    page: { type: 'string', multiple: true },
  },
});
const loads = Number(arg.loads ?? 21);
const delay = Number(arg.delay ?? 0);
const header = arg.header ?? 'none';
const cpu = Number(arg.cpu ?? 1);
const programs = [...new Set([arg.program ?? 'vrh', 'rootdemo'])];
const engines = (arg.engines ?? 'chromium,firefox,webkit').split(',');
if (!arg.page || !(loads >= 1) || !(delay >= 0) || !(cpu >= 1) || !['none', 'page', 'strict'].includes(header) ||
    engines.some((name) => !['chromium', 'firefox', 'webkit'].includes(name))) {
  console.error('usage: node page.mjs --page=DIR... [--loads=N] [--program=NAME] ' +
                '[--engines=chromium,firefox,webkit] [--delay=MS] [--header=none|page|strict] [--cpu=RATE] ' +
                '[--json=FILE] --chromium=FILE --firefox=FILE --driver=FILE --minibrowser=FILE');
  process.exit(2);
}

const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

// ---- The pages ----

// Keeps in window.shown when the text was in the page and the first frame
// that shows it, and in window.ready when the live program first read or
// ended (ms from the navigation's start).  where: an expression that gives
// a selector of the text; styled: an expression, whether the page's style
// is in force.
const observer = (where, styled) => `(() => {
  const where = ${where};
  const seen = () => {
    const node = document.querySelector(where);
    return node.checkVisibility() && ${styled};
  };
  let inserted;
  const frame = () => requestAnimationFrame(() => {
    if (!seen()) return frame();
    const done = new MessageChannel();
    done.port1.onmessage = () => {
      window.shown = { inserted, frame: performance.now() };
    };
    done.port2.postMessage(null);
  });
  new MutationObserver((changes, observer) => {
    if (!document.querySelector(where)?.textContent) return;
    observer.disconnect();
    inserted = performance.now();
    frame();
  }).observe(document, { subtree: true, childList: true, characterData: true });
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = function (module, imports) {
    const calls = imports?.wasi_snapshot_preview1 ?? {};
    for (const name of ['fd_read', 'proc_exit']) {
      const call = calls[name];
      if (call) calls[name] = (...args) => {
        window.ready ??= performance.now();
        return call(...args);
      };
    }
    return new Instance(module, imports);
  };
})();`;

// What else a load tells, read once its frame has come: the HTML's, the
// script's and the program's arrival, and the page's first paint.
const marks = ['html', 'script', 'wasm', 'paint', 'inserted', 'frame', 'ready'];
const reported = () => {
  if (!window.shown) return null;
  // A file by its name without its content's hash, as before the build named them so.
  const arrived = (name) => performance.getEntriesByType('resource')
    .find((e) => new RegExp(name).test(new URL(e.name).pathname))?.responseEnd;
  return {
    ...window.shown,
    ready: window.ready,
    origin: performance.timeOrigin,
    html: performance.getEntriesByType('navigation')[0]?.responseEnd,
    script: arrived('^/ulohy(-[0-9A-Z]{8})?\\.js$'),
    wasm: arrived('\\.wasm$'),
    paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
  };
};

const work = mkdtempSync(join(tmpdir(), 'bench-page-'));
const sha = (bytes, encoding) => createHash('sha256').update(bytes).digest(encoding);

// A copy of a folder with the observer at the head of its index.html, and
// the policy its host sends; the service worker's list is told the new
// bytes of index.html.
function observed(folder, from, where, styled) {
  const root = join(work, folder);
  if (from) cpSync(from, root, { recursive: true });
  const index = join(root, 'index.html');
  const before = readFileSync(index);
  const script = observer(where, styled);
  const charset = '<meta charset="utf-8">\n';
  const after = Buffer.from(before.toString().replace(charset, `${charset}<script>${script}</script>\n`));
  writeFileSync(index, after);
  try {
    const sw = join(root, 'sw.js');
    // Its sum whole, or (a later build's list) its first 16 digits.
    const [was, is] = [sha(before, 'hex'), sha(after, 'hex')];
    writeFileSync(sw, readFileSync(sw, 'utf8').replace(was, is).replace(was.slice(0, 16), is.slice(0, 16)));
  } catch {
    // the blank page has no worker
  }
  const sent = header === 'page' ? pagePolicy(root) ?? strictPolicy : strictPolicy;
  const policy = header === 'none' ? null
    : sent.replace("script-src 'self'", `script-src 'self' 'sha256-${sha(script, 'base64')}'`);
  const gzipped = (address) => {
    try {
      return gzipSync(readFileSync(join(root, address)), { level: 9 }).length;
    } catch {
      return 0;
    }
  };
  return { root, policy, gzipped };
}

mkdirSync(join(work, 'blank'));
writeFileSync(join(work, 'blank', 'index.html'),
  '<!doctype html>\n<html lang="cs">\n<head>\n<meta charset="utf-8">\n<title>Prázdná stránka</title>\n' +
  '</head>\n<body>\n<p>Jeden odstavec.</p>\n</body>\n</html>\n');
const blank = observed('blank', null, "'body > p'", 'true');
// A program's prompt in its panel; the first screen's last line, where no
// program is named.
const pages = arg.page.map((folder, i) => ({
  label: folder,
  ...observed(`page${i}`, folder,
    "location.hash ? `#program-${location.hash.slice(1).split(':')[0]} .transcript` : 'footer'",
    "getComputedStyle(document.documentElement).getPropertyValue('--ink') !== ''"),
}));

// ---- The engines ----

// Each gives first(url): a load in a new profile, and then again(): a load
// of the same address in that profile once the worker is active and has
// been stopped; each resolves to the times its load reported.
const waitShown = async (evaluate) => {
  const until = Date.now() + 20000;
  let seen = null;
  for (;;) {
    const shown = await evaluate(reported).catch(() => null);
    // The first paint is reported after it is shown, and a program may be
    // ready after its prompt: a moment more for them.
    seen ??= shown && Date.now();
    if (shown && ((shown.paint != null && (shown.ready != null || !/#./.test(await evaluate(() => location.hash))))
                  || Date.now() > seen + 2000)) return shown;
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
  const newTab = async (context) => {
    const tab = await context.newPage();
    if (!firefox && cpu > 1) {
      const cdp = await tab.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
    }
    return tab;
  };
  return {
    version: `${firefox ? 'Firefox' : 'Chromium'} ${(await browser.version()).split('/')[1]}`,
    async first(url) {
      const context = await browser.createBrowserContext();
      let tab = await newTab(context);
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
          tab = await newTab(context);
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
  const sorted = values.filter((value) => value != null).sort((a, b) => a - b); // null: not reported
  if (sorted.length === 0) return undefined;
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The bytes a server sent until the program was ready, gzipped.
const bytesUntilReady = (page, server, shown) =>
  shown.ready == null ? null
    : server.sent.filter(({ at }) => at <= shown.origin + shown.ready)
      .reduce((sum, { address }) => sum + page.gzipped(address), 0);

const load = () => loadavg().map((l) => Number(l.toFixed(2)));
const loadBefore = load();

// For each engine, times[what] holds each load's times: what is 'blank',
// or a page's label, a program and the visit ("build/wasm/page vrh first").
const results = [];
try {
  for (const name of engines) {
    const engine = name === 'webkit' ? await webkitEngine() : await puppeteerEngine(name);
    const times = {};
    const keep = (what, shown) => (times[what] ??= []).push(shown);
    try {
      for (let i = 0; i < loads; i++) {
        const blankServer = await serve({ root: blank.root, policy: blank.policy, delay });
        const b = await engine.first(`${blankServer.base}/index.html`);
        keep('blank', b.shown);
        await b.close();
        await blankServer.close();
        for (const page of pages) {
          const server = await serve({ root: page.root, policy: page.policy, delay });
          const screen = await engine.first(`${server.base}/index.html`);
          keep(`${page.label} first screen`, screen.shown);
          await screen.close();
          await server.close();
          for (const program of programs) {
            const server = await serve({ root: page.root, policy: page.policy, delay });
            const visit = await engine.first(`${server.base}/index.html#${program}`);
            keep(`${page.label} ${program} first`, { ...visit.shown, bytes: bytesUntilReady(page, server, visit.shown) });
            keep(`${page.label} ${program} repeat`, await visit.again());
            await visit.close();
            await server.close();
          }
        }
      }
    } finally {
      await engine.close();
    }
    const summary = {};
    for (const [what, list] of Object.entries(times))
      summary[what] = Object.fromEntries(
        [...marks, 'bytes'].map((mark) => [mark, median(list.map((t) => t[mark]))])
          .concat([['loads', list.map(({ origin, ...t }) => t)]]));
    for (const what of Object.keys(summary)) summary[what].ratio = summary[what].frame / summary.blank.frame;
    results.push({ engine: name, version: engine.version, loads, times: summary });
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const machine = { cores: cpus().length, loadBefore, loadAfter: load() };
const settings = { delay, header, cpu };
if (arg.json)
  writeFileSync(arg.json, `${JSON.stringify({ date: new Date().toISOString(), machine, settings, pages: arg.page,
    results }, null, 1)}\n`);

const ms = (value) => (value == null ? '–' : `${value.toFixed(1)} ms`);
const visits = ['first screen', ...programs.flatMap((program) => [`${program} first`, `${program} repeat`])];
const heading = (visit) =>
  visit === 'first screen' ? 'its first screen' : `\`${visit.split(' ')[0]}\`, ${visit.split(' ')[1]} visit`;
const rows = [
  `Each answer ${delay} ms late; the host's policy header: ${header}` +
    `${cpu > 1 ? `; Chromium's CPU slowed ${cpu}×` : ''}.`, '',
  `| engine | page | blank page | ${visits.map(heading).join(' | ')} |`,
  `|---|---|---:|${visits.map(() => '---:').join('|')}|`,
];
for (const { version, times } of results)
  for (const page of pages)
    rows.push(`| ${version} | ${page.label} | ${ms(times.blank.frame)} | ${visits.map((v) => {
      const t = times[`${page.label} ${v}`];
      return `${ms(t.frame)} (${t.ratio.toFixed(2)}×)`;
    }).join(' | ')} |`);
rows.push('', `Medians of ${loads} loads, from the navigation's start to the first frame that shows the text; ` +
          'ratios over the blank page\'s.', '', 'Where the time goes (medians, ms from the navigation\'s start; ' +
          'ready: the live program\'s first read or end; bytes: gzipped, sent until then):', '',
          '| engine | load | HTML in | ulohy.js in | .wasm in | first paint | text in the page | its frame | ready | bytes |',
          '|---|---|---:|---:|---:|---:|---:|---:|---:|---:|');
const at = (value) => (value == null ? '–' : value.toFixed(0));
for (const { version, times } of results)
  for (const [what, t] of Object.entries(times))
    rows.push(`| ${version} | ${what} | ${[...marks, 'bytes'].map((mark) => at(t[mark])).join(' | ')} |`);
rows.push('', `Load average (1, 5, 15 minutes) ${machine.loadBefore.join(', ')} before, ` +
          `${machine.loadAfter.join(', ')} after, on ${machine.cores} cores.`);
console.log(rows.join('\n'));
