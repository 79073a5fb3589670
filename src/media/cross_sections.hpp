// Microscopic and macroscopic nuclear cross sections of hadrons and nuclei in the media.
#pragma once

#include <cstdint>

namespace kv {

// Total and inelastic cross section (mb) of particle kind jpart of kinetic energy t (MeV, whole
// projectile) on nuclide id.
void microd(int32_t& jpart, float& t, int32_t& id, float& sigtot, float& sigin);
// Nucleus-nucleus cross section (mb): kind 1 total, 2 reaction; e is the projectile's energy.
float sigion(int32_t& kind, float& ap, float& zp, float& at, float& zt, float& e);
float fhs(int32_t& k, float& e, float& c);
float fc(float& e, float& b);
// Interpolation in the compilation for hadron row, energy t and tabulated nucleus i.
void miclin(int32_t& row, float& t, int32_t& i, float& sigtot, float& sigin);
void serch4(float& t, int32_t& n, int32_t& i, int32_t& row, int32_t& lo, int32_t& hi);

// Macroscopic total cross section (1/cm) of kind jpart of kinetic energy t in medium m.
void macros(int32_t& jpart, float& t, int32_t& m, float& sigma);
// Bisection in an increasing table of n values: table(lo) < x <= table(hi), hi = lo + 1.
void search(float& x, const float* table, int32_t& n, int32_t& lo, int32_t& hi);

}  // namespace kv
