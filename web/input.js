// The bytes typed for one run, queued until the program reads them.

// Whether a key pressed in an input line enters the line: Enter, but not
// one that ends an input method's composition.  The line is no form, whose
// first one would cost Firefox a third of the page's first frame.
export const entersLine = (event) => event.key === 'Enter' && !event.isComposing;

export function joined(a, b) {
  const all = new Uint8Array(a.length + b.length);
  all.set(a);
  all.set(b, a.length);
  return all;
}

export class Input {
  constructor() {
    this.bytes = new Uint8Array(0);
    this.ended = false;
    this.waiting = null; // a read's resolve
  }

  add(bytes) {
    this.bytes = joined(this.bytes, bytes);
    this.serve();
  }

  end() {
    this.ended = true;
    this.serve();
  }

  // All the bytes queued, as soon as there are any, or none at the end.
  // wanted() is told when a read finds nothing queued.
  read() {
    return new Promise((resolve) => {
      this.waiting = resolve;
      if (this.bytes.length === 0 && !this.ended) this.wanted?.();
      this.serve();
    });
  }

  serve() {
    if (!this.waiting || (this.bytes.length === 0 && !this.ended)) return;
    const resolve = this.waiting;
    this.waiting = null;
    const { bytes } = this;
    this.bytes = new Uint8Array(0);
    resolve(bytes);
  }
}
