// Linked into every WebAssembly program.  Emscripten's C library gives
// standard output a line buffer whatever it is written to; glibc buffers it
// fully unless it is a terminal.  With a line buffer each line's failed
// write is over before the program ends, and the closing of standard output
// at the end has nothing left to fail on, so a program that does not read
// could not give the reason of a failed write.
#include <cstdio>

namespace {

[[gnu::constructor]] void fullBuffer() {
    std::setvbuf(stdout, nullptr, _IOFBF, 0);
}

} // namespace
