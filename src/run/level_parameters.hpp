// Parameters of the nuclear reaction generator and de-excitation, read by the cross sections too.
#pragma once

#include "recio/farray.hpp"

namespace kv {

constexpr long num_level_parameters = 40;

// parlev(1..21) cascade, (22) pre-equilibrium, (23..34) de-excitation, (39, 40) cross-section
// renormalisations; 23, 24 and 32 are integers stored as reals.
struct level_parameters_block {
  farray<float, num_level_parameters> parlev;
};
inline level_parameters_block level_parameters;

struct level_defaults_block {
  farray<float, num_level_parameters> dflt;
};
inline level_defaults_block level_defaults;

}  // namespace kv
