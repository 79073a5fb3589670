// Inline logarithm and arc cosine of single-precision arguments in double precision, for the
// scattering and straggling draws: as accurate as the C library's (within 1 ulp) and cheaper (no
// call, no error-number handling).
//
// Logarithm: x = 2^k z with z in [0.699, 1.398); z falls into one of 128 intervals of reciprocal
// invc, and log x = k log 2 - log(invc) + log(1 + r), r = z invc - 1. Since z has 24 significant
// bits and invc 29, the product and hence r are exact in double precision, |r| < 2^-7. Zero,
// negative, subnormal, infinite and NaN arguments go to the C library.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kv::fastmath {

constexpr int log_table_bits = 7;
constexpr int log_table_size = 1 << log_table_bits;

struct log_interval {
  double invc;     // reciprocal of the interval's centre, 29 significant bits
  double logc_hi;  // -log(invc), leading part
  double logc_lo;  // -log(invc), trailing part
};
extern const log_interval log_table[log_table_size];
extern const double log2_hi;  // 44 significant bits: k log2_hi is exact for a float's exponent
extern const double log2_lo;

// Reduction of a positive normal float: exponent k, interval i and the exact r.
struct log_reduced {
  double k, r;
  const log_interval* t;
};

inline bool log_ordinary(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  return bits - 0x00800000u < 0x7f800000u - 0x00800000u;
}

inline log_reduced log_reduce(float x) {
  constexpr uint32_t offset = 0x3f330000u;  // bit pattern of about 0.699
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t tmp = bits - offset;
  const int i = int((tmp >> (23 - log_table_bits)) % log_table_size);
  const int k = std::bit_cast<int32_t>(tmp) >> 23;
  const float z = std::bit_cast<float>(bits - (tmp & 0xff800000u));
  const log_interval* t = &log_table[i];
  return {double(k), double(z) * t->invc - 1.0, t};
}

// Natural logarithm of a float, within 1 ulp.
inline double log_of_float(float x) {
  if (!log_ordinary(x)) return std::log(double(x));
  const log_reduced a = log_reduce(x);
  const double r = a.r;
  // log(1 + r) - r to degree 9, Estrin's scheme: the term r^10/10 is below 2^-60 of the result.
  const double r2 = r * r, r4 = r2 * r2;
  const double p01 = -0.5 + r * (1.0 / 3.0), p23 = -0.25 + r * 0.2;
  const double p45 = -1.0 / 6.0 + r * (1.0 / 7.0), p67 = -0.125 + r * (1.0 / 9.0);
  const double tail = r2 * ((p01 + r2 * p23) + r4 * (p45 + r2 * p67));
  // k log2_hi - log(invc) + r summed with their rounding errors kept, then the small parts.
  const double t1 = a.k * log2_hi;
  const double s = t1 + a.t->logc_hi;
  const double e1 = (t1 - s) + a.t->logc_hi;  // exact: t1 is 0 or larger than logc_hi
  const double hi = s + r;
  const double back = hi - s;
  const double e2 = (s - (hi - back)) + (r - back);
  const double lo = e1 + e2 + (a.k * log2_lo + a.t->logc_lo) + tail;
  return hi + lo;
}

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
