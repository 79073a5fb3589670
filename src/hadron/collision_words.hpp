// Words of one elementary collision shared by the driver, the reaction-type choice and channels.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// The pair's total and elastic cross sections are sig_pair_tot and sig_pair_el of
// cascade_pair_tables (qgsm_settings.hpp).
struct collision_words_block {
  double sigan = 0.0;                 // mb, annihilation cross section of the pair
  farray<int32_t, 2> iordtag;         // argument position of the first and second hadron
  int32_t ielas = 0;                  // 1 asks for elastic scattering
  int32_t ierrcol = 0;                // 1 when a channel or diagram failed
};
inline collision_words_block collision_words;

}  // namespace kv
