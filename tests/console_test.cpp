// What every program shares at the console: a read or a write that fails is
// reported on standard error with status 1, a digit run of any length is
// read in the same memory as a short number, and what follows the numbers
// stays unread.
#include "runner.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

const std::string vrhZeros =
    "Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n"
    "Teleso hozene rychlosti 0 m/s pod uhlem 0 stupnu doleti\n"
    "do vzdalenosti 0.000000 metru a dosahne maximalni vysky 0.000000 metru.\n";
const std::string rootsolveZeros =
    "Zadejte koeficienty a, b a c oddelene mezerou:"
    "Kvadraticka rovnice 0x^2+0x+0=0 ma koreny:\nx1=nan\nx2=nan\n";
const std::string operaceZeros = "Zadejte hodnoty a a b oddelene mezerou:\n"
                                 "0+0=0\n0-0=0\n0*0=0\n0/0=nan\n";
const std::string rootdemoLines = "Rovnice 1x^2+1x+-2=0 ma koreny:\n"
                                  "x1=1.000000\n"
                                  "x2=-2.000000\n";

enum class Setup {
    FullDevice,     // standard output /dev/full
    ClosedOutput,   // standard output closed
    BrokenPipe,     // standard output a pipe nobody reads, SIGPIPE ignored
    BrokenPipeKill, // the same with SIGPIPE's default action
    Directory,      // standard input "/"
    ClosedInput,    // standard input closed
    WriteOnlyInput, // standard input open for writing only
    BothFail,       // standard input "/" and standard output /dev/full
};

runner::Options options(Setup setup) {
    runner::Options o;
    switch (setup) {
    case Setup::FullDevice:
        o.stdoutPath = "/dev/full";
        break;
    case Setup::ClosedOutput:
        o.closeStdout = true;
        break;
    case Setup::BrokenPipe:
        o.brokenStdout = true;
        o.ignoreSigpipe = true;
        break;
    case Setup::BrokenPipeKill:
        o.brokenStdout = true;
        break;
    case Setup::Directory:
        o.stdinPath = "/";
        break;
    case Setup::ClosedInput:
        o.closeStdin = true;
        break;
    case Setup::WriteOnlyInput:
        o.stdinPath = "/dev/null";
        o.stdinWriteOnly = true;
        break;
    case Setup::BothFail:
        o.stdinPath = "/";
        o.stdoutPath = "/dev/full";
        break;
    }
    return o;
}

struct Failure {
    const char *name;
    const char *program;
    Setup setup;
    const std::string &out; // what reaches standard output, if anything
    const char *err;
    int status;
};

const std::string none;

// Failure messages name the row rather than dump its bytes.
void PrintTo(const Failure &f, std::ostream *os) {
    *os << f.name;
}

class Failures : public testing::TestWithParam<Failure> {};

// The input is typical, so that only the stream makes the difference.
TEST_P(Failures, ReportedOnStandardError) {
    const Failure &f = GetParam();
    if (runner::windows() && f.setup != Setup::FullDevice &&
        f.setup != Setup::ClosedOutput)
        GTEST_SKIP() << "a POSIX stream failure, which Windows has not";
    if (runner::node() &&
        (f.setup == Setup::ClosedInput || f.setup == Setup::ClosedOutput))
        GTEST_SKIP() << "node opens /dev/null on a closed standard stream "
                        "before the program starts";
    if (runner::node() && f.setup == Setup::BrokenPipeKill)
        GTEST_SKIP() << "node ignores SIGPIPE, so the program gets the "
                        "write's error instead of the signal";
    runner::Result r = runner::run(f.program, "1 2 3\n", options(f.setup));
    const std::string why = runner::describe(f.program, "1 2 3\n", r);
    EXPECT_EQ(r.status, f.status) << why;
    EXPECT_EQ(r.err, f.err) << why;
    EXPECT_EQ(r.out, f.out) << why;
}

const std::array failures = {
    Failure{"VrhFullDevice", vrh_PATH, Setup::FullDevice, none,
            "vrh: chyba zapisu na standardni vystup: No space left on device\n",
            1},
    Failure{"VrhClosedOutput", vrh_PATH, Setup::ClosedOutput, none,
            "vrh: chyba zapisu na standardni vystup: Bad file descriptor\n", 1},
    Failure{"VrhDirectory", vrh_PATH, Setup::Directory, vrhZeros,
            "vrh: chyba cteni standardniho vstupu: Is a directory\n", 1},
    Failure{"VrhClosedInput", vrh_PATH, Setup::ClosedInput, vrhZeros,
            "vrh: chyba cteni standardniho vstupu: Bad file descriptor\n", 1},

    Failure{"RootsolveFullDevice", rootsolve_PATH, Setup::FullDevice, none,
            "rootsolve: chyba zapisu na standardni vystup: "
            "No space left on device\n",
            1},
    Failure{"RootsolveClosedOutput", rootsolve_PATH, Setup::ClosedOutput, none,
            "rootsolve: chyba zapisu na standardni vystup: "
            "Bad file descriptor\n",
            1},
    Failure{"RootsolveDirectory", rootsolve_PATH, Setup::Directory,
            rootsolveZeros,
            "rootsolve: chyba cteni standardniho vstupu: Is a directory\n", 1},
    Failure{"RootsolveClosedInput", rootsolve_PATH, Setup::ClosedInput,
            rootsolveZeros,
            "rootsolve: chyba cteni standardniho vstupu: "
            "Bad file descriptor\n",
            1},

    Failure{"OperaceFullDevice", operace_PATH, Setup::FullDevice, none,
            "operace: chyba zapisu na standardni vystup: "
            "No space left on device\n",
            1},
    Failure{"OperaceClosedOutput", operace_PATH, Setup::ClosedOutput, none,
            "operace: chyba zapisu na standardni vystup: "
            "Bad file descriptor\n",
            1},
    Failure{"OperaceDirectory", operace_PATH, Setup::Directory, operaceZeros,
            "operace: chyba cteni standardniho vstupu: Is a directory\n", 1},
    Failure{
        "OperaceClosedInput", operace_PATH, Setup::ClosedInput, operaceZeros,
        "operace: chyba cteni standardniho vstupu: Bad file descriptor\n", 1},

    // rootdemo never reads, so it cannot notice its input.
    Failure{"RootdemoFullDevice", rootdemo_PATH, Setup::FullDevice, none,
            "rootdemo: chyba zapisu na standardni vystup: "
            "No space left on device\n",
            1},
    Failure{"RootdemoClosedOutput", rootdemo_PATH, Setup::ClosedOutput, none,
            "rootdemo: chyba zapisu na standardni vystup: "
            "Bad file descriptor\n",
            1},
    Failure{"RootdemoDirectory", rootdemo_PATH, Setup::Directory, rootdemoLines,
            "", 0},
    Failure{"RootdemoClosedInput", rootdemo_PATH, Setup::ClosedInput,
            rootdemoLines, "", 0},

    // A pipe whose reader has gone: reported when SIGPIPE is ignored, else
    // the signal ends the program at the prompt, as it ends any tool.
    Failure{"VrhBrokenPipe", vrh_PATH, Setup::BrokenPipe, none,
            "vrh: chyba zapisu na standardni vystup: Broken pipe\n", 1},
    Failure{"RootdemoBrokenPipe", rootdemo_PATH, Setup::BrokenPipe, none,
            "rootdemo: chyba zapisu na standardni vystup: Broken pipe\n", 1},
    Failure{"VrhBrokenPipeKilled", vrh_PATH, Setup::BrokenPipeKill, none, "",
            128 + 13},
    Failure{"OperaceWriteOnlyInput", operace_PATH, Setup::WriteOnlyInput,
            operaceZeros,
            "operace: chyba cteni standardniho vstupu: Bad file descriptor\n",
            1},
    // One line for each stream, the read first.
    Failure{"RootsolveBothFail", rootsolve_PATH, Setup::BothFail, none,
            "rootsolve: chyba cteni standardniho vstupu: Is a directory\n"
            "rootsolve: chyba zapisu na standardni vystup: "
            "No space left on device\n",
            1},
};
INSTANTIATE_TEST_SUITE_P(Streams, Failures, testing::ValuesIn(failures),
                         runner::ByName());

// A digit run far longer than any buffer, then the next number: the run is
// clamped and the next number read, in the memory that a short input takes.
struct LongRun {
    const char *name;
    const char *program;
    const char *sign;  // before the digit run
    const char *after; // the numbers after it
    const char *shortInput;
    std::string out;
};

void PrintTo(const LongRun &l, std::ostream *os) {
    *os << l.name;
}

class LongDigitRun : public testing::TestWithParam<LongRun> {
  protected:
    // Tens of megabytes: far beyond any buffer, quick to pipe through.
    static constexpr std::size_t digits = 30'000'000;

    // Runs the long and the short input under the same options.
    void check(runner::Options o) {
        const LongRun &l = GetParam();
        o.measurePeak = true;

        // The resident set varies by some pages from run to run (the kernel
        // maps pages of the shared libraries around each fault), so the
        // short input's peak is the highest of three, and the long run gets
        // three attempts; a reader that grows with its input misses by the
        // size of the run every time.
        long shortPeak = 0;
        for (int i = 0; i < 3; ++i) {
            runner::Result r = runner::run(l.program, l.shortInput, o);
            ASSERT_EQ(r.status, 0)
                << runner::describe(l.program, l.shortInput, r);
            shortPeak = std::max(shortPeak, r.peakKiB);
        }
        ASSERT_GT(shortPeak, 0);
        // Under node the peak is mostly node's own, and its heap grows by
        // some megabytes (more with older versions) while the program reads
        // tens of megabytes through it; a reader that keeps the run still
        // needs its whole size more.
        const long bound = runner::node()
                               ? shortPeak + static_cast<long>(digits / 2048)
                               : shortPeak * 11 / 10;

        const std::string input =
            l.sign + std::string(digits, '7') + l.after + "\n";
        runner::Result longRun;
        for (int attempt = 0; attempt < 3; ++attempt) {
            longRun = runner::run(l.program, input, o);
            if (longRun.peakKiB <= bound)
                break;
        }
        const std::string why = runner::describe(
            l.program, l.sign + std::string("7...7") + l.after, longRun);
        EXPECT_EQ(longRun.status, 0) << why;
        EXPECT_EQ(longRun.err, "") << why;
        EXPECT_EQ(longRun.out, l.out) << why;
        EXPECT_LE(longRun.peakKiB, bound)
            << "peak KiB with the long run " << longRun.peakKiB
            << ", with short input " << shortPeak;
    }
};

TEST_P(LongDigitRun, ClampedInBoundedMemory) {
    check({});
}

TEST_P(LongDigitRun, ClampedUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space "
                    "for its shadow memory, so the program cannot start "
                    "under a 20 MB address-space limit";
#endif
    if (runner::emulated())
        GTEST_SKIP() << "an emulator needs more address space than the "
                        "limit allows";
    runner::Options limited;
    limited.wrapper = {"sh", "-c", "ulimit -v 20000 && exec \"$0\" \"$@\""};
    check(limited);
}

const std::array longRuns = {
    LongRun{"Vrh", vrh_PATH, "", " 45", "7 45",
            "Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n"
            "Teleso hozene rychlosti 2147483647 m/s pod uhlem 45 stupnu "
            "doleti\ndo vzdalenosti 461168574354948096.000000 metru a "
            "dosahne maximalni vysky 115292143588737024.000000 metru.\n"},
    LongRun{"Rootsolve", rootsolve_PATH, "1 +", " 0", "1 7 0",
            "Zadejte koeficienty a, b a c oddelene mezerou:"
            "Kvadraticka rovnice 1x^2+2147483647x+0=0 ma koreny:\n"
            "x1=-1073741824.000000\nx2=-1073741824.000000\n"},
    LongRun{"Operace", operace_PATH, "-", " 5", "-7 5",
            "Zadejte hodnoty a a b oddelene mezerou:\n"
            "-2147483648+5=-2147483643\n-2147483648-5=2147483643\n"
            "-2147483648*5=-2147483648\n-2147483648/5=-429496736.000000\n"},
};
INSTANTIATE_TEST_SUITE_P(Programs, LongDigitRun, testing::ValuesIn(longRuns),
                         runner::ByName());

// A file in the temporary folder, removed with the object; fd stays open
// for reading and writing.
struct TempFile {
    std::string path = testing::TempDir() + "console_test.XXXXXX";
    int fd;
    explicit TempFile(const std::string &content = "") {
        fd = mkstemp(path.data());
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        lseek(fd, 0, SEEK_SET);
    }
    ~TempFile() {
        close(fd);
        unlink(path.c_str());
    }
    // From the descriptor's offset to the end of the file.
    std::string rest() const {
        std::string r;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            r.append(buf, static_cast<std::size_t>(n));
        return r;
    }
};

// What a program leaves unread in a file given as standard input, as
// "(operace; cat) < file" shows it: glibc sets the offset back to what the
// program consumed when it exits.
struct Rest {
    const char *name;
    const char *program;
    const char *input;
    const char *rest;
};

void PrintTo(const Rest &r, std::ostream *os) {
    *os << r.name;
}

class UnreadRest : public testing::TestWithParam<Rest> {};

TEST_P(UnreadRest, StaysInTheFile) {
    if (runner::windows())
        GTEST_SKIP() << "the Windows C library (under wine at least) "
                        "leaves the offset of standard input where its "
                        "buffered read ended";
    const Rest &c = GetParam();
    if (runner::node() && std::string(c.rest) != c.input)
        GTEST_SKIP() << "node has no call that sets a descriptor's offset, so "
                        "the C library's seek back to what it consumed "
                        "cannot reach the file";
    TempFile file(c.input);
    runner::Options o;
    o.stdinFd = file.fd;
    runner::Result r = runner::run(c.program, "", o);
    const std::string why = runner::describe(c.program, c.input, r);
    EXPECT_EQ(r.status, 0) << why;
    EXPECT_EQ(r.err, "") << why;
    EXPECT_EQ(file.rest(), c.rest) << why;
}

const std::array rests = {
    // The line end that ends the last number, and all after it.
    Rest{"AfterTheLastNumber", operace_PATH, "7 2\n9\n", "\n9\n"},
    // The character that ends a number stays, white space or not.
    Rest{"EndedByALetter", operace_PATH, "7 2x 9\n", "x 9\n"},
    Rest{"EndedByASign", rootsolve_PATH, "1 -3 2-7\n", "-7\n"},
    // An item that is not a number ends the read and is left whole.
    Rest{"NotANumber", operace_PATH, "7 x2 9\n", "x2 9\n"},
    Rest{"NotANumberFirst", vrh_PATH, " \tdvacet 30\n", "dvacet 30\n"},
    Rest{"NothingRead", rootdemo_PATH, "1 2 3\n", "1 2 3\n"},
};
INSTANTIATE_TEST_SUITE_P(Programs, UnreadRest, testing::ValuesIn(rests),
                         runner::ByName());

// Write failures that only some of the writes see, or only the close, as
// an NFS or FUSE file gives them: made to happen by strace's fault
// injection into the system calls on the program's standard output.
enum class Output {
    File,       // a regular file
    FullDevice, // /dev/full, whose every write fails with ENOSPC
    Terminal,   // a pseudo-terminal, which stdio would buffer by lines
};

struct Injection {
    const char *name;
    Output output;
    const char *call;   // the system call that fails
    const char *inject; // strace's -e inject= for it
};

struct Program {
    const char *name;
    const char *path;
};

void PrintTo(const Injection &i, std::ostream *os) {
    *os << i.name;
}

void PrintTo(const Program &p, std::ostream *os) {
    *os << p.name;
}

// strace runs and may trace its child here: ptrace may be refused (a
// container's seccomp filter), and strace may be missing.
bool straceWorks() {
    static const bool works =
        std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

class InjectedFailures
    : public testing::TestWithParam<std::tuple<Injection, Program>> {};

TEST_P(InjectedFailures, ReportedWithTheFirstReason) {
    if (runner::windows())
        GTEST_SKIP() << "strace injects into Linux system calls, and wine "
                        "makes a Windows program's writes its own way";
    if (!straceWorks())
        GTEST_SKIP() << "strace is missing or may not trace here "
                        "(bash .ci/deps installs it)";
    const auto &[injection, program] = GetParam();
    if (runner::node() && injection.call == std::string("close"))
        GTEST_SKIP() << "emscripten's C library leaves descriptor 1 open when "
                        "the program closes standard output; the runtime "
                        "closes it after the program has ended";

    TempFile file;
    int terminal = -1;
    std::string path = file.path;
    if (injection.output == Output::FullDevice) {
        path = "/dev/full";
    } else if (injection.output == Output::Terminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0)
            GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        path = ptsname(terminal);
    }

    runner::Options o;
    o.stdoutPath = path;
    // strace's own output goes nowhere; -P takes the file's real path.
    // Under an emulator it traces the emulator, whose system calls are the
    // program's.
    const std::string call = injection.call;
    const std::string trace = "trace=" + call;
    const std::string inject = "inject=" + call + ":" + injection.inject;
    o.wrapper = {"strace", "-o",  "/dev/null", "-P",  path,
                 "-e",     trace, "-e",        inject};
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer stops the program with ptrace, which a traced program
    // cannot.
    o.wrapper.insert(o.wrapper.begin() + 1,
                     {"-E", "ASAN_OPTIONS=detect_leaks=0"});
#endif
    runner::Result r = runner::run(program.path, "1 2 3\n", o);
    if (terminal >= 0)
        close(terminal);
    const std::string why = runner::describe(program.path, "1 2 3\n", r);
    EXPECT_EQ(r.status, 1) << why;
    // The C library's words for EIO: glibc's, or emscripten's (musl's).
    const char *eio = runner::node() ? "I/O error" : "Input/output error";
    EXPECT_EQ(r.err, std::string(program.name) +
                         ": chyba zapisu na standardni vystup: " + eio + "\n")
        << why;
}

const auto rowName = [](const auto &row) {
    const auto &[injection, program] = row.param;
    return std::string(injection.name) + "_" + program.name;
};

const std::array injections = {
    // The first write fails and the later ones succeed: only the stream's
    // error flag and the errno of that write tell of it.
    Injection{"FirstWrite", Output::File, "write", "error=EIO:when=1"},
    // EIO, then ENOSPC from the device: the first reason is given.
    Injection{"FirstWriteThenFull", Output::FullDevice, "write",
              "error=EIO:when=1"},
    // Every write succeeds and the close fails, as with a file system that
    // reports an error only there.
    Injection{"Close", Output::File, "close", "error=EIO"},
    // A terminal, where stdio would write each line from its printf.
    Injection{"TerminalFirstWrite", Output::Terminal, "write",
              "error=EIO:when=1"},
};
const std::array readers = {
    Program{"vrh", vrh_PATH},
    Program{"rootsolve", rootsolve_PATH},
    Program{"operace", operace_PATH},
};
const std::array programs = {readers[0], readers[1], readers[2],
                             Program{"rootdemo", rootdemo_PATH}};
INSTANTIATE_TEST_SUITE_P(Strace, InjectedFailures,
                         testing::Combine(testing::ValuesIn(injections),
                                          testing::ValuesIn(programs)),
                         rowName);

// The prompt reaches the terminal and every write after it fails.
const std::array afterPrompt = {
    Injection{"TerminalAfterThePrompt", Output::Terminal, "write",
              "error=EIO:when=2+"},
};
INSTANTIATE_TEST_SUITE_P(StraceAfterPrompt, InjectedFailures,
                         testing::Combine(testing::ValuesIn(afterPrompt),
                                          testing::ValuesIn(readers)),
                         rowName);

} // namespace
