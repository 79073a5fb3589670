/*
 * Evaluates the signed surface functions that body records are made of, and supplies the vector
 * algebra that prepares their planes and axes. gssign reads a surface's coefficients from bodydb
 * at word k and multiplies the surface function by the orientation word behind them. For slanted
 * faces gvec90 finds a normal of arbitrary length and sign, and geqpln turns it and a point of the
 * face into plane coefficients. Neither fixes which side is inside; that is left to the
 * orientation word.
 */
#include "geometry/bodies.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "run/messages.hpp"

namespace kv {

double gssign(int32_t& kind, int32_t& k, double& x, double& y, double& z) {
  const auto& d = geometry_bodies_zones.bodydb;
  // With planes x = 2, orientation 1, and x = 5, orientation -1, the point x = 3 gives 1 and 2:
  // both positive, so it lies between them.
  switch (kind) {
    case 2:
      return (y - d(k)) * d(k + 1);
    case 3:
      return (z - d(k)) * d(k + 1);
    case 4:
      return (d(k) * x + d(k + 1) * y + d(k + 2) * z - d(k + 3)) * d(k + 4);
    case 5: {
      const double r2 = d(k + 3);
      const double dx = x - d(k), dy = y - d(k + 1), dz = z - d(k + 2);
      // A sphere of radius 0 is its centre: every other point lies outside it (the quotients
      // below would be 0 / 0 on its axes).
      if (r2 == 0.0) return (dx * dx + dy * dy + dz * dz) * d(k + 4);
      return (dx * dx / r2 + dy * dy / r2 + dz * dz / r2 - 1.0) * d(k + 4);
    }
    case 6:
      return (x * x + y * y - d(k)) * d(k + 1);
    case 7:
      return (x * x / d(k) + y * y / d(k + 1) - 1.0) * d(k + 2);
    case 8: {
      // Inside either sheet of the cone the bracket is negative, so the orientation word alone
      // cannot tell the sheets apart; the end planes of the body must cut the second one off.
      const double dz = z - d(k);
      return (x * x + y * y - dz * dz / d(k + 1)) * d(k + 2);
    }
    case 9:
      return (x * x / d(k) + y * y / d(k + 1) + z * z / d(k + 2) - 1.0) * d(k + 3);
    case 10:
      kv_err((message_line() << "GSSIGN: nu such surface=" << kind).str(), ex::physics);
    default:
      // Kind 1 arrives here, as does any code without a case of its own.
      return (x - d(k)) * d(k + 1);
  }
}

void geqpln(const double (&p)[3], const double (&n)[3], double& a, double& b, double& c,
            double& d) {
  // The division by d0 also flips the normal when d0 is negative. For p = (0, 0, 2) and n = (0, 0,
  // 4), d0 is 8 and the plane becomes 0.5 z = 1. A plane through the origin has d0 = 0 and keeps n
  // as it is.
  const double d0 = p[0] * n[0] + p[1] * n[1] + p[2] * n[2];
  if (d0 != 0.0) {
    a = n[0] / d0;
    b = n[1] / d0;
    c = n[2] / d0;
    d = 1.0;
  } else {
    a = n[0];
    b = n[1];
    c = n[2];
    d = 0.0;
  }
}

namespace {

void set3(double (&n)[3], double x, double y, double z) {
  n[0] = x;
  n[1] = y;
  n[2] = z;
}

// The cross product a x b divided by its component `axis`.
void scaled_cross(const double (&a)[3], const double (&b)[3], int axis, double (&n)[3]) {
  double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  // The chosen component must not be zero; gvec90 picks the axis after its earlier cases have
  // ruled that out.
  const double s = c[axis];
  set3(n, c[0] / s, c[1] / s, c[2] / s);
}

}  // namespace

void gvec90(int32_t& mode, const double (&a)[3], double (&b)[3], double (&n)[3]) {
  const double ax = a[0], ay = a[1], az = a[2];
  // For a = (0, 0, 5) this gives b = (1, 1, 0), and the cases below then return n = (-1, 1, 0).
  if (mode != 1) {
    b[0] = ax != 0.0 ? -az : 1.0;
    b[1] = ay != 0.0 ? 0.0 : 1.0;
    b[2] = az != 0.0 ? ax : 1.0;
  }
  const double bx = b[0], by = b[1], bz = b[2];
  // The cases take out zero components and equal ratios before anything is divided by them. When a
  // and b are parallel the result is still orthogonal to both.
  if (ax == 0.0) {
    if (bx == 0.0) return set3(n, 1, 0, 0);
    if (ay == 0.0) {
      if (by == 0.0) return set3(n, 0, 1, 0);
      if (az == 0.0 && bz == 0.0) return set3(n, 0, 0, 1);
      return set3(n, -by, bx, 0);
    }
    if (az == 0.0) {
      if (bz == 0.0) return set3(n, 0, 0, 1);
      return set3(n, -bz, 0, bx);
    }
    if (by == 0.0 && bz == 0.0) return set3(n, 0, -az, ay);
    if (by == 0.0) return scaled_cross(a, b, 1, n);
    if (az / ay == bz / by) return set3(n, 0, -az, ay);
    return scaled_cross(a, b, 0, n);
  }
  if (ay == 0.0 && by == 0.0) return set3(n, 0, 1, 0);
  if (ay == 0.0 && az == 0.0) {
    if (bz == 0.0) return set3(n, 0, 0, 1);
    return set3(n, 0, -bz, by);
  }
  if (az == 0.0 && bz == 0.0) return set3(n, 0, 0, 1);
  if (bx == 0.0 && by == 0.0) return set3(n, -ay, ax, 0);
  if (bx == 0.0 && bz == 0.0) return set3(n, -az, 0, ax);
  if (ay != 0.0 && bx == 0.0 && az / ay == bz / by) return set3(n, 0, -az, ay);
  if (ay != 0.0 && bx == 0.0) return scaled_cross(a, b, 0, n);
  if (ay == 0.0 && bx == 0.0) return scaled_cross(a, b, 1, n);
  if (by == 0.0 && bz == 0.0) return set3(n, 0, -az, ay);
  if (ay / ax == by / bx) return set3(n, ay, -ax, 0);
  return scaled_cross(a, b, 2, n);
}

void gcosax(const double (&p)[3], const double (&v)[3], double (&e)[3], double& t, double& len,
            double& len2) {
  // v must not be zero, because its length divides below.
  len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  len = std::sqrt(len2);
  for (int i = 0; i < 3; ++i) e[i] = v[i] / len;
  t = e[0] * p[0] + e[1] * p[1] + e[2] * p[2];
}

}  // namespace kv
