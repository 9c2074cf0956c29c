// The page test's web server: the page folder as a static host serves it,
// under the strict policy, on a free port of 127.0.0.1.  Its settings can
// be changed while it runs, so that one origin (one service worker) can be
// served wrong and then right, or go down:
//   root     the folder served
//   policy   the Content-Security-Policy sent with every answer
//   missing  names answered 404
//   instead  names answered with another file of the folder, as a host
//            that answers every unknown address with its index.html
//   held     names whose answer waits for release()
//   down     every request's connection is closed unanswered
//   inject   a script of the test's own, added to index.html as
//            /page-test.js (a file of this origin, as the policy wants)
// Every 404 that the test did not ask for is kept in `troubles`.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

export const strictPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export async function serve(settings) {
  const server = {
    policy: strictPolicy,
    missing: new Set(),
    instead: new Map(),
    held: new Set(),
    down: false,
    inject: null,
    troubles: [],
    ...settings,
  };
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
    const file = normalize(join(server.root, server.instead.get(name.slice(1)) ?? name));
    let body = null;
    if (name === '/page-test.js' && server.inject) {
      body = Buffer.from(server.inject);
    } else if (file.startsWith(normalize(server.root) + sep) && types[extname(file)] &&
               !server.missing.has(name.slice(1))) {
      try {
        body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    // The service worker checks the bytes it keeps: it is told those of
    // index.html with the script in it.
    if (body && server.inject && (name === '/index.html' || name === '/sw.js')) {
      const index = readFileSync(join(server.root, 'index.html'));
      const injected = Buffer.from(
        index.toString().replace('<head>', '<head>\n<script src="/page-test.js"></script>'));
      body = name === '/index.html' ? injected
        : Buffer.from(body.toString().replace(sha256(index), sha256(injected)));
    }
    const answer = () => {
      if (request.method !== 'GET' || body === null) {
        // Firefox asks for /favicon.ico of its own accord.
        if (name !== '/favicon.ico' && !server.missing.has(name.slice(1)))
          server.troubles.push(`404: ${request.method} ${path}`);
        response.writeHead(404, { 'Content-Security-Policy': server.policy });
        response.end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[extname(file)],
        'Content-Security-Policy': server.policy,
        'X-Content-Type-Options': 'nosniff',
      });
      response.end(body);
    };
    if (server.held.has(name.slice(1))) waiting.push(answer);
    else answer();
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
