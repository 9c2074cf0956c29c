// A page kept by the browser after its host has a new build: a host's
// max-age lets it keep index.html, and the files it names are gone from
// the host with the build they were of.  Each of those files has its
// content's hash in its name, so the page never runs another build's
// file; where one of its own cannot be had, the page loads the new build
// instead, once, if the host has one.  Gives whether it does.
export async function reloadIfReplaced() {
  const own = document.querySelector('script[type="module"][src]')?.getAttribute('src');
  const tried = 'ulohy reloaded for';
  try {
    if (!own || sessionStorage.getItem(tried) === own) return false;
    // Asked of the host, past the browser's copy and the service worker's
    // (which leaves this query to the network, and which the query keeps
    // from the browser's routes to that cache).
    const url = new URL(location.href);
    url.hash = '';
    url.search = 'sestaveni';
    const response = await fetch(url, { cache: 'no-cache' });
    if (!response.ok || (await response.text()).includes(` src="${own}"`)) return false;
    sessionStorage.setItem(tried, own);
  } catch {
    return false;
  }
  location.reload();
  return true;
}
