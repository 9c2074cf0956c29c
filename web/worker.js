// The service worker keeps the page for use with no network (sw.js says
// how its versions replace each other).  Not where the policy refuses
// WebAssembly: kept, the page would keep that policy too, and a host that
// then allows it would not be seen; a worker kept before is let go.
// Without a worker the page works as before, only not offline, so a
// failure to register is not the user's concern.
import { wasmRefusal } from './load.js';

export function keepOffline() {
  const workers = navigator.serviceWorker;
  if (!workers) return; // not a secure origin, or a file
  if (wasmRefusal) {
    workers
      .getRegistration()
      .then((registration) => registration?.unregister())
      .catch(() => {});
    return;
  }
  workers
    .register(new URL('sw.js', import.meta.url))
    .then((registration) => {
      // A new version waiting since an earlier load takes over now, if
      // this page of the old version is the only one open.  A page of the
      // old version then loads again, whole from the new version: this
      // one, or one loaded while the new version was taking over.
      if (!workers.controller) return;
      workers.addEventListener('controllerchange', () => location.reload());
      registration.waiting?.postMessage('takeover');
    })
    .catch(() => {});
}
