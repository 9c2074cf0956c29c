// The web page in one browser engine, served as a static host would serve
// it, under the strict Content-Security-Policy that the page brings in
// its <meta>, sent as a header too.  One table of cases for
// every engine: typed input against the native program given the same
// bytes (standard output byte for byte, the echoed input set apart;
// standard error; exit status), a program that cannot load, the page
// offline in new tabs and replaced by new builds, both colour schemes,
// touch, a session copied, saved, linked and printed, addresses that type
// a program's input, the picture of each result, a program run over a
// list of inputs in a table and one picture; axe-core's checks, a
// screenshot per case, and no page error, console error or policy
// violation.  Chromium also checks the page's sizes: what a first view of
// each program loads, the page's own files, and the whole folder.
//
// The cases, one file per concern, each a table of { name, run, allow,
// needs } over the shared verbs of page_common.mjs: page_terminal.mjs (the
// terminal and its loading, and the sizes), page_first.mjs (the first
// paint and the host's policy, and the policy docs/page.md gives),
// page_session.mjs (the session and the addresses), page_offline.mjs
// (offline and new versions), page_picture.mjs (the picture of a result),
// page_series.mjs (a series of runs), page_worksheet.mjs (a series on
// paper: its worksheet, and its print), page_words.mjs (the hints, the
// keys' line, the prompt as the input line's description, the guide's
// page), page_layout.mjs (no shift, no scroll at a focus). A case's run({ s, base,
// main, server, engine }) gets the engine's first tab, the main origin's
// server and its address, server(settings) for an origin of its own, and
// gives any troubles of tabs of its own; allow names the browser's
// reports it expects, needs what the engine must be able to do.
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
import { arg, check, engineName, policy, results } from './page_common.mjs';
import { errorCollector, puppeteerEngine, webdriverEngine } from './page_engines.mjs';
import { documented, cases as first } from './page_first.mjs';
import { cases as layout } from './page_layout.mjs';
import { cases as offline } from './page_offline.mjs';
import { cases as picture } from './page_picture.mjs';
import { serve } from './page_server.mjs';
import { cases as series } from './page_series.mjs';
import { cases as session } from './page_session.mjs';
import { cases as terminal, sizes } from './page_terminal.mjs';
import { cases as words } from './page_words.mjs';
import { cases as worksheet } from './page_worksheet.mjs';

const cases = [
  ...terminal,
  ...first,
  ...session,
  ...offline,
  ...picture,
  ...series,
  ...worksheet,
  ...words,
  ...layout,
];

const started = Date.now();
const inject = engineName === 'webkit' ? errorCollector : null;
const main = await serve({ root: arg.page, inject, policy });
const servers = [main];
// Another origin, so another service worker: the page as another host
// serves it.
const server = async (settings) => {
  const other = await serve({ root: arg.page, inject, policy, ...settings });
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
if (engineName === 'chromium') {
  sizes();
  documented();
}
check(troubles.length === 0, 'no page error, console error, policy violation or unasked-for 404',
  troubles.join('\n'));

console.log(`${engineName}: ${((Date.now() - started) / 1000).toFixed(0)} s`);
const { passed, failed } = results();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
