/*
 * Computes the expected standard output of three programs by replaying their arithmetic step by
 * step. Integers are formed wide and wrapped to 32 bits, extended operations go through Ext at 64
 * bits, and store rounds to float wherever a named float is assigned. The resulting floats are
 * turned into text by fixed and joined with the prompt and labels. Moving or dropping one store
 * changes the rounding, and so possibly the printed digits.
 */
#include "model.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mpfr.h>

namespace model {

namespace {

// An x87 extended value: a 64-bit significand, rounded to nearest.  Values
// here stay far inside its exponent range, so MPFR's wider range is moot.
class Ext {
  public:
    // The other constructors delegate here, so v is initialised before it is set or swapped and
    // the destructor can clear it. MPFR rounds to the destination's precision, so these 64 bits
    // fix the rounding of each operator's result.
    Ext() {
        mpfr_init2(v, 64);
    }
    explicit Ext(long n) : Ext() {
        mpfr_set_si(v, n, MPFR_RNDN); // exact: 32-bit integers enter exactly
    }
    explicit Ext(float f) : Ext() {
        mpfr_set_flt(v, f, MPFR_RNDN); // exact
    }
    explicit Ext(double d) : Ext() {
        mpfr_set_d(v, d, MPFR_RNDN); // exact: 53 bits fit in 64
    }
    // The swap leaves o holding the fresh value, so each object clears its own storage once.
    Ext(Ext &&o) : Ext() {
        mpfr_swap(v, o.v);
    }
    // A memberwise copy would share one significand between two objects and clear it twice.
    Ext(const Ext &) = delete;
    Ext &operator=(const Ext &) = delete;
    ~Ext() {
        mpfr_clear(v);
    }
    mpfr_t v;
};

Ext operator+(const Ext &x, const Ext &y) {
    Ext r;
    mpfr_add(r.v, x.v, y.v, MPFR_RNDN);
    return r;
}

Ext operator-(const Ext &x, const Ext &y) {
    Ext r;
    mpfr_sub(r.v, x.v, y.v, MPFR_RNDN);
    return r;
}

Ext operator*(const Ext &x, const Ext &y) {
    Ext r;
    mpfr_mul(r.v, x.v, y.v, MPFR_RNDN);
    return r;
}

Ext operator/(const Ext &x, const Ext &y) {
    Ext r;
    mpfr_div(r.v, x.v, y.v, MPFR_RNDN);
    return r;
}

// Storing into a named float: one correct rounding, subnormals included.
float store(const Ext &x) {
    return mpfr_get_flt(x.v, MPFR_RNDN);
}

Ext pi() {
    Ext r;
    mpfr_const_pi(r.v, MPFR_RNDN);
    return r;
}

// Integer results are formed exactly, 128 bits wide, then wrapped to their
// low 32 bits as two's complement.
__extension__ typedef __int128 Wide;

// The unsigned conversion reduces modulo 2^32: 100000 * 100000 = 10000000000 becomes 1410065408.
int wrap(Wide x) {
    return static_cast<int>(static_cast<std::uint32_t>(x));
}

std::string str(int n) {
    return std::to_string(n);
}

} // namespace

std::string fixed(float x) {
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    if (x == 0)
        return std::signbit(x) ? "-0.000000" : "0.000000";
    Ext e(x);
    char *s = nullptr;
    if (mpfr_asprintf(&s, "%.6RNf", e.v) < 0)
        std::abort();
    // Copy the text before MPFR's buffer is released.
    std::string r(s);
    mpfr_free_str(s);
    return r;
}

std::string vrh(int v0, int alfa) {
    // The cast to long picks a constructor; a plain int would be ambiguous between long, float and
    // double. The product is rounded before the division, so the order matters.
    float alfaR = store(Ext(static_cast<long>(alfa)) * pi() / Ext(180L));
    float v0x = store(Ext(std::cos(static_cast<double>(alfaR))) *
                      Ext(static_cast<long>(v0)));
    float v0y = store(Ext(std::sin(static_cast<double>(alfaR))) *
                      Ext(static_cast<long>(v0)));
    float t = store(Ext(v0y) / Ext(10L));
    // For 10 and 90, v0y is 10 and t is 1, so h is 10 - 5 = 5.
    float h = store(Ext(v0y) * Ext(t) - Ext(t) * Ext(5L) * Ext(t));
    float s = store((Ext(v0x) + Ext(v0x)) * Ext(t));
    return "Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n"
           "Teleso hozene rychlosti " +
           str(v0) + " m/s pod uhlem " + str(alfa) +
           " stupnu doleti\ndo vzdalenosti " + fixed(s) +
           " metru a dosahne maximalni vysky " + fixed(h) + " metru.\n";
}

std::string rootsolve(int a, int b, int c) {
    Wide wa = a, wb = b, wc = c;
    // The discriminant wraps once, at the end, and is then rounded to float. A negative one makes
    // both square roots NaN, so both roots print as "nan".
    float d = store(Ext(static_cast<long>(wrap(wb * wb - 4 * wa * wc))));
    Ext negb(static_cast<long>(wrap(-wb)));
    Ext twoA(static_cast<long>(wrap(2 * wa)));
    // For 1, -3, 2: d is 1, negb 3 and twoA 2, giving x1 = 2 and x2 = 1.
    float x1 = store((negb + Ext(std::sqrt(static_cast<double>(d)))) / twoA);
    float x2 = store((negb - Ext(std::sqrt(static_cast<double>(d)))) / twoA);
    return "Zadejte koeficienty a, b a c oddelene mezerou:"
           "Kvadraticka rovnice " +
           str(a) + "x^2+" + str(b) + "x+" + str(c) +
           "=0 ma koreny:\nx1=" + fixed(x1) + "\nx2=" + fixed(x2) + "\n";
}

std::string operace(int a, int b) {
    Wide wa = a, wb = b;
    std::string sa = str(a), sb = str(b);
    // Both operands pass through float first, so 16777217 divides as 16777216.
    float q = store(Ext(store(Ext(static_cast<long>(a)))) /
                    Ext(store(Ext(static_cast<long>(b)))));
    return "Zadejte hodnoty a a b oddelene mezerou:\n" + sa + "+" + sb + "=" +
           str(wrap(wa + wb)) + "\n" + sa + "-" + sb + "=" +
           str(wrap(wa - wb)) + "\n" + sa + "*" + sb + "=" +
           str(wrap(wa * wb)) + "\n" + sa + "/" + sb + "=" + fixed(q) + "\n";
}

} // namespace model
