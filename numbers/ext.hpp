// Extended precision as the x87 unit holds it: a sign, a 15-bit biased
// exponent and a 64-bit significand whose leading bit is explicit.  Every
// operation rounds to nearest, ties to even, at 64 bits.  Conversions into
// it are exact; the only way out is the one rounding to float.
#pragma once

#include <cstdint>

// Fast-math and its parts let the compiler reassociate, divide by
// multiplying with a reciprocal, and drop NaN, infinity and the sign of
// zero: the printed digits would no longer be the model's.  GCC names each
// part with a macro of its own and clears __GCC_IEC_559; Clang marks only
// -ffast-math (also -Ofast, -ffp-model=fast) and -ffinite-math-only.
// -fno-math-errno and -fno-trapping-math change no result and may stay.
#if defined(__FAST_MATH__) ||                                                  \
    (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) ||                 \
    defined(__NO_SIGNED_ZEROS__) || defined(__RECIPROCAL_MATH__) ||            \
    defined(__ASSOCIATIVE_MATH__) ||                                           \
    (defined(__GCC_IEC_559) && __GCC_IEC_559 == 0)
#error                                                                         \
    "built with -ffast-math or one of its parts; the programs need IEEE arithmetic"
#endif

// The model stores every named quantity as a float or a double, rounded
// once.  Where the compiler keeps them in wider registers (the x87 unit:
// 32-bit x86 without SSE2 arithmetic, or -mfpmath=387) a value is rounded
// twice or not at all, as register allocation happens to decide.
#if (defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0) ||              \
    ((defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__))
#error                                                                         \
    "float and double evaluated in wider registers; on x86 the programs need -msse2 -mfpmath=sse"
#endif

namespace numbers {

class ext {
  public:
    // Exact widening; implicit, so that ext * 180 or ext * v0 reads as the
    // formula.  Other integer types are not accepted, to keep every operand
    // visibly exact.
    ext(int n);
    ext(float x);
    ext(double x);

    // Storing into a named float: the one rounding, to nearest, ties to even.
    explicit operator float() const;

    // The x87 layout: bit 15 the sign, bits 0-14 the biased exponent; the
    // significand with its integer bit.  The operations expect canonical
    // encodings (the integer bit set exactly when the exponent is not 0),
    // as they and the constructors produce them; see ext.cpp.
    static constexpr ext fromBits(std::uint16_t signExponent,
                                  std::uint64_t significand) {
        ext x;
        x.se = signExponent;
        x.sig = significand;
        return x;
    }
    constexpr std::uint16_t signExponent() const {
        return se;
    }
    constexpr std::uint64_t significand() const {
        return sig;
    }

    friend ext operator+(ext x, ext y);
    friend ext operator-(ext x, ext y);
    friend ext operator*(ext x, ext y);
    friend ext operator/(ext x, ext y);

  private:
    constexpr ext() = default;
    std::uint16_t se = 0;
    std::uint64_t sig = 0;
};

// pi rounded to 64 significant bits.
inline constexpr ext pi = ext::fromBits(0x4000, 0xC90FDAA22168C235);

} // namespace numbers
