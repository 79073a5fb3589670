// Collision kinematics of the string model: pair invariants, boosts of product rows, rotations.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"
#include "run/directions.hpp"

namespace kv {

using vec3 = farray<double, 3>;

// kinem: s of the pair, CM velocity v and the momentum q1 of hadron 1 in the CM frame.
void kinem(const double& p1x, const double& p1y, const double& p1z, const double& am1,
           const double& p2x, const double& p2y, const double& p2z, const double& am2, vec3& v,
           double& s, vec3& q1);
// lortr: boosts the momenta of columns n1..n2 of pptcl, energies from the masses.
void lortr(const vec3& v, const int32_t& n1, const int32_t& n2, const int32_t& idir);
// lorco: boosts the space-time points of columns n1..n2 of pptcl.
void lorco(const vec3& v, const int32_t& n1, const int32_t& n2, const int32_t& idir);
// lorlc: boosts the momentum p of energy e in place (e unchanged).
void lorlc(const vec3& v, vec3& p, const double& e, const int32_t& idir);
// sp: dot product of two 3-vectors.
double sp(const vec3& a, const vec3& b);

// app: momentum of a particle of mass am and kinetic energy t.
double app(const double& t, const double& am);

}  // namespace kv
