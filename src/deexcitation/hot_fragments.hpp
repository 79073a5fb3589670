// Emission cascade of a hot nucleus: light and intermediate fragments shed while the excitation
// per nucleon stays high, collected in the hot-fragment list.
#pragma once

#include <cstdint>

#include "deexcitation/deex_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long hot_kinds = 68;  // ejectiles from the neutron to mass number 42

// Per-channel work arrays of the cascade (MeV), rebuilt before every emission.
struct hot_channels_block {
  farray<float, hot_kinds> ar;  // residual mass number
  farray<float, hot_kinds> zr;  // residual charge
  farray<float, hot_kinds> b;   // MeV, Coulomb barrier
  farray<float, hot_kinds> q;   // MeV, separation energy
  farray<float, hot_kinds> uf;  // MeV, excitation given to a complex ejectile
  farray<float, hot_kinds> e;   // MeV, energy left for the relative motion
  farray<float, hot_kinds> w;   // width
};
inline hot_channels_block hot_channels;

// Ejectile mass numbers, charges and spin degeneracies.
extern const farray<float, hot_kinds> hot_aj;
extern const farray<float, hot_kinds> hot_zj;
extern const farray<float, hot_kinds> hot_gj;

// evahot: emission cascade of (U GeV, A, Z, P GeV/c) into smpe; nhot entries, the last the
// residual, which also comes back through the arguments.
void evahot(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& nhot);
// gamhot: width of channel k for the nucleus (a, u MeV) with level-density factor ra.
float gamhot(const int32_t& k, const float& a, const float& u, const float& ra);
// tkihot: kinetic energy (MeV) of the relative motion of channel k.
float tkihot(const int32_t& k, const float& ra);
// colhot: Coulomb barrier (MeV) of channel k.
float colhot(const int32_t& k, const float& r0);
// ueva: excitation (GeV) of a fragment of mass number a at temperature t (MeV).
float ueva(const float& a, const float& t);

}  // namespace kv
