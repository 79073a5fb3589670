// Siddon tracing of a segment through rectilinear grids and its sorted-list helpers.
#pragma once

#include <cstdint>

namespace kv {

// Lists are arrays of doubles passed by their first element (element 1) with separate counts.

// Equally spaced planes: nx, ny, nz planes from the minimum to the maximum of each axis.
int32_t siddon(double& x0, double& u, double& y0, double& v, double& z0, double& w, double& xmin,
               double& xmax, double& ymin, double& ymax, double& zmin, double& zmax, int32_t& nx,
               int32_t& ny, int32_t& nz, int32_t& nmax, int32_t& nax, double* ax, int32_t& nay,
               double* ay, int32_t& naz, double* az, int32_t& na, double* alpha);

// Planes given as three increasing lists.
int32_t siddonxyz(double& x0, double& u, double& y0, double& v, double& z0, double& w, int32_t& nxp,
                  double* xp, int32_t& nyp, double* yp, int32_t& nzp, double* zp, int32_t& nmax,
                  int32_t& nax, double* ax, int32_t& nay, double* ay, int32_t& naz, double* az,
                  int32_t& na, double* alpha);

// The planes p(1..n) crossed between two points of the line p0 + alpha d, bracketed by planes
// il1, iu1 and il2, iu2 as binarysearch gives them: their parameters alpha in the order met.
inline int32_t bracketed_crossings(double p0, double d, int32_t n, const double* p, int32_t il1,
                                   int32_t iu1, int32_t il2, int32_t iu2, double* out) {
  int32_t count = 0;
  if (d > 0.0) {
    for (int32_t k = iu1; k <= il2 && count < n; ++k) out[count++] = (p[k - 1] - p0) / d;
  } else {
    for (int32_t k = il1; k >= iu2 && count < n; --k) out[count++] = (p[k - 1] - p0) / d;
  }
  return count;
}

// Merges sorted a2 into sorted a1 (which holds cap = c1 + c2 values); c1 becomes c1 + c2.
void merge2(int32_t& cap, int32_t& c1, double* a1, int32_t& c2, double* a2);
void uniq(int32_t& n, double* a, int32_t& m);
void binarysearch(int32_t& n, double* x, double& value, int32_t& il, int32_t& iu);
int32_t increase(int32_t& n, double* x);

}  // namespace kv
