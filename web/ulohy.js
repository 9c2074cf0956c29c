// The page: a terminal panel for each program.  A panel hands the lines
// typed in it to the program's standard input and shows the bytes the
// program writes as it writes them; every character of a result comes from
// the program itself.  Each run is a new instance of the program's module.

const encoder = new TextEncoder();

// Each program's module and compiled WebAssembly, loaded once for all runs.
const modules = new Map();
const compiled = new Map();

function once(cache, name, load) {
  if (!cache.has(name)) cache.set(name, load());
  return cache.get(name);
}

function loadModule(name) {
  return once(modules, name, () =>
    import(`./${name}.js`).then((module) => module.default),
  );
}

// A host that does not serve .wasm as application/wasm still works, only
// without compiling while the file arrives.
function compile(name) {
  return once(compiled, name, () => {
    const url = new URL(`${name}.wasm`, import.meta.url);
    return WebAssembly.compileStreaming(fetch(url)).catch(() =>
      fetch(url)
        .then((response) => {
          if (!response.ok) throw new Error(`${url}: ${response.status}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes)),
    );
  });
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
  read(max) {
    return new Promise((resolve) => {
      this.waiting = { max, resolve };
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
      this.start();
      this.input.focus();
    });
  }

  start() {
    const run = { input: new Input() };
    this.run = run;
    this.transcript.replaceChildren();
    this.status.textContent = '';
    this.input.value = '';
    this.accepting(true);

    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const current = () => this.run === run;
    const name = this.name;
    const settings = {
      readInput: (max) => run.input.read(max),
      writeOutput: (fd, bytes) => {
        if (current())
          this.show(decoders[fd].decode(bytes, { stream: true }), fd === 2 ? 'err' : 'out');
      },
      instantiateWasm(imports, receive) {
        compile(name)
          .then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receive(instance));
        return {};
      },
    };
    compile(name); // fetched while the module loads
    loadModule(name)
      .then((create) => create(settings))
      .then((program) => program.ccall('main', 'number', [], [], { async: true }))
      .then(
        (status) => current() && this.finished(`Program skončil s návratovým kódem ${status}.`),
        (error) => current() && this.finished(`Program se nepodařilo spustit: ${error}.${
          location.protocol === 'file:'
            ? ' Stránku je třeba otevřít z webového serveru, ne ze souboru.'
            : ''
        }`),
      );
  }

  // Shows text in the transcript: program output, or the typed input in a
  // span of its own.  Always as text, never as markup.
  show(text, kind) {
    if (text === '') return;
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
  enterLine() {
    if (!this.run || this.run.input.ended) return;
    const line = `${this.input.value}\n`;
    this.input.value = '';
    this.show(line, 'in');
    this.run.input.add(encoder.encode(line));
  }

  // The rest of the line as it is, then the end of the input.
  endInput() {
    if (!this.run || this.run.input.ended) return;
    const rest = this.input.value;
    this.input.value = '';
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
}

const panels = new Map();
for (const link of document.querySelectorAll('.programs a')) {
  const name = link.hash.slice(1);
  const what = link.parentElement.querySelector('.what').textContent.replace(/\s+/g, ' ');
  const panel = new Panel(name, what);
  panels.set(name, panel);
  document.getElementById('panels').append(panel.node);
}

// The address names the program shown, so that a link can open one.
function route() {
  const name = location.hash.slice(1);
  for (const [each, panel] of panels) panel.node.hidden = each !== name;
  for (const link of document.querySelectorAll('.programs a')) {
    if (link.hash === location.hash) link.setAttribute('aria-current', 'true');
    else link.removeAttribute('aria-current');
  }
  const panel = panels.get(name);
  if (!panel) return;
  if (!panel.run) panel.start();
  panel.node.scrollIntoView({ block: 'nearest' });
  (panel.input.disabled ? panel.again : panel.input).focus();
}
window.addEventListener('hashchange', route);
route();
