// Kinematic and sampling routines of the de-excitation: momentum to energy and direction,
// Lorentz boost, isotropic directions, normal deviates and fragment placement.
#pragma once

#include <array>
#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

using vec3f = std::array<float, 3>;  // a momentum or velocity of the de-excitation

// The last direction drawn by isangl.
struct isangl_block {
  float ct;  // cos theta
  float sf;  // sin phi
  float cf;  // cos phi
  float st;  // sin theta
};
inline isangl_block isangl_state;

constexpr long max_coulomb_fragments = 500;

// Fragments placed for the Coulomb expansion: count, mass numbers, z scale and positions (fm).
struct coulomb_fragments_block {
  int32_t n = 0;
  farray<float, max_coulomb_fragments> am;
  float zscale = 1.0f;
  farray<float, max_coulomb_fragments> x;
  farray<float, max_coulomb_fragments> y;
  farray<float, max_coulomb_fragments> z;
};
inline coulomb_fragments_block coulomb_fragments;

// pint: kinetic energy t and direction (ct, st, cf, sf) of momentum p for mass am.
void pint(const vec3f& p, float& ct, float& st, float& cf, float& sf, float& t, const float& am);
// The reverse entry of pint: the momentum p of kinetic energy t and mass am along the
// direction (ct, st, cf, sf).
void pint_reverse(vec3f& p, const float& ct, const float& st, const float& cf, const float& sf,
                  const float& t, const float& am);
// clpv: momentum pl in the frame where the system moves with velocity v of a particle with
// momentum p and total energy e in the system's rest frame.
void clpv(const vec3f& p, const vec3f& v, vec3f& pl, const float& e);
// isangl: draws an isotropic direction into isangl_state.
void isangl();
// isotr: an isotropic unit vector.
void isotr(vec3f& v);
// rannor: two independent standard normal deviates.
void rannor(float& x1, float& x2);
// place: puts the coulomb_fragments centres into the sphere of radius r without overlap, the
// radius of fragment k being r0 am(k)^(1/3).
void place(const float& r, const float& r0);

}  // namespace kv
