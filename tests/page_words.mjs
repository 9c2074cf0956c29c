// The page test's cases of the page's words for a student: the hints
// below a run (a value printed that is no plain number, a character typed
// that no whole number has), the keys' line at a keyboard and on a touch
// screen, the prompt as the input line's description, and the guide's
// page: its links, its example addresses on the screen and on paper, at
// 320 px.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  again, axe, check, compare, engineName, enter, load, panel, prompt, shots, show, waitFor, waitInput,
} from './page_common.mjs';

// Each row a run typed in its program's panel, one after another, and the
// hints its status gives below "Program skončil.", in order: the output
// stays as printed (compare), and a run with none follows one with some.
const values = (said) => new RegExp(`^Program vypsal ${said}; víc v návodu v oddílu nan, inf a -0\\.000000\\.$`);
const stops = (named) => new RegExp(`^Programy čtou jen celá čísla, u prvního jiného znaku přestanou číst a co ` +
  `nepřečtou, berou jako 0; tady je to ${named}\\.$`);
const hinted = [
  { program: 'vrh', lines: ['12,5 45'], says: [stops('čárka')] },
  { program: 'vrh', lines: ['20 45'], says: [] },
  { program: 'vrh', lines: ['20 x'], says: [stops('písmeno „x“')] },
  { program: 'vrh', lines: ['-20', '+45'], says: [] },
  { program: 'vrh', lines: ['12.5 45'], says: [stops('tečka')] },
  { program: 'vrh', lines: ['5 90'], says: [values('-0\\.000000 \\(nula, nebo záporné číslo blízké nule\\)')] },
  { program: 'operace', lines: ['7 0'], says: [values('inf \\(nekonečno, dělení nulou\\)')] },
  { program: 'operace', lines: ['7\t2'], paste: true, says: [] },
  { program: 'operace', lines: ['7,5 0'], says: [values('inf \\(nekonečno, dělení nulou\\)'), stops('čárka')] },
  { program: 'operace', lines: ['7 2 €'], paste: true, says: [stops('znak „€“')] },
  { program: 'rootsolve', lines: ['0 2 3'], says: [values('nan \\(není číslo, třeba 0/0\\) a -inf \\(nekonečno, dělení nulou\\)')] },
  { program: 'rootsolve', lines: ['1 -3 2'], says: [] },
];

const hintsOf = (s, program) =>
  s.evaluate((name) => [...document.querySelectorAll(`#program-${name} .status .hint`)].map((hint) => ({
    text: hint.textContent,
    links: [...hint.querySelectorAll('a')].map((a) => a.getAttribute('href')),
  })), program);

async function hints({ s, base }) {
  for (const [i, row] of hinted.entries()) {
    const what = `${row.program} ${show(row.lines.join('\n'))}`;
    if (i === 0 || row.program !== hinted[i - 1].program) await load(s, `${base}/index.html#${row.program}`);
    else await again(s, row.program);
    await waitInput(s, row.program);
    const input = await enter(s, row);
    await compare(s, `${what}: the run`, row.program, input);
    const got = await hintsOf(s, row.program);
    const { status } = await panel(s, row.program);
    check(status.startsWith('Program skončil.') && got.length === row.says.length &&
          row.says.every((pattern, n) => pattern.test(got[n].text)),
      `${what}: ${row.says.length ? 'its hints' : 'no hint'}`, `${show(got.map((hint) => hint.text))}`);
    for (const hint of got.filter((each) => each.text.startsWith('Program vypsal')))
      check(hint.links.join() === 'navod.html#nan-inf-a--0000000', `${what}: the hint links the guide's section`,
        hint.links.join());
    if (row.says.length === 2) {
      await s.screenshot(join(shots, 'hints.png'));
      await axe(s, 'a run with hints');
    }
  }
  // The link followed: the guide's heading.
  await load(s, `${base}/index.html#operace:7%200`);
  await load(s, await waitFor(s, 'the hint', () => document.querySelector('#program-operace .hint a')?.href));
  const target = await waitFor(s, 'the guide\'s section', () =>
    location.pathname.endsWith('/navod.html') && document.readyState === 'complete' &&
    `${document.querySelector(':target')?.tagName} ${document.querySelector(':target')?.textContent}`);
  check(target === 'H2 nan, inf a -0.000000', 'the hint\'s link opens the guide at its section', target);
}

// The keys' line below the input names Ctrl+D at a keyboard, and on a
// touch screen (Chromium's phone) only the button.
const keys = (s) => s.evaluate(() => document.querySelector('#program-vrh .keys').innerText.replace(/\s+/g, ' '));

async function keysLine({ s, base, engine }) {
  await load(s, `${base}/index.html#vrh`);
  await waitInput(s, 'vrh');
  const typed = await keys(s);
  check(typed === 'Enter odešle řádek, Ctrl+D nebo tlačítko „Konec vstupu“ ukončí vstup.',
    'at a keyboard, the keys\' line names Ctrl+D and the button', show(typed));
  if (!engine.can.touch) return [];
  const phone = await engine.session({ touch: true });
  try {
    await load(phone, `${base}/index.html#vrh`);
    await waitInput(phone, 'vrh');
    const tapped = await keys(phone);
    check(tapped === 'Enter odešle řádek, tlačítko „Konec vstupu“ ukončí vstup.',
      'on a touch screen, the keys\' line names the button, not Ctrl+D', show(tapped));
    return phone.troubles();
  } finally {
    await phone.close();
  }
}

// The input line is described by the prompt: aria-describedby names the
// line that the program wrote last before it waits, a span of the
// transcript whose text is that line as printed; after the first run
// (whose prompt the build wrote) and a run started again.  Chromium's
// accessibility tree gives the description itself.
async function described(s) {
  const dom = await s.evaluate(() => {
    const input = document.activeElement;
    const line = document.getElementById(input.getAttribute('aria-describedby'));
    return { line: line?.textContent, inTranscript: Boolean(line?.closest('.transcript')) };
  });
  if (engineName !== 'chromium') return dom;
  const tree = await s.page.accessibility.snapshot({ root: await s.page.$(':focus') });
  return { ...dom, description: tree?.description };
}

async function promptDescribes({ s, base }) {
  for (const program of ['vrh', 'rootsolve', 'operace']) {
    const line = prompt(program);
    await load(s, `${base}/index.html#${program}`);
    for (const run of ['the first run', 'a run started again']) {
      if (run !== 'the first run') await again(s, program, () => s.click(program, 'Spustit znovu'));
      await waitInput(s, program);
      // A line typed that the program reads before it waits again.
      if (program === 'vrh') {
        await s.type('20');
        await s.press('Enter');
        await waitFor(s, 'the line read', () => Boolean(document.querySelector('#program-vrh .transcript .in')));
      }
      const got = await described(s);
      check(got.line === line && got.inTranscript && (engineName !== 'chromium' || got.description === line.trim()),
        `${program}, ${run}: the prompt describes the input line`, `${JSON.stringify(got)} for ${show(line)}`);
      await s.type(program === 'vrh' ? '30' : '1 2 3');
      await s.press('Enter');
      await compare(s, `${program}, ${run}: the transcript as printed`, program, program === 'vrh' ? '20\n30\n' : '1 2 3\n');
    }
  }
}

// The guide's page: every link resolves: an anchor of its own to an
// element, the page's addresses to those the documents' cases open
// ("the documents' example addresses", "the documents' series"), any
// other to a file of the folder.  Its addresses show …/#… on the screen
// and the whole address on paper; at 320 px nothing is wider than the
// window.
async function guidePage({ s, base }) {
  const text = readFileSync(new URL('../docs/navod.md', import.meta.url), 'utf8');
  const documented = new Set([...text.matchAll(/#((vrh|rootsolve|operace|rootdemo):[\w%.!~*'()-]*)/g),
    ...text.matchAll(/#((vrh|rootsolve|operace);[\w%.!~*'();-]*[\w%])/g)].map((m) => m[1]));
  await s.resize(320);
  await load(s, `${base}/navod.html`);
  const links = await s.evaluate(async () => Promise.all([...document.querySelectorAll('a[href]')].map(async (a) => {
    const url = new URL(a.href);
    const here = url.pathname === location.pathname;
    return {
      href: a.getAttribute('href'),
      page: url.pathname.endsWith('/index.html') && url.hash ? url.hash.slice(1) : null,
      ok: here ? Boolean(document.getElementById(decodeURIComponent(url.hash.slice(1))))
        : (await fetch(url)).ok,
      shown: a.classList.contains('address') ? a.innerText : null,
    };
  })));
  for (const link of links) {
    const ok = link.ok && (link.page === null || documented.has(link.page));
    check(ok, `navod.html: the link ${link.href} resolves`, JSON.stringify(link));
    if (link.shown !== null)
      check(link.shown === `…/#${link.page}`, `navod.html: ${link.href} shown as …/#…`, show(link.shown));
  }
  check(links.filter((link) => link.page).length === documented.size,
    'navod.html links each address of docs/navod.md', `${links.length} links, ${documented.size} addresses`);
  await axe(s, 'the guide at 320 px');
  await s.evaluate(() => document.querySelector('a.address').scrollIntoView());
  await s.screenshot(join(shots, 'guide-320.png'));
  await s.printMedia();
  const printed = await s.evaluate(() => [...document.querySelectorAll('a.address')].map((a) => a.innerText));
  check(printed.length > 0 && printed.every((shown) => shown.startsWith('https://skola.example/ulohy/#')),
    'navod.html on paper: each address whole', show(printed));
  await s.resize(null);
}

export const cases = [
  { name: 'the hints below a run', run: hints },
  { name: 'the keys\' line, at a keyboard and on a touch screen', run: keysLine },
  { name: 'the prompt describes the input line', run: promptDescribes },
  { name: 'the guide\'s links and addresses', run: guidePage },
];
