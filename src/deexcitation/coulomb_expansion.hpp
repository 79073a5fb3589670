// Coulomb expansion of a multifragmentation partition: placement, thermal momenta, motion under
// the mutual repulsion and the final scaling to the partition's energy.
#pragma once

#include <cstdint>

#include "deexcitation/kinematics.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long culon_fragments = max_coulomb_fragments;  // fragments moved or given momenta

// Initial positions (fm) and velocities (c) of the moved fragments, and the work arrays of the
// integration; forces are summed pair by pair, without pair tables.
struct coulomb_motion_block {
  farray<float, 3, culon_fragments> x0;   // fm
  farray<float, 3, culon_fragments> v0;   // c
  farray<float, 3, culon_fragments> x;    // fm
  farray<float, 3, culon_fragments> v;    // c
  farray<float, 3, culon_fragments> acc;  // c^2/fm
  float dt = 2.0f;                        // fm/c, current time step
};
inline coulomb_motion_block coulomb_motion;

// culimp: momenta p (GeV/c) of fragments 1..n (masses GeV, charges) of a source of mass number
// a0 at temperature t (MeV) with the partition's Coulomb energy ec (GeV).
void culimp(const int32_t& n, const float& a0, const float* mass, const float* charge, vec3f* p,
            const float& t, const float& ec);
// culon: integrates the motion of n fragments from x0, v0 and scales the final velocities v to
// kinetic energy ec + et (GeV); ec <= 0 leaves v = v0.
void culon(const int32_t& n, const float* mass, const float* charge, const float& ec,
           const float& et);
// disnet: thermal momenta of fragments off+1..off+nd with zero sum and kinetic energy e (GeV).
void disnet(const int32_t& nd, const int32_t& off, const float* mass, vec3f* p, const float& t,
            const float& e);

}  // namespace kv
