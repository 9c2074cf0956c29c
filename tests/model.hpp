// An exact reference for what the reading programs print: every extended
// operation is an MPFR operation at 64 bits rounded to nearest, every store
// a correctly rounded conversion to float, and "%f" MPFR's own decimal
// conversion.  It shares no arithmetic with the programs.
#pragma once

#include <string>

namespace model {

// The whole standard output of each program, given the numbers it read.
std::string vrh(int v0, int alfa);
std::string rootsolve(int a, int b, int c);
std::string operace(int a, int b);

// "%f" of a float: six decimals, correctly rounded with ties to even, the
// sign of zero kept, "inf", "-inf" and an unsigned "nan".
std::string fixed(float x);

} // namespace model
