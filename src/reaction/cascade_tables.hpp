// Tables of the cascade: cross-section curves with their grids and the sampler coefficient sets.
#pragma once

namespace kv {

extern const float cascade_egrid[2][30];    // grids 4 (GeV) and 5 (GeV/c); 1 to 3: hadron tables
extern const float cascade_sigma[26][30];   // mb, the curves the hadron tables do not hold
extern const float cascade_ankj[29][4][4];  // angular sets 1..29 (22..29 zero)
extern const float cascade_bnkj[8][4][4];   // momentum sets 1..8
extern const float cascade_ckj[8][3];       // momentum scale of sets 1..8

}  // namespace kv
