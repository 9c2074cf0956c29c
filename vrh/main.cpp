// vrh: range and greatest height of a body thrown from level ground, g = 10.
#include <cmath>
#include <cstdio>

#include "numbers/console.hpp"
#include "numbers/ext.hpp"

using numbers::ext;
using numbers::pi;

int main() {
    int v0, alfa;
    float v0x, v0y, alfaR, h, s, t;

    std::printf("Zadejte pocatecni rychlost a uhel hodu oddelene mezerou:\n");
    // Flush by hand: with a pipe, stdout is fully buffered.
    std::fflush(stdout);
    numbers::readNumbers(v0, alfa);

    // Each right-hand side is evaluated in ext (an int, a float and a double
    // all widen exactly) and rounded once to float by the cast.  cos and sin
    // are the double functions of a float argument.
    alfaR = static_cast<float>(alfa * pi / 180);
    v0x = static_cast<float>(ext(std::cos(static_cast<double>(alfaR))) * v0);
    v0y = static_cast<float>(ext(std::sin(static_cast<double>(alfaR))) * v0);
    t = static_cast<float>(ext(v0y) / 10);
    h = static_cast<float>(ext(v0y) * t - ext(t) * 5 * t);
    s = static_cast<float>((ext(v0x) + v0x) * t);

    std::printf("Teleso hozene rychlosti %d m/s pod uhlem %d stupnu doleti\n",
                v0, alfa);
    std::printf("do vzdalenosti %f metru a dosahne maximalni vysky %f metru.\n",
                static_cast<double>(s), static_cast<double>(h));
    return numbers::finish("vrh");
}
