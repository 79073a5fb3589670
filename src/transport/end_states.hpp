// End states (KSTATE) that the step loop leaves in a particle's end row of the particle tree.
#pragma once

#include <cstdint>

namespace kv {

constexpr std::int32_t state_waiting = -1;         // a waiting row, not yet transported
constexpr std::int32_t state_interaction = 0;      // nuclear interaction point, before prepar
constexpr std::int32_t state_elastic = 1;          // elastic scattering (set by prepar)
constexpr std::int32_t state_reaction = 2;         // nuclear reaction, also capture at rest
constexpr std::int32_t state_left_geometry = 3;    // left the geometry
constexpr std::int32_t state_stopped = 4;          // stopped at the cut-off energy
constexpr std::int32_t state_decay_in_flight = 5;  // decays in flight
constexpr std::int32_t state_decay_at_rest = 6;    // decays at rest
constexpr std::int32_t state_user_cutoff = 7;      // stopped at a user cut-off
// The last end state the history routine knows; a larger one ends the history.
constexpr std::int32_t last_known_state = state_user_cutoff;

// 0, 1 or 2: the particle met a nucleus (its target and residue rows follow its end row).
constexpr bool is_nuclear_end(std::int32_t s) {
  return s >= state_interaction && s <= state_reaction;
}

}  // namespace kv
