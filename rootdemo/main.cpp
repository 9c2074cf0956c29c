// rootdemo: the equation x^2 + x - 2 = 0 and its two roots, 1 and -2.
#include <cstdio>

#include "numbers/console.hpp"

int main() {
    // Coefficients and roots are constants: both roots are exact in every
    // floating format, so nothing is computed and nothing is read.
    std::printf("Rovnice %dx^2+%dx+%d=0 ma koreny:\n", 1, 1, -2);
    std::printf("x1=%f\n", 1.0);
    std::printf("x2=%f\n", -2.0);
    return numbers::finish("rootdemo");
}
