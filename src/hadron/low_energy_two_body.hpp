// Low-energy elastic and two-body channels and their angular distributions.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// elasle: elastic scattering (or one resonance) of indices ik1 (momentum p along +z) and ik2.
void elasle(const farray<double, 3>& p, const double& m1, const double& m2, const int32_t& ik1,
            const int32_t& ik2);
// binale: quark-exchange two-body reaction; sets ielas = 1 for whatever it cannot resolve.
void binale(const farray<double, 3>& p, const double& m1, const double& m2, const int32_t& ik1,
            const int32_t& ik2, int32_t& ielas);
// elzple: angles of low-energy elastic scattering at lab kinetic energy t (GeV).
void elzple(const int32_t& ik1, const int32_t& ik2, const double& t, double& cth, double& phi,
            const int32_t& iflag);
// marle: isospin class 1..3 of the pair.
void marle(const int32_t& ik1, const int32_t& ik2, int32_t& kind);

}  // namespace kv
