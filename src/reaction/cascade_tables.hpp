// Tables of the cascade: cross-section curves with their grids and the sampler coefficient sets.
#pragma once

namespace kv {

extern const float cascade_egrid[5][30];    // GeV (grid 5: GeV/c)
extern const float cascade_sigma[37][30];   // mb
extern const float cascade_ankj[29][4][4];  // angular sets 1..29 (22..29 zero)
extern const float cascade_bnkj[8][4][4];   // momentum sets 1..8
extern const float cascade_ckj[8][3];       // momentum scale of sets 1..8

}  // namespace kv
