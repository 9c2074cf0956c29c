// A program's terminal panel: it hands the lines typed in it to the
// program's standard input and shows the bytes the program writes as it
// writes them, always as text; every character of a result comes from the
// program itself.  Each run starts the program's WebAssembly anew.  The
// panel is in the page as the build wrote it (index.html), with the
// program's first output, which the first run takes over.
import { fits, longest, unwritable } from './address.js';
import { Input, entersLine } from './input.js';
import { LoadError, compile, said } from './load.js';
import { controls, copy, save } from './session.js';
import { reloadIfReplaced } from './stale.js';
import { Differs, runProgram } from './wasi.js';

const encoder = new TextEncoder();
const none = new Uint8Array(0);

function span(kind, text) {
  const node = document.createElement('span');
  node.dataset.kind = kind;
  if (kind !== 'out') node.className = kind;
  node.textContent = text;
  return node;
}

export class Panel {
  constructor(name) {
    const node = document.getElementById(`program-${name}`);
    this.name = name;
    this.node = node;
    this.run = null;
    this.reloadOnRetry = false;

    this.transcript = node.querySelector('.transcript');
    this.input = node.querySelector('input');
    this.send = node.querySelector('.line button');
    this.endButton = node.querySelector('.end');
    this.again = node.querySelector('.again');
    this.status = node.querySelector('.status');
    this.note = node.querySelector('.note');
    this.session = node.querySelectorAll('.session button');
    controls(this, this.session);
    this.seriesButton = node.querySelector('.series button');
    this.seriesButton.disabled = false;
    this.again.disabled = false;
    this.seriesButton.addEventListener('click', () => this.openSeries());

    // Handled, so that first.js leaves them.
    this.send.addEventListener('click', (event) => {
      event.preventDefault();
      this.enterLine();
    });
    this.input.addEventListener('keydown', (event) => {
      if (entersLine(event)) {
        event.preventDefault();
        this.enterLine();
      } else if (event.key.toLowerCase() === 'd' && event.ctrlKey && !event.altKey && !event.metaKey) {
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
    const first = this.run === null;
    this.run = run;
    run.input.wanted = () => this.run === run && this.prompted();
    // The first run takes over what the panel shows: the program's output
    // up to its first read, which it writes again (and where it does not,
    // shows its own from the start), then any lines entered before this
    // script came (first.js), its first input.
    let shown = none;
    this.accepting(true);
    if (first) {
      const parts = [...this.transcript.children];
      shown = encoder.encode(parts.filter((part) => part.dataset.kind === 'out').map((part) => part.textContent).join(''));
      for (const part of parts) if (part.dataset.kind === 'in') run.input.add(encoder.encode(part.textContent));
    } else {
      this.transcript.replaceChildren();
      this.picture?.remove();
      this.status.textContent = '';
      this.note.textContent = '';
      this.input.value = '';
    }
    for (const button of this.session) button.disabled = shown.length === 0;

    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const current = () => this.run === run;
    const write = (fd, bytes) => {
      if (current()) this.show(decoders[fd].decode(bytes, { stream: true }), fd === 2 ? 'err' : 'out');
    };
    compile(this.name)
      .then((module) => runProgram(module, run.input, write, shown).catch((error) => {
        if (!(error instanceof Differs) || !current()) throw error;
        for (const part of this.transcript.querySelectorAll('[data-kind="out"]')) part.remove();
        return runProgram(module, run.input, write);
      }))
      .then(
        (status) => current() && this.ended(run, status ? `Program skončil s návratovým kódem ${status}.` : 'Program skončil.'),
        (error) => current() && this.failed(error),
      );
  }

  // The modules of what a run's end shows beside its output, its picture
  // and its hints, asked for once the run has input, so that they come
  // with the run's end, not after it, moving the controls below as they
  // are reached for; not with the prompt.
  drawer() {
    if (!this.drawing) {
      this.drawing = Promise.all([import('./picture.js'), import('./hints.js')]);
      this.drawing.catch(() => {
        this.drawing = null; // asked again at the next run
      });
    }
    return this.drawing;
  }

  // The end of a run, its picture and its hints, together.
  ended(run, message) {
    const output = [...this.transcript.children].map((span) => (span.dataset.kind === 'out' ? span.textContent : ''));
    this.drawer().then(
      ([drawing, hints]) => {
        if (this.run !== run) return;
        this.finished(message);
        drawing.show(this, output.join(''));
        hints.say(this);
      },
      async (error) => {
        if (this.run !== run || (await reloadIfReplaced())) return;
        this.finished(`${message} Obrázek se nepodařilo nakreslit (${said(error)}).`);
      },
    );
  }

  // A series of runs (series.js, loaded only now) opened or closed; or an
  // address's row of inputs run.  It is lent what it shares with the page.
  openSeries(row) {
    import('./series.js')
      .then((series) => series.open(this, { compile, runProgram, Input, fits, longest, unwritable, copy, save, reloadIfReplaced },
        row))
      .catch(async (error) => {
        if (!(await reloadIfReplaced())) this.note.textContent = `Řadu se nepodařilo načíst (${said(error)}).`;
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
  // span of its own.
  show(text, kind) {
    if (text === '') return;
    if (kind !== 'in') for (const button of this.session) button.disabled = false;
    const last = this.transcript.lastChild;
    if (last && last.dataset.kind === kind) last.append(text);
    else this.transcript.append(span(kind, text));
    this.transcript.scrollTop = this.transcript.scrollHeight;
  }

  // The program waits for input: the last line it wrote, its prompt, in
  // a span of its own (the transcript's text as it was), whose id the
  // input line's aria-describedby names.
  prompted() {
    const line = [...this.transcript.querySelectorAll('[data-kind="out"]')].pop();
    if (!line) return;
    const text = line.textContent;
    const at = text.lastIndexOf('\n', text.length - 2) + 1;
    if (at) {
      line.before(span('out', text.slice(0, at)));
      line.textContent = text.slice(at);
    }
    const id = `${this.name}-vyzva`;
    document.getElementById(id)?.removeAttribute('id');
    line.id = id;
  }

  // Hands the line with its line end to the program and echoes it.
  enterLine(text) {
    if (!this.run || this.run.input.ended) return;
    const line = `${text ?? this.input.value}\n`;
    if (text === undefined) this.input.value = '';
    this.show(line, 'in');
    this.run.input.add(encoder.encode(line));
    this.drawer().catch(() => {}); // said at the end
  }

  // The rest of the line as it is, then the end of the input.
  endInput(text) {
    if (!this.run || this.run.input.ended) return;
    const rest = text ?? this.input.value;
    if (text === undefined) this.input.value = '';
    this.show(rest, 'in');
    if (rest !== '') this.run.input.add(encoder.encode(rest));
    this.run.input.end();
    this.drawer().catch(() => {}); // said at the end
    this.status.textContent = 'Vstup je ukončen.';
    this.accepting(false);
  }

  accepting(yes) {
    const typing = [this.input, this.send, this.endButton];
    if (!yes && typing.includes(document.activeElement)) this.again.focus();
    this.input.disabled = !yes;
    this.send.disabled = !yes;
    this.endButton.disabled = !yes;
  }

  finished(message) {
    this.status.textContent = message;
    this.accepting(false);
  }

  // A new run typed an address's input (given(): its lines, or the
  // sentence that refuses it), a line each time the program waits with
  // none queued, as a user types after each prompt.
  replay({ refused = '', lines, last, ended }) {
    this.start();
    const { run } = this;
    this.note.textContent = refused;
    if (refused) return;
    run.input.wanted = () => {
      if (this.run !== run) return;
      this.prompted();
      if (lines.length > 0) this.enterLine(lines.shift());
      else if (ended) this.endInput(last);
    };
  }
}
