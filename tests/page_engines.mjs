// The page test's browsers, each behind the same few verbs, so that a case
// is written once for all of them:
//   open(url)  reload()  type(text)  press('Enter' | 'Tab' | 'ctrl-d')
//   click(program, name)  tap(program, name)  evaluate(fn, ...args)
//   screenshot(file)  troubles()  offline(yes)  tab()  close()
// click and tap find a control as a user does: a link by its text
// (program null), an input line by its label, a button by its text.
// tab() opens another tab of the same browser, which shares its service
// workers and caches.
// troubles() gives what went wrong in the page since it was last asked:
// page errors, console errors and warnings, policy violations, failed
// requests.  `can` says what an engine cannot do: offline, touch, a 360 px
// window (narrow).
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../web/package.json', import.meta.url));

export const viewport = { width: 360, height: 780 };

function find(program, name) {
  if (!program) return [...document.querySelectorAll('a')].find((a) => a.textContent === name);
  const panel = document.getElementById(`program-${program}`);
  const label = [...panel.querySelectorAll('label')].find((l) => l.textContent === name);
  return label ? label.control : [...panel.querySelectorAll('button')].find((b) => b.textContent === name);
}

// ---- Chromium and Firefox: puppeteer-core ----

// Firefox's colour scheme is a preference, read at its start: the dark
// scheme is a second browser.  Chromium emulates it in a page.
export async function puppeteerEngine(name, executablePath) {
  const puppeteer = require('puppeteer-core');
  const firefox = name === 'firefox';
  const launch = (dark) =>
    puppeteer.launch({
      browser: firefox ? 'firefox' : 'chrome',
      executablePath,
      headless: true,
      protocolTimeout: 60000,
      ...(firefox
        ? { extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1 } }
        : {
            pipe: true,
            // As root, as CI runs, Chromium's sandbox cannot start.
            args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'],
          }),
    });
  const browsers = [await launch(false)];
  const engine = {
    version: await browsers[0].version(),
    can: { offline: true, touch: !firefox, narrow: true },
    async session({ dark = false, touch = false, tabOf } = {}) {
      let browser = tabOf ?? browsers[0];
      if (dark && firefox && !tabOf) browsers.push((browser = await launch(true)));
      const page = await browser.newPage();
      const troubles = [];
      page.on('pageerror', (error) => troubles.push(`page error: ${error.message}`));
      page.on('console', (message) => {
        // Chromium asks for /favicon.ico of its own accord; the page has none.
        if (message.location().url?.endsWith('/favicon.ico')) return;
        if (message.type() === 'error' || message.type() === 'warn')
          troubles.push(`console ${message.type()}: ${message.text()}`);
      });
      page.on('requestfailed', (request) => {
        if (!request.url().endsWith('/favicon.ico'))
          troubles.push(`request failed: ${request.url()} (${request.failure()?.errorText})`);
      });
      await page.setViewport(
        touch ? { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } : viewport,
      );
      if (dark && !firefox)
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      const control = (program, label) => page.evaluateHandle(find, program, label);
      return {
        page,
        open: (url) => page.goto(url),
        reload: () => page.reload(),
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
        screenshot: (path) => page.screenshot({ path, fullPage: true }),
        troubles: () => troubles.splice(0),
        offline: (yes) => page.setOfflineMode(yes),
        tab: () => engine.session({ dark, touch, tabOf: browser }),
        close: () => page.close(),
      };
    },
    close: () => Promise.all(browsers.map((browser) => browser.close())),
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
async function startDriver(driverPath) {
  const port = await freePort();
  const driver = spawn(driverPath, [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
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
  for (let tries = 0; ; tries++) {
    try {
      if ((await call('GET', '/status', undefined, 1000)).ready) break;
    } catch (error) {
      if (tries === 100) throw error;
    }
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
  const engine = {
    version: null, // known once a session has started
    can: { offline: false, touch: false, narrow: false },
    // tabOf: another session, whose browser opens this one's window; the
    // driver's commands go to one window at a time.
    async session({ dark = false, tabOf } = {}) {
      let browser = tabOf?.browser;
      if (!browser) {
        const call = await startDriver(driverPath);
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
        press: (key) =>
          keyActions(key === 'ctrl-d'
            ? [{ type: 'keyDown', value: keys.Control }, ...keyPress('d'), { type: 'keyUp', value: keys.Control }]
            : keyPress(keys[key])),
        async click(program, label) {
          const target = await session('POST', '/execute/sync', {
            script: `return (${find}).apply(null, arguments)`,
            args: [program, label],
          });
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
        tab: () => engine.session({ dark, tabOf: { browser, session } }),
        async close() {
          if (tabOf) {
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
    close: () => Promise.all(drivers.map((call) => call.stop())),
  };
  return engine;
}
