// External stopping-power tables of the light ions, installed per medium from table files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long external_ions = 18;  // ions Z = 1..18 have columns in a table file
constexpr long external_rows = 53;  // data rows of a table file, the 53 print energies

// Installed tables per node of tr, ion and medium, and the per-medium replacement flags.
struct stopping_tables_ext_block {
  farray<double, grid_nodes, external_ions, max_media> ranbbz;  // cm at rhomed
  farray<double, grid_nodes, external_ions, max_media> opdbbz;  // interaction lengths
  farray<double, grid_nodes, external_ions, max_media> stpbbz;  // MeV cm2/g
  int32_t ntrbbz = static_cast<int32_t>(grid_nodes);
  int32_t nbb1 = 0;  // nodes of tr equal to the first and last energy of the table installed
  int32_t nbb2 = 0;
  farray<int32_t, max_media> irepl;  // 1 when the medium's tables come from a file
};
extern stopping_tables_ext_block stopping_tables_ext;

// The table file read last.
struct stopping_table_raw_block {
  farray<double, external_rows> etab;                 // MeV per nucleon
  farray<double, external_rows, external_ions> stab;  // MeV cm2/g of the ion of charge column
  int32_t icrutab = 0;                                // ICRU id of the medium being treated
};
extern stopping_table_raw_block stopping_table_raw;

// Source of replaced data in the log lines, "ICRU " once the replacement has started.
inline std::array<char, 5> dedx_tag = {' ', ' ', ' ', ' ', ' '};

// The table file name of an ICRU material id ("Water.txt"), empty for an id without one.
std::string icru_table_name(int32_t id);

// Reads, checks and accepts the table file of medium m from the working directory.
void read_exstp(const int32_t& m, std::span<const char> wdir);
// Reads one table file (the full path, up to its first NUL or trailing blanks) into
// stopping_table_raw. Status 0 read, 1 no such file, 2 damaged.
void read_stp(std::span<const char> name, int32_t& status);
// Installs the table of stopping_table_raw for the 18 ions of medium m.
void stpropt(const int32_t& m);
// Copies the installed tables of the replaced media into the particle and ion tables, and
// prints every table to the log.
void putdata();

}  // namespace kv
