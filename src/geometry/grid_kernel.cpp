/*
 * Lists where a straight segment crosses the planes of a regular grid, as sorted parameters along
 * it. The segment is clipped to the box first, each axis then adds its crossings to one merged
 * list, and near-equal values are thinned out last.
 */
#include "geometry/grid_kernel.hpp"

#include <algorithm>
#include <cmath>

namespace kv {

int64_t uniform_crossings(double p0, double d, double lo, double hi, int64_t n, double amin,
                          double amax, double* out, int64_t cap) {
  if (d == 0.0 || n < 2) return 0;
  const double da = (hi - lo) / static_cast<double>(n - 1) / d;
  const double afirst = (lo - p0) / d, alast = (hi - p0) / d;
  // The first and last plane crossed, from the truncated distances of the ends in steps of da.
  long k0, k1;
  if (da > 0.0) {
    // Planes 0 to 10 (n = 11), p0 = 2.5, d = 5 and the range 0 to 1 give da = 0.2, k0 = 10 - 7 = 3
    // and k1 = 7.
    k0 = (n - 1) - static_cast<long>((alast - amin) / da);
    k1 = static_cast<long>((amax - afirst) / da);
  } else {
    k0 = static_cast<long>((amin - afirst) / da);
    k1 = (n - 1) - static_cast<long>((alast - amax) / da);
  }
  k0 = std::clamp<long>(k0, 0, n - 1);
  k1 = std::clamp<long>(k1, 0, n - 1);
  int64_t count = 0;
  if (da > 0.0) {
    for (long k = k0; k <= k1 && count < cap; ++k) out[count++] = afirst + k * da;
  } else {
    // With da negative, higher planes have smaller parameters, so k runs down to keep the output
    // increasing.
    for (long k = k0; k >= k1 && count < cap; --k) out[count++] = afirst + k * da;
  }
  return count;
}

void merge_sorted(double* a1, int64_t n1, const double* a2, int64_t n2) {
  int64_t i = n1, j = n2;
  while (i > 0 && j > 0) {
    // Filling from the back never overwrites an a1 value still to be read.
    if (a1[i - 1] >= a2[j - 1]) {
      a1[i + j - 1] = a1[i - 1];
      --i;
    } else {
      a1[i + j - 1] = a2[j - 1];
      --j;
    }
  }
  for (; j > 0; --j) a1[j - 1] = a2[j - 1];
}

int64_t drop_near_duplicates(double* a, int64_t n, double tol) {
  if (n < 1) return 0;
  int64_t m = 1;
  // With tol 1, the values 0, 0.6, 1.2 keep 0 and 1.2.
  for (int64_t i = 1; i < n; ++i)
    if (a[i] - a[m - 1] > tol) a[m++] = a[i];
  return m;
}

bool siddon_uniform(const kv_vect3& p0, kv_vect3& d, const kv_vect3& lo, const kv_vect3& hi,
                    const int64_t (&planes)[3], const siddon_rule& rule, int64_t room,
                    double* const (&axis_list)[3], int64_t (&naxis)[3], double* alpha,
                    int64_t& na) {
  double amin, amax;
  if (!clip_to_box(p0, d, lo, hi, rule.min_step, amin, amax)) return false;
  // The two ends seed the merge, so alpha needs space for room + 2 values.
  alpha[0] = amin;
  alpha[1] = amax;
  int64_t n = 2;
  for (int a = 0; a < 3; ++a) {
    naxis[a] = uniform_crossings(axis_of(p0, a), axis_of(d, a), axis_of(lo, a), axis_of(hi, a),
                                 planes[a], amin, amax, axis_list[a], room);
    room -= naxis[a];
    merge_sorted(alpha, n, axis_list[a], naxis[a]);
    n += naxis[a];
  }
  // The first value, amin, stays, but amax is dropped when a crossing lies within the tolerance
  // before it.
  na = drop_near_duplicates(alpha, n, rule.merge_tol);
  return true;
}

}  // namespace kv
