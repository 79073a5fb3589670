// State of the intranuclear cascade: nucleon configurations, clock, search state, pair table,
// channel words and the wells; and the overflow report that every stage of it calls.
// The particle memory itself (memorx, idpme) is declared in deexcitation/reaction_blocks.hpp,
// since pre-equilibrium emission appends to it; the nuclei and the pair tables, which the string
// model reads, in hadron/qgsm_settings.hpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/farray.hpp"
#include "run/messages.hpp"

namespace kv {

static_assert(cascade_particles == memorx_capacity);

constexpr long memorx_aux_capacity = 6000;
constexpr long diagnostics_particle_words = 66000;

// Three words per particle written by the acceptance routines when they create a particle.
struct memorx_aux_block {
  farray<int32_t, 3, memorx_aux_capacity> aux;
};
inline memorx_aux_block memorx_aux;

// The clock, the search state and the event counters.
struct cascade_work_block {
  double dtsrch;                                 // fm/c, time of the last completed search
  int32_t first_hit;                             // a first hadron collision was tested
  double dtstep;                                 // fm/c, advance of the last step
  farray<double, 4> tcand;                       // fm/c, candidates of kinds 1, 2, 3, 5
  farray<double, pair_table_capacity> tij4;      // fm/c, time to each pair collision
  farray<double, memorx_capacity> tborn;         // fm/c, clock at each creation
  farray<double, memorx_capacity> sqrts_origin;  // GeV, sqrt(s) that made each particle
  farray<int32_t, 8> ncolk;                      // tested and accepted events per kind
  int32_t kindev;                                // kind of the last event
  int32_t ncoll;                                 // accepted events
  farray<int32_t, memorx_capacity> icoll;        // ncoll at each particle's creation
  farray<int32_t, 2> saved_pair;                 // identity codes kept for heinen
  int32_t conservation_failed;                   // diagnostic flag of heinen
  int32_t slot_order;                            // 1 lets heinen arrange its products
  int32_t ishock;                                // 1 takes snapshots of the state; never set
};
inline cascade_work_block cascade_work;

// Counts of the conservation check after each string-model collision of the cascade (a
// diagnostic for the probes; nothing in a run reads it).
struct heinen_tally_block {
  int64_t checked = 0;  // string-model collisions checked
  int64_t failed = 0;   // of which did not conserve
};
inline heinen_tally_block heinen_tally;

// Per-particle search flags and the saved state of the partner nucleon.
struct cascade_time_tables_block {
  farray<int32_t, max_nucleons> mpa;              // projectile nucleon may still collide
  farray<int32_t, memorx_capacity> myp;           // may still meet a nucleon of nucleus 1
  farray<int32_t, memorx_capacity> myt;           // the same for nucleus 2
  farray<int32_t, memorx_capacity> myy;           // 1 new, 0 no pair, >= 2 pairs listed
  farray<double, 16> holerec;                     // struck nucleon and incoming particle
  double scoll;                                   // GeV2, s of the pair under test
  double vpart;                                   // GeV, potential of the incoming one
  farray<float, diagnostics_particle_words> up1;  // particle buffer of a diagnostic
};
inline cascade_time_tables_block cascade_time_tables;

// Words of the channel choice read by the acceptance and the formation time.
struct cascade_channel_block {
  double collision_sqrts = 0.0;  // GeV, sqrt(s) of the last collision
  int32_t channel_kind = 0;      // 1 absorption, 2 two-body, 3 pion production, 4 string model
  int32_t single_pion = 0;       // 1 while a one-pion final state is built
  double rspread = 0.0;          // fm, spread radius of the products (never set)
  int32_t overflow = 0;          // 1 when an outcome would pass entry 5999 of memorx
};
inline cascade_channel_block cascade_channel;

// Momentum (GeV/c, in the nucleus's own frame) that the well of each nucleus took from the
// particles it refracted: the potential a particle gains on a collision in the nucleus and the
// well energy its products shed change their momenta there, and the nucleus recoils with the
// opposite. Cleared with each attempt of the cascade.
struct cascade_well_block {
  double p[2][3] = {{0, 0, 0}, {0, 0, 0}};
  // GeV, kinetic energy the two nuclei's relative motion gave to their Coulomb field on the
  // way in (cotran), which their residues take back as they fly apart.
  double coulomb = 0.0;
};
inline cascade_well_block cascade_well;

// Reports an outcome that would pass the last entry of memorx, once per cascade, and marks it
// in cascade_channel.overflow: the cascade then ends with status 1.
inline void cascade_overflow(const char* where) {
  if (cascade_channel.overflow == 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s DIAGNOSTIC: the cascade memory of %ld entries is full",
                  where, memorx_capacity);
    kv_log(text);
  }
  cascade_channel.overflow = 1;
}

}  // namespace kv
