// The console conventions the programs share: whole numbers read as "%d"
// reads them, and the end of a run, where a failure to read or to write is
// reported instead of being passed off as success.
#pragma once

#include <cstddef>

namespace numbers {

// Reads n whole numbers from standard input as "%d %d ..." would: white
// space skipped, an optional sign, decimal digits.  A number beyond 32 bits
// is clamped to the nearest limit; a number not read (input ended, or an
// item that is not a number, which ends the read) is 0.  The character
// that ends the last number stays unread.  Reads with getc, one character at
// a time, so that memory stays the same whatever the input; a failed read
// ends the read as the end of the input does, and finish reports it.
void readNumbers(int *const numbers[], std::size_t n);

template <class... Int> void readNumbers(Int &...numbers) {
    int *const to[] = {&numbers...};
    readNumbers(to, sizeof...(numbers));
}

// Flushes and closes standard output, so nothing may write to it afterwards,
// and gives main's exit status: 0, or 1 after one line on standard error for
// each stream that failed, the read first ("program: what: reason").
int finish(const char *program);

} // namespace numbers
