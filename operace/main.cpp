// operace: sum, difference, product and quotient of two whole numbers.
#include <cmath>
#include <cstdio>

#include "numbers/console.hpp"
#include "numbers/ext.hpp"

using numbers::ext;

int main() {
    int a, b, vyslInt;
    float vyslReal;

    std::printf("Zadejte hodnoty a a b oddelene mezerou:\n");
    // Flush by hand: with a pipe, stdout is fully buffered.
    std::fflush(stdout);
    numbers::readNumbers(a, b);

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
    // then the quotient is ext, rounded once to float.
    vyslReal =
        static_cast<float>(ext(static_cast<float>(a)) / static_cast<float>(b));
    // 0/0 is a NaN with its sign bit set, which printf writes "-nan"; a NaN
    // is printed through fabs, which clears that sign.
    std::printf("%d/%d=%f\n", a, b,
                static_cast<double>(std::isnan(vyslReal) ? std::fabs(vyslReal)
                                                         : vyslReal));
    return numbers::finish("operace");
}
