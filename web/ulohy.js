// The page: a terminal panel for each program.  A panel hands the lines
// typed in it to the program's standard input and shows the bytes the
// program writes as it writes them; every character of a result comes from
// the program itself.  Each run starts the program's WebAssembly anew.

const encoder = new TextEncoder();

// Whether the host's Content-Security-Policy lets the page run
// WebAssembly at all, asked once of an empty module (the policy of a page
// does not change while it is open): where it refuses, no program is
// compiled, so that the page makes one policy violation, not one a run.
// Firefox and Chromium refuse at compiling, WebKit at instantiating.
const wasmRefusal = (() => {
  try {
    new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])));
    return null;
  } catch (error) {
    return error;
  }
})();

// A browser's error as the panel quotes it: its first line, without what
// WebKit adds on the next ("(evaluating '…')").
const said = (error) => String(error).split('\n')[0].trim();

// A load that failed, said in the panel.  policy: the host's policy
// refused WebAssembly, which only a new load of the page can change.
class LoadError extends Error {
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

// A host that does not serve .wasm as application/wasm still works, only
// without compiling while the file arrives.
function compile(name) {
  const file = `${name}.wasm`;
  return once(file, async (failed) => {
    if (wasmRefusal) throw refused(file, wasmRefusal);
    const url = new URL(file, import.meta.url);
    let response;
    try {
      response = await fetch(url, failed > 0 ? { cache: 'reload' } : {});
    } catch (error) {
      throw new LoadError(`soubor ${file} se nepodařilo stáhnout (${said(error)})`);
    }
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

// A run of a program, given the calls of WASI its C library makes.  A read
// past the input so far stops it (a call cannot wait); with more input it
// starts anew and, being deterministic, prints what it printed before,
// which is not shown again.  Gives the exit status, or rejects.
async function runProgram(name, input, write) {
  const module = await compile(name);
  let typed = new Uint8Array(0);
  let ended = false;
  let shown = 0; // bytes written already shown, of both streams in turn
  for (;;) {
    let memory;
    let at = 0;
    let skip = shown;
    const stop = {};
    // each(bytes) for the count buffers at iovs; the sum it gives at done.
    const transfer = (iovs, count, done, each) => {
      const words = new Uint32Array(memory.buffer);
      let sum = 0;
      for (let i = iovs >> 2; i < (iovs >> 2) + count * 2; i += 2)
        sum += each(new Uint8Array(memory.buffer, words[i], words[i + 1]));
      words[done >> 2] = sum;
      return 0;
    };
    const calls = {
      fd_read(fd, iovs, count, done) {
        if (fd !== 0) return 8; // EBADF
        if (at === typed.length && !ended) throw stop;
        return transfer(iovs, count, done, (buffer) => {
          const part = typed.subarray(at, at + buffer.length);
          buffer.set(part);
          at += part.length;
          return part.length;
        });
      },
      fd_write(fd, iovs, count, done) {
        if (fd !== 1 && fd !== 2) return 8;
        return transfer(iovs, count, done, (bytes) => {
          const from = Math.min(skip, bytes.length);
          skip -= from;
          shown += bytes.length - from;
          if (from < bytes.length) write(fd, bytes.slice(from));
          return bytes.length;
        });
      },
      fd_seek: () => 70, // ESPIPE: the streams are not files
      fd_close: () => 0,
      proc_exit(status) {
        stop.status = status;
        throw stop;
      },
    };
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: calls });
    memory = instance.exports.memory;
    try {
      instance.exports._start();
      return 0; // a return from _start is WASI's exit 0
    } catch (error) {
      if (error !== stop) throw error;
      if ('status' in stop) return stop.status;
    }
    const more = await input.read(Infinity);
    ended = more.length === 0;
    const all = new Uint8Array(typed.length + more.length);
    all.set(typed);
    all.set(more, typed.length);
    typed = all;
  }
}

// The bytes typed for one run and a read waiting for them.
class Input {
  constructor() {
    this.bytes = new Uint8Array(0);
    this.ended = false;
    this.waiting = null;
  }

  add(bytes) {
    const all = new Uint8Array(this.bytes.length + bytes.length);
    all.set(this.bytes);
    all.set(bytes, this.bytes.length);
    this.bytes = all;
    this.serve();
  }

  end() {
    this.ended = true;
    this.serve();
  }

  // At most max bytes, as soon as there are any, or none at the end.
  // wanted() is told when a read finds nothing queued.
  read(max) {
    return new Promise((resolve) => {
      this.waiting = { max, resolve };
      if (this.bytes.length === 0 && !this.ended) this.wanted?.();
      this.serve();
    });
  }

  serve() {
    if (!this.waiting || (this.bytes.length === 0 && !this.ended)) return;
    const { max, resolve } = this.waiting;
    this.waiting = null;
    const part = this.bytes.slice(0, max);
    this.bytes = this.bytes.slice(part.length);
    resolve(part);
  }
}

class Panel {
  constructor(name, what) {
    const template = document.getElementById('panel');
    const node = template.content.firstElementChild.cloneNode(true);
    this.name = name;
    this.node = node;
    this.run = null;
    this.reloadOnRetry = false;
    // Not the address's fragment itself: Chrome would take the focus from
    // the input line when it scrolls to the fragment's element.
    node.id = `program-${name}`;
    node.setAttribute('aria-labelledby', `${name}-nazev`);
    const title = node.querySelector('h2');
    title.id = `${name}-nazev`;
    title.textContent = name;
    node.querySelector('.what').textContent = what;

    this.transcript = node.querySelector('.transcript');
    this.transcript.setAttribute('aria-label', `Terminál programu ${name}`);
    this.input = node.querySelector('input');
    this.input.id = `${name}-vstup`;
    node.querySelector('label').htmlFor = this.input.id;
    this.send = node.querySelector('.line button');
    this.endButton = node.querySelector('.end');
    this.again = node.querySelector('.again');
    this.status = node.querySelector('.status');
    this.note = node.querySelector('.note');
    const [copy, save, link] = (this.session = node.querySelectorAll('.session button'));
    copy.addEventListener('click', () => this.copy(this.transcript.textContent, this.transcript, 'výpis'));
    save.addEventListener('click', () => this.save());
    link.addEventListener('click', () => this.link());

    node.querySelector('form').addEventListener('submit', (event) => {
      event.preventDefault();
      this.enterLine();
    });
    this.input.addEventListener('keydown', (event) => {
      if (event.key.toLowerCase() === 'd' && event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        this.endInput();
      }
    });
    this.endButton.addEventListener('click', () => this.endInput());
    this.again.addEventListener('click', () => {
      // The policy came with the page: only the page loaded again gets
      // the host's policy as it is now.
      if (this.reloadOnRetry) {
        location.reload();
        return;
      }
      this.start();
      this.input.focus();
    });
  }

  start() {
    const run = { input: new Input() };
    this.run = run;
    this.transcript.replaceChildren();
    this.picture?.remove();
    this.status.textContent = '';
    this.note.textContent = '';
    this.input.value = '';
    this.accepting(true);
    for (const button of this.session) button.disabled = true;

    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const current = () => this.run === run;
    runProgram(this.name, run.input, (fd, bytes) => {
      if (current()) this.show(decoders[fd].decode(bytes, { stream: true }), fd === 2 ? 'err' : 'out');
    }).then(
      (status) => current() && (this.finished(`Program skončil s návratovým kódem ${status}.`), this.draw(run)),
      (error) => current() && this.failed(error),
    );
  }

  // The picture of a run's result (picture.js, loaded only now).
  draw(run) {
    const output = [...this.transcript.children].map((span) => (span.dataset.kind === 'out' ? span.textContent : ''));
    import('./picture.js')
      .then((picture) => this.run === run && picture.show(this, output.join('')))
      .catch((error) => {
        if (this.run === run) this.status.textContent += ` Obrázek se nepodařilo nakreslit (${said(error)}).`;
      });
  }

  failed(error) {
    this.reloadOnRetry = error instanceof LoadError && error.policy;
    const reason = error instanceof LoadError ? error.message : said(error);
    this.finished(`Program se nepodařilo spustit: ${reason}.${
      location.protocol === 'file:'
        ? ' Stránku je třeba otevřít z webového serveru, ne ze souboru.'
        : ''
    }`);
  }

  // Shows text in the transcript: program output, or the typed input in a
  // span of its own.  Always as text, never as markup.
  show(text, kind) {
    if (text === '') return;
    if (kind !== 'in') for (const button of this.session) button.disabled = false;
    const last = this.transcript.lastChild;
    if (last && last.dataset.kind === kind) {
      last.append(text);
    } else {
      const span = document.createElement('span');
      span.dataset.kind = kind;
      if (kind !== 'out') span.className = kind;
      span.textContent = text;
      this.transcript.append(span);
    }
    this.transcript.scrollTop = this.transcript.scrollHeight;
  }

  // Hands the line with its line end to the program and echoes it.
  enterLine(text) {
    if (!this.run || this.run.input.ended) return;
    const line = `${text ?? this.input.value}\n`;
    if (text === undefined) this.input.value = '';
    this.show(line, 'in');
    this.run.input.add(encoder.encode(line));
  }

  // The rest of the line as it is, then the end of the input.
  endInput(text) {
    if (!this.run || this.run.input.ended) return;
    const rest = text ?? this.input.value;
    if (text === undefined) this.input.value = '';
    this.show(rest, 'in');
    if (rest !== '') this.run.input.add(encoder.encode(rest));
    this.run.input.end();
    this.status.textContent = 'Vstup je ukončen.';
    this.accepting(false);
  }

  accepting(yes) {
    const controls = [this.input, this.send, this.endButton];
    if (!yes && controls.includes(document.activeElement)) this.again.focus();
    this.input.disabled = !yes;
    this.send.disabled = !yes;
    this.endButton.disabled = !yes;
  }

  finished(message) {
    this.status.textContent = message;
    this.accepting(false);
  }

  // A new run typed an address's input, a line each time the program
  // waits with none queued, as a user types after each prompt.
  replay(raw) {
    this.start();
    const { run } = this;
    let text = null;
    try {
      text = decodeURIComponent(raw);
    } catch {
      // said below
    }
    const ended = text?.endsWith('\x04');
    const typed = ended ? text.slice(0, -1) : `${text}\n`;
    const refused =
      this.name === 'rootdemo' ? 'Program rootdemo nic nečte, vstup z adresy nedostal.'
        : text === null ? 'Vstup v adrese je chybně zapsaný, program nedostal nic.'
          : encoder.encode(typed).length > 4096 ? 'Vstup v adrese je delší než 4096 bajtů, program nedostal nic.' : '';
    this.note.textContent = refused;
    if (refused) return;
    const lines = typed.split('\n');
    const last = lines.pop();
    run.input.wanted = () => {
      if (this.run !== run) return;
      if (lines.length > 0) this.enterLine(lines.shift());
      else if (ended) this.endInput(last);
    };
  }

  // Where the browser refuses the clipboard, node is selected for Ctrl+C.
  async copy(text, node, what, ...shown) {
    try {
      await navigator.clipboard.writeText(text);
      this.note.replaceChildren('Zkopírováno do schránky. ', ...shown);
    } catch {
      this.note.replaceChildren(
        `Prohlížeč nedovolil zápis do schránky: ${what} je označený, zkopírujte ho klávesami Ctrl+C. `,
        ...shown,
      );
      getSelection().selectAllChildren(node);
    }
  }

  save() {
    const link = document.createElement('a');
    URL.revokeObjectURL(this.saved);
    link.href = this.saved = URL.createObjectURL(new Blob([this.transcript.textContent]));
    link.download = `${this.name}.txt`;
    link.click();
  }

  link() {
    const typed = [...this.transcript.querySelectorAll('.in')].map((span) => span.textContent).join('');
    const { ended } = this.run.input;
    // Without a pasted U+0004 ending the last line, which would end it.
    const text = ended ? `${typed}\x04` : typed.slice(0, -1).replace(/\x04+$/, '');
    const address = document.createElement('code');
    address.textContent = `${location.href.split('#')[0]}#${this.name}${
      typed || ended ? `:${encodeURIComponent(text)}` : ''
    }`;
    this.copy(address.textContent, address, 'odkaz', address);
  }
}

// The program that the address names, and the input it may give.
const addressed = () => location.hash.slice(1).split(/:(.*)/s);

const panels = new Map();
for (const link of document.querySelectorAll('.programs a')) {
  const name = link.hash.slice(1);
  if (name === addressed()[0]) compile(name).catch(() => {}); // at once; the panel tells a failure
  const what = link.parentElement.querySelector('.what').textContent.replace(/\s+/g, ' ');
  const panel = new Panel(name, what);
  panels.set(name, panel);
  document.getElementById('panels').append(panel.node);
}

// The address names the program shown, so that a link can open one, and
// may give its input, typed once.
function route() {
  const hash = location.hash.slice(1);
  const [name, raw] = addressed();
  for (const [each, panel] of panels) panel.node.hidden = each !== name;
  for (const link of document.querySelectorAll('.programs a')) {
    if (link.hash === `#${name}`) link.setAttribute('aria-current', 'true');
    else link.removeAttribute('aria-current');
  }
  const panel = panels.get(name);
  document.getElementById('adresa').textContent =
    hash && !panel ? 'Program, který adresa jmenuje, tu není.' : '';
  if (!panel) return;
  if (raw !== undefined && panel.address !== hash) {
    panel.address = hash;
    panel.replay(raw);
  } else if (!panel.run) {
    panel.start();
  }
  panel.node.scrollIntoView({ block: 'nearest' });
  (panel.input.disabled ? panel.again : panel.input).focus();
}
window.addEventListener('hashchange', route);
route();

// The service worker keeps the page for use with no network (sw.js says
// how its versions replace each other).  Not where the policy refuses
// WebAssembly: kept, the page would keep that policy too, and a host that
// then allows it would not be seen; a worker kept before is let go.
// Without a worker the page works as before, only not offline, so a
// failure to register is not the user's concern.  Its install, which
// fetches the whole folder, waits for the page's load.
function keepOffline() {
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
window.addEventListener('load', keepOffline);
