// A run of a program: its compiled WebAssembly given the few calls of WASI
// that its C library makes for the standard streams and the exit.  A call
// of WebAssembly cannot wait, so a read past the input so far stops the
// run; with more input the program starts anew and, being deterministic,
// prints what it printed before, which is not shown again.  So too the
// output the page was built with, which its first start must write again.
import { joined } from './input.js';

// The error numbers the calls give.
const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8; // not one of the standard streams
const ERRNO_SPIPE = 70; // a seek: the streams are not files

// The first start wrote other bytes than those shown before the run, or
// fewer: the page was built with another program's output.
export class Differs extends Error {}

const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// The standard streams of a run, for each start of the program: standard
// input the bytes typed so far, read from the first; standard output and
// error shown but for the bytes an earlier start showed already, and
// those of `screen`, standard output shown before the first.
class Streams {
  constructor(write, screen) {
    this.typed = new Uint8Array(0);
    this.ended = false;
    this.screen = screen;
    this.shown = screen.length; // bytes written already shown, of both streams in turn
    this.write = write;
  }

  rewind() {
    this.at = 0;
    this.skip = this.shown;
  }

  // Whether a read now would have to wait for more input.
  starved() {
    return this.at === this.typed.length && !this.ended;
  }

  read(buffer) {
    const part = this.typed.subarray(this.at, this.at + buffer.length);
    buffer.set(part);
    this.at += part.length;
    return part.length;
  }

  written(fd, bytes) {
    const from = Math.min(this.skip, bytes.length);
    const at = this.shown - this.skip;
    const screened = this.screen.subarray(at, at + from);
    if (screened.length > 0 && (fd !== 1 || !same(screened, bytes.subarray(0, screened.length)))) throw new Differs();
    this.skip -= from;
    this.shown += bytes.length - from;
    if (from < bytes.length) this.write(fd, bytes.slice(from));
    return bytes.length;
  }

  // The end of a start: the screen's bytes, all written by the first.
  stopped() {
    if (this.screen.length > 0 && this.skip > 0) throw new Differs();
    this.screen = new Uint8Array(0);
  }

  // More input, or none at the end.
  add(bytes) {
    this.ended = bytes.length === 0;
    this.typed = joined(this.typed, bytes);
  }
}

// The calls, on the instance's memory (memory() gives it), which end a
// start by throwing `stop`: at a read that would wait, and at the exit,
// with its status.
function calls(memory, streams, stop) {
  // each(bytes) for the count buffers at iovs; the sum it gives at done.
  const transfer = (iovs, count, done, each) => {
    const { buffer } = memory();
    const words = new Uint32Array(buffer);
    let sum = 0;
    for (let i = iovs >> 2; i < (iovs >> 2) + count * 2; i += 2)
      sum += each(new Uint8Array(buffer, words[i], words[i + 1]));
    words[done >> 2] = sum;
    return ERRNO_SUCCESS;
  };
  return {
    fd_read(fd, iovs, count, done) {
      if (fd !== 0) return ERRNO_BADF;
      if (streams.starved()) throw stop;
      return transfer(iovs, count, done, (buffer) => streams.read(buffer));
    },
    fd_write(fd, iovs, count, done) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      return transfer(iovs, count, done, (bytes) => streams.written(fd, bytes));
    },
    fd_seek: () => ERRNO_SPIPE,
    fd_close: () => ERRNO_SUCCESS,
    proc_exit(status) {
      stop.status = status;
      throw stop;
    },
  };
}

// Runs a compiled program on `input` (an Input), handing write(fd, bytes)
// what it writes but for `shown`, the bytes of standard output that the
// screen shows already.  Gives the exit status, or rejects (with Differs
// where the program does not write `shown` first).
export async function runProgram(module, input, write, shown = new Uint8Array(0)) {
  const streams = new Streams(write, shown);
  for (;;) {
    streams.rewind();
    const stop = {};
    let memory;
    const instance = new WebAssembly.Instance(module, {
      wasi_snapshot_preview1: calls(() => memory, streams, stop),
    });
    memory = instance.exports.memory;
    try {
      instance.exports._start();
      streams.stopped();
      return 0; // a return from _start is WASI's exit 0
    } catch (error) {
      if (error !== stop) throw error;
      streams.stopped();
      if ('status' in stop) return stop.status;
    }
    streams.add(await input.read());
  }
}
