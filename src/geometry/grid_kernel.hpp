// Kernel shared by the Siddon tracers and the keyword grid tracers: clipping a segment to a box,
// listing the crossings of equally spaced planes, merging sorted crossing lists.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run/vector_math.hpp"

namespace kv {

// Component a (0 x, 1 y, 2 z) of a vector, for loops over the axes.
inline double& axis_of(kv_vect3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
inline double axis_of(const kv_vect3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
inline kv_vect3 as_vect3(const double (&v)[3]) { return {v[0], v[1], v[2]}; }

// How a tracer treats a small direction component and near-equal crossings.
struct siddon_rule {
  // min_step > 0: a component below it in magnitude becomes it, keeping its sign (an exact 0
  // counts as positive), so that every axis bounds the segment. min_step = 0: the direction is
  // kept, and a component of exactly 0 bounds nothing when the start lies within the axis'
  // limits (ends included) and misses the box otherwise.
  double min_step;
  double merge_tol;  // crossings that follow the previous kept one by no more than this are dropped
};

// Narrows [amin, amax] to the parameters a at which p0 + a d lies between lo and hi, applying
// the min_step rule to d first (d may change). False when the segment misses the slab. far, when
// given, receives the parameter of the farther of the two walls.
// Inline: every scored step of a grid tracer clips its segment.
inline bool clip_axis(double p0, double& d, double lo, double hi, double min_step, double& amin,
                      double& amax, double* far = nullptr) {
  if (min_step > 0.0) {
    if (!(std::fabs(d) >= min_step)) d = std::signbit(d) ? -min_step : min_step;
  } else if (d == 0.0) {
    return p0 >= lo && p0 <= hi;
  }
  const double l = lo - p0, h = hi - p0;
  if (far) *far = std::max(l / d, h / d);
  // A wall the segment starts at or behind (parameter <= 0) cannot raise an amin >= 0, nor one it
  // does not reach (parameter >= 1) lower an amax <= 1. Division rounds monotonically and keeps
  // 0 and 1, so comparing the differences with 0 and d decides this without dividing.
  const bool up = d > 0.0;
  if (!(amin >= 0.0 && (up ? l <= 0.0 : h >= 0.0))) amin = std::max(amin, std::min(l / d, h / d));
  if (!(amax <= 1.0 && (up ? h >= d : l <= d))) amax = std::min(amax, std::max(l / d, h / d));
  return true;
}

// The part 0 <= a <= 1 of p0 + a d inside the box lo .. hi: amin, amax, and d after the
// min_step rule. False when the segment misses the box (amin not below amax). far, when given,
// receives per axis the parameter of the farther wall of the box (min_step > 0: every axis).
inline bool clip_to_box(const kv_vect3& p0, kv_vect3& d, const kv_vect3& lo, const kv_vect3& hi,
                        double min_step, double& amin, double& amax, double* far = nullptr) {
  amin = 0.0;
  amax = 1.0;
  for (int a = 0; a < 3; ++a)
    if (!clip_axis(axis_of(p0, a), axis_of(d, a), axis_of(lo, a), axis_of(hi, a), min_step, amin,
                   amax, far ? far + a : nullptr))
      return false;
  return amin < amax;
}

// The parameters, increasing, at which p0 + a d crosses the n equally spaced planes lo .. hi
// between amin and amax, at most cap of them, into out; their count. None when d is 0 or n < 2.
int64_t uniform_crossings(double p0, double d, double lo, double hi, int64_t n, double amin,
                          double amax, double* out, int64_t cap);

// Merges sorted a2 (n2 values) into sorted a1 (n1 values, room for n1 + n2) from the back.
void merge_sorted(double* a1, int64_t n1, const double* a2, int64_t n2);

// Drops from sorted a (n values) each value within tol of the previous kept one; the count kept.
int64_t drop_near_duplicates(double* a, int64_t n, double tol);

// Siddon's method on equally spaced planes: clips p0 + a d to the box lo .. hi under the rule,
// lists the crossings of each axis into axis_list[a] (naxis[a] values; the three share room
// values), and merges them with the two ends into alpha, near-duplicates dropped (na values).
// False, with no output written, when the segment misses the box.
bool siddon_uniform(const kv_vect3& p0, kv_vect3& d, const kv_vect3& lo, const kv_vect3& hi,
                    const int64_t (&planes)[3], const siddon_rule& rule, int64_t room,
                    double* const (&axis_list)[3], int64_t (&naxis)[3], double* alpha, int64_t& na);

}  // namespace kv
