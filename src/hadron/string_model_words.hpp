// Process-wide words of the string model: fragmentation parameters, chain words, the partons of
// a multi-chain event and the work area of the energy root search.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// Parameters of the string fragmentation (single-precision values widened).
struct string_params_block {
  double tension = static_cast<double>(0.9f);          // GeV/fm, string tension
  double prob_ud = static_cast<double>(0.42f);         // probability of u and, separately, of d
  double sc_div = 1.0;                                 // divisor of the strange-to-charm choice
  double sigma_pt = static_cast<double>(0.55f);        // GeV/c, quark pt width at a break
  double prob_diq = static_cast<double>(0.08f);        // diquark pair next to a quark end
  double prob_qq_keep = static_cast<double>(0.9f);     // a diquark end makes a baryon
  double prob_qq_side = static_cast<double>(0.5f);     // quark kept by a breaking diquark
  double wfrac_max = static_cast<double>(0.9f);        // largest share of W+ W- per split
  double cluster_margin = static_cast<double>(0.35f);  // GeV, margin of a diquark string
};
inline string_params_block string_params;

// Parameters of the cluster decay: the same values as the string set.
struct cluster_params_block {
  double prob_ud = static_cast<double>(0.42f);
  double sc_div = 1.0;
  double prob_diq = static_cast<double>(0.08f);
};
inline cluster_params_block cluster_params;

// Words the diagrams hand to the chain fragmentation.
struct chain_words_block {
  farray<double, 2> amq2;   // GeV^2, squared masses of the two chain ends
  int32_t nosingle = 0;     // 1: a chain too light for two hadrons fails
  int32_t single_made = 0;  // 1: the chain became one hadron or was raised to its threshold
};
inline chain_words_block chain_words;

constexpr int max_sea_pairs = 12;  // sea quark-antiquark pairs per side

// Partons of the two sides of a multi-chain event (side A index 1, side B index 2).
struct qgsm_sea_chains_block {
  farray<int32_t, 2, 3> iflval;  // valence quark (slot 1), partner (3); split partner in 2, 3
  farray<int32_t, 2> lastnc;     // hadron last split on each side
  int32_t nca = 1;               // chains attached to side A
  int32_t ncb = 1;               // chains attached to side B
  farray<int32_t, max_sea_pairs> iflas, iflbs;  // sea quark flavour of each pair
  farray<double, 3> xa, xb;                     // light-cone fractions of the valence partons
  farray<double, max_sea_pairs> xasea1, xasea2, xbsea1, xbsea2;  // sea quark (1), antiquark (2)
  farray<double, 3> pxa, pya, pxb, pyb;                      // GeV/c, valence transverse momenta
  farray<double, max_sea_pairs> pxas1, pyas1, pxas2, pyas2;  // GeV/c, side-A sea
  farray<double, max_sea_pairs> pxbs1, pybs1, pxbs2, pybs2;  // GeV/c, side-B sea
  farray<double, 3> amqa, amqb;                              // GeV^2, valence end masses
  farray<double, max_sea_pairs> amqas1, amqas2, amqbs1, amqbs2;  // GeV^2, sea end masses
};
inline qgsm_sea_chains_block qgsm_sea_chains;

constexpr int max_root_partons = 20;

// Work area of the energy root search of one side.
struct root_work_block {
  farray<double, max_root_partons> xi2;  // squared light-cone fractions
  int32_t nxi = 0;                       // entries in use
  double amh2 = 0.0;                     // GeV^2, squared mass of the side's hadron
};
inline root_work_block root_work;

// Width (GeV/c) of the annihilation-mode second valence parton and of the exchanged transverse
// momentum of the light diffraction, and the cap on proposals of the samplers.
constexpr double annihilation_pt_width = static_cast<double>(0.45f);
constexpr double exchange_pt_width = static_cast<double>(0.23f);
constexpr int sampler_cap = 10000;

}  // namespace kv
