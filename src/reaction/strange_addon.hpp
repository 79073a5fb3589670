// The strange-particle add-on: an estimator that rides on the cascade after each accepted
// collision and tallies how often one kind of particle would be produced there. It never changes
// the cascade; while strange_channel is 0 the cascade does not call it.
#pragma once

#include <cstdint>

#include "reaction/reaction_stages.hpp"
#include "recio/farray.hpp"

namespace kv {

// Switches of the add-on; the run never sets them, so the add-on stays off.
struct strange_controls_block {
  int32_t strange_channel = 0;  // 0 off, else the kind of particle estimated (1..11)
  int32_t strange_trials = 0;   // evaluations per accepted collision
};
inline strange_controls_block strange_controls;

constexpr long strange_kinds = 11;  // K+ K0 Lambda Sigma+ Sigma0 Sigma- K- pbar pi- pi0 pi+
constexpr long rare_kinds = 6;      // eta eta' rho0 omega phi pbar
constexpr long strange_bins = 41;   // words of one histogram column (36 bins and 5 sums)
constexpr long dpfer_words = 41;    // 38 momentum bins of 0.02 GeV/c, sum p, sum p^2, weight

// Identity codes and masses (GeV) of the kinds.
constexpr int32_t idstr[strange_kinds] = {130,  230,   2130, 1130, 1230, 2230,
                                          -130, -1120, -120, 110,  120};
constexpr double strange_mass[strange_kinds] = {0.494, 0.494, 1.115, 1.192, 1.192, 1.192,
                                                0.494, 0.939, 0.139, 0.139, 0.139};
constexpr int32_t idsrr[rare_kinds] = {220, 330, 111, 221, 331, -1120};
constexpr double amr[rare_kinds] = {0.549, 0.958, 0.77, 0.783, 1.02, 0.94};
constexpr double rfl[6] = {0.12, 0.12, 0.3, 0.3, 0.3, 0.3};  // fm, fluctuation radius by variant

// Settings words and tallies of the add-on. The tallies start at zero and nothing reads them.
struct strange_tallies_block {
  int32_t norm_word = 0;           // 1 weight = sigma_ch / sigma / trials, 2 sigma_ch / trials
  farray<double, 3> resca_counts;  // interactions in nucleus 1, in nucleus 2, calls of resca1
  farray<double, 4> stry;          // string route: by baryon number + 1, 4 for NN of kind 1
  int32_t family = 0;              // 1 the string route seeks the rare kinds
  farray<double, 6> fluct1;        // pair with the partner of nucleus 1: v(3), M GeV, T GeV, w1
  farray<double, 6> fluct2;        // pair with the partner of nucleus 2: the same, w2
  double frame_velocity = 0.0;     // c, velocity of the frame of the rapidity-like variable
  double frame_factor = 1.0;       // its Lorentz factor
  farray<int32_t, 2> resonance;    // the first, the second colliding particle is a resonance
  int32_t sampling = 0;            // 1 conec draws final states by phase space
  farray<double, strange_bins, 4, 18> string_angles;  // first quantity per route and 10 deg bin
  farray<double, strange_bins, 4, 6> string_spectra;  // six quantities per route
  farray<double, 8> string_limits;                    // lower limit and width of four axes
  double fluct_weight_sum = 0.0;
  farray<double, 3> delta_velocity;  // c, minus the velocity of piizo's Delta
  farray<double, 3> delta_nucleon;   // GeV/c, momentum of its decay nucleon
  int32_t xs_model = 0;              // cross-section model word: 1, 2, 3 or 4, 5, other
  farray<double, strange_bins, 8, 18> channel_angles;
  farray<double, strange_bins, 8, 6> channel_spectra;
  farray<double, 8> channel_limits;
  double mass1 = 0.0;  // GeV, mass of the first colliding particle
  farray<double, dpfer_words> dpfer;
  int32_t spectrum = 0;       // 1..6: quantity and weight of the first histogram
  farray<double, 8> ystr;     // channel route: weight by route
  farray<int32_t, 8> ycount;  // and counts
  particle_record partner1;   // fluctuation partner from nucleus 1
  particle_record partner2;   // and from nucleus 2
  int32_t string_switch = 0;  // 1 while the string route runs (read by sigstr)
};
inline strange_tallies_block strange_tallies;

// The add-on's settings, which only tests give (the run leaves the add-on off).
struct strange_settings {
  int32_t channel = 0, trials = 0, variant = 0;
  int32_t family = 0, norm_word = 1, xs_model = 1, sampling = 0, spectrum = 1;
  double frame_velocity = 0.0;
  double string_limits[8] = {0, 0.05, 0, 0.05, 0, 0.05, -3.0, 0.2};
  double channel_limits[8] = {0, 0.05, 0, 0.05, 0, 0.05, -3.0, 0.2};
};
void set_strange_settings(const strange_settings& s);

// The add-on entries, called after a collision: work slot, pair velocity, nucleus of the target
// nucleon, nucleon of nucleus 1, target nucleon, the two records and their codes, trials,
// channel, the pair's cross section and a second one (mb). strann has a second slot it ignores.
void strann(double& work, double& unused, const double* vcm, const int32_t& nucleus,
            const int32_t& i1, const int32_t& j2, particle_record& rec1, code_record& ime1,
            particle_record& rec2, code_record& ime2, const int32_t& trials, const int32_t& channel,
            const double& sig, const double& sig2);
void strang(double& work, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double& sig,
            const double& sig2);
void strant(double& work, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double& sig,
            const double& sig2);

// densnd(i, r, n, nx, x): nucleon density n (fm^-3), pair density nx and pair fraction x of
// nucleus i at radius r (fm).
void densnd(const int32_t& i, const double& r, double& n, double& nx, double& x);
// wfluc(i, point): the fluctuation share of nucleus i at the lab point (fm).
double wfluc(const int32_t& i, const double* point);
// bltz(a, b, x): x from a truncated Maxwell form; false when no draw is kept in 10^4 tries.
bool bltz(const double& a, const double& b, double& x);
// newfer(point, i, rec): a Fermi-sea nucleon of nucleus i at the point into rec.
void newfer(const double* point, const int32_t& i, particle_record& rec);
// paulbl(p, vcm): whether a recoil nucleon of CM momentum magnitude p is Pauli-blocked.
bool paulbl(const double& p, const double* vcm);
// piizo(w, vcm, ppi, pn): Delta formation and decay at the invariant mass w; the pion and the
// nucleon in the lab (GeV/c); false when closed or no Delta mass is kept in 10^4 tries.
bool piizo(const double& w, const double* vcm, double* ppi, double* pn);
// dpfer_add(p, w): weight w at the bin of momentum p and into the sums.
void dpfer_add(const double& p, const double& w);
// resca1(rec, kind, weight, absorbed): follows the particle out of the nuclei; the weight is
// multiplied by its escape share, absorbed gets the share lost at the first interaction.
void resca1(particle_record& rec, const int32_t& kind, double& weight, double& absorbed);
// wtar1(rec, kind, k, dist): the nucleus k (0 none) and path (fm) of the next interaction.
void wtar1(const particle_record& rec, const int32_t& kind, int32_t& k, double& dist);

}  // namespace kv
