// Fortran intrinsic numerics that the physics relies on: truncation, rounding, MOD, SIGN.
#pragma once

#include <cmath>
#include <cstdint>

namespace kv::fort {

// INT: truncation toward zero.
inline int32_t int_(double x) { return static_cast<int32_t>(x); }
inline int32_t int_(float x) { return static_cast<int32_t>(x); }

// NINT: nearest integer, halves away from zero.
inline int32_t nint(double x) { return static_cast<int32_t>(std::lround(x)); }
inline int32_t nint(float x) { return static_cast<int32_t>(std::lroundf(x)); }

// MOD: remainder with the sign of the first argument (C++ % and fmod already behave so).
inline int32_t mod(int32_t a, int32_t p) { return a % p; }
inline int64_t mod(int64_t a, int64_t p) { return a % p; }
inline double mod(double a, double p) { return std::fmod(a, p); }
inline float mod(float a, float p) { return std::fmod(a, p); }

// SIGN(a, b): |a| with the sign of b (b = 0 counts as positive, as for a real +0).
inline int32_t sign(int32_t a, int32_t b) { return b >= 0 ? (a < 0 ? -a : a) : (a < 0 ? a : -a); }
inline double sign(double a, double b) { return std::copysign(std::fabs(a), b); }
inline float sign(float a, float b) { return std::copysign(std::fabs(a), b); }

// AINT / ANINT: the same truncation and rounding, kept in floating point.
inline double aint(double x) { return std::trunc(x); }
inline double anint(double x) { return std::round(x); }

}  // namespace kv::fort
