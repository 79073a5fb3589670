// Direction maths shared by every folder: directions as (cos theta, sin phi, cos phi), turned
// between frames and formed from Cartesian components.
#pragma once

#include <algorithm>
#include <cmath>

#include "recio/farray.hpp"
#include "run/vector_math.hpp"

namespace kv {

// Modulus p and direction (ct, sf, cf) of the vector (px, py, pz); a zero vector gets a random
// direction (two draws of grn).
void decars(float& px, float& py, float& pz, float& p, float& ct, float& sf, float& cf);
// The direction (ct1, sf1, cf1), given in the frame whose z axis is (ct, sf, cf), in the outer
// frame: (ct2, sf2, cf2) and sin theta st2.
void subrot(float& ct, float& sf, float& cf, float& ct1, float& sf1, float& cf1, float& ct2,
            float& sf2, float& cf2, float& st2);
// rotord(ar, br, cr, v): v = cr(1) e2 + cr(2) e3 + cr(3) e1 in the frame whose z axis e1 is ar
// and whose x axis e2 lies in the plane of ar and br. When br is parallel to ar it reports the
// frame on the console and the log and takes any x axis perpendicular to ar.
void rotord(const farray<float, 3>& ar, const farray<float, 3>& br, const farray<float, 3>& cr,
            farray<float, 3>& v);
// rotr: y = R x (idir 0) or R^T x (idir non-zero), R = Rz(phi) Ry(theta) for cos and sin of
// theta (ct, st) and of phi (cf, sf); y may be x. The hadron collisions turn with it.
void rotr(const double& ct, const double& st, const double& cf, const double& sf,
          const farray<double, 3>& x, farray<double, 3>& y, const int32_t& idir);

// rotor(a, b, p, out): out = p(1) e1 + p(2) e2 + p(3) e3 in the frame whose z axis e3 is a and
// whose x axis e1 lies in the plane of a and b; out = p when a is zero or along b.
// Defined here so that the cascade's collisions, which turn every product with it, inline it.
inline void rotor(const double* a, const double* b, const double* p, double* out) {
  constexpr double tiny = 1.0000000031710769e-30;  // single-precision 1e-30
  auto dot = [](const double* u, const double* v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  const double p0 = p[0], p1 = p[1], p2 = p[2];
  const double al = std::sqrt(dot(a, a));
  auto keep = [&] {
    out[0] = p0;
    out[1] = p1;
    out[2] = p2;
  };
  if (al < tiny) return keep();
  const double e3[3] = {a[0] / al, a[1] / al, a[2] / al};
  const double c = dot(b, e3);
  const double bb = dot(b, b);
  if (c * c > bb) return keep();
  const double t = std::sqrt(bb - c * c);
  if (t < tiny) return keep();
  const double e1[3] = {(b[0] - c * e3[0]) / t, (b[1] - c * e3[1]) / t, (b[2] - c * e3[2]) / t};
  const double e2[3] = {e3[1] * e1[2] - e3[2] * e1[1], e3[2] * e1[0] - e3[0] * e1[2],
                        e3[0] * e1[1] - e3[1] * e1[0]};
  for (int k = 0; k < 3; ++k) out[k] = p0 * e1[k] + p1 * e2[k] + p2 * e3[k];
}
// Direction (ct, sf, cf) of the vector (px, py, pz) in double precision, as decars gives it in
// single: along z the azimuth of 45 degrees, a zero vector a random direction through decars.
void direction_of_vector(double px, double py, double pz, double& ct, double& sf, double& cf);
// Turns the direction (ct, sf, cf) by the deflection defl (cos theta, sin phi, cos phi) taken
// relative to it, in double precision.
void turn_direction(double& ct, double& sf, double& cf, const double* defl);
// sin phi and cos phi of an azimuth uniform in [0, 2 pi), drawn by rejection in the half disc
// (two draws of grn per try) without trigonometric functions.
void unifi(float& sinphi, float& cosphi);
// v = (p st cf, p st sf, p ct): the vector of modulus p along the direction (ct, sf, cf), with
// st = sqrt(max(0, 1 - ct^2)).
void vector_along(double p, double ct, double sf, double cf, double (&v)[3]);

// Double-precision direction maths of the straggling, the step scoring and the beam model.
// sqrt(1 - c^2), kept real for a cosine rounded just beyond 1.
inline double polar_sine(double c) { return std::sqrt(std::max(0.0, 1.0 - c * c)); }
// Polar form of v: modulus r and cos theta, sin phi, cos phi; (0, 0, 0, 1) for the zero vector.
void decarsdp(const kv_vect3& v, double& r, double& cth, double& sph, double& cph);
// subrotdp with the sine of the first polar angle given: sth0 is sqrt(max(0, 1 - cth0^2)), which
// the pieces of a run carry from the previous rotation (its sth, the same bits).
inline void rotate_with_sine(double cth0, double sth0, double sph0, double cph0, double cthr,
                             double sphr, double cphr, double& cth, double& sph, double& cph,
                             double& sth) {
  const double sthr = polar_sine(cthr);
  const double c = cth0 * cthr - sthr * cphr * sth0;
  if (1.0 - c * c <= 0.0) {
    cth = std::copysign(1.0, c);
    sph = 0.0;
    cph = 1.0;
    sth = 0.0;
    return;
  }
  sth = std::sqrt(1.0 - c * c);
  const double s = (sthr * cphr * cth0 * sph0 + sthr * sphr * cph0 + sph0 * sth0 * cthr) / sth;
  const double k = (sthr * cphr * cth0 * cph0 - sph0 * sthr * sphr + cph0 * sth0 * cthr) / sth;
  cth = c;
  sph = s;
  cph = k;
}

// Direction (cthr, sphr, cphr), given relative to (cth0, sph0, cph0), in the outer frame as
// (cth, sph, cph) with sin theta sth.
void subrotdp(const double& cth0, const double& sph0, const double& cph0, const double& cthr,
              const double& sphr, const double& cphr, double& cth, double& sph, double& cph,
              double& sth);
// Turns the direction angles dir by the polar angle and azimuth of the deflection defl.
void _rotate_direction_inplace(double* dir, const double* defl);
void _rotate_direction(const double* dir, const double* defl, double* out);
// The lab direction cosines (x, y, z) of the vector (a, b, c) (the zero vector counts as +z)
// taken relative to the reference direction (d, e, g).
void _rotate_direction_by_vect(double a, double b, double c, double d, double e, double g,
                               double& x, double& y, double& z);
// Rotations of a 3-vector about y and about z by angle (radians), as roty and rotz.
void _rotate_y_c(double* v, double angle);
void _rotate_z_c(double* v, double angle);
// Rotations of (x, y, z) about y and about z by angle (radians).
void roty(const double& angle, double& x, double& y, double& z);
void rotz(const double& angle, double& x, double& y, double& z);

}  // namespace kv
