// What every program shares at the console: a read or a write that fails is
// reported on standard error with status 1, and a digit run of any length
// is read in the same memory as a short number.
#include "runner.hpp"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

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
    limited.wrapper = {"sh", "-c", "ulimit -v 20000 && exec \"$0\""};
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

} // namespace
