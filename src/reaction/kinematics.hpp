// Small numerics of the reaction generator (and the direction maths it uses everywhere).
#pragma once

#include <cstdint>

#include "run/directions.hpp"

namespace kv {

// idintg(x): the integer part of 1.0001 x, so that a value a hair below an integer counts as it.
int32_t idintg(const double& x);

}  // namespace kv
