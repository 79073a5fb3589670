// Decays of rows of the product list, the set-up of the decay table and of the string-model
// constants, and the four-vector helpers of the decays.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

// setcon: fills qgsm_constants.
void setcon();
// setdky: builds the decay table; lprint non-zero lists it on prunit.
void setdky(const int32_t& lprint);
// decay: decays row ip of pptcl; idabs = mode number, or -1 when the row was not decayed.
void decay(const int32_t& ip, int32_t& idabs);
// dot: four-vector product of rows i and j of pptcl.
double dot(const int32_t& i, const int32_t& j);
// dblpcm: momentum of the products b, c of a two-body decay of mass a (0 below threshold).
double dblpcm(const double& a, const double& b, const double& c);
// rescal: rescales rows n1..n2 to the four-momentum psum (px, py, pz, E, M); iok 0 on success.
void rescal(const int32_t& n1, const int32_t& n2, const farray<double, 5>& psum, int32_t& iok);

}  // namespace kv
