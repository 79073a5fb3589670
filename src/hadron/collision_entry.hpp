// Entry of one string-model collision of two hadrons.
#pragma once

#include <cstdint>

namespace kv {

// collhh: one collision of hadrons ik1, ik2 (masses GeV, momenta GeV/c) given the pair's total,
// annihilation and elastic cross sections (mb); the products are left in pptcl_block.
void collhh(const int32_t& ik1, const double& am1, const double& px1, const double& py1,
            const double& pz1, const int32_t& ik2, const double& am2, const double& px2,
            const double& py2, const double& pz2, const double& sigtot, const double& sigan,
            const double& sigel);

}  // namespace kv
