// rootsolve: the quadratic formula in float, its NaNs, infinities and
// wrapping, the prompt without a line end and the input policy.
#include "runner.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string rootsolve = rootsolve_PATH;
const std::string prompt = "Zadejte koeficienty a, b a c oddelene mezerou:";

std::string output(const std::string &equation, const char *x1,
                   const char *x2) {
    return prompt + "Kvadraticka rovnice " + equation +
           "=0 ma koreny:\nx1=" + x1 + "\nx2=" + x2 + "\n";
}

struct Case {
    const char *name;
    const char *input;
    const char *equation; // as printed, without "=0"
    const char *x1, *x2;
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Rootsolve : public testing::TestWithParam<Case> {};

TEST_P(Rootsolve, PrintsEquationAndRoots) {
    const Case &c = GetParam();
    runner::expectRun(rootsolve, c.input, output(c.equation, c.x1, c.x2));
}

const std::array equations = {
    // A negative coefficient follows the format's plus sign.
    Case{"RationalRoots", "1 -3 2", "1x^2+-3x+2", "2.000000", "1.000000"},
    Case{"IrrationalRoots", "1 1 -1", "1x^2+1x+-1", "0.618034", "-1.618034"},
    Case{"DoubleRootTwice", "1 2 1", "1x^2+2x+1", "-1.000000", "-1.000000"},
    Case{"NegativeA", "-1 2 3", "-1x^2+2x+3", "-1.000000", "3.000000"},
    // Exact: 999.999000.
    Case{"FloatRoot", "1 -1000 1", "1x^2+-1000x+1", "999.999023", "0.001000"},
    // x1 is exactly 1/128 = 0.0078125: the tie goes to the even digit.
    Case{"TieToEven", "128 -1 0", "128x^2+-1x+0", "0.007812", "0.000000"},
    Case{"NoRealRoots", "1 0 1", "1x^2+0x+1", "nan", "nan"},
    // a = 0: 0/0 is a NaN printed without sign, the rest signed infinities.
    Case{"LinearPositiveB", "0 2 3", "0x^2+2x+3", "nan", "-inf"},
    Case{"LinearNegativeB", "0 -2 3", "0x^2+-2x+3", "inf", "nan"},
    Case{"AllZero", "0 0 0", "0x^2+0x+0", "nan", "nan"},
    // d = 100020001 is stored as 100020000: no numerator is zero.
    Case{"LinearStoredD", "0 10001 5", "0x^2+10001x+5", "-inf", "-inf"},
    Case{"NegativeZero", "-1 0 0", "-1x^2+0x+0", "-0.000000", "-0.000000"},
    // d rounds to float: 16777217 -> 16777216 (a tie), 100019997 ->
    // 100020000, 2147395600 -> 2147395584.
    Case{"StoredDTie", "1 4097 2048", "1x^2+4097x+2048", "-0.500000",
         "-4096.500000"},
    Case{"StoredD", "1 10001 1", "1x^2+10001x+1", "-0.000025", "-10001.000000"},
    Case{"StoredDMissesZero", "1 46340 0", "1x^2+46340x+0", "-0.000086",
         "-46340.000000"},
    // b*b wraps: to a negative discriminant, then to 605032704.
    Case{"WrapNegative", "1 50000 1", "1x^2+50000x+1", "nan", "nan"},
    Case{"WrapPositive", "1 70000 1", "1x^2+70000x+1", "-22701.292969",
         "-47298.707031"},
    // -b stays -2147483648 and b*b wraps to 0.
    Case{"WrapNegation", "1 -2147483648 0", "1x^2+-2147483648x+0",
         "-1073741824.000000", "-1073741824.000000"},
    // 2*a wraps to 0.
    Case{"WrapDenominator", "-2147483648 1 0", "-2147483648x^2+1x+0", "nan",
         "-inf"},
};
INSTANTIATE_TEST_SUITE_P(Equations, Rootsolve, testing::ValuesIn(equations),
                         runner::ByName());

// How the read takes its three numbers, and the input policy: a number not
// read is 0, one beyond 32 bits is clamped.
const std::array inputs = {
    Case{"ThreeLinesFourthIgnored", "1\n-3\n2\n7\n", "1x^2+-3x+2", "2.000000",
         "1.000000"},
    Case{"Empty", "", "0x^2+0x+0", "nan", "nan"},
    Case{"TwoNumbers", "1 -3\n", "1x^2+-3x+0", "3.000000", "0.000000"},
    Case{"TextStopsTheRead", "1 x 2\n", "1x^2+0x+0", "0.000000", "0.000000"},
    Case{"Binary", "\x7f\x80\xff", "0x^2+0x+0", "nan", "nan"},
    Case{"ClampedHigh", "1 -99999999999 0", "1x^2+-2147483648x+0",
         "-1073741824.000000", "-1073741824.000000"},
    Case{"ClampedLow", "-2147483649 1 0", "-2147483648x^2+1x+0", "nan", "-inf"},
    // Each coefficient clamped both ways, just past its limit and far past.
    Case{"JustPastEach", "2147483648 -2147483649 2147483648",
         "2147483647x^2+-2147483648x+2147483647", "nan", "nan"},
    Case{"JustPastEachReversed", "-2147483649 2147483648 -2147483649",
         "-2147483648x^2+2147483647x+-2147483648", "-inf", "-inf"},
    Case{"FarPastEach",
         "99999999999999999999 -99999999999999999999 99999999999999999999",
         "2147483647x^2+-2147483648x+2147483647", "nan", "nan"},
    Case{"FarPastEachReversed",
         "-99999999999999999999 99999999999999999999 -99999999999999999999",
         "-2147483648x^2+2147483647x+-2147483648", "-inf", "-inf"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, Rootsolve, testing::ValuesIn(inputs),
                         runner::ByName());

// Without a line end the prompt would sit in the buffer while the program
// waits; from a pipe it stands directly before the equation line.
TEST(RootsolvePrompt, WrittenBeforeTheProgramWaitsForInput) {
    runner::Result r = runner::runAfterPrompt(rootsolve, prompt, "1 -3 2\n");
    EXPECT_EQ(r.out, output("1x^2+-3x+2", "2.000000", "1.000000"));
}

} // namespace
