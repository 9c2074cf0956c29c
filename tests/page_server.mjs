// The page test's web server: the page folder as a static host serves it,
// under a strict policy, on a free port of 127.0.0.1.  Its settings can
// be changed while it runs, so that one origin (one service worker) can be
// served wrong and then right, or go down:
//   root     the folder served at /
//   folders  more folders, each served at /NAME/ (a Map of NAME to folder),
//            as one host serves two copies of the page
//   maxAge   null, or the seconds of a Cache-Control: max-age=... sent
//            with every file, with its validators (ETag: of the bytes
//            sent; Last-Modified) and a 304 to a request that has them
//   policy   the Content-Security-Policy sent with every answer, or null
//            for none; strictPolicy unless set (the page's own policy
//            without the hashes of its inline parts; pagePolicy gives the
//            page's, which a host should send)
//   delay    ms that every answer waits, as on a network (0)
//   missing  names answered 404
//   instead  names answered with another file of the folder, as a host
//            that answers every unknown address with its index.html
//   held     names whose answer waits for release()
//   down     every request's connection is closed unanswered
//   inject   a script of the test's own, added to index.html as
//            /page-test.js (a file of this origin, as the policy wants)
// Every 404 that the test did not ask for is kept in `troubles`, every
// file sent in `sent` ({ address, at }: its Date.now()).  Names in
// missing, instead and held are addresses without their leading slash,
// a file's name without the hash of its content that the build puts in
// it (vrh.wasm for vrh-5F06918E.wasm); instead's files are of the
// address's own folder.
import { createHash } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

// A file's name without its content's hash.
export const plain = (name) => name.replace(/-[0-9A-Z]{8}(\.[a-z]+)$/, '$1');

export const strictPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

// The policy that a page folder's index.html brings in its <meta>, or null.
export function pagePolicy(root) {
  const html = readFileSync(join(root, 'index.html'), 'utf8');
  return html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)?.[1] ?? null;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Whether a conditional request's validators still match: If-None-Match
// where it is sent (If-Modified-Since is then not looked at), else
// If-Modified-Since, to the second.
function unchanged(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined)
    return match.split(',').some((tag) => ['*', etag].includes(tag.trim().replace(/^W\//, '')));
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return since >= Date.parse(modified);
}

export async function serve(settings) {
  const server = {
    policy: strictPolicy,
    delay: 0,
    folders: new Map(),
    maxAge: null,
    missing: new Set(),
    instead: new Map(),
    held: new Set(),
    down: false,
    inject: null,
    troubles: [],
    sent: [],
    ...settings,
  };
  const started = Date.now();
  let waiting = [];
  server.release = () => {
    server.held.clear();
    for (const answer of waiting.splice(0)) answer();
  };

  const http = createServer((request, response) => {
    if (server.down) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const name = path.endsWith('/') ? `${path}index.html` : path;
    const address = name.slice(1);
    const key = plain(address); // as missing, instead and held name it
    // The folder the address falls in, and the file's name in it.
    const [top, ...rest] = address.split('/');
    const [root, within] = rest.length && server.folders.has(top)
      ? [server.folders.get(top), rest.join('/')] : [server.root, address];
    const file = normalize(join(root, server.instead.get(key) ?? within));
    let body = null;
    let changed = started; // when the bytes sent last changed
    if (name === '/page-test.js' && server.inject) {
      body = Buffer.from(server.inject);
    } else if (file.startsWith(normalize(root) + sep) && types[extname(file)] && !server.missing.has(key)) {
      try {
        body = readFileSync(file);
        changed = statSync(file).mtimeMs;
      } catch {
        body = null;
      }
    }
    // The service worker checks the bytes it keeps: it is told those of
    // index.html with the script in it.
    if (body && server.inject && (within === 'index.html' || within === 'sw.js')) {
      const indexFile = join(root, 'index.html');
      const index = readFileSync(indexFile);
      const injected = Buffer.from(
        index.toString().replace('<head>', '<head>\n<script src="/page-test.js"></script>'));
      body = within === 'index.html' ? injected
        : Buffer.from(body.toString().replace(sha256(index).slice(0, 16), sha256(injected).slice(0, 16)));
      changed = Math.max(changed, statSync(indexFile).mtimeMs);
    }
    const policy = server.policy === null ? {} : { 'Content-Security-Policy': server.policy };
    const answer = () => {
      if (request.method !== 'GET' || body === null) {
        // Firefox asks for /favicon.ico of its own accord.
        if (name !== '/favicon.ico' && !server.missing.has(key))
          server.troubles.push(`404: ${request.method} ${path}`);
        response.writeHead(404, policy);
        response.end();
        return;
      }
      const headers = {
        'Content-Type': types[extname(file)],
        ...policy,
        'X-Content-Type-Options': 'nosniff',
      };
      if (server.maxAge !== null) {
        Object.assign(headers, {
          'Cache-Control': `max-age=${server.maxAge}`,
          ETag: `"${sha256(body).slice(0, 32)}"`,
          'Last-Modified': new Date(changed).toUTCString(),
        });
        if (unchanged(request, headers.ETag, headers['Last-Modified'])) {
          response.writeHead(304, headers);
          response.end();
          return;
        }
      }
      response.writeHead(200, headers);
      response.end(body);
      server.sent.push({ address, at: Date.now() });
    };
    const delayed = server.delay > 0 ? () => setTimeout(answer, server.delay) : answer;
    if (server.held.has(key)) waiting.push(delayed);
    else delayed();
  });
  await new Promise((resolve) => http.listen(0, '127.0.0.1', resolve));
  server.base = `http://127.0.0.1:${http.address().port}`;
  server.close = () => {
    server.release();
    http.closeAllConnections?.();
    return new Promise((resolve) => http.close(resolve));
  };
  return server;
}
