// State of the intranuclear cascade: nucleon configurations, clock, search state, pair table.
// The particle memory itself (memorx, idpme) is declared with the interaction scalars in
// deexcitation/reaction_blocks.hpp, since pre-equilibrium emission appends to it.
#pragma once

#include <cstdint>

#include "deexcitation/reaction_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long max_nucleons = 240;        // nucleons of one nucleus
constexpr long pair_table_capacity = 50000;
constexpr long candidate_nucleons = 100;  // candidates of one search
constexpr long memorx_aux_capacity = 6000;
constexpr long diagnostics_snapshot_words = 70000;
constexpr long diagnostics_particle_words = 66000;

// Three words per particle written by the acceptance routines when they create a particle.
struct memorx_aux_block {
  farray<int32_t, 3, memorx_aux_capacity> aux;
};
inline memorx_aux_block memorx_aux;

// The two nuclei; k = 1 projectile, 2 target. Units fm, fm/c.
struct cascade_nuclei_block {
  farray<double, 2> formation;                     // GeV, MMES and MBAR of the formation time
  int32_t string_switch;                           // switch word read by the string model
  farray<double, 2, max_nucleons, 3> xc;           // fm, nucleon positions from the centre
  farray<int32_t, 2, max_nucleons> iz;             // 1 proton, 0 neutron
  double tlate;                                    // fm/c, late-time limit of the cascade
};
inline cascade_nuclei_block cascade_nuclei;

// The clock, the search state and the event counters.
struct cascade_work_block {
  double dtsrch;                                      // fm/c, time of the last completed search
  int32_t first_hit;                                  // a first hadron collision was tested
  double dtstep;                                      // fm/c, advance of the last step
  farray<double, 4> tcand;                            // fm/c, candidates of kinds 1, 2, 3, 5
  farray<double, pair_table_capacity> tij4;           // fm/c, time to each pair collision
  farray<double, memorx_capacity> tborn;              // fm/c, clock at each creation
  farray<double, memorx_capacity> sqrts_origin;       // GeV, sqrt(s) that made each particle
  farray<int32_t, 8> ncolk;                           // tested and accepted events per kind
  int32_t kindev;                                     // kind of the last event
  int32_t ncoll;                                      // accepted events
  farray<int32_t, memorx_capacity> icoll;             // ncoll at each particle's creation
  farray<int32_t, 2> saved_pair;                      // identity codes kept for heinen
  int32_t conservation_failed;                        // diagnostic flag of heinen
  int32_t slot_order;                                 // 1 lets heinen arrange its products
};
inline cascade_work_block cascade_work;

// Formation factors, motion of the residues, search bookkeeping and the pair table.
struct cascade_pair_tables_block {
  int32_t elastic_switch;                             // string-model elastic switch
  int32_t strange_variant;                            // mode word of the strange add-on
  farray<double, memorx_capacity> clider;             // reduced cross-section factor
  int32_t iform;                                      // 1 lets unformed particles interact
  farray<double, 3, 2> vnuc;                          // velocity of each residue, units of c
  farray<double, 3, 2> rnuc;                          // fm, centre of each residue
  farray<double, 16> vframe;                          // velocities and Lorentz factors
  farray<int32_t, 2> idcros;                          // identity codes of the pair under test
  int32_t iretry;                                     // 1 while a search repeats
  farray<int32_t, memorx_capacity> nukp;              // next partner in nucleus 1
  farray<int32_t, memorx_capacity> nukt;              // next partner in nucleus 2
  farray<int32_t, pair_table_capacity> int4;          // pair code j + 10000 i, i > j
  int32_t npair;                                      // entries of the pair table
  farray<int32_t, 2> lastij;                          // indices of the last selected event
  int32_t lastk;                                      // kind of the last selected event
  farray<float, diagnostics_snapshot_words> up2;      // snapshot buffer of the diagnostics
  int32_t naccep;                                     // 1 accepted, 0 blocked, -1 at start
  double tcasc;                                       // fm/c, the cascade clock
  farray<double, 3> bimp;                             // fm, copy of the impact point
  farray<int32_t, candidate_nucleons> nukc;           // candidate nucleons, nearest first
};
inline cascade_pair_tables_block cascade_pair_tables;

// Per-particle search flags and the saved state of the partner nucleon.
struct cascade_time_tables_block {
  farray<int32_t, max_nucleons> mpa;                  // projectile nucleon may still collide
  farray<int32_t, memorx_capacity> myp;               // may still meet a nucleon of nucleus 1
  farray<int32_t, memorx_capacity> myt;               // the same for nucleus 2
  farray<int32_t, memorx_capacity> myy;               // 1 new, 0 no pair, >= 2 pairs listed
  farray<double, 16> holerec;                         // struck nucleon and incoming particle
  double scoll;                                       // GeV2, s of the pair under test
  double vpart;                                       // GeV, potential of the incoming one
  farray<float, diagnostics_particle_words> up1;      // particle buffer of a diagnostic
};
inline cascade_time_tables_block cascade_time_tables;

}  // namespace kv
