// The numbered units of the program with the files they carry, and the one way to open them.
#pragma once

#include <string>

#include "recio/units.hpp"

namespace kv {

// Units 0, 5 and 6 are standard error, input and output (see recio/units.hpp).
constexpr int unit_geo = 16;                // geo.dat, the geometry file (-g)
constexpr int unit_geo_echo = 17;           // for017, the body cards echoed by the geometry reader
constexpr int unit_mat = 22;                // mat.dat, the media file (-m)
constexpr int unit_star_listing = 36;       // listings of one interaction, not opened by name
constexpr int unit_external_stopping = 40;  // an external stopping-power table of a medium
constexpr int unit_generator_params = 63;   // the parameter file of the reaction generator
constexpr int unit_beamlet_list = 71;       // a beamlet list of the beam source
constexpr int unit_detector_file = 73;      // the output file of one detector
constexpr int unit_detect = 74;             // detect.dat, the detector definitions (-d)
constexpr int unit_trace = 83;              // the trace file of the keyword scoring

struct program_unit {
  int number;
  const char* file;  // default name in the working directory, "" when the caller names it
  const char* what;  // how an error message names the file
};

inline constexpr program_unit program_units[] = {
    {unit_geo, "geo.dat", "the geometry file"},
    {unit_geo_echo, "for017", "the geometry echo file"},
    {unit_mat, "mat.dat", "the media file"},
    {unit_star_listing, "", "the interaction listing"},
    {unit_external_stopping, "", "the stopping-power table"},
    {unit_generator_params, "", "the parameter file"},
    {unit_beamlet_list, "", "the beamlet list"},
    {unit_detector_file, "", "the detector file"},
    {unit_detect, "detect.dat", "the detector definitions"},
    {unit_trace, "", "the trace file"},
};

// The table's row of a unit number; nullptr for a unit not in the table.
const program_unit* find_program_unit(int unit);

// Connects the unit to the file, or ends the run (status 74) with "Cannot open <what> <path> on
// unit <n>: <reason>", <what> taken from the table ("the file" for a unit not in it). An
// existing file (status old) that starts with a UTF-8 byte-order mark is refused (status 65).
void open_unit_or_end(int unit, const std::string& path,
                      recio::file_status status = recio::file_status::old);

}  // namespace kv
