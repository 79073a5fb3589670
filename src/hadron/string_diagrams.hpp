// High-energy string diagrams of the collision driver; each appends its products to pptcl_block.
#pragma once

#include <cstdint>

namespace kv {

// Each routine sets iret = 1 to ask the driver for a new attempt, leaves it 0 on success.
// diftri: triple-pomeron diffraction.
void diftri(int32_t& iret);
// regtri: triple-reggeon vertex.
void regtri(int32_t& iret);
// planar: one-reggeon planar diagram.
void planar(int32_t& iret);
// uncyli: undeveloped cylinder.
void uncyli(int32_t& iret);
// annih: annihilation.
void annih(int32_t& iret);
// difsma: small-mass diffraction.
void difsma(int32_t& iret);
// chains: multi-pomeron chains; clears chains_mode when the cylinder should follow.
void chains(int32_t& iret);
// cylin: multi-pomeron cylinder.
void cylin(int32_t& iret);
// doubdi: double diffraction.
void doubdi(int32_t& iret);

}  // namespace kv
