#include "runner.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace runner {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a program's first start on a loaded machine (wine's, or
// qemu's); a program that prompts is seen at once.
constexpr auto holdLimit = std::chrono::seconds(60);
// Longer than holdLimit, so a program whose input was held for the full 60 seconds still has
// another 60 to finish.
constexpr auto runLimit = std::chrono::seconds(120);

// Reads errno, so call it before anything else can change that value.
[[noreturn]] void fail(const char *what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Both ends are close-on-exec: the child keeps only the copies made by dup2. A stray write end in
// the child would delay the end of file that the readers wait for.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0)
            fail("pipe2");
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    // The -1 makes a second close harmless and also tells poll to skip the entry.
    void closeEnd(int i) {
        if (fd[i] >= 0)
            close(fd[i]);
        fd[i] = -1;
    }
};

// Makes one read and tells whether the stream may still give more. End of file and real errors
// give false; an interrupted or not yet ready read gives true, so the caller tries again.
bool drain(int fd, std::string &to) {
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        to.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// The command that starts a program built for another processor or
// system, as words; none for a native program.
std::vector<std::string> splitWrapper() {
    std::vector<std::string> words;
    std::string word;
    // The loop has no condition because the terminating zero must first end the last word, just as
    // a space does. Repeated spaces add no empty words: "a  b" gives "a" and "b".
    for (const char *c = PROGRAM_WRAPPER;; ++c) {
        if (*c && *c != ' ') {
            word += *c;
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
        if (!*c)
            return words;
    }
}

const std::vector<std::string> &emulator() {
    static const std::vector<std::string> words = splitWrapper();
    return words;
}

// Windows text output ends each line with CR LF.  That translation, and
// no other difference, is undone; a bare LF is marked so it cannot pass.
std::string fromCrlf(const std::string &s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a CR directly before LF is dropped, so "a\r\nb\n" becomes "a\nb<LF without CR>\n"
        // and a lone CR stays.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            r += "<LF without CR>";
        r += s[i];
    }
    return r;
}

Result runOnce(const std::string &program, const std::string &input,
               const Options &options) {
    // A program that exits before reading all its input must not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in, out, err, broken, peak;
    // Closed before the start, so that no write can reach the pipe.
    broken.closeEnd(0);
    const bool feedStdin =
        !options.closeStdin && options.stdinPath.empty() && options.stdinFd < 0;
    const bool readStdout = !options.closeStdout &&
                            options.stdoutPath.empty() && !options.brokenStdout;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.closeStdin)
        posix_spawn_file_actions_addclose(&actions, 0);
    else if (!options.stdinPath.empty())
        posix_spawn_file_actions_addopen(
            &actions, 0, options.stdinPath.c_str(),
            options.stdinWriteOnly ? O_WRONLY : O_RDONLY, 0);
    else if (options.stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    if (options.closeStdout)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(
            &actions, 1, options.stdoutPath.c_str(), O_WRONLY, 0);
    else if (options.brokenStdout)
        posix_spawn_file_actions_adddup2(&actions, broken.fd[1], 1);
    else
        posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (options.measurePeak)
        posix_spawn_file_actions_adddup2(&actions, peak.fd[1], 3);

    // We ignore SIGPIPE ourselves; the program gets it as a shell gives it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!options.ignoreSigpipe) {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }

    std::vector<std::string> words;
    if (options.measurePeak)
        words.push_back(PEAK_PATH);
    words.insert(words.end(), options.wrapper.begin(), options.wrapper.end());
    words.insert(words.end(), emulator().begin(), emulator().end());
    words.push_back(program);
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                          environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        errno = rc;
        fail(argv[0]);
    }
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);
    broken.closeEnd(1);
    peak.closeEnd(1);
    if (!readStdout)
        out.closeEnd(0);
    if (!feedStdin)
        in.closeEnd(1);
    else
        fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

    Result r;
    std::size_t written = 0;
    auto start = Clock::now();
    bool outOpen = readStdout, errOpen = true, killed = false;
    bool released = options.holdInput == 0;
    while (outOpen || errOpen) {
        auto now = Clock::now();
        if (!killed && now - start > runLimit) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (!released &&
            (r.out.size() >= options.holdInput || now - start >= holdLimit)) {
            released = true;
            r.outputFirst = r.out.size() >= options.holdInput;
        }
        if (released && in.fd[1] >= 0 && written == input.size())
            in.closeEnd(1);

        pollfd fds[3] = {{outOpen ? out.fd[0] : -1, POLLIN, 0},
                         {errOpen ? err.fd[0] : -1, POLLIN, 0},
                         {released ? in.fd[1] : -1, POLLOUT, 0}};
        if (poll(fds, 3, 100) < 0 && errno != EINTR)
            fail("poll");
        if (fds[0].revents)
            outOpen = drain(out.fd[0], r.out);
        if (fds[1].revents)
            errOpen = drain(err.fd[0], r.err);
        if (fds[2].revents & POLLOUT) {
            ssize_t n =
                write(in.fd[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
        } else if (fds[2].revents) {
            // The program closed its standard input: the rest is unread.
            in.closeEnd(1);
        }
    }
    in.closeEnd(1);

    int wstatus;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    if (options.measurePeak) {
        std::string figure;
        while (drain(peak.fd[0], figure)) {
        }
        r.peakKiB = std::atol(figure.c_str());
    }
    r.status =
        WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

// What wine itself does wrong now and then, whatever the program: such a
// run is run once more, and counted.  Both came from the process's heap
// on wine's fixed pages, which setarch -R keeps away (tests/CMakeLists.txt).
enum Fault { startFault, exitFault, noFault };

// glibc's loader, as the wine process ends after the program, finding its
// list of libraries broken; it then exits with 127.
const std::string loaderFailure =
    "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: "
    "Assertion `ns != LM_ID_BASE || i == nloaded' failed!\n";

Fault wineFault(const Result &r) {
    if (!windows())
        return noFault;
    // wine did not start the program: status 1 and not a byte on either
    // stream, which no run of these programs gives.
    if (r.status == 1 && r.out.empty() && r.err.empty())
        return startFault;
    if (r.status == 127 && r.err == loaderFailure)
        return exitFault;
    return noFault;
}

std::atomic<unsigned> runs, again[noFault];

// More runs again than this in one test process fail it: wine then fails
// too often for chance.
constexpr unsigned maxAgain = 3;

// After the tests, under wine, how many runs were run again and why.
class WineReport : public testing::Environment {
    void TearDown() override {
        if (!windows() || runs == 0)
            return;
        unsigned start = again[startFault], exit = again[exitFault];
        std::cout << "[ wine ] runs " << runs << "; run again " << start
                  << " that wine did not start (status 1, no output), " << exit
                  << " whose wine process failed as it ended "
                  << "(ld.so's _dl_fini, status 127)\n";
        EXPECT_LE(start + exit, maxAgain)
            << "more runs run again than wine's chance failures explain";
    }
};

[[maybe_unused]] testing::Environment *const wineReport =
    testing::AddGlobalTestEnvironment(new WineReport);

} // namespace

bool emulated() {
    return !emulator().empty();
}

bool windows() {
    return PROGRAM_CRLF;
}

bool node() {
    return PROGRAM_NODE;
}

Result run(const std::string &program, const std::string &input,
           const Options &options) {
    Result r = runOnce(program, input, options);
    ++runs;
    // Once: a second fault in a row fails the test, with wine's words.
    if (Fault f = wineFault(r); f != noFault) {
        ++again[f];
        r = runOnce(program, input, options);
    }
    if (windows()) {
        r.out = fromCrlf(r.out);
        r.err = fromCrlf(r.err);
    }
    return r;
}

std::string describe(const std::string &program, const std::string &input,
                     const Result &result) {
    return "program: " + program +
           "\nstdin:   " + testing::PrintToString(input) +
           "\nstatus:  " + std::to_string(result.status) +
           "\nstdout:  " + testing::PrintToString(result.out) +
           "\nstderr:  " + testing::PrintToString(result.err) + "\n";
}

} // namespace runner

namespace runner {

void expectRun(const std::string &program, const std::string &input,
               const std::string &expected, const Options &options) {
    Result r = run(program, input, options);
    // Non-fatal checks, so one run reports every mismatch.
    EXPECT_EQ(r.status, 0) << describe(program, input, r);
    EXPECT_EQ(r.err, "") << describe(program, input, r);
    EXPECT_EQ(r.out, expected) << describe(program, input, r);
}

Result runAfterPrompt(const std::string &program, const std::string &prompt,
                      const std::string &input) {
    Options hold;
    // The prompt must not be empty: with 0 nothing is held and outputFirst stays false.
    hold.holdInput = prompt.size();
    Result r = run(program, input, hold);
    EXPECT_TRUE(r.outputFirst) << describe(program, input, r);
    // outputFirst only counts bytes; this compares them.
    EXPECT_EQ(r.out.substr(0, prompt.size()), prompt);
    return r;
}

} // namespace runner
