// The page test's cases of the first paint: each program's first output,
// which the build wrote into index.html, shown before any script (and the
// same bytes as the live program writes), lines entered before the page's
// modules have come handed to the program in order, and the page under a
// host's policy that refuses its inline parts, or with none but its own.
// And the policy that docs/page.md tells a host to send, the page's own.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { strictPolicy } from './page_server.mjs';
import {
  again, arg, axe, check, compare, engineName, example, inlineScript, load, panel, policy, programs, sessionButtons, shots, show,
  waitEnd, waitFor, waitInput, workerActive,
} from './page_common.mjs';

// What the browsers report of scripts and styles that a policy refuses.
const refusals = [/^console error: .*violates the following Content Security Policy directive/,
                  /^page error: Content-Security-Policy: /, /^policy violation: (script|style)-src(-elem)? /,
                  /^request failed: .*\/ulohy-\w+\.js \(/];

// Whether a panel is on the screen, its transcript and its controls that
// are disabled; and whether any script of the page has run (the
// page's scripts remove the targets of the panels).
const seen = (s, program) =>
  s.evaluate((name) => {
    const node = document.getElementById(`program-${name}`);
    return {
      shown: node.checkVisibility(),
      text: node.querySelector('.transcript').textContent,
      disabled: [...node.querySelectorAll('input, button')].filter((control) => control.disabled)
        .map((control) => control.labels?.[0]?.textContent ?? control.textContent),
      scripted: document.querySelectorAll('.target[id]').length < 4,
      styled: getComputedStyle(document.documentElement).getPropertyValue('--ink') !== '',
    };
  }, program);

// With every script refused, each program's address shows its panel and
// the program's output up to its first read (all of rootdemo's), as the
// live program writes it: run again ("Spustit znovu") in a page with its
// scripts.
async function beforeScripts({ s, base, server }) {
  // With JavaScript off (where the driver can), the panel says what it
  // needs.
  if (engineName === 'chromium') {
    await s.page.setJavaScriptEnabled(false);
    await load(s, `${base}/index.html#vrh`);
    const said = await s.evaluate(() => [...document.querySelectorAll('#program-vrh noscript p')]
      .filter((p) => p.checkVisibility()).map((p) => p.textContent.replace(/\s+/g, ' ')));
    await s.page.setJavaScriptEnabled(true);
    check(said.length === 1 && said[0].startsWith('Program běží jen v prohlížeči se zapnutým JavaScriptem'),
      'JavaScript off: the panel says what it needs', show(said));
  }
  const still = await server({ policy: `${policy}; script-src 'none'`.replace(/script-src [^;]*; /, '') });
  for (const program of programs) {
    await load(s, `${still.base}/index.html#${program}`);
    await waitFor(s, 'the page', () => document.readyState === 'complete');
    const before = await seen(s, program);
    await s.screenshot(join(shots, `before-scripts-${program}.png`));
    await load(s, `${base}/index.html#${program}`);
    const ready = program === 'rootdemo' ? () => waitEnd(s, program) : () => waitInput(s, program);
    await ready();
    await again(s, program, () => s.click(program, 'Spustit znovu'));
    await ready();
    const live = await panel(s, program);
    check(before.shown && !before.scripted && before.styled && before.text === live.out && live.in === '',
      `${program}: its first output in the page before any script, the live program's bytes`,
      `${JSON.stringify(before)}\nlive: ${show(live.out)}`);
    const controls = ['Vstup programu', 'Odeslat řádek', 'Konec vstupu', 'Spustit znovu', ...sessionButtons];
    check(controls.every((control) => before.disabled.includes(control)),
      `${program}: the input line and the buttons wait for the panel's scripts`, before.disabled.join(', '));
  }
}

// Lines entered before the page's modules have come are echoed after the
// prompt, as the panel echoes them, the page stays where it is, and they
// reach the program in order, before a line typed once it runs.  The modules come late as the
// server first fails them (a held script would hold the page's load, which
// the drivers wait for), then the test adds them to the page, as the page
// does, under another address: a module that failed is not asked for again.
async function enteredEarly({ s, server }) {
  const slow = await server({ missing: new Set(['ulohy.js']) });
  await load(s, `${slow.base}/index.html#vrh`);
  const focused = await waitFor(s, 'the input line focused', () =>
    document.activeElement.id === 'vrh-vstup' && document.activeElement.id);
  check(focused === 'vrh-vstup', 'vrh: its input line focused before the page\'s modules');
  // The empty line first: a lost line must be one that the program's
  // output shows.
  for (const line of ['', '10']) {
    await s.type(line);
    await s.press('Enter');
  }
  const early = await seen(s, 'vrh');
  const { href } = await s.evaluate(() => ({ href: location.href }));
  check(early.text === `${(await panel(s, 'vrh')).out}\n10\n` && href === `${slow.base}/index.html#vrh`,
    'vrh: lines entered before the page\'s modules, echoed, the page where it was', `${show(early.text)} ${href}`);
  slow.missing.clear();
  await s.evaluate(() => {
    const modules = document.createElement('script');
    modules.type = 'module';
    modules.src = `${document.querySelector('script[type="module"]').getAttribute('src')}?later`;
    document.body.append(modules);
  });
  await waitFor(s, 'the panel\'s script', () => !document.querySelector('#program-vrh .session button').disabled);
  await s.type('45');
  await s.press('Enter');
  await compare(s, 'vrh: lines entered before the page\'s modules, then one after', 'vrh', '\n10\n45\n');
  await workerActive(s); // its install asks the server
}

// A host that sends the strict policy without the hashes of the page's
// inline parts: both it and the page's own are in force, so neither the
// inline style nor the script runs.  The page is still styled (by its
// style sheet, which it takes then) and works: the first screen, a
// program's address, and one with input.
async function strictHost({ s, server }) {
  const host = await server({ policy: strictPolicy });
  await load(s, `${host.base}/index.html`);
  await waitFor(s, 'the page styled', () =>
    getComputedStyle(document.documentElement).getPropertyValue('--ink') !== '');
  await s.screenshot(join(shots, 'strict-host-first-screen.png'));
  await axe(s, 'the first screen, a host\'s policy without the hashes');
  await load(s, `${host.base}/index.html#vrh`);
  await example(s, 'a host\'s policy without the hashes: vrh', 'vrh');
  const styled = await seen(s, 'vrh');
  check(styled.styled && styled.shown, 'a host\'s policy without the hashes: styled', JSON.stringify(styled));
  await s.screenshot(join(shots, 'strict-host-vrh.png'));
  await load(s, `${host.base}/index.html#rootsolve:1%20-3%202`);
  await compare(s, 'a host\'s policy without the hashes: an address with input', 'rootsolve', '1 -3 2\n');
}

// A host that sends no policy, as most static hosts: the page's own
// <meta> is in force.
async function noHeader({ s, server }) {
  const host = await server({ policy: null });
  await load(s, `${host.base}/index.html#operace:7%20-2`);
  const refused = await inlineScript(s); // before the run: Firefox reports a while after
  check(refused.startsWith('script-src'), 'a host with no policy: the page\'s own refuses an inline script', refused);
  await compare(s, 'a host with no policy: an address with input', 'operace', '7 -2\n');
}

export const cases = [
  { name: 'the first output before any script', allow: refusals, run: beforeScripts },
  {
    name: 'lines entered before the page\'s modules',
    allow: [/^console error: Failed to load resource: the server responded with a status of 404/,
            /^request failed: .*\/ulohy-\w+\.js \(/, /^page error: Loading module from .*ulohy-\w+\.js/],
    run: enteredEarly,
  },
  { name: 'a host\'s policy without the hashes', allow: refusals, run: strictHost },
  { name: 'a host with no policy', allow: [/inline script|script-src(-elem)? inline$/], run: noHeader },
];

// docs/page.md gives the policy that a host sends: the page's own, the
// hashes of its inline parts as the build made them.
export function documented() {
  const text = readFileSync(new URL('../docs/page.md', import.meta.url), 'utf8');
  const given = text.match(/`Content-Security-Policy: (default-src[^`]*)`/)?.[1];
  check(given === policy, 'docs/page.md gives the page\'s policy, its hashes as built',
    `docs/page.md: ${given}\nthe page:     ${policy} (${arg.page})`);
}
