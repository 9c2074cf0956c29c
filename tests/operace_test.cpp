// operace: wrapping integer lines, the float quotient and the input policy.
#include "runner.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string operace = operace_PATH;
const std::string prompt = "Zadejte hodnoty a a b oddelene mezerou:\n";

struct Case {
    const char *name;
    const char *input;
    const char *lines; // the four result lines
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Operace : public testing::TestWithParam<Case> {};

TEST_P(Operace, PrintsFourLines) {
    const Case &c = GetParam();
    runner::expectRun(operace, c.input, prompt + c.lines);
}

const std::array pairs = {
    Case{"Plain", "7 2", "7+2=9\n7-2=5\n7*2=14\n7/2=3.500000\n"},
    Case{"RoundsUp", "2 3", "2+3=5\n2-3=-1\n2*3=6\n2/3=0.666667\n"},
    // A negative operand follows the operator character directly.
    Case{"NegativeSecond", "7 -2",
         "7+-2=5\n7--2=9\n7*-2=-14\n7/-2=-3.500000\n"},
    Case{"NegativeFirst", "-7 2",
         "-7+2=-5\n-7-2=-9\n-7*2=-14\n-7/2=-3.500000\n"},
    // A zero divisor: signed infinities, and 0/0 printed without sign.
    Case{"PositiveByZero", "5 0", "5+0=5\n5-0=5\n5*0=0\n5/0=inf\n"},
    Case{"NegativeByZero", "-5 0", "-5+0=-5\n-5-0=-5\n-5*0=0\n-5/0=-inf\n"},
    Case{"ZeroByZero", "0 0", "0+0=0\n0-0=0\n0*0=0\n0/0=nan\n"},
    // Negative zero, and a negative quotient that is zero at six decimals.
    Case{"NegativeZero", "0 -5", "0+-5=-5\n0--5=5\n0*-5=0\n0/-5=-0.000000\n"},
    Case{"NegativeTiny", "1 -10000000",
         "1+-10000000=-9999999\n1--10000000=10000001\n"
         "1*-10000000=-10000000\n1/-10000000=-0.000000\n"},
    // 1/128 is exactly 0.0078125: the tie goes to the even digit.
    Case{"TieToEven", "1 128",
         "1+128=129\n1-128=-127\n1*128=128\n1/128=0.007812\n"},
    // The float quotient's decimals, not those of 100000/3.
    Case{"FloatQuotient", "100000 3",
         "100000+3=100003\n100000-3=99997\n100000*3=300000\n"
         "100000/3=33333.332031\n"},
    // The integer lines wrap modulo 2^32.
    Case{"ProductWraps", "100000 100000",
         "100000+100000=200000\n100000-100000=0\n"
         "100000*100000=1410065408\n100000/100000=1.000000\n"},
    Case{"ProductWrapsNegative", "46341 46341",
         "46341+46341=92682\n46341-46341=0\n46341*46341=-2147479015\n"
         "46341/46341=1.000000\n"},
    Case{"SumWraps", "2147483647 1",
         "2147483647+1=-2147483648\n2147483647-1=2147483646\n"
         "2147483647*1=2147483647\n2147483647/1=2147483648.000000\n"},
    Case{"MostNegativeByMinusOne", "-2147483648 -1",
         "-2147483648+-1=2147483647\n-2147483648--1=-2147483647\n"
         "-2147483648*-1=-2147483648\n-2147483648/-1=2147483648.000000\n"},
    // Each operand is rounded to float before the division.
    Case{"OperandRounded", "16777217 1",
         "16777217+1=16777218\n16777217-1=16777216\n16777217*1=16777217\n"
         "16777217/1=16777216.000000\n"},
    Case{"OperandRoundedThenDivided", "16777217 5",
         "16777217+5=16777222\n16777217-5=16777212\n16777217*5=83886085\n"
         "16777217/5=3355443.250000\n"},
};
INSTANTIATE_TEST_SUITE_P(Pairs, Operace, testing::ValuesIn(pairs),
                         runner::ByName());

// How the read takes its two numbers, and the input policy: a number not
// read is 0, one beyond 32 bits is clamped.
const std::array inputs = {
    Case{"TwoLinesRestIgnored", "7\n2\n9\n",
         "7+2=9\n7-2=5\n7*2=14\n7/2=3.500000\n"},
    Case{"Empty", "", "0+0=0\n0-0=0\n0*0=0\n0/0=nan\n"},
    Case{"OneNumber", "7", "7+0=7\n7-0=7\n7*0=0\n7/0=inf\n"},
    Case{"Text", "sedm dva", "0+0=0\n0-0=0\n0*0=0\n0/0=nan\n"},
    Case{"ClampedBoth", "99999999999 -99999999999",
         "2147483647+-2147483648=-1\n2147483647--2147483648=-1\n"
         "2147483647*-2147483648=-2147483648\n"
         "2147483647/-2147483648=-1.000000\n"},
    Case{"ClampedBothReversed", "-9999999999999999999999999 99999999999",
         "-2147483648+2147483647=-1\n-2147483648-2147483647=1\n"
         "-2147483648*2147483647=-2147483648\n"
         "-2147483648/2147483647=-1.000000\n"},
    Case{"JustPastBoth", "2147483648 -2147483649",
         "2147483647+-2147483648=-1\n2147483647--2147483648=-1\n"
         "2147483647*-2147483648=-2147483648\n"
         "2147483647/-2147483648=-1.000000\n"},
    Case{"JustPastBothReversed", "-2147483649 2147483648",
         "-2147483648+2147483647=-1\n-2147483648-2147483647=1\n"
         "-2147483648*2147483647=-2147483648\n"
         "-2147483648/2147483647=-1.000000\n"},
    // Past 2^64: a magnitude that wrapped there would come back small (1
    // and 0 here) and slip through a clamp made after the digits.
    Case{"PastTwoToThe64", "18446744073709551617 -18446744073709551616",
         "2147483647+-2147483648=-1\n2147483647--2147483648=-1\n"
         "2147483647*-2147483648=-2147483648\n"
         "2147483647/-2147483648=-1.000000\n"},
    // Leading zeros do not count towards the range.
    Case{"LeadingZeros",
         "-000000000000000000000002147483648 0000000000000000000000007",
         "-2147483648+7=-2147483641\n-2147483648-7=2147483641\n"
         "-2147483648*7=-2147483648\n-2147483648/7=-306783392.000000\n"},
    // Vertical tab, form feed and carriage return are white space too.
    Case{"OtherWhiteSpace", "\v7\f\r-2\r\n",
         "7+-2=5\n7--2=9\n7*-2=-14\n7/-2=-3.500000\n"},
    // The sign ends the first number and begins the second.
    Case{"SignEndsNumber", "5-3", "5+-3=2\n5--3=8\n5*-3=-15\n5/-3=-1.666667\n"},
    // A sign without digits is not a number: the read ends there.
    Case{"LoneSign", "+ 7 2", "0+0=0\n0-0=0\n0*0=0\n0/0=nan\n"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, Operace, testing::ValuesIn(inputs),
                         runner::ByName());

TEST(OperacePrompt, WrittenBeforeTheProgramWaitsForInput) {
    runner::Result r = runner::runAfterPrompt(operace, prompt, "7 2\n");
    EXPECT_EQ(r.out, prompt + "7+2=9\n7-2=5\n7*2=14\n7/2=3.500000\n");
}

} // namespace
