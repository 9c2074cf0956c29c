// Each reading program against the exact model, byte for byte, on boundary
// integers crossed with each other and on seeded random inputs.
//
// DIFF_SEED sets the seed and DIFF_COUNT the random cases per range, for
// long runs; a failure prints the seed that reproduces it.
#include "model.hpp"
#include "runner.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Under an emulator a run costs some 30 times more: fewer random cases.
constexpr unsigned long defaultCount = 1500, emulatedCount = 100;

unsigned long fromEnv(const char *name, unsigned long fallback) {
    const char *s = std::getenv(name);
    return s && *s ? std::strtoul(s, nullptr, 0) : fallback;
}

const unsigned long seed = fromEnv("DIFF_SEED", 20261222);
const unsigned long count =
    fromEnv("DIFF_COUNT", runner::emulated() ? emulatedCount : defaultCount);

struct Sample {
    std::string input;
    std::string expected;
};

// Runs the samples on a pool of threads; reports the first few mismatches.
void compare(const std::string &program, const std::vector<Sample> &samples) {
    std::atomic<std::size_t> next{0}, ran{0}, failed{0};
    std::mutex lock;
    std::vector<std::string> reports;
    auto work = [&] {
        for (std::size_t i; (i = next++) < samples.size();) {
            const Sample &s = samples[i];
            runner::Result r = runner::run(program, s.input);
            ++ran;
            if (r.status == 0 && r.err.empty() && r.out == s.expected)
                continue;
            ++failed;
            std::lock_guard<std::mutex> hold(lock);
            if (reports.size() < 5)
                reports.push_back(
                    runner::describe(program, s.input, r) +
                    "model:   " + testing::PrintToString(s.expected) + "\n");
        }
    };
    std::vector<std::thread> pool(
        std::max(2u, std::thread::hardware_concurrency()));
    for (auto &t : pool)
        t = std::thread(work);
    for (auto &t : pool)
        t.join();

    std::cout << "[ differential ] " << ran << " runs of " << program
              << ", seed " << seed << "\n";
    // A test that ran nothing proves nothing.
    EXPECT_EQ(ran, samples.size());
    EXPECT_GT(samples.size(), 0u);
    std::string all;
    for (auto &r : reports)
        all += r + "\n";
    EXPECT_EQ(failed, 0u) << failed << " of " << samples.size()
                          << " runs differ (DIFF_SEED=" << seed
                          << " reproduces them); the first:\n"
                          << all;
}

// Integers where rounding, wrapping or a special value lives.
const std::vector<int> boundaries = {
    0,     1,     -1,      2,          -2,       5,        10,        45,
    90,    180,   -90,     360,        16777215, 16777216, 16777217,  -16777217,
    46340, 46341, 1 << 30, -(1 << 30), INT_MAX,  INT_MIN,  123456789, 128};

// A smaller set for crossing three coefficients.
const std::vector<int> fewBoundaries = {
    0,     1,     -1,    2,        -2,      128,     4097,
    10001, 46340, 46341, 16777217, 1 << 30, INT_MAX, INT_MIN};

using Draw = std::function<int(std::mt19937_64 &)>;

Draw uniform(int lo, int hi) {
    return [lo, hi](std::mt19937_64 &g) {
        return std::uniform_int_distribution<int>(lo, hi)(g);
    };
}

// Bit patterns as in floating-point conformance suites: single bits, runs
// of ones from either end, all ones but one, and sums or masks of those.
int pattern(std::mt19937_64 &g) {
    auto one = [&g]() -> std::uint32_t {
        unsigned k = std::uniform_int_distribution<unsigned>(0, 31)(g);
        switch (std::uniform_int_distribution<int>(0, 4)(g)) {
        case 0:
            return 1u << k;
        case 1:
            return (1u << k) - 1;
        case 2:
            return ~0u << k;
        case 3:
            return ~(1u << k);
        default:
            return 0;
        }
    };
    std::uint32_t x = one();
    switch (std::uniform_int_distribution<int>(0, 2)(g)) {
    case 0:
        x += one();
        break;
    case 1:
        x &= one();
        break;
    default:
        break;
    }
    return static_cast<int>(x);
}

std::mt19937_64 generator(const char *program) {
    std::seed_seq s{
        seed, static_cast<unsigned long>(std::hash<std::string>{}(program))};
    return std::mt19937_64(s);
}

std::string line(std::initializer_list<int> numbers) {
    std::string s;
    for (int n : numbers)
        s.append(s.empty() ? "" : " ").append(std::to_string(n));
    return s + "\n";
}

// The model's own "%f", checked against known digits rather than printf.
TEST(Model, Fixed) {
    const struct {
        float x;
        const char *printed;
    } cases[] = {
        {0.0078125f, "0.007812"}, // exactly 1/128: a tie, to the even digit
        {0.0234375f, "0.023438"}, // exactly 3/128: a tie, to the even digit
        {-0.0f, "-0.000000"},
        {-1e-7f, "-0.000000"}, // negative, zero at six decimals
        {33333.332031f, "33333.332031"},
        {1152921504606846976.0f, "1152921504606846976.000000"}, // 2^60
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(model::fixed(c.x), c.printed);
}

// Inputs where evaluating one statement at another precision than 64 bits
// stores another float, so the printed line differs.  Random draws almost
// never meet them; each row was constructed from its condition.
//
// Narrower, double at 53 bits:
// - alfaR: pi at 53 bits; among all 2^32 angles only ±602268683,
//   ±1204537366 and ±1367586143.
// - v0x, v0y: cos(alfaR)·v0 or sin(alfaR)·v0 rounded to 53 bits lands on a
//   float tie and goes to the even neighbour, while 64 bits keep it off the
//   tie.
// - rootsolve's x1 and x2: the quotient lies within 2^-53 of a float tie,
//   and the 53-bit and the 64-bit rounding of -b ± sqrt(d) put it on
//   different sides.
// Wider, 113 bits (long double on aarch64): v0x or v0y rounded to 64 bits
// lands exactly on a float tie, the even neighbour; the exact product (at
// most 85 bits) lies on the odd side of it.
//
// No other statement can differ in double.  t and operace's quotient are
// one division of two floats (10 is one), rounded the same at 53 bits as
// at 64, since 53 >= 2·24 + 2.  In h both products are exact in 53 bits
// (48 and 51 bits), and so is their difference, t·(v0y - 5t), at most 52
// bits since t is v0y/10 rounded.  s doubles v0x exactly, and its product
// has 48 bits.  rootsolve's d is an integer rounded once to float.
struct ExtendedOnly {
    int v0, alfa;
    const char *secondLine;
};

const ExtendedOnly extendedOnly[] = {
    // alfaR, double.
    {10, 602268683,
     "do vzdalenosti -1.958739 metru a dosahne maximalni vysky 0.048427 "
     "metru.\n"},
    {1000, 602268683,
     "do vzdalenosti -19587.390625 metru a dosahne maximalni vysky "
     "484.272766 metru.\n"},
    {10, -1204537366,
     "do vzdalenosti 3.841593 metru a dosahne maximalni vysky 0.191833 "
     "metru.\n"},
    {1000, -1204537366,
     "do vzdalenosti 38415.929688 metru a dosahne maximalni vysky "
     "1918.329590 metru.\n"},
    {10, 1367586143,
     "do vzdalenosti 6.506623 metru a dosahne maximalni vysky 0.601582 "
     "metru.\n"},
    {1000, 1367586143,
     "do vzdalenosti 65066.234375 metru a dosahne maximalni vysky "
     "6015.821289 metru.\n"},
    // v0x, double.
    {13531907, 90,
     "do vzdalenosti -1600820.375000 metru a dosahne maximalni vysky "
     "9155625615360.000000 metru.\n"},
    {572621325, 1,
     "do vzdalenosti 1144337664573440.000000 metru a dosahne maximalni "
     "vysky 4993621950464.000000 metru.\n"},
    // v0y, double.
    {28586951, 5,
     "do vzdalenosti 14190766981120.000000 metru a dosahne maximalni vysky "
     "310382788608.000000 metru.\n"},
    {37707277, 1,
     "do vzdalenosti 4962144747520.000000 metru a dosahne maximalni vysky "
     "21653641216.000000 metru.\n"},
    // v0x, 113 bits.
    {7099775, 1992,
     "do vzdalenosti 2050242772992.000000 metru a dosahne maximalni vysky "
     "108948914176.000000 metru.\n"},
    {-1444679297, 794,
     "do vzdalenosti 110599462321127424.000000 metru a dosahne maximalni "
     "vysky 96426431021580288.000000 metru.\n"},
    // v0y, 113 bits.
    {698388113, 1280,
     "do vzdalenosti 31351657090514944.000000 metru a dosahne maximalni "
     "vysky 2852761569853440.000000 metru.\n"},
    {1379944947, 1575,
     "do vzdalenosti -190424813951516672.000000 metru a dosahne maximalni "
     "vysky 47606229257682944.000000 metru.\n"},
};

bool endsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() &&
           s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// vrh's printed digits rest on sin and cos of the C library, and the model
// takes them from this build's; a Windows C library computes them with the
// x87 fsin and fcos, which round otherwise now and then (13531907 at 90
// degrees prints -1600820.625000 there), as the numeric model allows.
const char *const windowsTrig = "sin and cos are the target C library's own";

TEST(Differential, VrhWhereNarrowerOrWiderDiffers) {
    if (runner::windows())
        GTEST_SKIP() << windowsTrig;
    for (const auto &c : extendedOnly) {
        std::string in = line({c.v0, c.alfa});
        runner::Result r = runner::run(vrh_PATH, in);
        EXPECT_TRUE(endsWith(r.out, c.secondLine))
            << runner::describe(vrh_PATH, in, r);
        EXPECT_TRUE(endsWith(model::vrh(c.v0, c.alfa), c.secondLine))
            << "model: " << model::vrh(c.v0, c.alfa);
    }
}

// rootsolve, double: the first two rows change x1, the others x2.  A
// negative a, as in the last row, swaps the roles of x1 and x2.
struct RootsolveExtendedOnly {
    int a, b, c;
    const char *roots; // the two result lines
};

const RootsolveExtendedOnly rootsolveExtendedOnly[] = {
    {667, -3132, 3291, "x1=3.108257\nx2=1.587396\n"},
    {197, -3642, -278, "x1=18.563330\nx2=-0.076019\n"},
    {163, 4726, -483, "x1=0.101843\nx2=-29.095709\n"},
    {-667, 3132, -3291, "x1=1.587396\nx2=3.108257\n"},
};

TEST(Differential, RootsolveWhereDoubleDiffers) {
    for (const auto &c : rootsolveExtendedOnly) {
        std::string in = line({c.a, c.b, c.c});
        runner::Result r = runner::run(rootsolve_PATH, in);
        EXPECT_TRUE(endsWith(r.out, c.roots))
            << runner::describe(rootsolve_PATH, in, r);
        EXPECT_TRUE(endsWith(model::rootsolve(c.a, c.b, c.c), c.roots))
            << "model: " << model::rootsolve(c.a, c.b, c.c);
    }
}

// Samples for a program that reads two numbers: the boundaries crossed
// with each other, then count draws from each pair of ranges.
using Ranges = std::initializer_list<std::pair<Draw, Draw>>;

std::vector<Sample> twoNumbers(const char *program,
                               std::string (*expected)(int, int),
                               Ranges ranges) {
    std::vector<Sample> samples;
    auto add = [&](int x, int y) {
        samples.push_back({line({x, y}), expected(x, y)});
    };
    for (int x : boundaries)
        for (int y : boundaries)
            add(x, y);
    auto g = generator(program);
    for (auto &[first, second] : ranges)
        for (unsigned long i = 0; i < count; ++i) {
            int x = first(g);
            add(x, second(g));
        }
    return samples;
}

TEST(Differential, Vrh) {
    if (runner::windows())
        GTEST_SKIP() << windowsTrig;
    compare(vrh_PATH,
            twoNumbers("vrh", model::vrh,
                       {{uniform(-100, 100), uniform(-720, 720)},
                        {uniform(-5000, 5000), uniform(-5000, 5000)},
                        {uniform(INT_MIN, INT_MAX), uniform(INT_MIN, INT_MAX)},
                        {pattern, pattern}}));
}

TEST(Differential, Rootsolve) {
    std::vector<Sample> samples;
    auto add = [&](int a, int b, int c) {
        samples.push_back({line({a, b, c}), model::rootsolve(a, b, c)});
    };
    for (int a : fewBoundaries)
        for (int b : fewBoundaries)
            for (int c : fewBoundaries)
                add(a, b, c);
    auto g = generator("rootsolve");
    const Draw ranges[] = {uniform(-100, 100), uniform(-5000, 5000),
                           uniform(INT_MIN, INT_MAX), pattern};
    for (auto &draw : ranges)
        for (unsigned long i = 0; i < count; ++i) {
            int a = draw(g), b = draw(g);
            add(a, b, draw(g));
        }
    // Equations with integer roots r1 and r2: k(x - r1)(x - r2).
    for (unsigned long i = 0; i < count; ++i) {
        int k = uniform(1, 20)(g) * (uniform(0, 1)(g) ? 1 : -1);
        int r1 = uniform(-3000, 3000)(g), r2 = uniform(-3000, 3000)(g);
        add(k, -k * (r1 + r2), k * r1 * r2);
    }
    compare(rootsolve_PATH, samples);
}

TEST(Differential, Operace) {
    compare(operace_PATH,
            twoNumbers("operace", model::operace,
                       {{uniform(-100, 100), uniform(-100, 100)},
                        {uniform(-5000, 5000), uniform(-5000, 5000)},
                        {uniform(INT_MIN, INT_MAX), uniform(INT_MIN, INT_MAX)},
                        {pattern, pattern}}));
}

} // namespace
