// Makes the page's own files, from the sources in web/, the programs'
// WebAssembly and the guide, in the page folder.  Every file that
// index.html loads has its content's hash in its name (ulohy-5XQ2ZK7M.js,
// vrh-0A1B2C3D.wasm), and the files that load it name it so: a page never
// runs a file of another build, whatever a browser or a host keeps.
//   each .js named  esbuild bundles it with the modules it imports, and
//                   minifies it; a module the page loads only when needed
//                   (picture.js) is named too, and stays a file of its own
//   each .css       minified; one that a module takes when needed
//                   (series.css) is named by index.html, in a <template>
//   each program    its .wasm, copied under its hashed name
//   the worker      sw.js minified, to the file --worker names (not in the
//                   folder): the template that the worker's own step
//                   fills with the folder's list and version
//   index.html      all that its first paint needs: its style inline, the
//                   first paint's script (first.js) inline, the policy that
//                   allows both by their hashes, and a panel for each
//                   program (its template filled) holding the program's
//                   first output: what it writes up to its first read, run
//                   by the page's own loader (wasi.js), its last line, the
//                   prompt, a span of its own, and its series
//                   button unless it ends without reading; the project's name
//                   and version in the footer
//   navod.html      the guide, docs/navod.md as cmark makes it, its style
//                   inline (what it shares with the page, base.css, and its
//                   own, guide.css), its headings with the ids that its
//                   links use, and its example addresses links to the page
//                   beside it
// Nothing else may come out: a module that a lazily loaded one shares with
// the page would become a chunk of its own, which no list names.  Files of
// an earlier build are removed from the folder.  It prints the policy,
// which a host that sends one must send as it is.
//
// node web/build.mjs --out=DIR --files=index.html,style.css,ulohy.js,...
//   --programs=vrh,... --wasm=DIR --guide=FILE --cmark=FILE --name=NAME
//   --version=X.Y --worker=FILE --list=FILE [--depfile=FILE]
//   out       the page folder
//   wasm      where the programs' .wasm are
//   list      gets the names of the files made, one a line, for the worker
//   depfile   gets the files read, for the build's dependencies
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';
import { guide } from './guide.mjs';
import { runProgram } from './wasi.js';

const web = dirname(fileURLToPath(import.meta.url));
const options = ['out', 'files', 'programs', 'wasm', 'guide', 'cmark', 'name', 'version', 'worker', 'list', 'depfile'];
const { values: arg } = parseArgs({ options: Object.fromEntries(options.map((name) => [name, { type: 'string' }])) });
if (options.slice(0, -1).some((name) => !arg[name])) {
  console.error('usage: node web/build.mjs --out=DIR --files=A,B,... --programs=P,Q,... --wasm=DIR --guide=FILE ' +
                '--cmark=FILE --name=NAME --version=X.Y --worker=FILE --list=FILE [--depfile=FILE]');
  process.exit(2);
}
const fail = (message) => {
  console.error(`web/build.mjs: ${message}`);
  process.exit(1);
};
const files = arg.files.split(',');
const programs = arg.programs.split(',');

// The page's own policy, and what a host that sends one must send: only
// the page's own files, its WebAssembly compiled, and the inline parts
// that its hashes name.
const strict = (script, style) =>
  `default-src 'self'; script-src 'self' 'wasm-unsafe-eval' ${script}; style-src 'self' ${style}`;
const sha256 = (bytes, encoding) => createHash('sha256').update(bytes).digest(encoding);
const hash = (text) => `'sha256-${sha256(text, 'base64')}'`;

// A file's name without the hash of its content: ulohy-5XQ2ZK7M.js is
// ulohy.js.
const plain = (name) => name.replace(/-[0-9A-Z]{8}(\.[a-z]+)$/, '$1');

// Each program's WebAssembly under its hashed name, which its panel names
// (data-wasm).
const wasm = Object.fromEntries(programs.map((program) => {
  const bytes = readFileSync(join(arg.wasm, `${program}.wasm`));
  return [program, { name: `${program}-${sha256(bytes, 'hex').slice(0, 8).toUpperCase()}.wasm`, bytes }];
}));

// The same sources give the same bytes, from any folder: no source map,
// no comment, no path.
const settings = {
  absWorkingDir: web,
  bundle: true,
  target: 'es2020',
  minify: true,
  charset: 'utf8',
  legalComments: 'none',
  metafile: true,
  write: false,
  logLevel: 'warning',
};
const bundled = await esbuild.build({
  ...settings,
  entryPoints: files.filter((file) => /\.(js|css)$/.test(file)),
  outdir: arg.out,
  entryNames: '[name]-[hash]',
  splitting: true,
  format: 'esm',
});
// Each output under its hashed name, and which of the files named it is.
const named = new Map(); // plain name: hashed name
const outputs = bundled.outputFiles.map((file) => {
  const name = relative(arg.out, file.path);
  const entry = bundled.metafile.outputs[relative(web, file.path)]?.entryPoint;
  if (entry) named.set(entry, name);
  return [name, file.text];
});
const stray = outputs.map(([name]) => name).filter((name) => !files.includes(plain(name)));
if (stray.length > 0)
  fail(`esbuild made ${stray.join(', ')}: code that a module loaded when needed shares with another ` +
       'file of the page, or a module loaded when needed that is not named among the files');
const first = await esbuild.build({ ...settings, entryPoints: ['first.js'], format: 'iife' });
const script = first.outputFiles[0].text.trim();
// The inline styles: index.html's what its first paint needs, what it
// shares with the guide and its panels (the rest, the picture's and
// print's, is style.css's, which it takes once its modules have come);
// the guide's what it shares with the page, and its own.
const inline = async (...sheets) => esbuild.build({
  ...settings,
  stdin: { contents: sheets.map((sheet) => `@import './${sheet}';\n`).join(''), loader: 'css', resolveDir: web },
});
const [styled, guided] = await Promise.all([inline('base.css', 'page.css'), inline('base.css', 'guide.css')]);
const [style, guideStyle] = [styled, guided].map((built) => built.outputFiles[0].text.trim());
if ([script, style, guideStyle].some((part) => /<\/(script|style)/i.test(part)))
  fail('an inline part would end its element early');

// The worker's template: its list of files a name bound nowhere while it
// is minified, which the minifier keeps as it is, and its version a string.
const worker = (await esbuild.transform(readFileSync(join(web, 'sw.js'), 'utf8').replace('@PAGE_FILES@', 'PAGE_FILES'),
  { minify: true, target: 'es2020', charset: 'utf8', legalComments: 'none' })).code;
if (worker.split(/\bPAGE_FILES\b/).length !== 2 || !worker.includes('@PAGE_VERSION@'))
  fail('sw.js minified lost the place of its list or of its version');

// A program's output up to its first read (or to its end), as the page's
// run writes it.
async function firstOutput(program) {
  const module = new WebAssembly.Module(wasm[program].bytes);
  const written = [];
  let read;
  const reading = new Promise((resolve) => {
    read = resolve;
  });
  const input = {
    read() {
      read();
      return new Promise(() => {}); // the run waits here for good
    },
  };
  const ended = await Promise.race([reading.then(() => false), runProgram(module, input, (fd, bytes) => {
    if (fd !== 1) fail(`${program} writes to standard error before its first read, which the page cannot show`);
    written.push(Buffer.from(bytes));
  }).then(() => true)]);
  return { output: Buffer.concat(written), ended };
}

// Bytes as the text of an element: decoded as the page decodes them, and
// escaped; a carriage return as a reference, which the parser would turn
// into a line end.
function text(program, bytes) {
  let decoded;
  try {
    decoded = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    fail(`${program}'s first output is not UTF-8`);
  }
  if (/[\0-\x08\x0b\x0c\x0e-\x1f\x7f]/.test(decoded)) fail(`${program}'s first output has a control character`);
  return decoded.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('\r', '&#13;');
}

// A page's references to the page's own files, by their plain names in
// the source, made their hashed names.
const hashed = (html) =>
  html.replace(/ (src|href)="([\w.]+)"/g, (attribute, kind, name) =>
    (named.has(name) ? ` ${kind}="${named.get(name)}"` : attribute));

let index = readFileSync(join(web, 'index.html'), 'utf8').replace(/<!--[^]*?-->\n/g, '');
const template = index.match(/<template id="panel">\n([^]*?)<\/template>\n/);
if (!template) fail('index.html has no <template id="panel">');
index = index.replace(template[0], '');
const panels = [];
for (const program of programs) {
  const what = index.match(new RegExp(`<a href="#${program}">${program}</a> <span class="what">([^<]*)</span>`));
  if (!what) fail(`index.html lists no program ${program}`);
  const { output, ended } = await firstOutput(program);
  // The line it waits at, its prompt, in a span of its own (panel.js keeps
  // it so at each wait).
  const at = ended ? output.length : output.lastIndexOf(10, output.length - 2) + 1;
  const shown = [[output.subarray(0, at), ''], [output.subarray(at), ` id="${program}-vyzva"`]]
    .map(([bytes, id]) => (bytes.length > 0 ? `<span data-kind="out"${id}>${text(program, bytes)}</span>` : '')).join('');
  // A program that reads nothing has no series.
  const filled = {
    PROGRAM: program, WHAT: what[1].replace(/\s+/g, ' '), WASM: wasm[program].name, OUTPUT: shown,
    SERIES: ended ? ' hidden' : '',
  };
  panels.push(template[1].replace(/@(PROGRAM|WHAT|WASM|OUTPUT|SERIES)@/g, (token, name) => filled[name]));
}
const policy = strict(hash(script), `${hash(style)} ${hash(guideStyle)}`);
const values = {
  PAGE_POLICY: policy,
  PAGE_STYLE: style,
  PAGE_SCRIPT: script,
  PAGE_PANELS: panels.join('').trimEnd(),
  PROJECT_NAME: arg.name,
  PROJECT_VERSION: arg.version,
};
// In one pass: nothing written in is read again.
const filledIn = (html, what) =>
  html.replace(/@([A-Z_]+)@/g, (token, name) => values[name] ?? fail(`${what}: ${token} is not a value the build knows`));
outputs.push(['index.html', hashed(filledIn(index, 'index.html'))]);

// The guide, under the same policy: its style is index.html's.
const body = execFileSync(arg.cmark, [arg.guide], { encoding: 'utf8' });
values.GUIDE = guide(body).trimEnd();
values.GUIDE_STYLE = guideStyle;
const navod = readFileSync(join(web, 'navod.html'), 'utf8').replace(/<!--[^]*?-->\n/g, '');
// Its line ends outside its sessions are spaces, as HTML reads them: a
// file a twentieth smaller gzipped.
const spaced = (html) => html.split(/(<pre[^]*?<\/pre>)/).map((part, i) => (i % 2 ? part : part.replaceAll('\n', ' ')))
  .join('');
outputs.push(['navod.html', spaced(hashed(filledIn(navod, 'navod.html')))]);

for (const { name, bytes } of Object.values(wasm)) outputs.push([name, bytes]);
const missing = files.filter((name) => !outputs.some(([made]) => plain(made) === name));
if (missing.length > 0) fail(`no rule makes ${missing.join(', ')}`);
mkdirSync(arg.out, { recursive: true });
// What an earlier build made and this one has not.
const made = new Set(outputs.map(([name]) => name));
for (const name of readdirSync(arg.out))
  if (/^\w+(-[0-9A-Z]{8})?\.(js|css|wasm)$/.test(name) && name !== 'sw.js' && !made.has(name))
    rmSync(join(arg.out, name));
for (const [name, contents] of outputs) writeFileSync(join(arg.out, name), contents);
writeFileSync(arg.list, `${outputs.map(([name]) => name).join('\n')}\n`);
writeFileSync(arg.worker, worker.replace(/\bPAGE_FILES\b/, '@PAGE_FILES@'));
console.log(`The page's policy, for a host that sends one (docs/page.md):\nContent-Security-Policy: ${policy}`);

if (arg.depfile) {
  const path = (file) => file.replace(/([ #])/g, '\\$1').replaceAll('$', '$$$$');
  const read = [...new Set([...Object.keys(bundled.metafile.inputs), ...Object.keys(first.metafile.inputs),
    ...[styled, guided].flatMap((built) => Object.keys(built.metafile.inputs)).filter((file) => file !== '<stdin>'),
    'index.html', 'navod.html', 'guide.mjs', 'wasi.js', 'input.js', 'sw.js'])].map((file) => path(join(web, file)))
    .concat(programs.map((program) => path(join(arg.wasm, `${program}.wasm`))), path(arg.guide));
  const made = ['index.html', 'navod.html'].map((name) => path(join(arg.out, name))).concat(path(arg.list), path(arg.worker));
  writeFileSync(arg.depfile, `${made.join(' ')}: ${read.join(' ')}\n`);
}
