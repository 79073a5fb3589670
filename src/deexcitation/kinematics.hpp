// Kinematic and sampling routines of the de-excitation: momentum to energy and direction,
// Lorentz boost, isotropic directions, normal deviates and fragment placement.
#pragma once

#include <array>
#include <cstdint>

#include "deexcitation/deex_blocks.hpp"

namespace kv {

using vec3f = std::array<float, 3>;  // a momentum or velocity of the de-excitation

// pint: kinetic energy t and direction (ct, st, cf, sf) of momentum p for mass am.
void pint(const vec3f& p, float& ct, float& st, float& cf, float& sf, float& t, const float& am);
// The reverse entry of pint: the momentum p of kinetic energy t and mass am along the
// direction (ct, st, cf, sf).
void pint_reverse(vec3f& p, const float& ct, const float& st, const float& cf, const float& sf,
                  const float& t, const float& am);
// clpv: momentum pl in the frame where the system moves with velocity v of a particle with
// momentum p and total energy e in the system's rest frame.
void clpv(const vec3f& p, const vec3f& v, vec3f& pl, const float& e);
// Velocity (in c) of a body of momentum p and mass m (MeV/c and MeV, or GeV/c and GeV).
vec3f velocity(const vec3f& p, float m);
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
