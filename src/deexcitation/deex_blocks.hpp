// State that the de-excitation producers share with their driver and with each other: the
// product list, the settings copied from parlev, the fission record, the failure word, the
// hot-fragment list, the last isotropic direction, the fragments of the Coulomb expansion and
// the multifragmentation tables.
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

constexpr long smpe_entries = 100;  // hot-fragment list

// Hot-fragment list: per entry (1) A, (2) Z, (3) excitation GeV, (4..6) momentum GeV/c.
struct smpe_block {
  farray<float, 6, smpe_entries> smpe;
};
inline smpe_block smpe_list;

// The last direction drawn by isangl.
struct isangl_block {
  float ct;  // cos theta
  float sf;  // sin phi
  float cf;  // cos phi
  float st;  // sin theta
};
inline isangl_block isangl_state;

constexpr long max_coulomb_fragments = 500;

// Fragments placed for the Coulomb expansion: count, mass numbers, z scale and positions (fm).
struct coulomb_fragments_block {
  int32_t n = 0;
  farray<float, max_coulomb_fragments> am;
  float zscale = 1.0f;
  farray<float, max_coulomb_fragments> x;
  farray<float, max_coulomb_fragments> y;
  farray<float, max_coulomb_fragments> z;
};
inline coulomb_fragments_block coulomb_fragments;

constexpr long mf_max_mass = 500;      // mass numbers of the tables
constexpr long mf_max_fragments = 20;  // fragments of one enumerated partition
constexpr long mf_list2 = 250;         // two-fragment partitions
constexpr long mf_list3 = 25000;       // three-fragment partitions
constexpr long mf_list4 = 10000;       // four-fragment partitions kept

// Liquid-drop constants and freeze-out terms of the last evaluation (MeV, fm).
struct multifrag_model_block {
  float w0 = 16.0f;     // MeV, volume energy per nucleon
  float tc = 18.0f;     // MeV, critical temperature
  float r0 = 1.17f;     // fm, radius parameter
  float gamma = 25.0f;  // MeV, symmetry energy
  float b0 = 18.0f;     // MeV, surface energy at zero temperature
  float bt = 18.0f;     // MeV, surface coefficient at the last temperature
  float dbt = 0.0f;     // its derivative with respect to T
  float lambda = 0.0f;  // fm, thermal wavelength at the last temperature
  float cc = 0.0f;      // MeV, Coulomb coefficient of a fragment in the freeze-out volume
  float x = 0.0f;       // (1 + kappa)^(-1/3)
  float a0 = 0.0f;      // source mass number
  float z0 = 0.0f;      // source charge
  int32_t ia0 = 0;      // integer source mass number
  float v0 = 0.0f;      // fm3, normal volume of the source
  float zda = 0.0f;     // Z0 / A0
  float e0 = 0.0f;      // MeV, ground-state liquid-drop energy of the source
  float tcomp = 0.0f;   // MeV, temperature of the unbroken nucleus
};
inline multifrag_model_block multifrag_model;

// Tables by mass number and the results of the last partition sums.
struct multifrag_tables_block {
  farray<float, mf_max_mass> e11;  // MeV, inverse level-density parameter
  farray<float, mf_max_mass> xz;   // charge-to-mass ratio
  farray<float, mf_max_mass> ga;   // degeneracy
  farray<float, mf_max_mass> n;    // mean number of fragments
  farray<float, mf_max_mass> ea;   // MeV, grand-canonical mean energy of a fragment
  farray<float, 4> pshare;         // shares P1..P4 of 1 to 4 fragments
  farray<float, mf_list2> w2;
  farray<float, mf_list3> w3;
  farray<float, mf_list4> w4;
  farray<int32_t, mf_list2> iaf2;  // 1000 A1 + A2
  farray<int32_t, mf_list3> iaf3;  // 1000000 A1 + 1000 A2 + A3
  farray<int32_t, mf_list4> iaf4;  // 10000000 A1 + 100000 A2 + 1000 A3 + A4
  int32_t nw2 = 0, nw3 = 0, nw4 = 0;
  farray<float, 5> light;               // grand-canonical n, p, d, A = 3, A = 4 numbers
  float mu = 0.0f;                      // MeV, mass chemical potential
  float nu = 0.0f;                      // MeV, charge chemical potential
  farray<int32_t, mf_max_fragments> j;  // partition of the enumeration
  int32_t disa_end = 0;
};
inline multifrag_tables_block multifrag_tables;

// Failed searches: errmi (partition sums), errma (grand-canonical), errfr (drawn partition).
struct multifrag_errors_block {
  float errmi = 0.0f;
  float errma = 0.0f;
  float errfr = 0.0f;
};
inline multifrag_errors_block multifrag_errors;

}  // namespace kv
