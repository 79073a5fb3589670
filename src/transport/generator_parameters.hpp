// Parameters of the nuclear reaction generator and de-excitation, and their log table.
#pragma once

#include "run/level_parameters.hpp"

namespace kv {

// Loads the defaults into parlev and dflt.
void inlevr();
// Writes the parameter table to the log, marking values that differ from their defaults.
void prtlevr();
// Reads "index value" records into parlev (no caller; the beam side file takes its place).
void readparams(const char* filename);

}  // namespace kv
