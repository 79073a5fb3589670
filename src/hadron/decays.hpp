// Constants of the string model, the decay table and decays of rows of the product list.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr int max_decay_modes = 600;
constexpr int decay_table_positions = 400;

// Constants set by setcon.
struct qgsm_constants_block {
  double cpi = 0.0;
  double csqrt2 = 0.0;
  double calfa = 0.0;    // fine-structure constant
  double cgfermi = 0.0;  // GeV^-2
  double cgev2mb = 0.0;  // mb per GeV^-2
};
inline qgsm_constants_block qgsm_constants;

// The decay table built by setdky.
struct decay_table_block {
  farray<int32_t, decay_table_positions> look;  // first mode of each table position, 0 stable
  farray<double, max_decay_modes> cbr;          // cumulative branching ratio of each mode
  farray<int32_t, 5, max_decay_modes> mode;     // daughter codes of each mode, empty places 0
};
inline decay_table_block decay_table;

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
