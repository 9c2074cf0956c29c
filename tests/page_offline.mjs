// The page test's case of the page offline and its versions: the service
// worker's first install, every address with no network, new builds of
// the folder taken whole or not at all, beside another copy of the
// folder on the same origin.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  arg, check, compare, engineName, example, load, panel, saved, waitFor, waitInput, workerActive,
} from './page_common.mjs';

// The page with no network after one visit, as a user meets it: the
// server gone (and the browser offline, where its driver can take the
// network away), each address opened in a new tab: the folder's own,
// with no fragment (the first screen, whose links open a program and the
// guide, and the guide's link leads back to index.html) and with each
// program's, and with a query, which the page reads none of (a link
// passed on with one added).  Then new builds of the folder, once the
// network is back.
const offlineAddresses = ['', '#vrh', '#rootsolve', '#operace', '#rootdemo', '#vrh:20%2030', '?z=odkaz#operace'];

// The browser's update check, run by the test (a browser makes it after a
// load, when it chooses): the state of the version it found at the end of
// its install.  A new version is installing once update() has settled
// (updatefound may come a task later).
const update = (s) =>
  s.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    let found = null;
    registration.addEventListener('updatefound', () => {
      found = registration.installing;
    }, { once: true });
    await registration.update();
    await new Promise((resolve) => setTimeout(resolve));
    const installing = found ?? registration.installing;
    if (!installing) return 'no new version found';
    return new Promise((resolve) => {
      const settled = () => ['installed', 'redundant'].includes(installing.state) && resolve(installing.state);
      installing.addEventListener('statechange', settled);
      settled();
    });
  });

// The page folder with its title marked, and its own service worker.
// own: a build of its own, as another source gives: each file with a hash
// in its name has another name (and the files that name it say so), and
// each script says, as it runs, which build it is of (self.pageTestBuilds).
function build(mark, { own = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'page-test-'));
  cpSync(arg.page, folder, { recursive: true });
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('</title>', ` (${mark})</title>`));
  if (own) {
    const hashed = readdirSync(folder).filter((file) => /-[0-9A-Z]{8}\.\w+$/.test(file));
    const named = new Map(hashed.map((file) => [file, file.replace(/-[0-9A-Z]{8}\./, (h) =>
      `-${createHash('sha256').update(h + mark).digest('hex').slice(0, 8).toUpperCase()}.`)]));
    for (const file of readdirSync(folder).filter((name) => /\.(html|js|css)$/.test(name) && name !== 'sw.js')) {
      let text = readFileSync(join(folder, file), 'utf8');
      for (const [from, to] of named) text = text.replaceAll(from, to);
      if (file.endsWith('.js')) text += `\n;(self.pageTestBuilds ??= []).push(${JSON.stringify(mark)});\n`;
      writeFileSync(join(folder, file), text);
    }
    for (const [from, to] of named) {
      // A custom section at the end of a module changes nothing it does.
      if (from.endsWith('.wasm')) appendFileSync(join(folder, from), Buffer.from([0, 2, 1, 0x62]));
      renameSync(join(folder, from), join(folder, to));
    }
  }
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
          // Reloaded, as a student may: a reload asks past the browser's
          // cache, not past the worker's.
          if (program === 'vrh') {
            await tab.reload();
            await example(tab, `${what}: reloaded`, program);
          }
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
    // Once its activation has removed the other versions' caches: a page
    // may load while the worker that answers it is activating (WebKit's
    // page was seen to report it activating for seconds after).
    const kept = await waitFor(s, 'one version kept', async () => {
      const names = await caches.keys();
      return names.length === 1 && names;
    }).catch(() => s.evaluate(() => caches.keys()));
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
    // What must not happen: a takeover, which would show within a second.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    // With each cache's count of files, which tells a takeover from a
    // cache that lost its records (WebKit was seen to, at the first case).
    const beside = await s.evaluate(async () => {
      const waiting = (await navigator.serviceWorker.getRegistration())?.waiting ? ', a version waiting' : '';
      const kept = await Promise.all((await caches.keys()).map(async (name) =>
        `${name}: ${(await (await caches.open(name)).keys()).length} files`));
      return [`${document.title}${waiting}`, ...kept];
    }).catch((error) => [error.message]);
    check(beside[0].endsWith('(nové sestavení), a version waiting'),
      'the next build waits while another tab of the folder is open', beside.join('\n'));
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

// Two builds on a host that lets the browser keep every file for ten
// minutes (Cache-Control: max-age=600), as many hosts do: the old build
// visited, the new one put in its place, then the page opened again in a
// new tab (WebKit: the same tab, a new document) within those ten
// minutes, with an address that runs a program.  It is one build or the
// other, whole (its title's, every script it ran, every file it asked
// for), and the run is the native program's.  With its service worker,
// which kept the whole old build; and without one (a host over http:// of
// another machine gives it none), where the browser kept only what the
// first visit loaded: the picture's and the hints' modules, which it did
// not, are gone from the host.
async function twoBuilds({ s, server, engine }) {
  const builds = { staré: build('staré', { own: true }), nové: build('nové', { own: true }) };
  const names = Object.fromEntries(Object.entries(builds).map(([mark, folder]) => [mark, readdirSync(folder)]));
  const troubles = [];
  const hosts = [];
  try {
    for (const worker of [true, false]) {
      const what = `two builds, ${worker ? 'with' : 'without'} the service worker`;
      const host = await server({ root: builds.staré, maxAge: 600, missing: new Set(worker ? [] : ['sw.js']) });
      hosts.push(host);
      await load(s, `${host.base}/index.html#vrh`);
      await waitInput(s, 'vrh');
      if (worker) await workerActive(s);
      host.root = builds.nové;
      const tab = engine.can.tabs ? await s.tab() : s;
      try {
        await tab.open(`${host.base}/index.html#vrh:20%2030`);
        await compare(tab, what, 'vrh', '20 30\n');
        const page = await tab.evaluate(() => ({
          title: document.title,
          ran: self.pageTestBuilds ?? [],
          asked: performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname.slice(1)),
          picture: Boolean(document.querySelector('#program-vrh .picture svg')),
        }));
        const mark = /\((\S+)\)$/.exec(page.title)?.[1];
        check(mark in builds && page.ran.length > 0 && page.ran.every((each) => each === mark) &&
              page.asked.every((file) => !/-[0-9A-Z]{8}\./.test(file) || names[mark].includes(file)) && page.picture,
          `${what}: one build whole`, JSON.stringify(page));
        console.log(`${engineName}: ${what}: the ${mark === 'staré' ? 'old' : 'new'} build`);
        // The worker's update to the new build, which asks the host for its
        // files, done before the host is changed back.
        await tab.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) =>
          registration?.update().catch(() => {})));
        await waitFor(tab, 'the worker\'s update', async () =>
          !(await navigator.serviceWorker.getRegistration())?.installing);
      } finally {
        if (tab !== s) {
          troubles.push(...(await tab.troubles()));
          await tab.close();
        }
      }
      // The old build's files, asked for by its page, are gone.
      host.troubles = host.troubles.filter((trouble) => !names.staré.some((file) => trouble.endsWith(` /${file}`)));
    }
  } finally {
    for (const host of hosts) host.root = arg.page; // for the browser's later update checks
    for (const folder of Object.values(builds)) rmSync(folder, { recursive: true, force: true });
  }
  return troubles;
}

export const cases = [
  {
    name: 'two builds on a host that keeps files ten minutes',
    // The browsers' words for the worker that the host without one answers
    // 404, and for the old build's picture and hints modules, gone.
    allow: [/^console error: A bad HTTP response code \(404\) was received when fetching the script\.$/,
            /^console error: Failed to load resource: the server responded with a status of 404/,
            /^request failed: .*\/(picture|hints)-\w+\.js \(/,
            /^page error: Loading module from .*\/(picture|hints)-\w+\.js/],
    run: twoBuilds,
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
