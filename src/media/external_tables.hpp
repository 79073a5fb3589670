// External stopping-power tables of the light ions, installed per medium from table files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "media/media_blocks.hpp"
#include "media/range_tables.hpp"

namespace kv {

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
