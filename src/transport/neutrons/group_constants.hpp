// 28-group neutron constants, the macroscopic cross sections of the media and the tallies.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"
#include "transport/neutrons/data/group_tables.hpp"

namespace kv {

constexpr long ln_nuclei = 110;            // element indices and nucleus numbers
constexpr long ln_media = 100;             // media with macroscopic cross sections
constexpr long ln_zones = 5000;            // zones of the per-zone tallies
constexpr int32_t ln_top_group = -1;       // 14.0 to 14.5 MeV and above
constexpr int32_t ln_thermal_group = 26;   // at or below 2.15e-7 MeV
constexpr int32_t ln_last_transfer = 12;   // last source group of the transfer table
constexpr int32_t ln_boron10 = 106;        // nucleus of the boron-10 capture branches
constexpr float ln_group_top_mev = 14.5f;  // MeV, upper bound of group -1
constexpr long ln_estim_words = 13;

using ln_group = dim<-1, 26>;
using ln_transfer_group = dim<-1, 12>;

// Built-in group constants; column 7 of sgln (S-TOT) is completed at set-up.
struct neutron_constants_block {
  farray<int32_t, ln_nuclei> iren;  // nucleus per element index, -1 without data
  farray<float, 29> egr;            // MeV, group bounds from the top
  // b: (1) S-FIS, (2) AVER NU, (3) S-CAP, (4) S-IN, (5) S-EL, (6) COS EL, (7) S-TOT
  fixed_array<float, ln_group, dim<1, 7>, dim<1, ln_nuclei>> sgln;
  // b: transfer from group g to g + k for k = 0..11 (words 1..12), and SUMMA (word 13)
  fixed_array<float, dim<1, 13>, ln_transfer_group, dim<1, ln_nuclei>> suv;
  farray<float, 15, 10> fission_spectrum;  // row 1 group -1, rows 2..15 groups 0..13
  farray<float, 10> vnu;                   // mean fission neutron numbers of its columns
  fixed_array<float, ln_group> alpha0;     // b, boron-10 capture to the ground state
  fixed_array<float, ln_group> alpha1;     // b, boron-10 capture to the excited state
};
// The constants from the generated tables, column 7 of sgln zero.
neutron_constants_block make_neutron_constants();
inline neutron_constants_block neutron_constants = make_neutron_constants();

// 1/cm, per group and medium: (1) macroscopic total, (2) transport cross section.
inline fixed_array<float, ln_group, dim<1, 2>, dim<1, ln_media>> simaln;

// Tallies of the run. Spectra per group: (1) weight, (2) weight x energy (MeV).
// estim per zone: (1, 2) sources below 14.5 MeV, count and energy; (3, 4) sources above;
// (5, 6) captures; (7, 8) inelastic with one neutron out and its energy change; (9, 10) the
// same with two; (11, 12) elastic and energy lost; (13) fissions. Energies in MeV.
struct low_energy_tallies_block {
  fixed_array<double, ln_group, dim<1, 2>> source_spectrum;
  fixed_array<double, ln_group, dim<1, 2>> leaving_spectrum;
  fixed_array<double, ln_group, dim<1, 2>> cutoff_spectrum;
  farray<double, ln_estim_words, ln_zones> estim;
  farray<double, ln_zones> capt_b10;  // weight of boron-10 captures
  farray<double, ln_zones> dose_b10;  // MeV, weight x (Q + E) of boron-10 captures
  double sources = 0.0;               // source neutrons followed
  int64_t capped_redraws = 0;  // two-neutron collisions kept with one neutron (no pair fitted)
};
inline low_energy_tallies_block low_energy_tallies;

// Writes the constants of the nucleus of element index i to the log.
void prbnab(const int32_t& i);
// Writes the low-energy tallies to the log.
void prinln();

}  // namespace kv
