// The extended type bit for bit against MPFR at 64 bits, in the x87
// exponent range with its denormals, and against the x87 unit itself where
// the build has one: every operation, the rounding to float and the exact
// conversions, on boundary operands crossed with each other and on seeded
// random ones drawn from bit patterns.
//
// EXT_SEED sets the seed and EXT_COUNT the random cases per operation, for
// long runs; a failure prints the seed that reproduces it.
#include "numbers/ext.hpp"

#include <array>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <mpfr.h>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define EXT_X87 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define EXT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXT_SANITIZED 1
#endif
#endif

namespace {

using numbers::ext;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

// The sanitizers slow each case some twentyfold: a twentieth of the cases.
#ifdef EXT_SANITIZED
constexpr u64 defaultCount = 200000;
#else
constexpr u64 defaultCount = 4000000;
#endif

u64 fromEnv(const char *name, u64 fallback) {
    const char *s = std::getenv(name);
    return s && *s ? std::strtoull(s, nullptr, 0) : fallback;
}

const u64 seed = fromEnv("EXT_SEED", 20261222);
const u64 count = fromEnv("EXT_COUNT", defaultCount);

// ---- Values as bits ----

struct Bits {
    std::uint16_t se;
    u64 sig;
    bool operator==(const Bits &) const = default;
};

Bits bitsOf(ext x) {
    return {x.signExponent(), x.significand()};
}
ext extOf(Bits b) {
    return ext::fromBits(b.se, b.sig);
}
bool isNaN(Bits b) {
    return (b.se & 0x7FFF) == 0x7FFF && (b.sig << 1) != 0;
}

std::string hex(Bits b) {
    char s[32];
    std::snprintf(s, sizeof s, "%04X:%016" PRIX64, b.se, b.sig);
    return s;
}
std::string hex(u32 f) {
    char s[16];
    std::snprintf(s, sizeof s, "%08" PRIX32, f);
    return s;
}

// The encoding the type keeps: the integer bit set exactly for a nonzero
// exponent.
Bits canonical(bool sign, int exp, u64 sig) {
    if (exp == 0) {
        sig &= ~(u64{1} << 63);
    } else {
        sig |= u64{1} << 63;
    }
    return {static_cast<std::uint16_t>((sign ? 0x8000 : 0) | exp), sig};
}

// ---- The operations ----

enum class Op { add, subtract, multiply, divide };

struct OpRow {
    const char *name;
    Op op;
    char symbol;
};

const std::array ops = {
    OpRow{"Add", Op::add, '+'},
    OpRow{"Subtract", Op::subtract, '-'},
    OpRow{"Multiply", Op::multiply, '*'},
    OpRow{"Divide", Op::divide, '/'},
};

void PrintTo(const OpRow &row, std::ostream *os) {
    *os << row.name;
}
struct ByName {
    std::string operator()(const testing::TestParamInfo<OpRow> &row) const {
        return row.param.name;
    }
};

Bits apply(Op op, Bits a, Bits b) {
    ext x = extOf(a), y = extOf(b);
    switch (op) {
    case Op::add:
        return bitsOf(x + y);
    case Op::subtract:
        return bitsOf(x - y);
    case Op::multiply:
        return bitsOf(x * y);
    case Op::divide:
        break;
    }
    return bitsOf(x / y);
}

// ---- MPFR at 64 bits in the x87 exponent range ----

// MPFR writes a value as m * 2^e with 1/2 <= |m| < 1: x87's smallest
// denormal 2^-16445 has e = -16444, its largest finite value e = 16384.
class X87Range {
  public:
    X87Range() : emin(mpfr_get_emin()), emax(mpfr_get_emax()) {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~X87Range() {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    X87Range(const X87Range &) = delete;
    X87Range &operator=(const X87Range &) = delete;

  private:
    mpfr_exp_t emin, emax;
};

class Mpfr {
  public:
    explicit Mpfr(mpfr_prec_t precision = 64) {
        mpfr_init2(v, precision);
    }
    ~Mpfr() {
        mpfr_clear(v);
    }
    Mpfr(const Mpfr &) = delete;
    Mpfr &operator=(const Mpfr &) = delete;
    mpfr_t v;
};

void setBits(mpfr_t m, Bits b) {
    bool sign = (b.se >> 15) != 0;
    int exp = b.se & 0x7FFF;
    if (exp == 0x7FFF) {
        if ((b.sig << 1) != 0) {
            mpfr_set_nan(m);
        } else {
            mpfr_set_inf(m, sign ? -1 : 1);
        }
        return;
    }
    // Exact: a 64-bit integer times a power of two, inside the range.
    mpfr_set_uj_2exp(m, b.sig, (exp == 0 ? 1 : exp) - 16383 - 63, MPFR_RNDN);
    mpfr_setsign(m, m, sign, MPFR_RNDN);
}

// A value that fits the format exactly; not a NaN.
Bits getBits(const mpfr_t m) {
    bool sign = mpfr_signbit(m) != 0;
    if (mpfr_inf_p(m)) {
        return canonical(sign, 0x7FFF, 0);
    }
    if (mpfr_zero_p(m)) {
        return canonical(sign, 0, 0);
    }
    long exp = mpfr_get_exp(m) - 1 + 16383; // m lies in [2^(e-1), 2^e)
    Mpfr t;
    mpfr_abs(t.v, m, MPFR_RNDN);
    if (exp >= 1) {
        mpfr_mul_2si(t.v, t.v, 64 - mpfr_get_exp(m), MPFR_RNDN);
    } else {
        exp = 0;
        mpfr_mul_2si(t.v, t.v, 16383 + 62, MPFR_RNDN);
    }
    return canonical(sign, static_cast<int>(exp), mpfr_get_uj(t.v, MPFR_RNDN));
}

// The operation rounded once to 64 bits, with x87's denormals; a NaN only
// as "some NaN", since MPFR keeps neither sign nor payload.
Bits reference(Op op, Bits a, Bits b) {
    Mpfr x, y, r;
    setBits(x.v, a);
    setBits(y.v, b);
    int t = 0;
    switch (op) {
    case Op::add:
        t = mpfr_add(r.v, x.v, y.v, MPFR_RNDN);
        break;
    case Op::subtract:
        t = mpfr_sub(r.v, x.v, y.v, MPFR_RNDN);
        break;
    case Op::multiply:
        t = mpfr_mul(r.v, x.v, y.v, MPFR_RNDN);
        break;
    case Op::divide:
        t = mpfr_div(r.v, x.v, y.v, MPFR_RNDN);
        break;
    }
    t = mpfr_check_range(r.v, t, MPFR_RNDN);
    mpfr_subnormalize(r.v, t, MPFR_RNDN);
    return mpfr_nan_p(r.v) ? Bits{0x7FFF, ~u64{0}} : getBits(r.v);
}

// The value rounded once to float, in float's exponent range (smallest
// subnormal 2^-149: e = -148; largest finite value: e = 128).
u32 referenceFloat(Bits a) {
    if (isNaN(a)) {
        return 0x7FC00000;
    }
    mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(-148);
    mpfr_set_emax(128);
    Mpfr f(24);
    int exp = a.se & 0x7FFF;
    int t = 0;
    if (exp == 0x7FFF) {
        mpfr_set_inf(f.v, 1);
    } else {
        // The exact value is an integer times a power of two: one rounding.
        t = mpfr_set_uj_2exp(f.v, a.sig, (exp == 0 ? 1 : exp) - 16383 - 63,
                             MPFR_RNDN);
        t = mpfr_check_range(f.v, t, MPFR_RNDN);
        mpfr_subnormalize(f.v, t, MPFR_RNDN);
    }
    float r = mpfr_get_flt(f.v, MPFR_RNDN); // exact: it fits
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    u32 bits = std::bit_cast<u32>(r);
    return (a.se & 0x8000) != 0 ? bits | 0x80000000u : bits;
}

// ---- The x87 unit ----

#ifdef EXT_X87
long double hardware(Bits b) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &b.sig, 8);
    std::memcpy(bytes + 8, &b.se, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}
Bits bitsOfHardware(long double v) {
    Bits b;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    std::memcpy(&b.sig, bytes, 8);
    std::memcpy(&b.se, bytes + 8, 2);
    return b;
}
Bits applyHardware(Op op, Bits a, Bits b) {
    // volatile: evaluated by the unit at run time, never folded.
    volatile long double x = hardware(a), y = hardware(b);
    long double r = 0;
    switch (op) {
    case Op::add:
        r = x + y;
        break;
    case Op::subtract:
        r = x - y;
        break;
    case Op::multiply:
        r = x * y;
        break;
    case Op::divide:
        r = x / y;
        break;
    }
    return bitsOfHardware(r);
}
u32 floatHardware(Bits a) {
    volatile long double x = hardware(a);
    return std::bit_cast<u32>(static_cast<float>(x));
}
#endif

// ---- Counting and reporting ----

#ifdef EXT_X87
constexpr u64 references = 2;
const char *const referenceNames = "MPFR and x87";
#else
constexpr u64 references = 1;
const char *const referenceNames = "MPFR";
#endif

// Counts the cases and the comparisons that really took place, and reports
// the first few mismatches, so that a test that compares nothing fails.
class Tally {
  public:
    explicit Tally(std::string name) : what(std::move(name)) {
    }
    void reached() {
        ++cases;
    }
    template <class Describe> void check(bool same, Describe describe) {
        ++checked;
        if (same) {
            return;
        }
        if (++failed <= 8) {
            ADD_FAILURE() << what << ": " << describe() << " (EXT_SEED=" << seed
                          << ")";
        }
    }
    void expectAtLeast(u64 minimum) const {
        std::cout << "[ ext ] " << what << ": " << cases << " cases against "
                  << referenceNames << ", " << failed << " mismatches, seed "
                  << seed << "\n";
        EXPECT_GE(cases, minimum) << what;
        EXPECT_EQ(checked, cases * references) << what;
        EXPECT_EQ(failed, 0u)
            << what << ": " << failed << " of " << checked
            << " comparisons differ (EXT_SEED=" << seed << ")";
    }

  private:
    std::string what;
    u64 cases = 0, checked = 0, failed = 0;
};

// Ours against MPFR, and against the unit where there is one.  A NaN must
// be a canonical NaN for MPFR; the unit also fixes its sign and payload.
void checkOperation(Tally &tally, const OpRow &row, Bits a, Bits b) {
    tally.reached();
    Bits ours = apply(row.op, a, b);
    Bits exact = reference(row.op, a, b);
    bool same =
        isNaN(exact) ? isNaN(ours) && (ours.sig >> 63) != 0 : ours == exact;
    auto describe = [&](const char *who, Bits ref) {
        return [&, who, ref] {
            return hex(a) + " " + row.symbol + " " + hex(b) + " = " +
                   hex(ours) + ", " + who + " " + hex(ref);
        };
    };
    tally.check(same, describe("MPFR", exact));
#ifdef EXT_X87
    Bits unit = applyHardware(row.op, a, b);
    tally.check(ours == unit, describe("x87", unit));
#endif
}

void checkFloat(Tally &tally, Bits a) {
    tally.reached();
    u32 ours = std::bit_cast<u32>(static_cast<float>(extOf(a)));
    u32 exact = referenceFloat(a);
    bool nan = (ours & 0x7FFFFFFF) > 0x7F800000;
    bool same = isNaN(a) ? nan && (ours & 0x00400000) != 0 &&
                               (ours >> 31) == (a.se >> 15u)
                         : ours == exact;
    auto describe = [&](const char *who, u32 ref) {
        return [&, who, ref] {
            return "float(" + hex(a) + ") = " + hex(ours) + ", " + who + " " +
                   hex(ref);
        };
    };
    tally.check(same, describe("MPFR", exact));
#ifdef EXT_X87
    u32 unit = floatHardware(a);
    tally.check(ours == unit, describe("x87", unit));
#endif
}

// ---- Operands ----

// Where rounding, the range, a zero, an infinity or a NaN shows; each in
// both signs.
const std::vector<Bits> boundaries = [] {
    const std::array<Bits, 35> magnitudes = {{
        {0x0000, 0},                  // zero
        {0x3FFF, 0x8000000000000000}, // 1
        {0x4000, 0x8000000000000000}, // 2
        {0x3FFE, 0x8000000000000000}, // 1/2
        {0x403E, 0x8000000000000000}, // 2^63
        {0x3FC0, 0x8000000000000000}, // 2^-63
        {0x3FFF, 0xFFFFFFFFFFFFFFFF}, // 2 - ulp: all ones
        {0x3FFF, 0x8000000000000001}, // 1 + ulp
        {0x3FFE, 0xFFFFFFFFFFFFFFFF}, // 1 - ulp/2
        {0x3FFF, 0xC000000000000000}, // 1.5
        {0x3FFF, 0xAAAAAAAAAAAAAAAB}, // near 4/3
        {0x4000, 0xC90FDAA22168C235}, // pi
        // Next to a float tie, on it, and on an odd one.
        {0x3FFF, 0x8000008000000000},
        {0x3FFF, 0x8000007FFFFFFFFF},
        {0x3FFF, 0x8000008000000001},
        {0x3FFF, 0x8000018000000000},
        // The ends of float's range: largest, its overflow tie, smallest
        // normal, smallest subnormal, half of it and just above half.
        {0x407E, 0xFFFFFF0000000000},
        {0x407E, 0xFFFFFF8000000000},
        {0x3F81, 0x8000000000000000},
        {0x3F6A, 0x8000000000000000},
        {0x3F69, 0x8000000000000000},
        {0x3F69, 0x8000000000000001},
        // The ends of the format's range.
        {0x7FFE, 0xFFFFFFFFFFFFFFFF}, // largest finite
        {0x7FFE, 0x8000000000000000},
        {0x0001, 0x8000000000000000}, // smallest normal
        {0x0001, 0xFFFFFFFFFFFFFFFF},
        {0x0000, 0x7FFFFFFFFFFFFFFF}, // largest denormal
        {0x0000, 0x4000000000000000},
        {0x0000, 0x0000000000000001}, // smallest denormal
        {0x0000, 0x0000000000000003},
        {0x7FFF, 0x8000000000000000}, // infinity
        // NaNs: the default one, quiet with payloads, signaling.
        {0x7FFF, 0xC000000000000000},
        {0x7FFF, 0xC000000000000001},
        {0x7FFF, 0x8000000000000001},
        {0x7FFF, 0xBFFFFFFFFFFFFFFF},
    }};
    std::vector<Bits> all;
    for (Bits m : magnitudes) {
        all.push_back(m);
        all.push_back({static_cast<std::uint16_t>(m.se | 0x8000), m.sig});
    }
    return all;
}();

// Operands as Berkeley TestFloat draws them: a random sign, exponents
// concentrated at the ends of the range and near each other, significands
// built from bit patterns as often as drawn at random.
class Sampler {
  public:
    explicit Sampler(u64 salt) : rng(seed ^ (salt * 0x9E3779B97F4A7C15)) {
    }

    u64 below(u64 n) {
        return rng() % n;
    }

    // Runs of ones from the top and the bottom, single bits, all ones but
    // one, random bits; sometimes two of them combined.
    u64 pattern() {
        auto one = [this]() -> u64 {
            switch (below(6)) {
            case 0:
                return ~u64{0} << below(64);
            case 1:
                return ~u64{0} >> below(64);
            case 2:
                return u64{1} << below(64);
            case 3:
                return ~(u64{1} << below(64));
            default:
                return rng();
            }
        };
        switch (below(4)) {
        case 0:
            return one() ^ one();
        case 1:
            return one() + one();
        default:
            return one();
        }
    }

    int exponent() {
        switch (below(16)) {
        case 0:
        case 1:
            return static_cast<int>(below(4)); // denormals, smallest normals
        case 2:
        case 3:
            return 0x7FFE - static_cast<int>(below(4)); // largest
        case 4:
        case 5:
            return 0x3FFF - 40 + static_cast<int>(below(81)); // near 1
        case 6:
            return 0x7FFF; // infinity, NaN
        default:
            return static_cast<int>(below(0x7FFF));
        }
    }

    Bits value(int exp) {
        if (exp < 0) {
            exp = 0;
        } else if (exp > 0x7FFE) {
            exp = below(8) == 0 ? 0x7FFF : 0x7FFE;
        }
        return canonical(below(2) != 0, exp, pattern());
    }

    // A pair for the operation: half of the time the second operand's
    // exponent is chosen so that the result lies near an end of the range
    // or, for a sum, that the exponents lie close (cancellation).
    std::pair<Bits, Bits> pair(Op op) {
        Bits a = value(exponent());
        int ea = a.se & 0x7FFF;
        if (below(2) == 0 || ea == 0x7FFF) {
            return {a, value(exponent())};
        }
        int delta = static_cast<int>(below(141)) - 70;
        int eb;
        if (op == Op::add || op == Op::subtract) {
            if (below(4) == 0) {
                // Nearly equal magnitudes: b's significand is a's with
                // some of the low bits changed.
                eb = ea + static_cast<int>(below(3)) - 1;
                Bits b = canonical(below(2) != 0, eb < 0 ? 0 : eb,
                                   a.sig ^ (pattern() >> below(64)));
                return {a, b};
            }
            eb = ea + delta;
        } else {
            // The result's exponent, near an end or near 1.
            int target;
            switch (below(4)) {
            case 0:
                target = static_cast<int>(below(5)) - 2;
                break;
            case 1:
                target = -static_cast<int>(below(70));
                break;
            case 2:
                target = 0x7FFE + static_cast<int>(below(5)) - 2;
                break;
            default:
                target = 0x3FFF + delta;
                break;
            }
            eb = op == Op::multiply ? target - ea + 0x3FFF
                                    : ea - target + 0x3FFF;
        }
        return {a, value(eb)};
    }

  private:
    std::mt19937_64 rng;
};

// ---- Each operation ----

class Operation : public testing::TestWithParam<OpRow> {
  protected:
    X87Range range;
};

TEST_P(Operation, BoundaryPairs) {
    Tally tally(std::string(GetParam().name) + " on boundary pairs");
    for (Bits a : boundaries) {
        for (Bits b : boundaries) {
            checkOperation(tally, GetParam(), a, b);
        }
    }
    tally.expectAtLeast(boundaries.size() * boundaries.size());
}

TEST_P(Operation, RandomPairs) {
    const OpRow &row = GetParam();
    Tally tally(std::string(row.name) + " on random pairs");
    Sampler sampler(static_cast<u64>(row.op) + 1);
    for (u64 i = 0; i < count; ++i) {
        auto [a, b] = sampler.pair(row.op);
        checkOperation(tally, row, a, b);
    }
    tally.expectAtLeast(count);
}

INSTANTIATE_TEST_SUITE_P(Ext, Operation, testing::ValuesIn(ops), ByName());

// ---- The rounding to float ----

TEST(RoundToFloat, Boundaries) {
    X87Range range;
    Tally tally("float on boundaries");
    for (Bits a : boundaries) {
        checkFloat(tally, a);
    }
    tally.expectAtLeast(boundaries.size());
}

TEST(RoundToFloat, Random) {
    X87Range range;
    Tally tally("float on random values");
    Sampler sampler(10);
    for (u64 i = 0; i < count; ++i) {
        // Exponents mostly within reach of float's range and its edges.
        int exp =
            sampler.below(8) != 0
                ? 0x3F68 + static_cast<int>(sampler.below(0x407F - 0x3F68 + 2))
                : sampler.exponent();
        checkFloat(tally, sampler.value(exp));
    }
    tally.expectAtLeast(count);
}

// ---- The exact conversions ----

// Ours against MPFR's exact conversion (a NaN only as some NaN) and the
// unit's.  The rows' values come from bit patterns, NaNs included.
template <class T> void checkConversion(Tally &tally, T v) {
    tally.reached();
    Bits ours = bitsOf(ext(v));
    Mpfr m;
    if constexpr (std::is_same_v<T, int>) {
        mpfr_set_si(m.v, v, MPFR_RNDN);
    } else if constexpr (std::is_same_v<T, float>) {
        mpfr_set_flt(m.v, v, MPFR_RNDN);
    } else {
        mpfr_set_d(m.v, v, MPFR_RNDN);
    }
    bool nan = mpfr_nan_p(m.v) != 0;
    Bits exact = nan ? Bits{0x7FFF, ~u64{0}} : getBits(m.v);
    auto describe = [&](const char *who, Bits ref) {
        return [&, who, ref] {
            u64 in = 0;
            std::memcpy(&in, &v, sizeof v);
            char s[24];
            std::snprintf(s, sizeof s, "%" PRIX64, in);
            return std::string("ext(") + s + ") = " + hex(ours) + ", " + who +
                   " " + hex(ref);
        };
    };
    tally.check(nan ? isNaN(ours) && (ours.sig >> 63) != 0 : ours == exact,
                describe("MPFR", exact));
#ifdef EXT_X87
    volatile T in = v;
    Bits unit = bitsOfHardware(static_cast<long double>(in));
    tally.check(ours == unit, describe("x87", unit));
#endif
}

TEST(Construct, FromInt) {
    X87Range range;
    Tally tally("ext(int)");
    const std::array<int, 12> ints = {0,        1,         -1,          2,
                                      INT_MAX,  INT_MIN,   INT_MIN + 1, 1 << 30,
                                      16777217, -16777217, 123456789,   -128};
    for (int n : ints) {
        checkConversion(tally, n);
    }
    Sampler sampler(20);
    u64 n = count / 8;
    for (u64 i = 0; i < n; ++i) {
        checkConversion(tally, static_cast<int>(static_cast<u32>(
                                   sampler.pattern() >> sampler.below(33))));
    }
    tally.expectAtLeast(ints.size() + n);
}

TEST(Construct, FromFloat) {
    X87Range range;
    Tally tally("ext(float)");
    // Zero, one, subnormals, the smallest and largest normal, infinity,
    // quiet and signaling NaNs; each in both signs.
    const std::array<u32, 10> floats = {
        0x00000000, 0x3F800000, 0x00000001, 0x007FFFFF, 0x00800000,
        0x7F7FFFFF, 0x7F800000, 0x7FC00000, 0x7FC00001, 0x7F800001};
    for (u32 f : floats) {
        checkConversion(tally, std::bit_cast<float>(f));
        checkConversion(tally, std::bit_cast<float>(f | 0x80000000u));
    }
    Sampler sampler(21);
    u64 n = count / 8;
    for (u64 i = 0; i < n; ++i) {
        checkConversion(tally, std::bit_cast<float>(static_cast<u32>(
                                   sampler.pattern() >> sampler.below(33))));
    }
    tally.expectAtLeast(2 * floats.size() + n);
}

TEST(Construct, FromDouble) {
    X87Range range;
    Tally tally("ext(double)");
    const std::array<u64, 10> doubles = {
        0x0000000000000000, 0x3FF0000000000000, 0x0000000000000001,
        0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
        0x7FF0000000000000, 0x7FF8000000000000, 0x7FF8000000000001,
        0x7FF0000000000001};
    for (u64 d : doubles) {
        checkConversion(tally, std::bit_cast<double>(d));
        checkConversion(tally, std::bit_cast<double>(d | (u64{1} << 63)));
    }
    Sampler sampler(22);
    u64 n = count / 8;
    for (u64 i = 0; i < n; ++i) {
        checkConversion(tally, std::bit_cast<double>(sampler.pattern()));
    }
    tally.expectAtLeast(2 * doubles.size() + n);
}

TEST(Construct, PiIsRoundedTo64Bits) {
    X87Range range;
    Mpfr p;
    mpfr_const_pi(p.v, MPFR_RNDN);
    EXPECT_EQ(hex(bitsOf(numbers::pi)), hex(getBits(p.v)));
}

// ---- NaN results ----

// What MPFR cannot check: the sign and payload of a NaN result.  Invalid
// operations give the default NaN; a NaN operand comes back quieted, and of
// two the x87 unit's choice.  Checked against the unit where there is one.
struct NaNRow {
    const char *name;
    Op op;
    Bits a, b, result;
};

void PrintTo(const NaNRow &row, std::ostream *os) {
    *os << row.name;
}

class NaNResult : public testing::TestWithParam<NaNRow> {};

TEST_P(NaNResult, IsTheUnits) {
    const NaNRow &row = GetParam();
    EXPECT_EQ(hex(apply(row.op, row.a, row.b)), hex(row.result));
#ifdef EXT_X87
    EXPECT_EQ(hex(applyHardware(row.op, row.a, row.b)), hex(row.result));
#endif
}

constexpr Bits one = {0x3FFF, 0x8000000000000000};
constexpr Bits zero = {0x0000, 0};
constexpr Bits inf = {0x7FFF, 0x8000000000000000};
constexpr Bits minusInf = {0xFFFF, 0x8000000000000000};
constexpr Bits defaultNaN = {0xFFFF, 0xC000000000000000};
constexpr Bits quiet1 = {0x7FFF, 0xC000000000000001};
constexpr Bits minusQuiet2 = {0xFFFF, 0xC000000000000002};
constexpr Bits minusQuiet1 = {0xFFFF, 0xC000000000000001};
constexpr Bits signaling1 = {0x7FFF, 0x8000000000000001};
constexpr Bits signalingBig = {0xFFFF, 0xBFFFFFFFFFFFFFFF};

const std::array nanRows = {
    NaNRow{"InfMinusInf", Op::subtract, inf, inf, defaultNaN},
    NaNRow{"InfPlusMinusInf", Op::add, minusInf, inf, defaultNaN},
    NaNRow{"ZeroTimesInf", Op::multiply, zero, minusInf, defaultNaN},
    NaNRow{"ZeroByZero", Op::divide, zero, zero, defaultNaN},
    NaNRow{"InfByInf", Op::divide, minusInf, inf, defaultNaN},
    NaNRow{"QuietKept", Op::multiply, one, minusQuiet2, minusQuiet2},
    NaNRow{"SubtrahendNotNegated", Op::subtract, one, quiet1, quiet1},
    NaNRow{"SignalingQuieted", Op::divide, signaling1, one, quiet1},
    NaNRow{"QuietOverSignaling", Op::add, signalingBig, quiet1, quiet1},
    NaNRow{"LargerSignificand", Op::add, quiet1, minusQuiet2, minusQuiet2},
    NaNRow{"LargerSignificandSignaling",
           Op::multiply,
           signaling1,
           signalingBig,
           {0xFFFF, 0xFFFFFFFFFFFFFFFF}},
    NaNRow{"EqualSignificandsPositive", Op::subtract, minusQuiet1, quiet1,
           quiet1},
    NaNRow{"EqualSignificandsPositiveSecond", Op::divide, quiet1, minusQuiet1,
           quiet1},
};
INSTANTIATE_TEST_SUITE_P(Ext, NaNResult, testing::ValuesIn(nanRows),
                         [](const testing::TestParamInfo<NaNRow> &row) {
                             return std::string(row.param.name);
                         });

} // namespace
