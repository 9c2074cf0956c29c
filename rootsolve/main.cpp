// rootsolve: the two values of the quadratic formula for a*x^2 + b*x + c = 0.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

// The printed digits are those of x87 extended evaluation with every named
// quantity stored as float; a long double of any other format prints others.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit x87 extended format "
              "(64-bit significand, 15-bit exponent)");

// Every floating expression is evaluated in x87 extended precision.
using ext = long double;

int main() {
    int a = 0, b = 0, c = 0;
    float d, x1, x2;
    // Read wide and clamp: a number beyond 32 bits becomes the nearest
    // limit instead of undefined behaviour in the conversion.
    long long in0 = 0, in1 = 0, in2 = 0;

    std::printf("Zadejte koeficienty a, b a c oddelene mezerou:");
    // The prompt has no line end: without a flush it would stay buffered.
    std::fflush(stdout);
    std::scanf("%lld %lld %lld", &in0, &in1, &in2);
    a = static_cast<int>(std::clamp<long long>(in0, INT_MIN, INT_MAX));
    b = static_cast<int>(std::clamp<long long>(in1, INT_MIN, INT_MAX));
    c = static_cast<int>(std::clamp<long long>(in2, INT_MIN, INT_MAX));

    // 32-bit wrapping arithmetic, done unsigned so that overflow is defined;
    // the conversion back to int is modular.  The int then rounds to float.
    d = static_cast<float>(static_cast<int>(
        static_cast<unsigned>(b) * static_cast<unsigned>(b) -
        4u * static_cast<unsigned>(a) * static_cast<unsigned>(c)));
    // -b and 2*a wrap as well and enter exactly; sqrt is the double
    // function, whose result widens exactly; the sum and the quotient are
    // ext, rounded once to float by the cast.
    x1 = static_cast<float>(
        (static_cast<int>(0u - static_cast<unsigned>(b)) +
         static_cast<ext>(std::sqrt(static_cast<double>(d)))) /
        static_cast<int>(2u * static_cast<unsigned>(a)));
    x2 = static_cast<float>(
        (static_cast<int>(0u - static_cast<unsigned>(b)) -
         static_cast<ext>(std::sqrt(static_cast<double>(d)))) /
        static_cast<int>(2u * static_cast<unsigned>(a)));

    std::printf("Kvadraticka rovnice %dx^2+%dx+%d=0 ma koreny:\n", a, b, c);
    // 0/0 and sqrt of a negative number give a NaN with its sign bit set,
    // which printf writes "-nan"; a NaN is printed through fabs, which
    // clears that sign.
    std::printf("x1=%f\n",
                static_cast<double>(std::isnan(x1) ? std::fabs(x1) : x1));
    std::printf("x2=%f\n",
                static_cast<double>(std::isnan(x2) ? std::fabs(x2) : x2));
    return 0;
}
