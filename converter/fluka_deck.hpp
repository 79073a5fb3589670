// The FLUKA input deck that the geometry converter writes from a geometry file of korvesta.
#pragma once

#include <cstdio>

namespace kv {

constexpr const char* converter_version = "1.1";

// Exit statuses of the converter besides 0.
constexpr int exit_bad_input = 65;  // the geometry file ends early or holds too many zones
constexpr int exit_io_error = 74;   // input not a regular file, or a read or write failed
constexpr int exit_no_file = 255;   // the input or the output file cannot be opened

// Converts the open geometry file in (called name in messages) into the deck written to out and
// returns the exit status. On an error the deck stays as far as it was written.
int write_fluka_deck(std::FILE* in, const char* name, std::FILE* out);

}  // namespace kv
