// Microscopic and macroscopic nuclear cross sections of hadrons and nuclei in the media.
#pragma once

#include <cstdint>

namespace kv {

// Total and inelastic cross section (mb) of particle kind jpart of kinetic energy t (MeV, whole
// projectile) on nuclide id.
void microd(const int32_t& jpart, const float& t, const int32_t& id, float& sigtot, float& sigin);
// Nucleus-nucleus cross section (mb): kind 1 total, 2 reaction; e is the projectile's energy.
float sigion(const int32_t& kind, const float& ap, const float& zp, const float& at,
             const float& zt, const float& e);
float fhs(const int32_t& k, const float& e, const float& c);
float fc(const float& e, const float& b);
// Interpolation in the compilation for hadron row, energy t and tabulated nucleus i.
void miclin(const int32_t& row, const float& t, const int32_t& i, float& sigtot, float& sigin);
void serch4(const float& t, const int32_t& n, const int32_t& i, const int32_t& row, int32_t& lo,
            int32_t& hi);

// Macroscopic total cross section (1/cm) of kind jpart of kinetic energy t in medium m.
void macros(const int32_t& jpart, const float& t, const int32_t& m, float& sigma);
// Bisection in an increasing table of n values: table(lo) < x <= table(hi), hi = lo + 1.
void search(const float& x, const float* table, const int32_t& n, int32_t& lo, int32_t& hi);

}  // namespace kv
