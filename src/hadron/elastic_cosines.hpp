// Polar-angle cosines of low-energy elastic scattering, shared by the two-body channels of both
// energy ranges.
#pragma once

#include <cstdint>

namespace kv {

// cosam: cos theta for a baryon (ibar 1) or meson (0) first; cosp, cmjn: the tabulated forms.
double cosam(const int32_t& ibar, const double& t, const int32_t& kind);
double cosp(const double& t, const int32_t& j);
double cmjn(const double& t, const int32_t& j);
// cmj1: the clamped polynomial form of set j at the uniform number u.
double cmj1(const double& t, const int32_t& j, const double& u);

}  // namespace kv
