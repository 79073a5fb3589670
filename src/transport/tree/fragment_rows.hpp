// Walk over the nucleus rows that the branches of a closed history leave in the particle tree.
#pragma once

#include <cstdint>

#include "run/particle_kinds.hpp"
#include "transport/end_states.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

// Calls row(r) for each nucleus row (JPART 0) of the closed history: the branches follow the
// header row in pairs of start and end rows, and one that ended in elastic scattering or a
// reaction (end state 1 or 2) is followed, from its start row + 3 on, by the nuclei it left.
template <class Row>
void for_each_fragment_row(Row&& row) {
  const int32_t last = itree(3, 1);
  const int32_t nblocks = itree(4, 1);
  int32_t b = 2;
  for (int32_t blk = 0; blk < nblocks && b <= last && b + 1 <= tree_capacity; ++blk) {
    if (itree(7, b + 1) > state_reaction) {
      b += 2;
      continue;
    }
    int32_t r = b + 3;
    for (; r <= last && r <= tree_capacity && itree(1, r) == kind_none; ++r) row(r);
    b = r;
  }
}

}  // namespace kv
