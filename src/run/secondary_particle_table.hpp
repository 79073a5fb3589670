// One event's interacting particle and its products, filled by the reaction generator.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long spt_words = 6;     // words per secondary-particle row
constexpr long spt_rows = 400;    // secondary particles of one event
constexpr long snu_words = 10;    // words per nucleus column
constexpr long snu_columns = 51;  // target nucleus and up to 50 residual nuclei

// The interacting particle of an event and the event's products.
struct secondary_particle_table_block {
  farray<float, 3> in_dir;  // cos theta, sin phi, cos phi of the direction
  float in_t;               // MeV (MeV per nucleon for kinds 21 to 25)
  float in_weight;          // statistical weight
  int32_t in_jpart;         // JPART of the particle
  int32_t in_nuclid;        // target element id (1..110)
  int32_t in_kstate;        // 1 elastic, 2 reaction or capture, 5 or 6 decay
  // spt(1..3) direction, (4) kinetic energy MeV, (5) JPART as a real, (6) weight factor.
  farray<float, spt_words, spt_rows> spt;
  // snu(1) A, (2) Z, (3) U* MeV, (4) kind code, (5..7) momentum MeV/c, (8..10) unused.
  farray<float, snu_words, snu_columns> snu;
  int32_t nspt1;
  int32_t nspt2;
  int32_t nsnu1;
  int32_t nsnu2;
};
inline secondary_particle_table_block secondary_particle_table;

}  // namespace kv
