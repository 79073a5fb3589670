// Entry of the reaction generator: one nuclear interaction from the transport's input record to
// the products in spt and snu.
#pragma once

#include <cstdint>

#include "deexcitation/residue_stages.hpp"
#include "reaction/reaction_stages.hpp"
#include "transport/reaction_services.hpp"  // genorx, casevp

namespace kv {

// The stages genorx runs after the set-up of an interaction. They are the cascade and the two
// residue stages; a test puts synthetic stages in their place to follow the flow around them.
struct generator_stages_block {
  void (*cascade)(int32_t&, const double&, const double&, int32_t&, int32_t&, int32_t&) = cascan;
  void (*preequilibrium)(float&, float&, float&, float&, float&, float&, const float&, const float&,
                         const float&, int32_t&, const int32_t&, const float&, const float&,
                         const float&, int32_t&) = preco;
  void (*deexcitation)(const float&, const float&, const float&, const float&, const float&,
                       const float&, int32_t&, int32_t&, int32_t&) = deex;
};
inline generator_stages_block generator_stages;

// clear_event(): steps 1 to 3 of an interaction: the string model's per-interaction units, the
// density results, spt, snu and the whole cascade memory cleared.
void clear_event();
// to_laboratory(): turns the residues' momenta and the secondaries' directions from the
// generator's frame (z along the projectile) into the laboratory frame.
void to_laboratory();
// convert_kinds(): spt words 5 and 6 (charge code and mass) into JPART and 1.0.
void convert_kinds();

}  // namespace kv
