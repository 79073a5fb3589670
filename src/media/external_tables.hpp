// External stopping-power tables of the light ions, installed per medium from table files.
#pragma once

#include <cstdint>

#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long external_ions = 18;  // ions Z = 1..18 have columns in a table file

// Installed tables per node of tr, ion and medium, and the per-medium replacement flags.
struct stopping_tables_ext_block {
  farray<double, grid_nodes, external_ions, max_media> ranbbz;  // cm
  farray<double, grid_nodes, external_ions, max_media> opdbbz;  // interaction lengths
  farray<double, grid_nodes, external_ions, max_media> stpbbz;  // MeV cm2/g
  int32_t ntrbbz = static_cast<int32_t>(grid_nodes);
  int32_t nbb1 = 0;
  int32_t nbb2 = 0;
  farray<int32_t, max_media> irepl;  // 1 when the medium's tables come from a file
};
extern stopping_tables_ext_block stopping_tables_ext;

}  // namespace kv
