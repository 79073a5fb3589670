// The 8-point Gauss-Legendre rule on [-1, 1] in single precision, for the density normalisation.
#pragma once

namespace kv {

extern const float gauss8_nodes[8];
extern const float gauss8_weights[8];

}  // namespace kv
