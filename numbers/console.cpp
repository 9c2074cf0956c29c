// PLACEHOLDER until the bounded reader lands.
#include "console.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace numbers {

void readNumbers(int *const numbers[], std::size_t n) {
    long long in[3] = {};
    if (std::scanf("%lld %lld %lld", &in[0], &in[1], &in[2])) {
    }
    for (std::size_t i = 0; i < n; ++i)
        *numbers[i] =
            static_cast<int>(std::clamp<long long>(in[i], INT_MIN, INT_MAX));
}

int finish(const char *) {
    std::fflush(stdout);
    return 0;
}

} // namespace numbers
