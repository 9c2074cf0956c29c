// The page test's cases of the terminal and its loading: the first
// screen, each program's runs from the keyboard against the native
// program, input typed while the program loads, a program that cannot
// load, touch, the dark scheme; and the page's sizes.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { plain } from './page_server.mjs';
import {
  again, arg, axe, check, compare, enter, example, inlineScript, load, opened, panel, policy, programs, prompt,
  shots, show, waitEnd, waitFor, waitInput, workerActive,
} from './page_common.mjs';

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
        await again(s, program);
      }
      // The prompt comes before any input: the program waits for it.
      if (program !== 'rootdemo') await waitInput(s, program);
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
const loadFailure = (name, change, right, kept = false) => ({
  name,
  // The browsers report the failed load and the refused compile
  // themselves (Firefox as page errors); the page must not let a rejection
  // through.
  allow: [/^console error: Failed to load resource: the server responded with a status of 404/,
          /^request failed: .*\/vrh-\w+\.wasm \(/,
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
    Object.assign(wrong, right);
    // Where the policy refused, the page loads itself again.
    await again(s, 'vrh');
    await example(s, `${name}, served right`, 'vrh');
  },
});

// Typed while the server holds the program's .wasm back, once the panel's
// script has come (its session's buttons then work): echoed after the
// prompt that the page was built with, nothing lost, nothing read twice.
const typedAhead = (program, row) => ({
  name: `${program}: ${row.name} while it loads`,
  async run({ s, server }) {
    const slow = await server({ held: new Set([`${program}.wasm`]) });
    await load(s, `${slow.base}/index.html#${program}`);
    await waitInput(s, program);
    await waitFor(s, 'the panel\'s script', (name) =>
      !document.querySelector(`#program-${name} .session button`).disabled, program);
    const input = await enter(s, row);
    const early = await panel(s, program);
    check(early.out === prompt(program) && early.in === input,
      `${program}: ${row.name} typed before the program ran`, show(early.text));
    slow.release();
    await compare(s, `${program}: ${row.name} while it loads`, program, input);
    await workerActive(s); // its install, once the program has come, asks the server
  },
});

export const cases = [
  {
    name: 'the first screen',
    // The browsers report the refused inline script themselves.
    allow: [/^(console error|page error): .*inline script|^policy violation: script-src(-elem)? inline$/],
    async run({ s, base }) {
      await load(s, `${base}/index.html`);
      const listed = await s.evaluate(() =>
        [...document.querySelectorAll('.programs li')].map((li) => li.textContent));
      check(listed.length === 4 && programs.every((p, i) => listed[i].startsWith(p)),
        'the first screen names the four programs', listed.join('\n'));
      const footer = await s.evaluate(() => document.querySelector('footer')?.textContent.trim());
      check(footer === `ulohy ${arg.version}`, 'the footer names the version', footer);
      await s.screenshot(join(shots, 'first-screen.png'));
      await axe(s, 'the first screen');
      // The policy is in force: an inline script is refused and reported.
      const refused = await inlineScript(s);
      check(refused.startsWith('script-src'), 'the policy refuses an inline script', refused);
      // From the keyboard: Tab reaches the first program's link (after the
      // header's links, if any), Enter opens its panel with the input line
      // focused.
      for (let i = 0; i < 5 && !(await s.evaluate(() => document.activeElement.hash === '#vrh')); i++)
        await s.press('Tab');
      await s.press('Enter');
      await opened(s, 'vrh');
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
  ...programs.map(inputCase),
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
      await waitInput(s, 'operace');
      await s.type('5');
      await again(s, 'operace', () => s.click('operace', 'Spustit znovu'));
      await waitInput(s, 'operace');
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
      await waitInput(s, 'vrh');
      await s.type('20');
      await s.press('Enter');
      await s.click(null, 'operace');
      await waitInput(s, 'operace');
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
      await again(s, 'vrh');
      await waitInput(s, 'vrh');
      const rerun = await panel(s, 'vrh');
      check(rerun.text === prompt('vrh') && rerun.focus === 'Vstup programu', 'vrh: and Enter runs it again',
        JSON.stringify(rerun));
    },
  },
  loadFailure('vrh.wasm answered 404', { missing: new Set(['vrh.wasm']) }, { missing: new Set() }),
  loadFailure('vrh.wasm answered with the HTML page', { instead: new Map([['vrh.wasm', 'index.html']]) },
    { instead: new Map() }),
  loadFailure("a policy without 'wasm-unsafe-eval'",
    { policy: policy.replace(" 'wasm-unsafe-eval'", '') }, { policy }),
  loadFailure("a policy without 'wasm-unsafe-eval', kept by the worker",
    { policy: policy.replace(" 'wasm-unsafe-eval'", '') }, { policy }, true),
  {
    name: 'touch, on a phone',
    needs: 'touch',
    async run({ engine, base }) {
      const phone = await engine.session({ touch: true });
      try {
        await load(phone, `${base}/index.html`);
        await phone.tap(null, 'rootsolve');
        await waitInput(phone, 'rootsolve');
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
        await waitInput(dark, 'rootsolve');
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
];

// ---- The page's sizes ----

// What a first view of each program loads, and the whole folder, which the
// service worker fetches at the first visit, each file gzipped at level 9
// as a host would send it: at most 26 KB and 75 KB; the page's own files
// (its HTML, scripts and style sheets) at most 21 KB.  The table goes to
// page-figures.md; the times are bench/page's.
export function sizes() {
  // The folder as the build made it: the files its worker keeps, and the
  // worker (a build folder may hold files of an older build).
  const worker = readFileSync(join(arg.page, 'sw.js'), 'utf8');
  const files = [...worker.matchAll(/\['([^']+)', '[0-9a-f]{16}'\]/g)].map((m) => m[1]).concat('sw.js').sort();
  const size = Object.fromEntries(files.map((file) => {
    const bytes = readFileSync(join(arg.page, file));
    return [file, { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length }];
  }));
  const sum = (names, kind) => names.reduce((total, name) => total + size[name][kind], 0);
  const named = (wanted) => files.find((file) => plain(file) === wanted);
  const own = ['index.html', 'style.css', 'ulohy.js'].map(named);
  const rows = ['| what | raw | gzipped |', '|---|---:|---:|'];
  for (const program of programs) {
    const view = [...own, named(`${program}.wasm`)];
    const gzip = sum(view, 'gzip');
    check(gzip <= 26 * 1024, `a first view of ${program} loads at most 26 KB gzipped`, `${gzip} bytes`);
    rows.push(`| a first view of \`${program}\` (${view.join(', ')}) | ${sum(view, 'raw')} | ${gzip} |`);
  }
  // The page's own: its HTML, its scripts and style sheets, the worker
  // among them (as the build wrote it).
  const mine = files.filter((file) => file === 'index.html' || /\.(js|css)$/.test(file));
  const ours = sum(mine, 'gzip');
  check(ours <= 21 * 1024, 'the page\'s own files are at most 21 KB gzipped', `${ours} bytes`);
  rows.push(`| the page's own (${mine.join(', ')}) | ${sum(mine, 'raw')} | ${ours} |`);
  const folder = sum(files, 'gzip');
  check(folder <= 75 * 1024, 'the page folder is at most 75 KB gzipped', `${folder} bytes`);
  rows.push(`| the folder, ${files.length} files | ${sum(files, 'raw')} | ${folder} |`);
  for (const file of files) rows.push(`| \`${file}\` | ${size[file].raw} | ${size[file].gzip} |`);
  const table = rows.join('\n');
  writeFileSync(join(arg.out, 'page-figures.md'), `${table}\n`);
  console.log(table);
}
