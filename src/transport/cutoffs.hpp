// Transport cut-off energies per particle kind and their log table.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long num_cutoff_kinds = 25;

struct transport_cutoffs_block {
  farray<float, num_cutoff_kinds> tminus;  // MeV (per nucleon for ions), used by the step loop
  farray<float, num_cutoff_kinds> tdflt;   // MeV, defaults
  int32_t ncutoff;                         // number of kinds, set by dimar
};
inline transport_cutoffs_block transport_cutoffs;

void cutoff();

}  // namespace kv
