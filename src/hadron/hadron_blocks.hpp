// Process-wide blocks of the hadron collisions that procedure files of this folder share:
// string-model constants, the decay table, the flavour memory, the low-energy product list,
// the two-body kinematics, the words of the reaction choice and of the cross-section fits.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr int max_decay_modes = 600;
constexpr int decay_table_positions = 400;

// Constants set by setcon.
struct qgsm_constants_block {
  double cpi = 0.0;
  double csqrt2 = 0.0;
  double calfa = 0.0;    // fine-structure constant
  double cgfermi = 0.0;  // GeV^-2
  double cgev2mb = 0.0;  // mb per GeV^-2
};
inline qgsm_constants_block qgsm_constants;

// The decay table built by setdky.
struct decay_table_block {
  farray<int32_t, decay_table_positions> look;  // first mode of each table position, 0 stable
  farray<double, max_decay_modes> cbr;          // cumulative branching ratio of each mode
  farray<int32_t, 5, max_decay_modes> mode;     // daughter codes of each mode, empty places 0
};
inline decay_table_block decay_table;

// Result of the last random flavour choice of flavor, recorded while word 1 is -1.
struct flavour_memory_block {
  farray<int32_t, 6> words;  // ID, IFL1, IFL2, IFL3, JSPIN, INDEX
};
inline flavour_memory_block flavour_memory;

constexpr int max_low_energy_rows = 50;  // rows of pr_block

// The low-energy product list of one collision, rebuilt for every pass of the driver.
struct pr_block_type {
  // Per row: px, py, pz (GeV/c), E (GeV), formation point x, y, z (fm) and t (fm/c).
  farray<double, 8, max_low_energy_rows> pr;
  farray<int32_t, max_low_energy_rows> ipr;   // low-energy hadron index
  farray<double, max_low_energy_rows> ampr;   // GeV, mass
  farray<double, max_low_energy_rows> plder;  // leading-particle weight
  farray<int32_t, max_low_energy_rows> iord;  // colliding hadron (1 or 2) of the row, 0 none
  int32_t npr = 0;                            // rows in use
};
inline pr_block_type pr_block;

// Kinematics of the last two-body call, rewritten by elast, binar, elasle and binale.
struct twobody_kin_block {
  farray<double, 2> amsq;   // GeV^2, squared masses of the initial pair
  double wtot = 0.0;        // GeV, sqrt(s)
  int32_t kslope = 0;       // 0 meson with baryon, 1 two baryons, 2 two mesons
  farray<double, 2> amfin;  // GeV, masses of the two final hadrons
  farray<double, 2> amfsq;  // GeV^2, their squares
  double pstar = 0.0;       // GeV/c, CM momentum of the initial pair
  farray<double, 2> estar;  // GeV, CM energies of the initial pair
};
inline twobody_kin_block twobody_kin;

struct bslope_block {
  double bslope = 0.0;  // GeV^-2, slope of the exp(B t) sampling of ang
};
inline bslope_block bslope_word;

constexpr int max_candidates = 100;
constexpr int max_cylinders = 100;
constexpr int npomax_capacity = 15;

// Candidates of the high-energy reaction choice.
struct candidate_list_block {
  farray<double, max_candidates> sigs;       // mb, candidate cross sections
  double sigch = 0.0;                        // mb, cross section of the drawn candidate
  int32_t nsigs = 0;                         // number of candidates
  farray<int32_t, 2, max_candidates> isigs;  // 10000 |K2| + |K1|; type + 10000 conjugation code
  double sigevt = 0.0;                       // mb, sum of the candidate cross sections
};
inline candidate_list_block candidate_list;

// Distributions of the number of cut cylinders.
struct cylinder_distributions_block {
  farray<double, npomax_capacity> pomgen;  // cumulative, cylinder type
  farray<double, npomax_capacity> poagen;  // cumulative, annihilation type
  int32_t npomax = 10;
  double apom = 2.05;  // slope of pomgen of the last sigin call
};
inline cylinder_distributions_block cylinder_distributions;

// Low-energy diagram cross sections of the last crodia call.
struct diagram_cross_sections_block {
  farray<double, 5> crosd;  // mb: two-body, diffraction, undeveloped cylinder, planar, cylinder
  double difrat = 0.0;      // share of high-mass diffraction
};
inline diagram_cross_sections_block diagram_cross_sections;

// Pair kinematics of the last parcro call.
struct pairkin_block {
  double plab = 0.0;    // GeV/c, lab momentum of the first hadron on a nucleon at rest
  double wabove = 0.0;  // GeV, sqrt(s) above the reference masses
  double tlab = 0.0;    // GeV, lab kinetic energy
};
inline pairkin_block pairkin;

// Cut cylinders of the cylinder and annihilation types.
struct pomeron_config_block {
  int32_t npom = 0;
  farray<int32_t, max_cylinders> nac;    // side-A hadron of each cylinder
  farray<int32_t, max_cylinders> idnac;  // its code
  farray<int32_t, max_cylinders> nbc;    // side-B hadron of each cylinder
  farray<int32_t, max_cylinders> idnbc;  // its code
  farray<int32_t, max_cylinders> nac2;   // further per-cylinder words, side A
  farray<int32_t, max_cylinders> idnac2;
  farray<int32_t, max_cylinders> nbc2;  // further per-cylinder words, side B
  farray<int32_t, max_cylinders> idnbc2;
};
inline pomeron_config_block pomeron_config;

// Annihilation-mode word of the multi-chain events.
struct annihilation_mode_block {
  int32_t ianmode = 0;  // 1 while the annihilation diagram runs
};
inline annihilation_mode_block annihilation_mode;

// Class of the pair of the last smark call.
struct pair_class_block {
  int32_t ityp = 0;   // pair class 1..5
  int32_t ibfst = 0;  // baryon number of the first hadron + 1
  int32_t iqsum = 0;  // total charge
  int32_t issum = 0;  // total strangeness
};
inline pair_class_block pair_class;

// The three points of the current three-point interpolation.
struct interp_points_block {
  farray<double, 3> yint;
  farray<double, 3> xint;
};
inline interp_points_block interp_points;

// Words of the high-energy proton-proton fits.
struct ppfit_state_block {
  double oddterm = 0.0;  // mb, C-odd term before its sign
  double rhofit = 0.0;   // real-to-imaginary ratio of the forward amplitude
  double sigsave = 0.0;  // mb, antiproton total of the last ppelse(+-1)
};
inline ppfit_state_block ppfit_state;

}  // namespace kv
