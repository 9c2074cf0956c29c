// Each reading program under valgrind's memcheck on incomplete input.  Only
// memory errors count here: valgrind emulates x87 arithmetic at double
// precision, so the digits it prints are not the programs' own.
#include "runner.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

bool haveValgrind() {
    return system("valgrind --version >/dev/null 2>&1") == 0;
}

TEST(Memcheck, IncompleteInput) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized build does not run under valgrind";
#endif
    if (runner::emulated())
        GTEST_SKIP() << "the programs run under an emulator";
    if (!haveValgrind())
        GTEST_SKIP() << "valgrind is not installed";
    runner::Options memcheck;
    memcheck.wrapper = {"valgrind", "-q", "--error-exitcode=99",
                        "--leak-check=full", "--track-origins=yes"};
    for (const char *program : {vrh_PATH, rootsolve_PATH, operace_PATH})
        for (const char *input : {"", "7", "7 x", "\xff"}) {
            runner::Result r = runner::run(program, input, memcheck);
            EXPECT_EQ(r.status, 0) << runner::describe(program, input, r);
            EXPECT_TRUE(r.err.empty()) << runner::describe(program, input, r);
        }
}

} // namespace
