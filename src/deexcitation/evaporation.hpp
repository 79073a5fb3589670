// Evaporation of 34 ejectiles with fission competing: the chain, the widths and the spectra.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long evap_channels = 35;  // channel 33 is fission
constexpr int32_t fission_channel = 33;

// Ejectile mass numbers, charges and the two statistical factor sets.
extern const farray<float, evap_channels> aj;
extern const farray<float, evap_channels> zj;
extern const farray<float, evap_channels> gj_ground;
extern const farray<float, evap_channels> gj_full;

// Working statistical factors of the widths; gj_full after the first evaporation.
struct gj_block {
  farray<float, evap_channels> gj;
};
inline gj_block gj_table = {gj_ground};

// Excited levels of the ejectiles: level k of channel j at elev(k, j) MeV with the degeneracy
// glev(k, j) = 2J+1; a degeneracy below 0.1 ends the list of a channel. Empty until fillev.
constexpr long max_ejectile_levels = 20;
struct ejectile_levels_block {
  farray<float, max_ejectile_levels, evap_channels> elev;  // MeV
  farray<float, max_ejectile_levels, evap_channels> glev;  // 2J+1
};
inline ejectile_levels_block ejectile_levels;

// fillev: fills the excited-level table of the ejectiles.
void fillev();
// datevp: statistical factors of the widths: ilev <= 2 the ground-state set (2 also fills the
// excited levels), ilev >= 3 the full set.
void datevp(const int32_t& ilev);

// State of the nucleus being evaporated.
struct evap_block {
  float uev;                         // MeV, excitation energy
  float aev;                         // mass number
  float zev;                         // charge
  farray<float, evap_channels> rj;   // MeV, largest kinetic energy above the barrier, -1000 closed
  farray<float, evap_channels> vj;   // MeV, Coulomb barrier
  farray<float, evap_channels> afj;  // mass number of the residual of each channel
  farray<float, evap_channels> zfj;  // charge of the residual of each channel
  float an;                          // 1/MeV, level-density coefficient of evaporation
  float af;                          // 1/MeV, level-density coefficient of the fission saddle
};
inline evap_block evap_state;

// evanuc: evaporation with fission competing of a nucleus (U GeV, P GeV/c), products into
// sptu from column k; on return the final residual, or the input when the nucleus fissioned.
void evanuc(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k);
// evapin: evaporation of a fission fragment, without a fission channel.
void evapin(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k);
// The channel that the draw r (0 < r <= sum of the widths) picks from the running sums of the
// widths; previous is the channel of the chain's previous step (0 at its first step).
int32_t evap_channel_choice(const farray<float, evap_channels>& width, const float& r,
                            const int32_t& previous);
// gammac: partial width of channel j.
float gammac(const int32_t& j, const float& a, const float& u, const float& an, const float& an2,
             const float& af, const float& r0);
// gamma1: the width formula of every channel.
float gamma1(const int32_t& j, const float& a, const float& u, const float& an, const float& an2,
             const float& af);
// tkin1: kinetic energy (MeV) of the particle of channel j.
float tkin1(const int32_t& j, const float& an2, const float& af);
// colomb: Coulomb barrier (MeV) of channel j.
float colomb(const int32_t& j, const float& r0);

}  // namespace kv
