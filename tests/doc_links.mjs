// Every link of the Markdown documents resolves: to a file of the source
// tree, and where it names an anchor, to a heading of that document, by
// the anchor GitHub gives it, which web/guide.mjs gives the guide's page
// too.  Each document is read as cmark makes it HTML, so that nothing in
// code is taken for a link; links to other sites are left alone.
//
// node tests/doc_links.mjs CMARK FILE.md...   (in the source tree)
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { dirname, join, normalize } from 'node:path';
import { guide } from '../web/guide.mjs';

const [cmark, ...files] = process.argv.slice(2);
if (!cmark || files.length === 0) {
  console.error('usage: node tests/doc_links.mjs CMARK FILE.md...');
  process.exit(2);
}

const html = (file) => execFileSync(cmark, [file], { encoding: 'utf8' });
const unescaped = (text) => text.replaceAll('&amp;', '&');

// A document's anchors: the ids of its headings on the guide's page.
const anchors = new Map();
function anchorsOf(file) {
  if (!anchors.has(file))
    anchors.set(file, new Set([...guide(html(file)).matchAll(/<h[1-6] id="([^"]*)"/g)].map((m) => unescaped(m[1]))));
  return anchors.get(file);
}

let passed = 0;
let failed = 0;
for (const file of files) {
  for (const [, href] of html(file).matchAll(/<a href="([^"]*)"/g)) {
    if (/^[a-z][a-z+.-]*:/i.test(href)) continue; // another site
    const [path, anchor] = unescaped(href).split('#').map(decodeURIComponent);
    const target = path ? normalize(join(dirname(file), path)) : file;
    const why = !existsSync(target) ? `no file ${target}`
      : anchor === undefined ? ''
        : !statSync(target).isFile() || !target.endsWith('.md') ? `${target} has no headings`
          : !anchorsOf(target).has(anchor) ? `${target} has no heading #${anchor}` : '';
    if (why) {
      failed++;
      console.log(`FAIL ${file}: ${href}: ${why}`);
    } else {
      passed++;
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
