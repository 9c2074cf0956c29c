// The page's service worker: it keeps the files of the page folder, so
// that the page and its programs run with no network after one visit.
// The build writes the version and the list of files below (cmake/
// wasm-page-worker.cmake): the version is computed from the bytes of every
// file listed and of this file, so any change of the folder gives a new
// sw.js, which the browser's update check then installs.
//
// One cache per version, filled whole or not at all: install fetches every
// file, checks its bytes against the list, and only then stores them; any
// failure fails the install and the old version stays.  Nothing fetched
// later is ever stored, so a failed load is never kept.
//
// When a new version takes over: a new worker, once installed, waits while
// a page of the old version is open.  It takes over when every tab of the
// page has closed or left it, or at the first load of the page after it
// has installed: that page, still of the old version, asks it (ulohy.js),
// it takes over if that page is the only one open, and the page loads
// again, all of it from the new version.  A page never mixes the files of
// two versions: clients are not claimed, and no open page of the old
// version is switched over but the one that asked and reloads.
const version = '@PAGE_VERSION@';
const files = @PAGE_FILES@;

const scope = self.registration.scope;
const prefix = 'ulohy ';
const cacheName = `${prefix}${version} ${scope}`;

const hex = (buffer) =>
  Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');

// A part of a URL as a URLPattern reads it.
const literal = (part) => part.replace(/[\\:*?+(){}]/g, '\\$&');

async function keep() {
  const fetched = await Promise.all(
    files.map(async ([name, sha256]) => {
      const response = await fetch(new Request(name, { cache: 'no-cache' }));
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      // A host half way through copying a new folder may still give an
      // old file: not this version, so not kept.
      const bytes = await response.clone().arrayBuffer();
      if (!hex(await crypto.subtle.digest('SHA-256', bytes)).startsWith(sha256))
        throw new Error(`${name}: other bytes than this version's`);
      return [name, response];
    }),
  );
  // The folder's own address too, for the routes below.
  const index = fetched.find(([name]) => name === 'index.html');
  if (index) fetched.push([scope, index[1].clone()]);
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(fetched.map(([name, response]) => cache.put(name, response)));
  } catch (error) {
    await caches.delete(cacheName);
    throw error;
  }
}

// Where the browser can (Chromium), the folder's files are answered from
// this version's cache without the worker, so that a visit on another day
// need not wait for the worker to start; with a query they go to the
// worker, which ignores it.  Without routes the worker answers them all.
async function route(event) {
  if (!event.addRoutes) return;
  const { protocol, hostname, port } = new URL(scope);
  const own = (name) => ({
    protocol: literal(protocol.slice(0, -1)),
    hostname: literal(hostname),
    port: literal(port),
    pathname: literal(new URL(name, scope).pathname),
    search: '',
  });
  await event.addRoutes([...files.map(([name]) => name), ''].map((name) => ({
    condition: { urlPattern: new URLPattern(own(name)) },
    source: { cacheName },
  })));
}

self.addEventListener('install', (event) =>
  event.waitUntil(Promise.all([keep(), route(event).catch(() => {})])));

// Caches of other versions of this folder; another folder of the same
// origin (another copy of the page) keeps its own.
self.addEventListener('activate', (event) =>
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith(prefix) && name.endsWith(` ${scope}`) && name !== cacheName)
            .map((name) => caches.delete(name)),
        ),
      ),
  ),
);

// A page of the old version, just loaded, asks a waiting worker to take
// over; it does only where no other page of the folder is open.
self.addEventListener('message', (event) => {
  if (event.data !== 'takeover') return; // the active one's skipWaiting does nothing
  event.waitUntil(
    self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((open) => {
      if (open.filter((client) => client.url.startsWith(scope)).length <= 1) return self.skipWaiting();
      return undefined;
    }),
  );
});

// From the cache, else from the network.  The folder itself is its
// index.html, whatever its fragment (a navigation's URL keeps it: a link
// to a program ends in one); the query is ignored, as the page reads
// none.
async function answer(request) {
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (url.href === scope) url.pathname += 'index.html';
  const cache = await caches.open(cacheName);
  return (await cache.match(url.href)) ?? fetch(request);
}

// The page's question whether the host has a new build (stale.js, by its
// query) goes to the host.  Not every request with no-cache: a reload
// asks so, and must work offline.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(scope) || new URL(request.url).search === '?sestaveni')
    return;
  event.respondWith(answer(request));
});
