// Direction maths shared by every folder: directions as (cos theta, sin phi, cos phi), turned
// between frames and formed from Cartesian components.
#pragma once

#include "recio/farray.hpp"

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
void rotor(const double* a, const double* b, const double* p, double* out);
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

}  // namespace kv
