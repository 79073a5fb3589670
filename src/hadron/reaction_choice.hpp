// Reaction-type choice of one collision: partial cross sections, candidates and the draw.
#pragma once

#include <cstdint>

#include "hadron/qgsm_settings.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr int max_candidates = 100;
constexpr int max_cylinders = 100;
constexpr int npomax_capacity = 15;

// Names of the eleven reaction types, 40 characters each.
extern const char* const agh1h2[11];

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

// sigin: partial cross sections and candidates of the high-energy route.
void sigin();
// sigfih: appends one candidate.
void sigfih(const double& sig, const int32_t& k1, const int32_t& k2, const int32_t& itype,
            const int32_t& iconj);
// reactl: draws one candidate and leaves its switch on (reacth when ichain is set).
void reactl();
// reacth: the same draw, with the number of cut cylinders for the cylinder type.
void reacth();
// parcro: pair kinematics and the low-energy diagram cross sections.
void parcro(const int32_t& itot, farray<int32_t, 5>& idiag, const int32_t& ireac,
            const int32_t& ik1, const int32_t& ik2, const double& px1, const double& py1,
            const double& pz1, const double& am1, const double& px2, const double& py2,
            const double& pz2, const double& am2);
// crodia: the five diagram cross sections crosd and difrat.
void crodia(const pairkin_block& pk, const int32_t& itot, const farray<int32_t, 5>& idiag,
            const int32_t& kfirst);
// typre: low-energy choice between elastic scattering and the channels.
void typre(const int32_t& l1, const double& am1, const int32_t& l2, const double& am2,
           const double& w, int32_t& iel, int32_t& j1, int32_t& j2, int32_t& j3, int32_t& j4,
           double& stot, double& sel);

// ghgh00: the restriction of a pair of two mesons: types 1, 3, 5, 8, 10, 11 impossible in p
// and switched off.
void ghgh00(farray<int32_t, n_reaction_types>& p);

}  // namespace kv
