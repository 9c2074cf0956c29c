// vrh: range and greatest height of a body thrown from level ground, g = 10.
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

// pi rounded to 64 significant bits: significand C90FDAA22168C235.
static constexpr ext pi = 3.141592653589793238462643383279502884L;

int main() {
    int v0 = 0, alfa = 0;
    float v0x, v0y, alfaR, h, s, t;
    // Read wide and clamp: a number beyond 32 bits becomes the nearest
    // limit instead of undefined behaviour in the conversion.
    long long in0 = 0, in1 = 0;

    std::printf("Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n");
    // Flush by hand: with a pipe, stdout is fully buffered.
    std::fflush(stdout);
    std::scanf("%lld %lld", &in0, &in1);
    v0 = static_cast<int>(std::clamp<long long>(in0, INT_MIN, INT_MAX));
    alfa = static_cast<int>(std::clamp<long long>(in1, INT_MIN, INT_MAX));

    // Each right-hand side is evaluated in ext (an int operand converts
    // exactly, a float is widened exactly by its cast) and rounded once to
    // float by the outer cast.  cos and sin are the double functions; their
    // result widens exactly into the extended expression.
    alfaR = static_cast<float>(alfa * pi / 180);
    v0x = static_cast<float>(
        static_cast<ext>(std::cos(static_cast<double>(alfaR))) * v0);
    v0y = static_cast<float>(
        static_cast<ext>(std::sin(static_cast<double>(alfaR))) * v0);
    t = static_cast<float>(static_cast<ext>(v0y) / 10);
    h = static_cast<float>(static_cast<ext>(v0y) * static_cast<ext>(t) -
                           static_cast<ext>(t) * 5 * static_cast<ext>(t));
    s = static_cast<float>((static_cast<ext>(v0x) + static_cast<ext>(v0x)) *
                           static_cast<ext>(t));

    std::printf("Teleso hozene rychlosti %d m/s pod uhlem %d stupnu doleti\n",
                v0, alfa);
    std::printf("do vzdalenosti %f metru a dosahne maximalni vysky %f metru.\n",
                static_cast<double>(s), static_cast<double>(h));
    return 0;
}
