#include "geometry/siddon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "run/messages.hpp"

namespace kv {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Parameter interval of the segment inside the slab [lo, hi] of one axis. A direction component
// of 0 puts no limit on the segment when its start lies in the slab and excludes it otherwise.
bool slab(double p0, double d, double lo, double hi, double& alo, double& ahi) {
  if (d == 0.0) {
    alo = -inf;
    ahi = inf;
    return p0 >= lo && p0 <= hi;
  }
  const double a1 = (lo - p0) / d, a2 = (hi - p0) / d;
  alo = std::min(a1, a2);
  ahi = std::max(a1, a2);
  return true;
}

// Appends the crossings of n equally spaced planes (lo .. hi) between amin and amax.
int32_t uniform_axis(double p0, double d, double lo, double hi, int32_t n, double amin, double amax,
                     double* out, int32_t cap) {
  if (d == 0.0 || n < 2) return 0;
  const double da = (hi - lo) / (n - 1) / d;
  const double afirst = (lo - p0) / d, alast = (hi - p0) / d;
  long k0, k1;
  if (da > 0.0) {
    k0 = (n - 1) - static_cast<long>((alast - amin) / da);
    k1 = static_cast<long>((amax - afirst) / da);
  } else {
    k0 = static_cast<long>((amin - afirst) / da);
    k1 = (n - 1) - static_cast<long>((alast - amax) / da);
  }
  k0 = std::clamp<long>(k0, 0, n - 1);
  k1 = std::clamp<long>(k1, 0, n - 1);
  int32_t count = 0;
  if (da > 0.0) {
    for (long k = k0; k <= k1 && count < cap; ++k) out[count++] = afirst + k * da;
  } else {
    for (long k = k0; k >= k1 && count < cap; --k) out[count++] = afirst + k * da;
  }
  return count;
}

void merge_all(int32_t& na, double* alpha, int32_t& nax, double* ax, int32_t& nay, double* ay,
               int32_t& naz, double* az) {
  int32_t cap = na + nax;
  merge2(cap, na, alpha, nax, ax);
  cap = na + nay;
  merge2(cap, na, alpha, nay, ay);
  cap = na + naz;
  merge2(cap, na, alpha, naz, az);
  int32_t m = 0;
  uniq(na, alpha, m);
  na = m;
}

[[noreturn]] void not_increasing(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  kv_exit_f(ex::software);
}

// Appends the listed planes crossed between the points at amin and amax.
int32_t listed_axis(double p0, double d, int32_t n, double* p, double amin, double amax,
                    double* out) {
  if (d == 0.0 || n < 1) return 0;
  double v1 = p0 + amin * d, v2 = p0 + amax * d;
  int32_t il1, iu1, il2, iu2;
  binarysearch(n, p, v1, il1, iu1);
  binarysearch(n, p, v2, il2, iu2);
  int32_t count = 0;
  if (d > 0.0) {
    for (int32_t k = iu1; k <= il2 && count < n; ++k) out[count++] = (p[k - 1] - p0) / d;
  } else {
    for (int32_t k = il1; k >= iu2 && count < n; --k) out[count++] = (p[k - 1] - p0) / d;
  }
  return count;
}

}  // namespace

int32_t siddon(double& x0, double& u, double& y0, double& v, double& z0, double& w, double& xmin,
               double& xmax, double& ymin, double& ymax, double& zmin, double& zmax, int32_t& nx,
               int32_t& ny, int32_t& nz, int32_t& nmax, int32_t& nax, double* ax, int32_t& nay,
               double* ay, int32_t& naz, double* az, int32_t& na, double* alpha) {
  double lo[3], hi[3];
  if (!slab(x0, u, xmin, xmax, lo[0], hi[0]) || !slab(y0, v, ymin, ymax, lo[1], hi[1]) ||
      !slab(z0, w, zmin, zmax, lo[2], hi[2]))
    return 0;
  const double amin = std::max({0.0, lo[0], lo[1], lo[2]});
  const double amax = std::min({1.0, hi[0], hi[1], hi[2]});
  if (amin >= amax) return 0;
  // The merged list holds both ends and every crossing; the axis lists share what is left.
  const int32_t room = std::max(nmax - 2, 0);
  nax = uniform_axis(x0, u, xmin, xmax, nx, amin, amax, ax, room);
  nay = uniform_axis(y0, v, ymin, ymax, ny, amin, amax, ay, room - nax);
  naz = uniform_axis(z0, w, zmin, zmax, nz, amin, amax, az, room - nax - nay);
  alpha[0] = amin;
  alpha[1] = amax;
  na = 2;
  merge_all(na, alpha, nax, ax, nay, ay, naz, az);
  return 1;
}

int32_t siddonxyz(double& x0, double& u, double& y0, double& v, double& z0, double& w, int32_t& nxp,
                  double* xp, int32_t& nyp, double* yp, int32_t& nzp, double* zp, int32_t& nmax,
                  int32_t& nax, double* ax, int32_t& nay, double* ay, int32_t& naz, double* az,
                  int32_t& na, double* alpha) {
  if (increase(nzp, zp) == 0) not_increasing("Array zp(1:nz) is not increasing");
  double lo[3], hi[3];
  if (nxp < 1 || nyp < 1 || nzp < 1) return 0;
  if (!slab(x0, u, xp[0], xp[nxp - 1], lo[0], hi[0]) ||
      !slab(y0, v, yp[0], yp[nyp - 1], lo[1], hi[1]) ||
      !slab(z0, w, zp[0], zp[nzp - 1], lo[2], hi[2]))
    return 0;
  const double amin = std::max({0.0, lo[0], lo[1], lo[2]});
  const double amax = std::min({1.0, hi[0], hi[1], hi[2]});
  if (amin >= amax) return 0;
  nax = listed_axis(x0, u, nxp, xp, amin, amax, ax);
  nay = listed_axis(y0, v, nyp, yp, amin, amax, ay);
  naz = listed_axis(z0, w, nzp, zp, amin, amax, az);
  if (nax + nay + naz + 2 > nmax) {
    std::fprintf(stderr, "siddonxyz: %d crossings exceed the list capacity %d\n",
                 nax + nay + naz + 2, nmax);
    kv_exit_f(ex::software);
  }
  alpha[0] = amin;
  alpha[1] = amax;
  na = 2;
  merge_all(na, alpha, nax, ax, nay, ay, naz, az);
  if (increase(na, alpha) == 0) not_increasing("Array a(1:na) is not increasing");
  return 1;
}

void merge2(int32_t& cap, int32_t& c1, double* a1, int32_t& c2, double* a2) {
  int32_t i = c1, j = c2;
  (void)cap;
  while (i > 0 && j > 0) {
    if (a1[i - 1] >= a2[j - 1]) {
      a1[i + j - 1] = a1[i - 1];
      --i;
    } else {
      a1[i + j - 1] = a2[j - 1];
      --j;
    }
  }
  for (; j > 0; --j) a1[j - 1] = a2[j - 1];
  c1 += c2;
}

void uniq(int32_t& n, double* a, int32_t& m) {
  if (n < 1) {
    m = 0;
    return;
  }
  m = 1;
  for (int32_t i = 1; i < n; ++i) {
    if (a[i] - a[m - 1] > 1e-10) a[m++] = a[i];
  }
}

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

int32_t increase(int32_t& n, double* x) {
  for (int32_t i = 1; i < n; ++i)
    if (!(x[i - 1] < x[i])) return 0;
  return 1;
}

}  // namespace kv
