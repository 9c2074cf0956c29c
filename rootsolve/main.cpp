// rootsolve: the two values of the quadratic formula for a*x^2 + b*x + c = 0.
#include <cmath>
#include <cstdio>

#include "numbers/console.hpp"
#include "numbers/ext.hpp"

using numbers::ext;

int main() {
    int a, b, c;
    float d, x1, x2;

    std::printf("Zadejte koeficienty a, b a c oddelene mezerou:");
    // The prompt has no line end: without a flush it would stay buffered.
    std::fflush(stdout);
    numbers::readNumbers(a, b, c);

    // 32-bit wrapping arithmetic, done unsigned so that overflow is defined;
    // the conversion back to int is modular.  The int then rounds to float.
    d = static_cast<float>(static_cast<int>(
        static_cast<unsigned>(b) * static_cast<unsigned>(b) -
        4u * static_cast<unsigned>(a) * static_cast<unsigned>(c)));
    // -b and 2*a wrap as well and enter exactly; sqrt is the double
    // function; the sum and the quotient are ext, rounded once to float.
    x1 = static_cast<float>(
        (ext(static_cast<int>(0u - static_cast<unsigned>(b))) +
         std::sqrt(static_cast<double>(d))) /
        static_cast<int>(2u * static_cast<unsigned>(a)));
    x2 = static_cast<float>(
        (ext(static_cast<int>(0u - static_cast<unsigned>(b))) -
         std::sqrt(static_cast<double>(d))) /
        static_cast<int>(2u * static_cast<unsigned>(a)));

    std::printf("Kvadraticka rovnice %dx^2+%dx+%d=0 ma koreny:\n", a, b, c);
    // 0/0 and sqrt of a negative number give a NaN with its sign bit set,
    // which printf writes "-nan"; a NaN is printed through fabs, which
    // clears that sign.
    std::printf("x1=%f\n",
                static_cast<double>(std::isnan(x1) ? std::fabs(x1) : x1));
    std::printf("x2=%f\n",
                static_cast<double>(std::isnan(x2) ? std::fabs(x2) : x2));
    return numbers::finish("rootsolve");
}
