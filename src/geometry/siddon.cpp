/*
 * Cuts a line into pieces at the planes of a rectilinear grid, for equally spaced planes or for
 * listed ones. Both tracers return 1 with the line parameters of the crossings, per axis and
 * merged in increasing order, or 0 when there is nothing to trace. The listed variant clips the
 * line to the grid box, brackets the clipped ends on each axis, then merges the axis lists and
 * drops near duplicates.
 */
#include "geometry/siddon.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "geometry/grid_kernel.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// The grid tracers keep the direction as it stands and drop a crossing that follows the
// previous one by no more than 1e-10 of the path parameter.
constexpr siddon_rule exact_rule = {0.0, 1e-10};

[[noreturn]] void not_increasing(const char* what) { kv_err(what, ex::software); }

// Appends the listed planes crossed between the points at amin and amax.
int32_t listed_axis(double p0, double d, int32_t n, double* p, double amin, double amax,
                    double* out) {
  // A line parallel to the planes crosses none, and the division by d would fail. Planes 0, 1, 2,
  // 3 with p0 = 0.5, d = 2 and alpha from 0 to 1 give the brackets (1, 2) and (3, 4), so planes 2
  // and 3 are met at 0.25 and 0.75.
  if (d == 0.0 || n < 1) return 0;
  double v1 = p0 + amin * d, v2 = p0 + amax * d;
  int32_t il1, iu1, il2, iu2;
  binarysearch(n, p, v1, il1, iu1);
  binarysearch(n, p, v2, il2, iu2);
  return bracketed_crossings(p0, d, n, p, il1, iu1, il2, iu2, out);
}

}  // namespace

int32_t siddon(double& x0, double& u, double& y0, double& v, double& z0, double& w, double& xmin,
               double& xmax, double& ymin, double& ymax, double& zmin, double& zmax, int32_t& nx,
               int32_t& ny, int32_t& nz, int32_t& nmax, int32_t& nax, double* ax, int32_t& nay,
               double* ay, int32_t& naz, double* az, int32_t& na, double* alpha) {
  kv_vect3 d = {u, v, w};
  const int64_t planes[3] = {nx, ny, nz};
  double* const lists[3] = {ax, ay, az};
  int64_t counts[3], merged;
  // The merged list holds both ends and every crossing; the axis lists share what is left.
  const int64_t room = std::max(nmax - 2, 0);
  // The counts are written only on success; after a return of 0 the caller's values are stale.
  if (!siddon_uniform({x0, y0, z0}, d, {xmin, ymin, zmin}, {xmax, ymax, zmax}, planes, exact_rule,
                      room, lists, counts, alpha, merged))
    return 0;
  nax = static_cast<int32_t>(counts[0]);
  nay = static_cast<int32_t>(counts[1]);
  naz = static_cast<int32_t>(counts[2]);
  na = static_cast<int32_t>(merged);
  return 1;
}

int32_t siddonxyz(double& x0, double& u, double& y0, double& v, double& z0, double& w, int32_t& nxp,
                  double* xp, int32_t& nyp, double* yp, int32_t& nzp, double* zp, int32_t& nmax,
                  int32_t& nax, double* ax, int32_t& nay, double* ay, int32_t& naz, double* az,
                  int32_t& na, double* alpha) {
  if (increase(nzp, zp) == 0) not_increasing("Array zp(1:nz) is not increasing");
  // Must precede the clipping, which reads the first and last plane of each list.
  if (nxp < 1 || nyp < 1 || nzp < 1) return 0;
  kv_vect3 d = {u, v, w};
  double amin, amax;
  if (!clip_to_box({x0, y0, z0}, d, {xp[0], yp[0], zp[0]}, {xp[nxp - 1], yp[nyp - 1], zp[nzp - 1]},
                   exact_rule.min_step, amin, amax))
    return 0;
  nax = listed_axis(x0, u, nxp, xp, amin, amax, ax);
  nay = listed_axis(y0, v, nyp, yp, amin, amax, ay);
  naz = listed_axis(z0, w, nzp, zp, amin, amax, az);
  // Counts the crossings before duplicates are dropped, because alpha holds all of them during the
  // merge.
  if (nax + nay + naz + 2 > nmax)
    kv_err("siddonxyz: " + std::to_string(nax + nay + naz + 2) +
               " crossings exceed the list capacity " + std::to_string(nmax),
           ex::software);
  // The two ends seed the sorted list; a box plane crossed exactly there appears twice until the
  // near duplicates are dropped.
  alpha[0] = amin;
  alpha[1] = amax;
  int64_t n = 2;
  for (const auto& [list, count] : {std::pair{ax, nax}, {ay, nay}, {az, naz}}) {
    merge_sorted(alpha, n, list, count);
    n += count;
  }
  na = static_cast<int32_t>(drop_near_duplicates(alpha, n, exact_rule.merge_tol));
  if (increase(na, alpha) == 0) not_increasing("Array a(1:na) is not increasing");
  return 1;
}

// a1 needs room for c1 + c2 values on entry.
void merge2(int32_t& cap, int32_t& c1, double* a1, int32_t& c2, double* a2) {
  (void)cap;
  merge_sorted(a1, c1, a2, c2);
  c1 += c2;
}

void uniq(int32_t& n, double* a, int32_t& m) {
  m = static_cast<int32_t>(drop_near_duplicates(a, n, exact_rule.merge_tol));
}

// Gives 1-based plane numbers: equal when the value lies on a plane or beyond the list's ends,
// otherwise neighbours. Needs n of at least 1. For 0, 1, 2, 3 and 1.5 the bracket shrinks from (1,
// 4) to (2, 4) to (2, 3).
void binarysearch(int32_t& n, double* x, double& value, int32_t& il, int32_t& iu) {
  if (value <= x[0]) {
    il = iu = 1;
    return;
  }
  if (value >= x[n - 1]) {
    il = iu = n;
    return;
  }
  il = 1;
  iu = n;
  while (iu - il > 1) {
    const int32_t m = (il + iu) / 2;
    if (value == x[m - 1]) {
      il = iu = m;
      return;
    }
    if (value < x[m - 1])
      iu = m;
    else
      il = m;
  }
}

// Equal neighbours fail too; a list of fewer than two values passes.
int32_t increase(int32_t& n, double* x) {
  for (int32_t i = 1; i < n; ++i)
    if (!(x[i - 1] < x[i])) return 0;
  return 1;
}

}  // namespace kv
