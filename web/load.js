// A program's WebAssembly, fetched and compiled once for all its runs, and
// the sentence the panel says when that fails.  Its file's name, which its
// panel gives, has the hash of its bytes.
import { reloadIfReplaced } from './stale.js';

// Whether the host's Content-Security-Policy lets the page run
// WebAssembly at all, asked once of an empty module (the policy of a page
// does not change while it is open): where it refuses, no program is
// compiled, so that the page makes one policy violation, not one a run.
// Firefox and Chromium refuse at compiling, WebKit at instantiating.
export const wasmRefusal = (() => {
  try {
    new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])));
    return null;
  } catch (error) {
    return error;
  }
})();

// A browser's error as the panel quotes it: its first line, without what
// WebKit adds on the next ("(evaluating '…')").
export const said = (error) => String(error).split('\n')[0].trim();

// A load that failed, said in the panel.  policy: the host's policy
// refused WebAssembly, which only a new load of the page can change.
export class LoadError extends Error {
  constructor(message, policy = false) {
    super(message);
    this.policy = policy;
  }
}

// Each program's compiled WebAssembly, loaded once for all runs; a load
// that failed is forgotten, so that the next run tries again from the
// network.
const loads = new Map();
const failures = new Map();

function once(file, load) {
  if (!loads.has(file)) {
    const loading = load(failures.get(file) ?? 0);
    loads.set(file, loading);
    loading.catch(() => {
      loads.delete(file);
      failures.set(file, (failures.get(file) ?? 0) + 1);
    });
  }
  return loads.get(file);
}

// The words of the policy's refusal, where the empty module passed and a
// program did not: WebKit's "Refused to create a WebAssembly object because
// 'unsafe-eval' or 'wasm-unsafe-eval' is not an allowed source of script".
const policyWords = /wasm-unsafe-eval|Content.Security.Policy|\bCSP\b/i;

function refused(file, error) {
  if (typeof WebAssembly !== 'object')
    return new LoadError('tento prohlížeč nemá WebAssembly, nebo je v něm vypnuté');
  if (wasmRefusal || policyWords.test(String(error)))
    return new LoadError(
      'zásady zabezpečení obsahu (Content-Security-Policy), které stránce posílá server, ' +
        "nedovolují WebAssembly; server musí v direktivě script-src povolit 'wasm-unsafe-eval'" +
        ` (${said(wasmRefusal ?? error)})`,
      true,
    );
  return new LoadError(`soubor ${file} se nepodařilo přeložit (${said(error)})`);
}

// The file the first paint's script asked for as the page was parsed
// (first.js), taken once.
function fetchedEarly(file) {
  const early = self.firstFetch;
  if (early?.file !== file) return null;
  self.firstFetch = null;
  return early.response;
}

// A host that does not serve .wasm as application/wasm still works, only
// without compiling while the file arrives.
export function compile(name) {
  const file = document.getElementById(`program-${name}`).dataset.wasm;
  return once(file, async (failed) => {
    if (wasmRefusal) throw refused(file, wasmRefusal);
    const url = new URL(file, import.meta.url);
    let response;
    try {
      response = await ((failed === 0 && fetchedEarly(file)) || fetch(url, failed > 0 ? { cache: 'reload' } : {}));
    } catch (error) {
      throw new LoadError(`soubor ${file} se nepodařilo stáhnout (${said(error)})`);
    }
    // Gone with its build: the page loads the new one, if the host has it.
    if (response.status === 404 && (await reloadIfReplaced())) return new Promise(() => {});
    if (!response.ok)
      throw new LoadError(
        `soubor ${file} se nepodařilo stáhnout, server odpověděl ${response.status}` +
          `${response.statusText ? ` ${response.statusText}` : ''}`,
      );
    try {
      if (response.headers.get('Content-Type')?.split(';')[0].trim() === 'application/wasm')
        return await WebAssembly.compileStreaming(response);
      return await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      throw refused(file, error);
    }
  });
}
