// Entry of one elementary hadron collision: ordering, branch, attempts and the product frame.
#pragma once

#include <cstdint>

namespace kv {

// collhh: resolves one collision of hadrons 1 and 2 (codes, masses in GeV, momenta in GeV/c in
// one frame) with the pair's total, annihilation and elastic cross sections (mb). The products
// are left in pptcl_block with plider_block and iordp_block, the reaction type in
// qgsm_settings.reaction_on and the error word in collision_words.ierrcol (1: no products).
void collhh(const int32_t& ik1, const double& am1, const double& px1, const double& py1,
            const double& pz1, const int32_t& ik2, const double& am2, const double& px2,
            const double& py2, const double& pz2, const double& sigtot, const double& sigan,
            const double& sigel);

}  // namespace kv
