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
// cosam: cos theta for a baryon (ibar 1) or meson (0) first; cosp, cmjn: the tabulated forms.
double cosam(const int32_t& ibar, const double& t, const int32_t& kind);
double cosp(const double& t, const int32_t& j);
double cmjn(const double& t, const int32_t& j);
// cmj1: the clamped polynomial form of set j at the uniform number u.
double cmj1(const double& t, const int32_t& j, const double& u);

}  // namespace kv
