// Built-in hadron-nucleon cross-section tables (generated) and their lab-energy grids.
#pragma once

namespace kv {

extern const float sigma_source[21][30];       // mb, sigma(i, j) = sigma_source[j-1][i-1]
extern const float sdgr_source[24][50];        // mb, sdgr(i, k) = sdgr_source[k-1][i-1]
extern const float kaon_class4_elastic[3];     // mb, quadratic in tc above 4 GeV/c

}  // namespace kv
