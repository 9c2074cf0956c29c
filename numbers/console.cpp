#include "console.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace numbers {

namespace {

// errno of the first failed read of standard input and of the first failed
// write to standard output, 0 while none failed.
int readError = 0;
int writeError = 0;

// Standard output is fully buffered, on a terminal too: the programs flush
// the prompt themselves and the rest goes out when finish closes the
// stream.  So every write is made by a flush or the close, whose errno is
// kept; a line-buffered terminal would write inside printf, whose failure
// leaves only the stream's error flag.
[[maybe_unused]] const int fullyBuffered =
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

void noteWriteError(int error) {
    if (writeError == 0)
        writeError = error;
}

// The next character of standard input, or EOF at its end or on an error.
int next() {
    int c = std::getc(stdin);
    if (c == EOF && std::ferror(stdin) && readError == 0)
        readError = errno;
    return c;
}

// The C locale's white space, as "%d" skips it.
bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Reads one "%d" number into to.  Gives false when the read is over: the
// item was not a number (to is then left alone), or the number ran into the
// end of the input or an error.
bool readNumber(int &to) {
    int c;
    do
        c = next();
    while (isSpace(c));

    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = next();
    if (!isDigit(c)) {
        std::ungetc(c, stdin);
        return false;
    }

    // The magnitude saturates at the limit, so that it never overflows and
    // a digit run of any length needs no more than this one number.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (; isDigit(c); c = next())
        magnitude =
            std::min(magnitude * 10 + static_cast<unsigned>(c - '0'), limit);
    std::ungetc(c, stdin);

    auto bits = static_cast<std::uint32_t>(magnitude);
    to = static_cast<int>(negative ? 0u - bits : bits);
    return c != EOF;
}

// Without a reason where only the stream's error flag tells of a write that
// failed, and errno of that write is gone.
void report(const char *program, const char *what, int error) {
    if (error != 0)
        std::fprintf(stderr, "%s: %s: %s\n", program, what,
                     std::strerror(error));
    else
        std::fprintf(stderr, "%s: %s\n", program, what);
}

} // namespace

void readNumbers(int *const numbers[], std::size_t n) {
    // Called right after the prompt's flush: if that write failed, errno
    // still holds the system's reason.
    if (std::ferror(stdout))
        noteWriteError(errno);

    for (std::size_t i = 0; i < n; ++i)
        *numbers[i] = 0;
    for (std::size_t i = 0; i < n && readNumber(*numbers[i]); ++i) {
    }
}

int finish(const char *program) {
    // As gnulib's close_stdout: a write error may show only in the stream's
    // error flag, or only when the rest is flushed and the file closed (a
    // full disk, a deferred error of the file system); fclose does both.
    bool writeFailed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0) {
        writeFailed = true;
        noteWriteError(errno);
    }

    bool readFailed = std::ferror(stdin) != 0;
    if (readFailed)
        report(program, "chyba cteni standardniho vstupu", readError);
    if (writeFailed)
        report(program, "chyba zapisu na standardni vystup", writeError);
    return readFailed || writeFailed ? 1 : 0;
}

} // namespace numbers
