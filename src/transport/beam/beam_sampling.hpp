// Sampling of primaries from the beam model, and the beam modulator in transport.
#pragma once

#include <cstdint>

namespace kv {

// Draws one primary for history ntree and places it in the working particle, the tree and the
// track state (a slow neutron in the neutron store); returns 1.
int32_t kv_beam_next_primary(int32_t& ntree);
// Shifts the position along z by the modulator thickness when the particle has just entered
// the modulator's zone; returns 0 without a modulator, else 1.
int32_t kv_beam_apply_rifi();

}  // namespace kv
