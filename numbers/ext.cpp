// PLACEHOLDER: hardware long double until the integer implementation lands.
#include "ext.hpp"

#include <cstring>

namespace numbers {

namespace {
long double hw(ext x) {
    unsigned char b[16] = {};
    std::uint64_t s = x.significand();
    std::uint16_t e = x.signExponent();
    std::memcpy(b, &s, 8);
    std::memcpy(b + 8, &e, 2);
    long double r;
    std::memcpy(&r, b, sizeof r);
    return r;
}
ext soft(long double v) {
    unsigned char b[16] = {};
    std::memcpy(b, &v, 10);
    std::uint64_t s;
    std::uint16_t e;
    std::memcpy(&s, b, 8);
    std::memcpy(&e, b + 8, 2);
    return ext::fromBits(e, s);
}
} // namespace

ext::ext(int n) : ext(soft(n)) {
}
ext::ext(float x) : ext(soft(static_cast<long double>(x))) {
}
ext::ext(double x) : ext(soft(static_cast<long double>(x))) {
}
ext::operator float() const {
    return static_cast<float>(hw(*this));
}
ext operator+(ext x, ext y) {
    return soft(hw(x) + hw(y));
}
ext operator-(ext x, ext y) {
    return soft(hw(x) - hw(y));
}
ext operator*(ext x, ext y) {
    return soft(hw(x) * hw(y));
}
ext operator/(ext x, ext y) {
    return soft(hw(x) / hw(y));
}

} // namespace numbers
