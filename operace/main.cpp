// operace: sum, difference, product and quotient of two whole numbers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

// The quotient is formed in x87 extended precision and stored as float; a
// long double of any other format is not what the printed digits assume.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit x87 extended format "
              "(64-bit significand, 15-bit exponent)");

// Every floating expression is evaluated in x87 extended precision.
using ext = long double;

int main() {
    int a = 0, b = 0, vyslInt;
    float vyslReal;
    // Read wide and clamp: a number beyond 32 bits becomes the nearest
    // limit instead of undefined behaviour in the conversion.
    long long in0 = 0, in1 = 0;

    std::printf("Zadejte hodnoty a a b oddelene mezerou:\n");
    // Flush by hand: with a pipe, stdout is fully buffered.
    std::fflush(stdout);
    std::scanf("%lld %lld", &in0, &in1);
    a = static_cast<int>(std::clamp<long long>(in0, INT_MIN, INT_MAX));
    b = static_cast<int>(std::clamp<long long>(in1, INT_MIN, INT_MAX));

    // 32-bit wrapping arithmetic, done unsigned so that overflow is defined;
    // the conversion back to int is modular.
    vyslInt =
        static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
    std::printf("%d+%d=%d\n", a, b, vyslInt);
    vyslInt =
        static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
    std::printf("%d-%d=%d\n", a, b, vyslInt);
    vyslInt =
        static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
    std::printf("%d*%d=%d\n", a, b, vyslInt);

    // Each operand is rounded to float first (16777217 becomes 16777216),
    // then the quotient is ext, rounded once to float by the cast.
    vyslReal = static_cast<float>(static_cast<ext>(static_cast<float>(a)) /
                                  static_cast<ext>(static_cast<float>(b)));
    // 0/0 is a NaN with its sign bit set, which printf writes "-nan"; a NaN
    // is printed through fabs, which clears that sign.
    std::printf("%d/%d=%f\n", a, b,
                static_cast<double>(std::isnan(vyslReal) ? std::fabs(vyslReal)
                                                         : vyslReal));
    return 0;
}
