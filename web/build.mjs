// Makes the page's own files, from the sources in web/, in the page folder:
//   each .js named  esbuild bundles it with the modules it imports, and
//                   minifies it; a module the page loads only when needed
//                   (picture.js) is named too, and stays a file of its own
//   each .css       minified
//   index.html      with the project's name and version in its footer
// Nothing else may come out: a module that a lazily loaded one shares with
// the page would become a chunk of its own, which no list names.
//
// node web/build.mjs --out=DIR --files=index.html,style.css,ulohy.js,...
//   --name=NAME --version=X.Y [--depfile=FILE]
//   depfile  gets the files read, for the build's dependencies
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';

const web = dirname(fileURLToPath(import.meta.url));
const { values: arg } = parseArgs({
  options: Object.fromEntries(['out', 'files', 'name', 'version', 'depfile'].map((name) => [name, { type: 'string' }])),
});
if (!arg.out || !arg.files || !arg.name || !arg.version) {
  console.error('usage: node web/build.mjs --out=DIR --files=A,B,... --name=NAME --version=X.Y [--depfile=FILE]');
  process.exit(2);
}
const fail = (message) => {
  console.error(`web/build.mjs: ${message}`);
  process.exit(1);
};
const files = arg.files.split(',');

// The same sources give the same bytes, from any folder: no source map,
// no comment, no path.
const bundled = await esbuild.build({
  absWorkingDir: web,
  entryPoints: files.filter((file) => /\.(js|css)$/.test(file)),
  outdir: arg.out,
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2020',
  minify: true,
  charset: 'utf8',
  legalComments: 'none',
  metafile: true,
  write: false,
  logLevel: 'warning',
});
const outputs = bundled.outputFiles.map((file) => [relative(arg.out, file.path), file.contents]);
const stray = outputs.map(([name]) => name).filter((name) => !files.includes(name));
if (stray.length > 0)
  fail(`esbuild made ${stray.join(', ')}: code that a module loaded when needed shares with another ` +
       'file of the page, or a module loaded when needed that is not named among the files');

const template = readFileSync(join(web, 'index.html'), 'utf8');
const index = template.replaceAll('@PROJECT_NAME@', arg.name).replaceAll('@PROJECT_VERSION@', arg.version);
if (/@[A-Z_]+@/.test(index)) fail(`index.html: ${index.match(/@[A-Z_]+@/)[0]} is not a value the build knows`);
outputs.push(['index.html', index]);

const missing = files.filter((name) => !outputs.some(([made]) => made === name));
if (missing.length > 0) fail(`no rule makes ${missing.join(', ')}`);
mkdirSync(arg.out, { recursive: true });
for (const [name, contents] of outputs) writeFileSync(join(arg.out, name), contents);

if (arg.depfile) {
  const path = (file) => file.replace(/([ #])/g, '\\$1').replaceAll('$', '$$$$');
  const read = [...Object.keys(bundled.metafile.inputs), 'index.html'].map((file) => path(join(web, file)));
  const made = files.map((name) => path(join(arg.out, name)));
  writeFileSync(arg.depfile, `${made.join(' ')}: ${read.join(' ')}\n`);
}
