#include "transport/generator_parameters.hpp"

#include <array>

namespace kv {

namespace {

// Defaults of the cascade, pre-equilibrium and de-excitation models; 35 to 38 are unused.
constexpr std::array<float, num_level_parameters> level_default_values = {
    0.01f,  25.0f, 0.2f,   999.999f, 0.007f, 0.025f, 0.545f, 0.05f,  1.097f, 2.704f,
    2.55f,  2.55f, 2.157f, 3.317f,   3.11f,  3.25f,  3.16f,  2.48f,  2.48f,  2.48f,
    2.48f,  1.0f,  0.0f,   3.0f,     16.0f,  2.0f,   0.0f,   0.125f, 0.125f, 16.0f,
    0.002f, 2.0f,  0.65f,  18.0f,    0.0f,   0.0f,   0.0f,   0.0f,   1.0f,   1.0f};

}  // namespace

void inlevr() {
  for (long i = 1; i <= num_level_parameters; ++i) {
    level_parameters.parlev(i) = level_default_values[static_cast<std::size_t>(i - 1)];
    level_defaults.dflt(i) = level_default_values[static_cast<std::size_t>(i - 1)];
  }
}

}  // namespace kv
