// The x87 extended format in integer arithmetic, so that every processor
// gives the x87 unit's bits.  Each operation unpacks its operands, deals
// with NaN, infinity and zero first, forms the exact result or one that
// carries a sticky bit, and hands it to roundPack, the one place that
// rounds.
//
// Encodings are taken to be canonical, as the constructors and the
// operations produce them: the integer bit is set exactly when the biased
// exponent is not 0.  A non-canonical one (unnormal, pseudo-denormal,
// pseudo-NaN, pseudo-infinity) is read by the value its fields spell, never
// with undefined behaviour, but not rejected as the x87 unit rejects it.
#include "ext.hpp"

#include <bit>
#include <cstdint>

namespace numbers {

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// Emscripten's libc++ (3.1.6) has no std::bit_cast; its Clang has the
// builtin that std::bit_cast is made of.
#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From> constexpr To bit_cast(const From &from) {
    return __builtin_bit_cast(To, from);
}
#endif

constexpr int bias = 16383;
constexpr int maxExp = 0x7FFF; // infinity and NaN
constexpr u64 intBit = u64{1} << 63;
constexpr u64 quietBit = u64{1} << 62;

constexpr ext defaultNaN = ext::fromBits(0xFFFF, 0xC000000000000000);

// A finite nonzero value: sig * 2^(exp - bias - 63), the integer bit of sig
// set.  exp may lie outside the format's range until roundPack.
struct Unpacked {
    bool sign;
    int exp;
    u64 sig;
};

bool signOf(ext x) {
    return (x.signExponent() >> 15) != 0;
}
int expOf(ext x) {
    return x.signExponent() & maxExp;
}
bool isNaN(ext x) {
    return expOf(x) == maxExp && (x.significand() << 1) != 0;
}
bool isInf(ext x) {
    return expOf(x) == maxExp && (x.significand() << 1) == 0;
}
bool isZero(ext x) {
    return expOf(x) != maxExp && x.significand() == 0;
}

ext pack(bool sign, int exp, u64 sig) {
    return ext::fromBits(static_cast<std::uint16_t>((sign ? 0x8000 : 0) | exp),
                         sig);
}
ext infinity(bool sign) {
    return pack(sign, maxExp, intBit);
}
ext zero(bool sign) {
    return pack(sign, 0, 0);
}

// Finite and nonzero only.  A denormal is normalized, its exponent going
// to 0 or below.
Unpacked unpack(ext x) {
    int e = expOf(x);
    u64 s = x.significand();
    if (e == 0) {
        e = 1;
    }
    int shift = std::countl_zero(s);
    return {signOf(x), e - shift, s << shift};
}

// The x87 unit's choice between NaN operands: a quiet one over a signaling
// one; between two of the same kind the larger significand, and for equal
// significands the positive one.  The result is always quiet.
ext propagateNaN(ext x, ext y) {
    ext r = x;
    if (!isNaN(y)) {
        r = x;
    } else if (!isNaN(x)) {
        r = y;
    } else {
        bool quietX = (x.significand() & quietBit) != 0;
        bool quietY = (y.significand() & quietBit) != 0;
        if (quietX != quietY) {
            r = quietX ? x : y;
        } else if (x.significand() != y.significand()) {
            r = x.significand() > y.significand() ? x : y;
        } else {
            r = signOf(x) ? y : x;
        }
    }
    return ext::fromBits(r.signExponent(), r.significand() | quietBit);
}

// The 128-bit value hi:lo shifted right by n, every bit shifted out ORed
// into the lowest bit, so that rounding still sees an inexact remainder.
void shiftRightJam(u64 &hi, u64 &lo, int n) {
    if (n <= 0) {
        return;
    }
    if (n < 64) {
        u64 out = lo << (64 - n);
        lo = (hi << (64 - n)) | (lo >> n) | (out != 0);
        hi >>= n;
    } else if (n < 128) {
        u64 out = (n == 64 ? 0 : hi << (128 - n)) | lo;
        lo = (n == 64 ? hi : hi >> (n - 64)) | (out != 0);
        hi = 0;
    } else {
        lo = (hi | lo) != 0;
        hi = 0;
    }
}

// The 128-bit product of two 64-bit integers.  Without __int128 (32-bit
// x86), from 32-bit halves; EXT_PORTABLE_PRODUCT forces that path, and the
// portable division below, so that they are tested on 64-bit builds too.
void multiply(u64 a, u64 b, u64 &hi, u64 &lo) {
#if defined(__SIZEOF_INT128__) && !defined(EXT_PORTABLE_PRODUCT)
    __extension__ typedef unsigned __int128 u128; // quiet under -Wpedantic
    u128 p = static_cast<u128>(a) * b;
    hi = static_cast<u64>(p >> 64);
    lo = static_cast<u64>(p);
#else
    u64 a0 = static_cast<u32>(a), a1 = a >> 32;
    u64 b0 = static_cast<u32>(b), b1 = b >> 32;
    u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Each sum fits: three 32-bit quantities below 2^64.
    u64 mid = (p00 >> 32) + static_cast<u32>(p01) + static_cast<u32>(p10);
    lo = (mid << 32) | static_cast<u32>(p00);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
#endif
}

// floor(r * 2^64 / d) for r < d and d's top bit set, the remainder into
// rem.  Where there is __int128 a 64-bit division is one instruction, and
// the quotient comes as two 32-bit digits, each estimated from d's top
// digit and corrected by the next (Knuth's algorithm D, exact for a
// divisor of two digits).  Elsewhere a division would be a library call:
// long division one bit a step, the partial remainder below d, doubled
// with a 65th bit held in carry.
u64 divide(u64 r, u64 d, u64 &rem) {
#if defined(__SIZEOF_INT128__) && !defined(EXT_PORTABLE_PRODUCT)
    constexpr u64 digit = u64{1} << 32;
    u64 dh = d >> 32, dl = d & (digit - 1);
    u64 q = 0;
    for (int i = 0; i < 2; ++i) {
        // The next digit of r:0 divided by d; r < d throughout.
        u64 qd = r / dh;
        u64 rd = r - qd * dh;
        while (qd >= digit || qd * dl > rd << 32) {
            --qd;
            rd += dh;
            if (rd >= digit) {
                break;
            }
        }
        r = (r << 32) - qd * d; // below d, so exact modulo 2^64
        q = (q << 32) | qd;
    }
    rem = r;
    return q;
#else
    u64 q = 0;
    for (int i = 0; i < 64; ++i) {
        bool carry = (r & intBit) != 0;
        r <<= 1;
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    rem = r;
    return q;
#endif
}

// Rounds sig:rest * 2^(exp - bias - 63), the integer bit of sig set, to
// nearest, ties to even, at 64 bits; below the normal range to a denormal
// (or zero), above it to infinity.  rest is the fraction below sig's last
// bit, sticky in its lowest bit.
ext roundPack(bool sign, int exp, u64 sig, u64 rest) {
    if (exp <= 0) {
        shiftRightJam(sig, rest, 1 - exp);
        exp = 0;
    }
    constexpr u64 half = u64{1} << 63;
    if (rest > half || (rest == half && (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) { // carried out of the top: the next binade
            sig = intBit;
            ++exp;
        } else if (exp == 0 && (sig & intBit) != 0) {
            exp = 1; // a denormal rounded up to the smallest normal
        }
    }
    if (exp >= maxExp) {
        return infinity(sign);
    }
    return pack(sign, exp, sig);
}

// x + y for y's sign given apart, so that subtraction shares it.
ext add(ext x, ext y, bool signY) {
    if (isNaN(x) || isNaN(y)) {
        return propagateNaN(x, y);
    }
    bool signX = signOf(x);
    if (isInf(x) || isInf(y)) {
        if (isInf(x) && isInf(y) && signX != signY) {
            return defaultNaN;
        }
        return infinity(isInf(x) ? signX : signY);
    }
    if (isZero(x) || isZero(y)) {
        if (isZero(x) && isZero(y)) {
            // -0 only from two negative zeros, in round to nearest.
            return zero(signX && signY);
        }
        return isZero(x) ? pack(signY, expOf(y), y.significand()) : x;
    }
    Unpacked a = unpack(x), b = unpack(y);
    b.sign = signY;
    if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) {
        Unpacked t = a;
        a = b;
        b = t;
    }
    // From here |a| >= |b|.
    u64 bHi = b.sig, bLo = 0;
    shiftRightJam(bHi, bLo, a.exp - b.exp);
    if (a.sign == b.sign) {
        u64 hi = a.sig + bHi;
        u64 lo = bLo;
        int exp = a.exp;
        if (hi < a.sig) { // carry: one more bit at the top
            shiftRightJam(hi, lo, 1);
            hi |= intBit;
            ++exp;
        }
        return roundPack(a.sign, exp, hi, lo);
    }
    // a.sig:0 - bHi:bLo, never negative.  With the exponents two or more
    // apart the result needs at most one bit of normalization, so the
    // sticky bit stays far below the rounding point; closer, bHi:bLo holds
    // b exactly.
    u64 lo = 0 - bLo;
    u64 hi = a.sig - bHi - (bLo != 0);
    if (hi == 0 && lo == 0) {
        return zero(false); // x + (-x) is +0 in round to nearest
    }
    int exp = a.exp;
    if (hi == 0) {
        hi = lo;
        lo = 0;
        exp -= 64;
    }
    int shift = std::countl_zero(hi);
    if (shift > 0) {
        hi = (hi << shift) | (lo >> (64 - shift));
        lo <<= shift;
        exp -= shift;
    }
    return roundPack(a.sign, exp, hi, lo);
}

// The bits of an IEEE binary float or double, widened exactly.  A NaN
// keeps its sign and payload and is quieted, as fld does.
ext widen(u64 bits, int fracBits, int expBits) {
    const int expMax = (1 << expBits) - 1, expBias = expMax >> 1;
    bool sign = ((bits >> (fracBits + expBits)) & 1) != 0;
    int e = static_cast<int>((bits >> fracBits) & static_cast<u64>(expMax));
    u64 frac = bits & ((u64{1} << fracBits) - 1);
    if (e == expMax)
        return frac == 0 ? infinity(sign)
                         : pack(sign, maxExp,
                                intBit | quietBit | (frac << (63 - fracBits)));
    if (e == 0) {
        if (frac == 0)
            return zero(sign);
        // subnormal: frac * 2^(1 - expBias - fracBits)
        int shift = std::countl_zero(frac);
        return pack(sign, bias + 63 - (expBias - 1 + fracBits) - shift,
                    frac << shift);
    }
    return pack(sign, e - expBias + bias, intBit | (frac << (63 - fracBits)));
}

} // namespace

ext::ext(int n) {
    if (n == 0) {
        return; // +0
    }
    bool sign = n < 0;
    u64 m = static_cast<u32>(n);
    if (sign) {
        m = static_cast<u32>(0u - static_cast<u32>(n));
    }
    int shift = std::countl_zero(m);
    *this = pack(sign, bias + 63 - shift, m << shift);
}

ext::ext(float x) : ext(widen(bit_cast<u32>(x), 23, 8)) {
}

ext::ext(double x) : ext(widen(bit_cast<u64>(x), 52, 11)) {
}

ext::operator float() const {
    bool sign = signOf(*this);
    u32 signBit = sign ? 0x80000000u : 0;
    if (isNaN(*this)) {
        // Quiet, with the sign and the top of the payload, as fstp stores.
        return bit_cast<float>(signBit | 0x7FC00000u |
                               static_cast<u32>((sig >> 40) & 0x3FFFFF));
    }
    if (isInf(*this)) {
        return bit_cast<float>(signBit | 0x7F800000u);
    }
    if (isZero(*this)) {
        return bit_cast<float>(signBit);
    }
    Unpacked a = unpack(*this);
    int e = a.exp - bias + 127; // float's biased exponent
    // The 24 kept bits start at bit 63 - 23 of sig for a normal result; a
    // subnormal keeps fewer, shifted right by 1 - e more.
    int shift = 40 + (e < 1 ? 1 - e : 0);
    if (e < 1) {
        e = 0;
    }
    u64 kept, rest, half;
    if (shift >= 65) {
        kept = 0;
        rest = 1; // below half of the smallest subnormal
        half = 2;
    } else if (shift == 64) {
        kept = 0;
        rest = a.sig;
        half = u64{1} << 63;
    } else {
        kept = a.sig >> shift;
        rest = a.sig & ((u64{1} << shift) - 1);
        half = u64{1} << (shift - 1);
    }
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    // A carry out of the 24 bits, or out of a subnormal into the normal
    // range, lands in the exponent field by itself.
    u64 bits = (static_cast<u64>(e > 0 ? e - 1 : 0) << 23) + kept;
    if (bits >= 0x7F800000u) {
        bits = 0x7F800000u; // overflow to infinity
    }
    return bit_cast<float>(signBit | static_cast<u32>(bits));
}

ext operator+(ext x, ext y) {
    return add(x, y, signOf(y));
}

ext operator-(ext x, ext y) {
    return add(x, y, !signOf(y));
}

ext operator*(ext x, ext y) {
    if (isNaN(x) || isNaN(y)) {
        return propagateNaN(x, y);
    }
    bool sign = signOf(x) != signOf(y);
    if (isInf(x) || isInf(y)) {
        if (isZero(x) || isZero(y)) {
            return defaultNaN;
        }
        return infinity(sign);
    }
    if (isZero(x) || isZero(y)) {
        return zero(sign);
    }
    Unpacked a = unpack(x), b = unpack(y);
    u64 hi, lo;
    multiply(a.sig, b.sig, hi, lo);
    int exp = a.exp + b.exp - bias + 1;
    if ((hi & intBit) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exp;
    }
    return roundPack(sign, exp, hi, lo);
}

ext operator/(ext x, ext y) {
    if (isNaN(x) || isNaN(y)) {
        return propagateNaN(x, y);
    }
    bool sign = signOf(x) != signOf(y);
    if (isInf(x)) {
        return isInf(y) ? defaultNaN : infinity(sign);
    }
    if (isInf(y)) {
        return zero(sign);
    }
    if (isZero(y)) {
        return isZero(x) ? defaultNaN : infinity(sign);
    }
    if (isZero(x)) {
        return zero(sign);
    }
    Unpacked a = unpack(x), b = unpack(y);
    // The quotient's leading bit is 1, with r the remainder after it, then
    // 64 more bits: 63 for the significand and a rounding bit, and the
    // remainder as the sticky bit.
    int exp = a.exp - b.exp + bias;
    u64 r;
    if (a.sig >= b.sig) {
        r = a.sig - b.sig;
    } else {
        r = a.sig + (a.sig - b.sig); // 2a - b, below b; computed mod 2^64
        --exp;
    }
    u64 q = divide(r, b.sig, r);
    u64 rest = ((q & 1) << 63) | (r != 0);
    u64 sig = intBit | (q >> 1);
    return roundPack(sign, exp, sig, rest);
}

} // namespace numbers
