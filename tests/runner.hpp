// Starts a built program, feeds its standard input and collects what it
// writes, byte for byte.
#pragma once

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace runner {

struct Options {
    std::vector<std::string> args; // command-line arguments
    // A command to run the program under, before its emulator if it has
    // one: strace then sees the emulator make the program's system calls.
    std::vector<std::string> wrapper;
    bool closeStdin = false; // start with standard input closed
    // Standard input opened from this path instead of fed through a pipe
    // ("/" opens and then fails to read), write-only if stdinWriteOnly.
    std::string stdinPath;
    bool stdinWriteOnly = false;
    // Standard input this descriptor, which the test keeps: the program
    // shares its offset, so the test can read what was left unread.
    int stdinFd = -1;
    // Standard output to this path (such as /dev/full), closed, or a pipe
    // whose reading end is closed; what the program writes is then lost.
    std::string stdoutPath;
    bool closeStdout = false;
    bool brokenStdout = false;
    // The program starts with SIGPIPE ignored, else with its default action.
    bool ignoreSigpipe = false;
    // Run under tests/peak.cpp, which gives Result::peakKiB.
    bool measurePeak = false;
    // Write no input until standard output holds this many bytes (or a
    // minute passes): shows that a prompt does not wait for input.
    std::size_t holdInput = 0;
};

struct Result {
    std::string out;
    std::string err;
    int status = -1;          // exit status, or 128 + the signal that ended it
    bool outputFirst = false; // holdInput bytes came before any input
    long peakKiB = 0;         // peak resident set, if measurePeak
};

Result run(const std::string &program, const std::string &input,
           const Options &options = {});

// The programs under test run under an emulator (built for another
// processor or system).
bool emulated();

// The programs under test are Windows programs (run under wine): a
// directory, a closed descriptor or a pipe whose reader has gone is not
// something their standard streams can be given.
bool windows();

// The programs under test are WebAssembly run by node, which opens
// /dev/null on a closed descriptor 0, 1 or 2 before the program starts and
// ignores SIGPIPE for it.
bool node();

// The command, the status and both outputs, escaped, for a failure message.
std::string describe(const std::string &program, const std::string &input,
                     const Result &result);

} // namespace runner

namespace runner {

// Runs program on input and checks the whole run: exit status 0, nothing on
// standard error, and exactly the expected bytes on standard output.
void expectRun(const std::string &program, const std::string &input,
               const std::string &expected, const Options &options = {});

// Runs program with its input held back until the prompt has come, checks
// that the prompt came before any input, and gives back the whole run.
Result runAfterPrompt(const std::string &program, const std::string &prompt,
                      const std::string &input);

} // namespace runner

namespace runner {

// Names each instance of a table test after its row.
struct ByName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row> &row) const {
        return row.param.name;
    }
};

} // namespace runner
