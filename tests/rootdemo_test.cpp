// rootdemo: the same 57 bytes whatever its input and arguments.
#include "runner.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string rootdemo = rootdemo_PATH;
const std::string expected = "Rovnice 1x^2+1x+-2=0 ma koreny:\n"
                             "x1=1.000000\n"
                             "x2=-2.000000\n";

TEST(Rootdemo, ExactBytes) {
    ASSERT_EQ(expected.size(), 57u);
    runner::expectRun(rootdemo, "", expected);
}

TEST(Rootdemo, IgnoresInputAndArguments) {
    runner::Options closed, args;
    closed.closeStdin = true;
    args.args = {"1", "-3", "2", "--help"};
    runner::expectRun(rootdemo, "", expected, closed);
    runner::expectRun(rootdemo, "1 -3 2\nnapis\n", expected);
    runner::expectRun(rootdemo, "", expected, args);
}

// Standard input stays open and empty, like a terminal on which nothing
// is typed: the whole output must come without any input.
TEST(Rootdemo, NeverWaitsForInput) {
    runner::Result r = runner::runAfterPrompt(rootdemo, expected, "");
    EXPECT_EQ(r.out, expected);
}

} // namespace
