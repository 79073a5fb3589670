// Process-wide run blocks filled at start-up and read by the physics core.
#pragma once

#include <csignal>
#include <cstdint>

namespace kv {

struct beam_workspace;
struct workspace_scorer;

constexpr int path_slot_size = 4096;  // bytes per slot of input_file_paths, NUL included

// Command-line settings, written once by the export step before the transport starts.
struct run_options_block {
  int32_t nstat_override = 0;  // -n value; -2 not given, -1 no limit
  int32_t timer = 0;           // s, -t limit (low 32 bits); -1 none
  int32_t verbose = 0;         // 1 with -v, -1 with -s, else 0
  int32_t legacybdo = 0;       // 1 with -l
  int32_t legacydet = 0;       // 1 for the fixed-column detectors file
};
inline run_options_block run_options;

// File paths as NUL-terminated texts; the bytes after the NUL stay zero.
struct input_file_paths_block {
  char fname_geo[path_slot_size] = {};
  char fname_mat[path_slot_size] = {};
  char fname_beam[path_slot_size] = {};
  char fname_neutron[path_slot_size] = {};
  char fname_det[path_slot_size] = {};
  char wdir[path_slot_size] = {};  // ends in "/"
  char fname_for017[path_slot_size] = {};
};
inline input_file_paths_block input_file_paths;

struct angle_constants_block {
  double pi = 0.0;
  double twopi = 0.0;
};
inline angle_constants_block angle_constants;

// The two processor-time marks (process clock, microseconds) and the two layer workspaces,
// through which the bridges of the beam model and the keyword scoring reach their records.
struct workspace_slots_block {
  int64_t timer_slot0 = 0;
  int64_t timer_slot1 = 0;
  beam_workspace* beam_ws = nullptr;
  workspace_scorer* score_ws = nullptr;  // null for the fixed-column detectors
};
inline workspace_slots_block workspace_slots;

// Byte-order mark of the token files: "<" little-endian, ">" big-endian.
struct endian_symbol_block {
  char endian[2] = {};
};
inline endian_symbol_block endian_symbol;

// Set to 1 by the signal handlers, cleared by kv_install_signals and by the history loop.
struct signal_flags_block {
  volatile std::sig_atomic_t sigusr1 = 0;
  volatile std::sig_atomic_t sigint = 0;
};
inline signal_flags_block signal_flags;

}  // namespace kv
