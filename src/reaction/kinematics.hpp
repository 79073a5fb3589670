// Small numerics of the reaction generator.
#pragma once

#include <cstdint>

namespace kv {

// idintg(x): the integer part of 1.0001 x, so that a value a hair below an integer counts as it.
int32_t idintg(const double& x);

}  // namespace kv
