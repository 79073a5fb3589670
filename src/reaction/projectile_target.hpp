// Projectile and target of one reaction: the interaction scalars from the transport's input.
#pragma once

#include <cstdint>

namespace kv {

constexpr double cascade_max_nucleons = 240.0;  // largest nucleus the cascade holds

// conorx(): draws the target isotope and describes projectile and target in
// interaction_scalars, with the cascade's per-interaction switches. A projectile kind without a
// role, or a nucleus outside 1..240 nucleons, ends the run.
void conorx();

// r0n_light(a, z): index into parlev of the radius parameter of a nucleus of mass number a and
// charge z (integer parts): the light-nucleus values 10..21, else 9.
int32_t r0n_light(const int32_t& a, const int32_t& z);

}  // namespace kv
