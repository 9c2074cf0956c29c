// The page test's browsers, each behind the same few verbs, so that a case
// is written once for all of them:
//   open(url)  reload()  type(text)  press('Enter' | 'Tab' | 'ctrl-d')
//   click(program, name)  tap(program, name)  evaluate(fn, ...args)
//   screenshot(file)  troubles()  offline(yes)  clipboard()  printMedia()
//   resize(width, height)  tab()  close()
// click and tap find a control as a user does: a link by its text
// (program null), an input line by its label, a button by its text.
// tab() opens another tab of the same browser, which shares its service
// workers and caches.
// troubles() gives what went wrong in the page since it was last asked:
// page errors, console errors and warnings, policy violations, failed
// requests.  clipboard() gives the system clipboard's text; printMedia()
// shows the page as printed until the next open() or reload().  resize()
// makes the window `width` px wide, or as the engine starts it (null), and
// `height` px high, or as the engine starts it (none).  Each
// engine saves downloads in its own empty folder, `downloads`.  `can` says
// what an engine cannot do: offline, touch, a 360 px window (narrow), a
// session beside another that loads pages as long as it (tabs).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../web/package.json', import.meta.url));

export const viewport = { width: 360, height: 780 };

const downloadFolder = () => mkdtempSync(join(tmpdir(), 'page-test-downloads-'));

// Print media where the driver cannot emulate it: the style sheets' print
// rules made the screen's, their screen rules put out of use.
function printRules() {
  for (const sheet of document.styleSheets) {
    for (const rule of sheet.cssRules) {
      const media = rule.media?.mediaText;
      if (media?.includes('print')) rule.media.mediaText = 'all';
      else if (media?.includes('screen')) rule.media.mediaText = 'not all';
    }
  }
}

function find(program, name) {
  if (!program) return [...document.querySelectorAll('a')].find((a) => a.textContent === name);
  const panel = document.getElementById(`program-${program}`);
  const label = [...panel.querySelectorAll('label')].find((l) => l.textContent === name);
  return label ? label.control : [...panel.querySelectorAll('button')].find((b) => b.textContent === name);
}

// The control found, scrolled into view as a user brings it there, once it
// is still: in the same place for three frames (a picture drawn above it
// moves it down).  Where it is covered, or never settles, it says so
// instead of letting the click land on something else.
async function reach(program, name) {
  const target = find(program, name);
  if (!target) throw new Error(`no control ${name}${program ? ` in ${program}'s panel` : ''}`);
  const frame = () => new Promise((resolve) => {
    requestAnimationFrame(resolve);
    setTimeout(resolve, 100); // no frames in a tab behind another
  });
  let last = '';
  for (let same = 0, until = Date.now() + 5000; same < 3; ) {
    target.scrollIntoView({ block: 'nearest' });
    const { x, y, width, height } = target.getBoundingClientRect();
    const now = `${x} ${y} ${width} ${height}`;
    same = now === last ? same + 1 : 0;
    last = now;
    if (Date.now() > until) throw new Error(`${name} did not stop moving`);
    await frame();
  }
  const { x, y, width, height } = target.getBoundingClientRect();
  const hit = document.elementFromPoint(x + width / 2, y + height / 2);
  if (!target.contains(hit) && !(target.labels && [...target.labels].includes(hit)))
    throw new Error(`a click on ${name} would land on ${hit?.outerHTML.slice(0, 80)}`);
  return target;
}
// reach() with find() beside it, for a driver that runs one function.
const reachInPage = new Function('program', 'name', `const find = ${find}; return (${reach})(program, name);`);

// ---- Chromium and Firefox: puppeteer-core ----

// Firefox's colour scheme is a preference, read at its start: the dark
// scheme is a second browser, started once.  Chromium emulates it in a page.
// Headless Chromium hides its scroll bars, which then take no room: a
// session whose scroll bars do is a browser of its own, started once, so
// that the other cases' screenshots stay as they are.
export async function puppeteerEngine(name, executablePath) {
  const puppeteer = require('puppeteer-core');
  const firefox = name === 'firefox';
  const downloads = downloadFolder();
  const launch = (dark, scrollbars = false) =>
    puppeteer.launch({
      browser: firefox ? 'firefox' : 'chrome',
      executablePath,
      headless: true,
      protocolTimeout: 60000,
      ...(firefox
        ? {
            extraPrefsFirefox: {
              'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1,
              'dom.events.testing.asyncClipboard': true, // reads without asking
              'browser.download.folderList': 2,
              'browser.download.dir': downloads,
              'browser.download.useDownloadDir': true,
              'browser.download.always_ask_before_handling_new_types': false,
            },
          }
        : {
            pipe: true,
            ignoreDefaultArgs: scrollbars ? ['--hide-scrollbars'] : [],
            downloadBehavior: { policy: 'allow', downloadPath: downloads },
            // As root, as CI runs, Chromium's sandbox cannot start.
            args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'],
          }),
    });
  const browsers = [await launch(false)];
  let darkBrowser = null;
  let scrollingBrowser = null;
  const engine = {
    version: await browsers[0].version(),
    can: { offline: true, touch: !firefox, narrow: true, tabs: true },
    downloads,
    async session({ dark = false, touch = false, scrollbars = false, tabOf } = {}) {
      let browser = tabOf ?? browsers[0];
      if (dark && firefox && !tabOf) {
        if (!darkBrowser) browsers.push((darkBrowser = await launch(true)));
        browser = darkBrowser;
      }
      if (scrollbars && !firefox && !tabOf) {
        if (!scrollingBrowser) browsers.push((scrollingBrowser = await launch(false, true)));
        browser = scrollingBrowser;
      }
      const page = await browser.newPage();
      const troubles = [];
      page.on('pageerror', (error) => troubles.push(`page error: ${error.message}`));
      page.on('console', (message) => {
        // Chromium asks for /favicon.ico of its own accord; the page has none.
        if (message.location().url?.endsWith('/favicon.ico')) return;
        if (message.type() === 'error' || message.type() === 'warn')
          troubles.push(`console ${message.type()}: ${message.text()}`);
      });
      // A request that the test's own next open() or reload() cancels, as
      // the document it was made for is left, is not the page's fault; a
      // cancelled request of the document that stays is.
      let left = 0; // documents the test has left
      const of = new WeakMap(); // a request, and the document it was made for
      page.on('request', (request) => of.set(request, left));
      page.on('requestfailed', (request) => {
        const error = request.failure()?.errorText;
        if (request.url().endsWith('/favicon.ico')) return;
        if (/^(net::ERR_ABORTED|NS_BINDING_ABORTED)$/.test(error) && of.get(request) < left) return;
        troubles.push(`request failed: ${request.url()} (${error})`);
      });
      await page.setViewport(
        touch ? { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } : viewport,
      );
      if (dark && !firefox)
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      const control = (program, label) => page.evaluateHandle(reachInPage, program, label);
      let printing = false;
      const screen = async () => {
        if (printing) await page.emulateMediaType(null);
        printing = false;
      };
      return {
        page,
        // In front: a page behind another may not use the clipboard.
        open: async (url) => {
          await screen();
          await page.bringToFront();
          left++;
          return page.goto(url);
        },
        reload: async () => {
          await screen();
          left++;
          return page.reload();
        },
        type: (text) => page.keyboard.type(text),
        async press(key) {
          if (key !== 'ctrl-d') return page.keyboard.press(key);
          await page.keyboard.down('Control');
          await page.keyboard.press('KeyD');
          await page.keyboard.up('Control');
        },
        click: async (program, label) => (await control(program, label)).click(),
        tap: async (program, label) => (await control(program, label)).tap(),
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        screenshot: async (path) => {
          await page.bringToFront(); // a page behind another draws nothing
          return page.screenshot({ path, fullPage: true });
        },
        troubles: () => troubles.splice(0),
        offline: (yes) => page.setOfflineMode(yes),
        async clipboard() {
          // Granted on its own, reading would take away writing, which
          // a page may do unasked.
          if (!firefox)
            await page.browserContext().overridePermissions(new URL(page.url()).origin,
              ['clipboard-read', 'clipboard-sanitized-write']);
          return page.evaluate(() => navigator.clipboard.readText());
        },
        async printMedia() {
          if (firefox) return page.evaluate(printRules);
          printing = true;
          return page.emulateMediaType('print');
        },
        resize: (width, height = viewport.height) => page.setViewport({ width: width ?? viewport.width, height }),
        tab: () => engine.session({ dark, touch, tabOf: browser }),
        close: () => page.close(),
      };
    },
    async close() {
      await Promise.all(browsers.map((browser) => browser.close()));
      rmSync(downloads, { recursive: true, force: true });
    },
  };
  return engine;
}

// ---- WebKit: W3C WebDriver over HTTP ----

// WebKitGTK's MiniBrowser under the display of xvfb-run.  Classic
// WebDriver sends no console events: the test server adds a script of its
// own to index.html (errorCollector, below) that keeps what went wrong in
// the page, and troubles() reads it, as does every open() before it leaves
// the page.
export const errorCollector = `(${() => {
  const troubles = (window.pageTroubles = []);
  const text = (value) => (value instanceof Error ? value.message : String(value));
  for (const kind of ['error', 'warn']) {
    const original = console[kind];
    console[kind] = (...args) => {
      troubles.push(`console ${kind}: ${args.map(text).join(' ')}`);
      original.apply(console, args);
    };
  }
  window.addEventListener('error', (event) => troubles.push(`page error: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) =>
    troubles.push(`page error: unhandled rejection: ${text(event.reason)}`));
  document.addEventListener('securitypolicyviolation', (event) =>
    troubles.push(`policy violation: ${event.violatedDirective} ${event.blockedURI}`));
}})();\n`;

// A port that was free a moment ago: another program may take it before
// the driver does, which then ends, and startDriver tries another.
const freePort = () =>
  new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

const element = 'element-6066-11e4-a52e-4f735466cecf';
const keys = { Enter: '\uE007', Tab: '\uE004', Control: '\uE009' };

// One driver per session: WebKitWebDriver keeps one session at a time.
// The browser saves downloads in the folder of XDG_DOWNLOAD_DIR.  The
// driver is ready when it answers; one that has ended instead (its port
// taken meanwhile) is started again on another.
async function startDriver(driverPath, settings) {
  for (let tries = 1; ; tries++) {
    const port = await freePort();
    const driver = spawn(driverPath, [`--port=${port}`, '--host=127.0.0.1'],
      { stdio: 'ignore', env: { ...process.env, XDG_CONFIG_HOME: settings } });
    const call = await driverAt(driver, port);
    if (call) return call;
    if (tries === 5) throw new Error(`${driverPath} ended at its start ${tries} times`);
  }
}

// The calls of a driver started on `port`, once it answers; null if it
// ends first.
async function driverAt(driver, port) {
  const ended = new Promise((resolve) => driver.once('exit', () => resolve(null)));
  const base = `http://127.0.0.1:${port}`;
  // Every call has a timeout: without a display a new session never answers.
  async function call(method, path, body, timeout = 60000) {
    const response = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body && JSON.stringify(body),
      signal: AbortSignal.timeout(timeout),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  }
  // As long as a loaded machine takes to start it, and more.
  for (const until = Date.now() + 120000; ;) {
    if (Date.now() > until) throw new Error(`WebKitWebDriver on port ${port} never answered`);
    const ready = await Promise.race([call('GET', '/status', undefined, 5000).then((status) => status.ready,
      () => false), ended]);
    if (ready === null || driver.exitCode !== null || driver.signalCode !== null) return null;
    if (ready) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  call.stop = () => {
    if (driver.exitCode !== null || driver.signalCode !== null) return Promise.resolve();
    driver.kill();
    return new Promise((resolve) => driver.once('exit', resolve));
  };
  return call;
}

export async function webdriverEngine(driverPath, browserPath) {
  const drivers = [];
  const downloads = downloadFolder();
  const settings = mkdtempSync(join(tmpdir(), 'page-test-settings-'));
  writeFileSync(join(settings, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const engine = {
    version: null, // known once a session has started
    // A second MiniBrowser's web process may crash at its third load or so
    // of the page while the first loads it too (WebKitGTK 2.50, Xvfb).
    can: { offline: false, touch: false, narrow: false, tabs: false },
    downloads,
    // tabOf: another session, whose browser opens this one's window; the
    // driver's commands go to one window at a time.
    async session({ dark = false, tabOf } = {}) {
      let browser = tabOf?.browser;
      if (!browser) {
        const call = await startDriver(driverPath, settings);
        drivers.push(call);
        const created = await call('POST', '/session', {
          capabilities: {
            alwaysMatch: {
              'webkitgtk:browserOptions': {
                binary: browserPath,
                args: ['--automation', ...(dark ? ['--dark-mode'] : [])],
              },
            },
          },
        });
        engine.version = `MiniBrowser ${created.capabilities.browserVersion}`;
        const command = (method, path, body) => call(method, `/session/${created.sessionId}${path}`, body);
        browser = { call, command, current: await command('GET', '/window') };
        await command('POST', '/timeouts', { script: 30000, pageLoad: 30000 });
        // It keeps 447 px at least.  Its screenshot is of the window only:
        // a window taller than the page shows all of it, as the others'
        // screenshots of the whole page do.
        await command('POST', '/window/rect', { ...viewport, height: 1400 });
      }
      const handle = tabOf
        ? (await tabOf.session('POST', '/window/new', { type: 'window' })).handle
        : browser.current;
      const session = async (method, path, body) => {
        if (browser.current !== handle) await browser.command('POST', '/window', { handle });
        browser.current = handle;
        return browser.command(method, path, body);
      };
      const troubles = [];
      const collect = async () => {
        try {
          troubles.push(...(await session('POST', '/execute/sync', {
            script: 'return window.pageTroubles ? window.pageTroubles.splice(0) : []',
            args: [],
          })));
        } catch {
          // no page yet
        }
      };
      // Runs fn(...args) in the page, awaiting what it returns, or a
      // script's source.
      async function evaluate(fn, ...args) {
        const result = await session('POST', '/execute/async', {
          script: `const done = arguments[arguments.length - 1];
            ${typeof fn === 'string' ? `${fn};\ndone({ value: null });` : `
            Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
              .then((value) => done({ value }), (error) => done({ error: String(error) }));`}`,
          args,
        });
        if ('error' in result) throw new Error(result.error);
        return result.value;
      }
      const keyActions = (actions) =>
        session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      const keyPress = (value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }];
      const ctrl = (key) => [{ type: 'keyDown', value: keys.Control }, ...keyPress(key), { type: 'keyUp', value: keys.Control }];
      return {
        async open(url) {
          await collect();
          await session('POST', '/url', { url });
        },
        async reload() {
          await collect();
          await session('POST', '/refresh', {});
        },
        type: (text) => keyActions([...text].flatMap(keyPress)),
        press: (key) => keyActions(key === 'ctrl-d' ? ctrl('d') : keyPress(keys[key])),
        // Scrolled into view first, as a user does (actions do not).
        async click(program, label) {
          const reached = await session('POST', '/execute/async', {
            script: `const done = arguments[arguments.length - 1];
              (${reachInPage})(arguments[0], arguments[1])
                .then((target) => done({ target }), (error) => done({ error: String(error) }));`,
            args: [program, label],
          });
          if (reached.error) throw new Error(reached.error);
          const { target } = reached;
          await session('POST', '/actions', {
            actions: [{
              type: 'pointer',
              id: 'mouse',
              parameters: { pointerType: 'mouse' },
              actions: [
                { type: 'pointerMove', origin: { [element]: target[element] }, x: 0, y: 0 },
                { type: 'pointerDown', button: 0 },
                { type: 'pointerUp', button: 0 },
              ],
            }],
          });
        },
        evaluate,
        // WebKitGTK's screenshot is the frame it last composited, which on
        // a loaded machine can be older than the page: two frames of the
        // page first, so that it shows what the case has just seen.
        async screenshot(path) {
          await evaluate(() =>
            new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
          writeFileSync(path, Buffer.from(await session('GET', '/screenshot'), 'base64'));
        },
        async troubles() {
          await collect();
          return troubles.splice(0);
        },
        // Read by pasting: the page may not read the clipboard itself.
        async clipboard() {
          await evaluate(() => {
            const area = document.createElement('textarea');
            area.id = 'page-test-paste';
            document.body.append(area);
            area.focus();
          });
          await keyActions(ctrl('v'));
          return evaluate(() => {
            const area = document.getElementById('page-test-paste');
            area.remove();
            return area.value;
          });
        },
        printMedia: () => evaluate(printRules),
        resize: (width, height = 1400) => session('POST', '/window/rect', { width: width ?? viewport.width, height }),
        tab: () => engine.session({ dark, tabOf: { browser, session } }),
        async close() {
          if (tabOf) {
            // WebKitWebDriver 2.50 was seen to end, in about half the
            // runs, at closing a window whose page had just drawn a series:
            // the page's frames drawn first.
            await evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
            await session('DELETE', '/window');
            browser.current = null;
            return;
          }
          // The driver may drop the connection as the browser quits.
          await browser.command('DELETE', '').catch(() => {});
          await browser.call.stop();
        },
      };
    },
    async close() {
      await Promise.all(drivers.map((call) => call.stop()));
      for (const folder of [downloads, settings]) rmSync(folder, { recursive: true, force: true });
    },
  };
  return engine;
}
