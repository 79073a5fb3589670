// State that the de-excitation producers share with their driver: the product list, the
// settings copied from parlev, the fission record and the failure word.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long sptu_words = 10;     // words per product entry
constexpr long sptu_entries = 500;  // products of one de-excitation
constexpr long fission_words = 38;  // words of the fission record

// Products of one de-excitation. Per entry: (1) 1.0 for the residual of an evaporation chain,
// (2) channel of an evaporated particle, (3) fission flag of an evaporation residual, (4) cos
// theta, (5) sin phi, (6) cos phi, (7) kinetic energy GeV, (8) charge, (9) rest mass GeV (zero
// or negative ends the list), (10) excitation MeV left in an evaporation residual.
struct sptu_block {
  farray<float, sptu_words, sptu_entries> sptu;
};
inline sptu_block sptu_list;

// De-excitation settings, copied from parlev(23..29) at every de-excitation; parlev(30) and
// parlev(31) are read in place.
struct deex_settings_block {
  int32_t ican = 0;      // open evaporation channels (parlev 23, truncated)
  int32_t ima = 3;       // multifragmentation mode (parlev 24, truncated)
  float epsil0 = 16.0f;  // MeV, multifragmentation (parlev 25)
  float fkacol = 2.0f;   // multifragmentation Coulomb volume factor (parlev 26)
  float rncl = 0.0f;     // fm, Coulomb radius parameter of evaporation, < 0.1 channel-dependent
  float ams = 0.125f;    // 1/MeV, level-density parameter per nucleon (parlev 28)
  float amfs = 0.125f;   // 1/MeV, copied only (parlev 29)
  int32_t multifrag_allowed = 0;  // set by the driver at every call
};
inline deex_settings_block deex_settings;

// Copies parlev(23..29) into deex_settings.
void copy_deex_settings();

// Fission record: (1) fission flag, (2) fission barrier MeV, (3..8) U GeV, A, Z, P GeV/c as
// evanuc received them, (9..14) the nucleus at fission, (15..20) and (21..26) the fragments
// after the split, (27..32) and (33..38) the fragments after their evaporation.
struct fission_block {
  farray<float, fission_words> word;
};
inline fission_block fission_record;

// Set to 1 by a producer that lost part of a nucleus (a full product list, a fission without
// an allowed split, a sampler or placement that gave up); the driver turns it into IRET = 1.
// largest_draws is the largest number of draws any one rejection sampler needed.
struct deex_failure_block {
  int32_t failed = 0;
  int32_t largest_draws = 0;
};
inline deex_failure_block deex_failure;

constexpr int32_t sampler_draw_cap = 10000;  // draws of one rejection sampler before it gives up
constexpr int32_t place_restart_cap = 100;   // restarts of the fragment placement

// Records the draws of one sampler call in largest_draws.
inline void note_sampler_draws(int32_t draws) {
  if (draws > deex_failure.largest_draws) deex_failure.largest_draws = draws;
}

// A sampler or placement gave up after `count` tries: logs the routine and the nucleus and
// sets the failure word.
void deex_give_up(const char* routine, float a, float z, int32_t count);

}  // namespace kv
