// Small numerics of the reaction generator.
#include "reaction/kinematics.hpp"

namespace kv {

namespace {

// The tolerance factor of idintg, a single-precision constant widened to double.
constexpr double idintg_factor = static_cast<double>(1.0001f);

}  // namespace

int32_t idintg(const double& x) { return static_cast<int32_t>(idintg_factor * x); }

}  // namespace kv
