// Settings and shared words of the string model, read by the collision models and the generator.
//
// Each block is one struct with one process-wide instance. Members carry the generator's names;
// where the collision models know a member by another name, the comment gives it. The reaction
// generator adds its own members to these blocks.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"
#include "run/interaction_scalars.hpp"  // iseamode, idifmode and the generator's scalars
#include "transport/reaction_services.hpp"  // qgsm_event_flags

namespace kv {

constexpr int n_reaction_types = 11;  // switches of gh1h2 / reaction_on

namespace qgsm_detail {
template <class T, long N>
farray<T, N> filled(const T& v) {
  farray<T, N> a;
  a.fill(v);
  return a;
}
template <class T>
farray<T, 2> pair_of(const T& a, const T& b) {
  farray<T, 2> p;
  p(1) = a;
  p(2) = b;
  return p;
}
}  // namespace qgsm_detail

// Settings of the string model. Single-precision constants are widened as the model holds them.
struct qgsm_settings_block {
  int32_t ref_code = 1120;         // identity code of the proton read by the diagram generators
  int32_t drv_nevent = 13;         // nevent: event count of the stand-alone driver
  int32_t ievent = 0;              // event counter of the stand-alone driver
  int32_t max_tries = 20;          // ntry: attempt budget of the driver, diagrams and fragmentation
  int32_t notre = 1;               // print switch of the stand-alone event printer
  int32_t nodcay = 0;              // 1: empty decay table, nothing decays
  int32_t noeta = 0;               // 1: the eta stays undecayed
  int32_t nopi0 = 1;               // 1: the pi0 stays undecayed
  int32_t noka0 = 1;               // 1: K0 and anti-K0 are not turned into KS/KL
  int32_t inunit = 18;             // input unit of the decay-table echo
  farray<int32_t, 2> spare_units;  // two further unit words: initam sets 17 and 5, none reads
  int32_t prunit = 16;             // print unit of every message of the string model
  // gh1h2: one switch per reaction type (index 1..11).
  farray<int32_t, n_reaction_types> reaction_on = qgsm_detail::filled<int32_t, 11>(1);
  int32_t chains_mode = 1;                      // ichain
  int32_t cm_output = 1;                        // keepcm: 1 keeps products in the CM frame
  double e_switch = static_cast<double>(4.4f);  // ecmlow, GeV: sqrt(s) of the high-energy route
  // Collision words written by the driver.
  double p0 = 32.0;       // GeV/c, momentum of hadron 1 in the rest frame of hadron 2
  double pcm = 7.0;       // GeV/c, CM momentum of the pair
  double scm = 400.0;     // GeV^2, s of the pair
  double ecmhalf = 10.0;  // GeV, sqrt(s)/2
  double ecm = 20.0;      // GeV, sqrt(s)
  farray<int32_t, 2> idpair = qgsm_detail::pair_of<int32_t>(1120, 1120);  // codes of the pair
  farray<double, 2> amcoll = qgsm_detail::pair_of<double>(static_cast<double>(0.93828f),
                                                          static_cast<double>(0.93828f));  // GeV
  // Diagram parameters.
  double ptsig = static_cast<double>(0.6f);  // GeV/c, width of the chain-end transverse momenta
  double xdist_min = 0.0;                    // lower cut of xdist (always 0)
  double xsdis_max = 1.0;                    // upper bound of xsdis
  double sea_flavour_step = static_cast<double>(0.492f);  // share of u and of d in the sea
  double ecmdd = 30.0;  // GeV, sqrt(s) up to which double diffraction uses its light form
};
inline qgsm_settings_block qgsm_settings;

// qgsm_event_flags (event flags of the string model) is declared with the transport's
// reaction services, which read its abort word.

// Run mode: 0 after the generator's set-up, 1 after the hadron-nucleon set-up.
struct qgsm_run_mode_block {
  int32_t run_mode = 0;
};
inline qgsm_run_mode_block qgsm_run_mode;

// Debug print switch of the string model.
struct qgsm_print_switch_block {
  int32_t print_switch = 0;
};
inline qgsm_print_switch_block qgsm_print_switch;

// Words of the cascade's pair tables that the collision models read.
constexpr long cascade_particles = 5999;  // entries of the cascade memory
constexpr long pair_table_capacity = 50000;
constexpr long candidate_nucleons = 100;  // candidates of one search
constexpr long diagnostics_snapshot_words = 70000;
struct cascade_pair_tables_block {
  int32_t elastic_switch = 0;  // first word: 1 elastic allowed, 0 an inelastic collision wanted
  double sig_pair_tot = 0.0;   // mb, sigtot: total cross section of the pair
  double sig_pair_el = 0.0;    // mb, sigel: elastic cross section of the pair
  double sig_assoc = 0.0;      // mb, sum of the four pion-nucleon strange/eta channels
  // The cascade's formation factors, residue motion, search bookkeeping and pair table.
  int32_t strange_variant;                        // mode word of the strange add-on
  farray<double, cascade_particles> clider;       // reduced cross-section factor per particle
  int32_t iform;                                  // 1 lets unformed particles interact
  farray<double, 3, 2> vnuc;                      // velocity of each residue, units of c
  farray<double, 3, 2> rnuc;                      // fm, centre of each residue
  farray<double, 16> vframe;                      // velocities and Lorentz factors of frames
  farray<int32_t, 2> idcros;                      // identity codes of the pair under test
  int32_t iretry;                                 // 1 while a search repeats
  farray<int32_t, cascade_particles> nukp;        // next partner nucleon in nucleus 1
  farray<int32_t, cascade_particles> nukt;        // next partner nucleon in nucleus 2
  farray<int32_t, pair_table_capacity> int4;      // pair code j + 10000 i, i > j
  int32_t npair;                                  // entries of the pair table
  farray<int32_t, 2> lastij;                      // indices of the last selected event
  int32_t lastk;                                  // kind of the last selected event
  farray<float, diagnostics_snapshot_words> up2;  // snapshot buffer of the diagnostics
  int32_t naccep;                                 // 1 accepted, 0 blocked, -1 at start
  double tcasc;                                   // fm/c, the cascade clock
  farray<double, 3> bimp;                         // fm, copy of the impact point
  farray<int32_t, candidate_nucleons> nukc;       // candidate nucleons, nearest first
};
inline cascade_pair_tables_block cascade_pair_tables;

// The two nuclei of the cascade; k = 1 projectile, 2 target.
constexpr long max_nucleons = 240;  // nucleons of one nucleus
struct cascade_nuclei_block {
  farray<double, 2> formation;            // GeV, MMES and MBAR of the formation time
  int32_t qgsm_switch = 0;                // 1 while planar's chain is fragmented
  farray<double, 2, max_nucleons, 3> xc;  // fm, nucleon positions from the nucleus centre
  farray<int32_t, 2, max_nucleons> iz;    // 1 proton, 0 neutron
  double tlate;                           // fm/c, late-time limit of the cascade
};
inline cascade_nuclei_block cascade_nuclei;

// Fragmentation switch: 0 selects the formation-point rule of the cluster and string routines.
struct fragmentation_switch_block {
  int32_t formation_rule = 0;
};
inline fragmentation_switch_block fragmentation_switch;

// Vector-meson fraction of the low-energy model (the only value of that model that changes).
struct vector_meson_fraction_block {
  double cmix_data = static_cast<double>(0.75f);
};
inline vector_meson_fraction_block vector_meson_fraction;

}  // namespace kv
