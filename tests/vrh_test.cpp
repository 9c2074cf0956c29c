// vrh: the dialogue, the single-precision digits and the input policy.
#include "runner.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string vrh = vrh_PATH;
const std::string prompt =
    "Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n";

std::string output(const char *v0, const char *alfa, const char *s,
                   const char *h) {
    return prompt + "Teleso hozene rychlosti " + v0 + " m/s pod uhlem " + alfa +
           " stupnu doleti\ndo vzdalenosti " + s +
           " metru a dosahne maximalni vysky " + h + " metru.\n";
}

struct Case {
    const char *name;
    const char *input;
    const char *v0, *alfa; // as the first result line shows them
    const char *s, *h;     // distance and height fields
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Vrh : public testing::TestWithParam<Case> {};

TEST_P(Vrh, PrintsDistanceAndHeight) {
    const Case &c = GetParam();
    runner::expectRun(vrh, c.input, output(c.v0, c.alfa, c.s, c.h));
}

// What the stored floats give; the exact results are in the comments.
const std::array throws = {
    Case{"Diagonal", "10 45", "10", "45", "10.000000", "2.500000"},
    // Exact: 34.641016, 77.942286, 100000.000000 and 25000.000000.
    Case{"FloatDigits30", "20 30", "20", "30", "34.641014", "5.000000"},
    Case{"FloatDigits60", "30 60", "30", "60", "77.942284", "33.750000"},
    Case{"FloatDigitsFast", "1000 45", "1000", "45", "99999.992188",
         "25000.001953"},
    // 90 degrees as a float is just above pi/2: cos is a tiny negative.
    Case{"Vertical", "10 90", "10", "90", "-0.000001", "5.000000"},
    Case{"Horizontal", "10 0", "10", "0", "0.000000", "0.000000"},
    Case{"ZeroSpeed", "0 45", "0", "45", "0.000000", "0.000000"},
    // cos < 0 < sin: the zero distance keeps the sign of its factors.
    Case{"ZeroSpeedVertical", "0 90", "0", "90", "-0.000000", "0.000000"},
    Case{"NegativeAngle", "10 -45", "10", "-45", "-10.000000", "2.500000"},
    Case{"Backwards", "10 135", "10", "135", "-10.000000", "2.500000"},
    Case{"NegativeSpeed", "-10 45", "-10", "45", "10.000000", "2.500000"},
    Case{"LargestSpeed", "2147483647 45", "2147483647", "45",
         "461168574354948096.000000", "115292143588737024.000000"},
    Case{"SmallestSpeed", "-2147483648 45", "-2147483648", "45",
         "461168574354948096.000000", "115292143588737024.000000"},
    Case{"LargestSpeedVertical", "2147483647 90", "2147483647", "90",
         "-40316641280.000000", "230584304357343232.000000"},
};
INSTANTIATE_TEST_SUITE_P(Throws, Vrh, testing::ValuesIn(throws),
                         runner::ByName());

// How the read takes its two numbers.
const std::array layouts = {
    Case{"TwoLines", "10\n45\n", "10", "45", "10.000000", "2.500000"},
    Case{"TabsAndBlankLines", "\t10\n\n\t 45", "10", "45", "10.000000",
         "2.500000"},
    Case{"RestUnread", "10 45 30 60\n", "10", "45", "10.000000", "2.500000"},
    Case{"Signs", "+10 -45", "10", "-45", "-10.000000", "2.500000"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, Vrh, testing::ValuesIn(layouts),
                         runner::ByName());

// Input policy: a number not read is 0, one beyond 32 bits is clamped, and
// every input still gives both lines.
const std::array policy = {
    Case{"Empty", "", "0", "0", "0.000000", "0.000000"},
    Case{"SpeedOnly", "10\n", "10", "0", "0.000000", "0.000000"},
    Case{"Text", "deset 45\n", "0", "0", "0.000000", "0.000000"},
    Case{"TextForAngle", "10 x\n", "10", "0", "0.000000", "0.000000"},
    Case{"Comma", "10,45\n", "10", "0", "0.000000", "0.000000"},
    Case{"JustAboveRange", "2147483648 45", "2147483647", "45",
         "461168574354948096.000000", "115292143588737024.000000"},
    Case{"JustBelowRange", "-2147483649 45", "-2147483648", "45",
         "461168574354948096.000000", "115292143588737024.000000"},
    Case{"FarBeyond64Bits", "1000000000000000000000000 -99999999999999999999",
         "2147483647", "-2147483648", "312921043624787968.000000",
         "199981614401323008.000000"},
    Case{"BinaryBytes", "\x01\xff\x80", "0", "0", "0.000000", "0.000000"},
    // The angle is clamped by the same bounds as the speed.
    Case{"AngleJustAboveRange", "10 2147483648", "10", "2147483647",
         "-6.785394", "4.336410"},
    Case{"AngleJustBelowRange", "10 -2147483649", "10", "-2147483648",
         "6.785394", "4.336410"},
    Case{"FarBeyond64BitsReversed",
         "-1000000000000000000000000 99999999999999999999", "-2147483648",
         "2147483647", "-312921043624787968.000000",
         "199981614401323008.000000"},
};
INSTANTIATE_TEST_SUITE_P(Policy, Vrh, testing::ValuesIn(policy),
                         runner::ByName());

TEST(VrhInput, ThousandsOfDigitsClampToTheLimit) {
    runner::expectRun(vrh, std::string(5000, '9') + " 45",
                      output("2147483647", "45", "461168574354948096.000000",
                             "115292143588737024.000000"));
}

// Both lines as for empty input, then the failed read is reported.
TEST(VrhInput, ClosedStandardInput) {
    if (runner::windows())
        GTEST_SKIP() << "a closed descriptor is not a Windows stream failure";
    if (runner::node())
        GTEST_SKIP() << "node opens /dev/null on a closed standard stream "
                        "before the program starts";
    runner::Options closed;
    closed.closeStdin = true;
    runner::Result r = runner::run(vrh, "", closed);
    EXPECT_EQ(r.status, 1) << runner::describe(vrh, "", r);
    EXPECT_EQ(r.err, "vrh: chyba cteni standardniho vstupu: Bad file "
                     "descriptor\n")
        << runner::describe(vrh, "", r);
    EXPECT_EQ(r.out, output("0", "0", "0.000000", "0.000000"));
}

TEST(VrhPrompt, WrittenBeforeTheProgramWaitsForInput) {
    runner::Result r = runner::runAfterPrompt(vrh, prompt, "10 45\n");
    EXPECT_EQ(r.out, output("10", "45", "10.000000", "2.500000"));
}

} // namespace
