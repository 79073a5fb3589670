// Inline arc cosine of single-precision arguments in double precision, for the Moliere angle of
// the step loop: as accurate as the C library's (within 1 ulp) and cheaper (no call, no
// error-number handling) for the cosines of small angles.
#pragma once

#include <cmath>

namespace kv::fastmath {

// Arc cosine of a float, within 1 ulp. Near 1, where the small scattering angles lie, as
// 2 asin(sqrt((1 - c) / 2)): 1 - c is exact for a float c in [0.5, 1], and for c >= 0.998 the
// series of asin to the 11th power of its argument (below 0.032) leaves less than 2^-60; the
// rest goes to the C library.
inline double acos_of_float(float c) {
  if (!(c >= 0.998f && c <= 1.0f)) return std::acos(double(c));
  const double s = std::sqrt(0.5 * (1.0 - double(c)));
  const double s2 = s * s;
  const double p =
      1.0 / 6.0 +
      s2 * (3.0 / 40.0 + s2 * (15.0 / 336.0 + s2 * (105.0 / 3456.0 + s2 * (945.0 / 42240.0))));
  return 2.0 * (s + s * (s2 * p));
}

}  // namespace kv::fastmath
