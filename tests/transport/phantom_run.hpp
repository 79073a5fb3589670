// A whole run set up in this process: a water phantom in vacuum and a beam.dat given as text,
// for the tests and the benchmark of the transport core.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/run_blocks.hpp"
#include "run/workspace.hpp"
#include "scoring/keyword/format_detect.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam/beam_setup.hpp"
#include "transport/varnok.hpp"

namespace phantom {

// A 40 cm water phantom (zone 2) from z = 0, inside a vacuum box (zone 1) from z = -10.
inline const char* const geo_dat =
    "    0    0          water phantom in vacuum\n"
    "  RPP    1     -50.0      50.0     -50.0      50.0     -10.0     100.0\n"
    "  RPP    2     -20.0      20.0     -20.0      20.0       0.0      40.0\n"
    "  END\n"
    "  001    2     +1     -2\n"
    "  002    1     +2\n"
    "  END\n"
    "    1    2\n"
    " 1000    1\n";

// A water sphere of radius 30 cm (zone 2, medium 1) centred at z = 40, inside a vacuum box.
inline const char* const sphere_geo_dat =
    "    0    0          water sphere in vacuum\n"
    "  RPP    1    -100.0     100.0    -100.0     100.0    -100.0     200.0\n"
    "  SPH    2       0.0       0.0      40.0      30.0\n"
    "  END\n"
    "  001    2     +1     -2\n"
    "  002    1     +2\n"
    "  END\n"
    "    1    2\n"
    " 1000    1\n";

inline const char* const mat_dat =
    "MEDIUM 1\n"
    "STATE 2\n"
    "RHO 1.0\n"
    "NUCLID 1 2.0\n"
    "NUCLID 8 1.0\n"
    "END\n";

inline void write(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

inline void set_slot(char* slot, const std::filesystem::path& p) {
  std::snprintf(slot, kv::path_slot_size, "%s", p.string().c_str());
}

// Writes the working directory, reads beam.dat and runs the set-up of the physics core; the
// histories are then run by calling gentre. The directory stays until the process ends.
// Further files of the working directory (a CT header and cube) come as name and contents; a
// detect.dat among them replaces the empty one and, in the keyword form, is scored as a run does.
inline void set_up(const std::string& beam, const std::string& geo = geo_dat, int seed_offset = -1,
                   const std::string& mat = mat_dat,
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
  char name[] = "/tmp/kv-phantom-XXXXXX";
  const std::filesystem::path dir = mkdtemp(name);
  write(dir / "detect.dat", "* no detectors\n");
  for (const auto& [file, text] : files) write(dir / file, text);
  write(dir / "geo.dat", geo);
  write(dir / "mat.dat", mat);
  write(dir / "beam.dat", beam);
  set_slot(kv::input_file_paths.fname_geo, dir / "geo.dat");
  set_slot(kv::input_file_paths.fname_mat, dir / "mat.dat");
  set_slot(kv::input_file_paths.fname_beam, dir / "beam.dat");
  set_slot(kv::input_file_paths.fname_det, dir / "detect.dat");
  set_slot(kv::input_file_paths.fname_for017, dir / "for017");
  set_slot(kv::input_file_paths.fname_neutron, dir / "for028");
  set_slot(kv::input_file_paths.wdir, dir / "");
  kv::kv_setup_logger((dir / "run.log").string().c_str(), 0);
  static kv::kv_workspace ws{};
  // A second set-up in the same process replaces the beam workspace of the first.
  if (ws.beam) kv::kv_beam_workspace_free(ws.beam);
  ws.beam = nullptr;
  kv::kv_beam_workspace_init(ws);
  kv::kv_beam_set_seed_offset(*ws.beam, seed_offset);
  kv::kv_beam_setup((dir / "beam.dat").string().c_str(), (dir / "").string().c_str(), *ws.beam);
  kv::workspace_slots.beam_ws = ws.beam;
  kv::run_options.nstat_override = -2;
  kv::run_options.timer = -1;
  kv::run_options.legacydet = 1;
  if (ws.scorer) kv::kv_score_workspace_free(ws.scorer);
  ws.scorer = nullptr;
  if (kv::kv_score_is_new_format((dir / "detect.dat").string().c_str()) != 0) {
    static kv::paths p;
    static kv::options o;
    p.workdir = (dir / "").string();
    p.detect = (dir / "detect.dat").string();
    kv::kv_score_workspace_init(ws.scorer);
    kv::kv_score_setup(p, o, *ws.scorer);
    kv::run_options.legacydet = 0;
  }
  kv::workspace_slots.score_ws = ws.scorer;
  kv::run_options.legacybdo = 0;
  kv::set_up_physics();
}

// beam.dat of a pencil beam along +z starting in the vacuum 1 cm before the phantom.
inline std::string pencil_beam(const std::string& particle, double t, int stragg, int mscat,
                               int nucre = 0, long seed = 89736501) {
  return particle + "TMAX0 " + std::to_string(t) + " 0.0\nBEAMPOS 0.0 0.0 -1.0\n" + "STRAGG " +
         std::to_string(stragg) + "\nMSCAT " + std::to_string(mscat) + "\nNUCRE " +
         std::to_string(nucre) + "\nRNDSEED " + std::to_string(seed) + "\nNSTAT 10 0\n";
}

}  // namespace phantom
