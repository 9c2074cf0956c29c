// The page test's cases of a session that leaves the page: copied, saved
// and linked, the clipboard refused; the addresses that type a program's
// input (those that cannot be used, back and forward, the documents'
// examples); print.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  axe, check, compare, engineName, enter, guideLinks, load, opened, panel, saved, shots, show, waitEnd, waitFor,
  waitInput,
} from './page_common.mjs';

const copied = 'Zkopírováno do schránky. ';

// The note below the session's buttons once a click of one has said
// something.
async function noteAfter(s, program, button) {
  await s.evaluate((name) => {
    document.querySelector(`#program-${name} .note`).textContent = '';
  }, program);
  await s.click(program, button);
  return waitFor(s, `the note after "${button}"`,
    (name) => document.querySelector(`#program-${name} .note`).textContent, program);
}

// Runs typed in one tab (rows as enter() takes them; waits: the program
// still waits for input) and their links opened in another: the same
// terminal, ended or still waiting as the run was.  The first run is also
// copied and saved.
const links = [
  { program: 'rootsolve', lines: ['1', '-3'], partial: '2', end: 'ctrl-d', address: '#rootsolve:1%0A-3%0A2%04' },
  { program: 'operace', lines: ['7', '', '-2'], address: '#operace:7%0A%0A-2' },
  { program: 'vrh', lines: ['10'], waits: true, address: '#vrh:10' },
  { program: 'vrh', lines: ['10'], end: 'button', address: '#vrh:10%0A%04' },
  { program: 'vrh', lines: [], waits: true, address: '#vrh' },
  { program: 'operace', lines: [`<b>"x"</b> 'y' &amp;`], address: "#operace:%3Cb%3E%22x%22%3C%2Fb%3E%20'y'%20%26amp%3B" },
];

async function sessionLinks({ s, base, engine }) {
  if (!engine.can.tabs)
    console.log(`SKIP ${engineName}: links opened in a new tab: opened in the same one, a new document`);
  const other = engine.can.tabs ? await engine.session() : s;
  try {
    for (const [i, row] of links.entries()) {
      const what = `the link ${row.address}`;
      await load(s, `${base}/index.html#${row.program}`);
      await waitInput(s, row.program);
      const input = await enter(s, row);
      if (row.waits) {
        await waitFor(s, 'the input echoed', (name, typed) => {
          const echoed = [...document.querySelectorAll(`#program-${name} .in`)].map((span) => span.textContent);
          return echoed.join('') === typed;
        }, row.program, input);
      } else {
        await compare(s, `${what}: the run`, row.program, input);
      }
      const made = await panel(s, row.program);
      if (i === 0) {
        const note = await noteAfter(s, row.program, 'Kopírovat výpis');
        const clipboard = await s.clipboard();
        check(note === copied && clipboard === made.text, 'copy: the clipboard holds the terminal\'s text',
          `note: ${show(note)}\nclipboard: ${show(clipboard)}\nterminal:  ${show(made.text)}`);
        const file = await saved(s, engine, row.program);
        check(file.equals(Buffer.from(made.text)), 'save: the file holds the terminal\'s text in UTF-8',
          `file:     ${show(file.toString('latin1'))}\nterminal: ${show(made.text)}`);
      }
      const note = await noteAfter(s, row.program, 'Odkaz na tento výpočet');
      const link = await s.clipboard();
      check(link === `${base}/index.html${row.address}` && note === copied + link,
        `${what}: on the clipboard and shown`, `clipboard: ${show(link)}\nnote: ${show(note)}`);
      await load(other, link);
      // As the run was: ended (its last status), or its transcript (a
      // status would be a failure).
      await waitFor(other, `${what} opened`, (name, text, ended) => {
        const node = document.getElementById(`program-${name}`);
        const status = node.querySelector('.status').textContent;
        return ended ? status === ended : node.querySelector('.transcript').textContent === text || status;
      }, row.program, made.text, made.status);
      const opened = await panel(other, row.program);
      check(opened.text === made.text && opened.status === made.status &&
            opened.disabled.join() === made.disabled.join(),
        `${what}: the same terminal, ${row.waits ? 'still waiting' : 'ended'}`,
        `opened: ${JSON.stringify(opened)}\nmade:   ${JSON.stringify(made)}`);
    }
    await s.screenshot(join(shots, 'session-link.png'));
    await axe(s, 'a link shown');
    return other === s ? [] : other.troubles();
  } finally {
    if (other !== s) await other.close();
  }
}

// Where the browser refuses the clipboard (an http:// address of another
// host has none), the text is selected for Ctrl+C, and the note says so.
// Chromium's text of the selection leaves out the transcript's final line
// end.
const refusals = [
  ['no clipboard', () => {
    Object.defineProperty(navigator, 'clipboard', { value: undefined });
  }],
  ['the clipboard refused', () => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  }],
];

async function clipboardRefused({ s, base }) {
  for (const [how, refuse] of refusals) {
    await load(s, `${base}/index.html#vrh:20%2030`);
    await waitEnd(s, 'vrh');
    await s.evaluate(refuse);
    const { text } = await panel(s, 'vrh');
    for (const [button, what, selection] of [['Kopírovat výpis', 'výpis', text],
                                              ['Odkaz na tento výpočet', 'odkaz', `${base}/index.html#vrh:20%2030`]]) {
      const note = await noteAfter(s, 'vrh', button);
      const selected = await s.evaluate(() => getSelection().toString());
      const wanted = engineName === 'chromium' ? selection.replace(/\n$/, '') : selection;
      check(note.startsWith(`Prohlížeč nedovolil zápis do schránky: ${what} je označený, zkopírujte ho ` +
                            'klávesami Ctrl+C.') && selected === wanted,
        `${how}: "${button}" selects the ${what} and says so`,
        `note: ${show(note)}\nselected: ${show(selected)}\nwanted:   ${show(wanted)}`);
    }
  }
}

// Addresses that cannot be used each say why in one sentence and type
// nothing: what is then typed is all the program reads.  Those that can
// are typed as text, whatever they hold.
const garbled = 'Vstup v adrese je chybně zapsaný, program nedostal nic.';
const addresses = [
  { name: 'a bad percent escape', address: 'vrh:20%2G30', says: garbled },
  { name: 'a broken UTF-8 sequence', address: 'vrh:%C3%2830', says: garbled },
  { name: 'an unknown program', address: 'vrhh:20%2030', says: 'Program, který adresa jmenuje, tu není.' },
  { name: 'input for rootdemo', address: 'rootdemo:1', says: 'Program rootdemo nic nečte, vstup z adresy nedostal.' },
  { name: '4,097 bytes of input in 2,049 characters', address: `operace:${'%C3%A9'.repeat(2048)}`,
    says: 'Vstup v adrese je delší než 4096 bajtů, program nedostal nic.' },
  { name: '4,096 bytes of input', address: `operace:7%20-2${'%20'.repeat(4091)}`,
    input: `7 -2${' '.repeat(4091)}\n` },
  { name: 'markup, quotes and a script', address:
      `operace:<img src=x onerror="window.ran=1"> "q" 'a' %3Cscript%3Ewindow.ran=1%3C/script%3E`,
    input: `<img src=x onerror="window.ran=1"> "q" 'a' <script>window.ran=1</script>\n` },
];

async function badAddresses({ s, base }) {
  for (const row of addresses) {
    const program = row.address.split(':')[0];
    await load(s, `${base}/index.html#${row.address}`);
    if (row.input !== undefined) {
      await compare(s, `an address of ${row.name}`, program, row.input);
      check(!(await s.evaluate(() => window.ran)), `an address of ${row.name}: nothing run`);
      continue;
    }
    // Said as the page opens.
    if (program === 'rootdemo') await waitEnd(s, program);
    else if (program !== 'vrhh') await waitInput(s, program);
    const said = await waitFor(s, 'the sentence', (selector) => document.querySelector(selector).textContent,
      program === 'vrhh' ? '#adresa' : `#program-${program} .note`);
    check(said === row.says, `an address with ${row.name}: its sentence`, show(said));
    if (program === 'vrhh') {
      const shown = await s.evaluate(() => document.querySelectorAll('.panel:not([hidden])').length);
      check(shown === 0, `an address with ${row.name}: no program shown`);
    } else if (program === 'rootdemo') {
      await compare(s, `an address with ${row.name}`, program, '');
    } else {
      await s.type('1 2');
      await s.press('Enter');
      await compare(s, `an address with ${row.name}: only the line typed after it`, program, '1 2\n');
    }
  }
}

// "Odkaz na tento výpočet" makes no address that could not be opened: an
// input of 4,097 bytes (a line of 4,096 and its Enter) gets a sentence,
// one of 4,096 its link.
async function longLinks({ s, base }) {
  for (const length of [4095, 4096]) {
    await load(s, `${base}/index.html#operace`);
    await waitInput(s, 'operace');
    const line = `7 -2${' '.repeat(length - 4)}`;
    await enter(s, { lines: [line], paste: true });
    await compare(s, `a line of ${length} bytes`, 'operace', `${line}\n`);
    const note = await noteAfter(s, 'operace', 'Odkaz na tento výpočet');
    if (length === 4096) {
      check(note === 'Vstup tohoto výpočtu je delší než 4096 bajtů, odkaz by se otevřít nedal; žádný nevznikl.',
        'the link of 4,097 bytes of input refused, and said so', show(note));
    } else {
      const link = `${base}/index.html#operace:${encodeURIComponent(line)}`;
      check(note === copied + link && (await s.clipboard()) === link, 'the link of 4,096 bytes of input made',
        show(note));
    }
  }
}

// A lone half of a UTF-16 pair, which only a paste types: the run reads
// it as the replacement character's bytes, and its link, which no address
// could hold, is refused with a sentence.
async function loneSurrogate({ s, base }) {
  await load(s, `${base}/index.html#vrh`);
  await waitInput(s, 'vrh');
  await enter(s, { lines: ['20\uD800 30'], paste: true });
  await waitEnd(s, 'vrh');
  const note = await noteAfter(s, 'vrh', 'Odkaz na tento výpočet');
  check(note === 'Vstup tohoto výpočtu má neplatný znak (polovinu dvojice UTF-16, nejspíš z vloženého textu), ' +
        'adresa ho zapsat nedokáže; žádný odkaz nevznikl.', 'a lone surrogate: the link refused, and said so', show(note));
}

// Back and forward between addresses with input and a program's link, as
// between programs: a panel keeps its run, typed again only at another
// address.
async function backAndForward({ s, base }) {
  const typedAgain = (input) => waitFor(s, `vrh typed ${show(input)}`, (text) =>
    document.querySelector('#program-vrh .transcript').textContent.includes(text), input);
  await load(s, `${base}/index.html#vrh:20%2030`);
  await compare(s, 'an address', 'vrh', '20 30\n');
  await s.evaluate(() => {
    window.firstRun = document.querySelector('#program-vrh .transcript').firstChild;
  });
  await s.click(null, 'operace');
  await waitInput(s, 'operace');
  await s.evaluate(() => history.back());
  await opened(s, 'vrh');
  check(await s.evaluate(() => document.querySelector('#program-vrh .transcript').firstChild === window.firstRun),
    'back at an address: its run as it was');
  await s.evaluate(() => {
    location.hash = 'vrh:10%0A45';
  });
  await typedAgain('10\n45\n');
  await compare(s, 'another address', 'vrh', '10\n45\n');
  await s.evaluate(() => history.back());
  await typedAgain('20 30\n');
  await compare(s, 'back at the first address', 'vrh', '20 30\n');
  await s.evaluate(() => history.forward());
  await typedAgain('10\n45\n');
  await compare(s, 'forward at the second', 'vrh', '10\n45\n');
}

// Printed, a terminal that scrolls on screen shows its whole session,
// dark on white, with the program's name and no control.
async function printCase({ s, base }) {
  const lines = 44; // above 60vh of WebKit's 1,400 px window, and within it printed
  await load(s, `${base}/index.html#operace:${'%0A'.repeat(lines)}7%20-2`);
  await compare(s, `an address of ${lines + 1} lines`, 'operace', `${'\n'.repeat(lines)}7 -2\n`);
  const measure = () => {
    const panel = document.getElementById('program-operace');
    const log = panel.querySelector('.transcript');
    const style = getComputedStyle(log);
    return {
      scrolls: log.scrollHeight > log.clientHeight,
      name: panel.querySelector('h2').getClientRects().length > 0,
      controls: [...document.querySelectorAll('a, button, input')].filter((node) => node.getClientRects().length)
        .map((node) => node.textContent || node.outerHTML),
      ink: style.color,
      paper: style.backgroundColor,
    };
  };
  check((await s.evaluate(measure)).scrolls, 'print: the terminal scrolls on screen');
  await s.printMedia();
  const paper = await s.evaluate(measure);
  check(!paper.scrolls && paper.name && paper.controls.length === 0 && paper.ink === 'rgb(0, 0, 0)' &&
        paper.paper === 'rgb(255, 255, 255)', 'print: the name and the whole session, dark on white, no control',
    JSON.stringify(paper));
  // WebKit's screenshot is of the viewport, drawn anew at a frame.
  await s.evaluate(() => new Promise((resolve) => {
    scrollTo(0, 0);
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  await s.screenshot(join(shots, 'print.png'));
}

// The example addresses of the README, the guide and docs/page.md,
// opened from the folder's own address, the guide's by its page's link:
// each the run its input gives.
async function documentedAddresses({ s, base }) {
  const guide = await guideLinks(s, base);
  for (const file of ['README.md', 'docs/navod.md', 'docs/page.md']) {
    const text = readFileSync(new URL(`../${file}`, import.meta.url), 'utf8');
    const found = [...text.matchAll(/#((vrh|rootsolve|operace|rootdemo):[\w%.!~*'()-]*)/g)];
    check(found.length > 0, `${file} gives an example address`);
    for (const [, address, program] of found) {
      const given = decodeURIComponent(address.slice(program.length + 1));
      const url = file === 'docs/navod.md' ? guide.get(address) : `${base}/#${address}`;
      check(url, `navod.html links #${address}`);
      await load(s, url ?? `${base}/#${address}`);
      await compare(s, `${file}: #${address}`, program,
        given.endsWith('\x04') ? given.slice(0, -1) : `${given}\n`);
    }
  }
}

export const cases = [
  { name: 'a session copied, saved and linked', run: sessionLinks },
  { name: 'the clipboard refused', run: clipboardRefused },
  { name: 'addresses that cannot be used, and what can', run: badAddresses },
  { name: 'the link of an input too long for an address', run: longLinks },
  { name: 'the link of an input with a lone surrogate', run: loneSurrogate },
  { name: 'back and forward between addresses', run: backAndForward },
  { name: 'print', run: printCase },
  { name: 'the documents\' example addresses', run: documentedAddresses },
];
