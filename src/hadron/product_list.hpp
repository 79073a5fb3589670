// The product list of one collision and its companion arrays.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr int max_products = 499;  // columns of pptcl

// pptcl rows: 1-3 momentum (GeV/c), 4 energy (GeV), 5 mass (GeV), 6-8 position (fm),
// 9 time (fm/c).
struct pptcl_block_type {
  farray<double, 9, max_products> pptcl;
  int32_t nptcl = 0;                    // columns in use
  farray<int32_t, max_products> iorig;  // origin word (parent column of a decay daughter)
  farray<int32_t, max_products> ident;  // identity code
  farray<int32_t, max_products> idcay;  // 10000 first + last daughter column, 0 undecayed
};
inline pptcl_block_type pptcl_block;

struct plider_block_type {
  farray<double, max_products> plider;  // leading-particle weight
};
inline plider_block_type plider_block;

struct iordp_block_type {
  farray<int32_t, max_products> iordp;  // colliding hadron (1 or 2) a column belongs to, 0 none
};
inline iordp_block_type iordp_block;

}  // namespace kv
