// The geometry reads these blocks of the subsystems around it in this one place only.
#include "geometry/neighbour_blocks.hpp"

#include "media/media_tables.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/run_blocks.hpp"

namespace kv::geo_links {

int32_t idebug() { return debug_switches.idebug; }
bool legacy_detectors() { return run_options.legacydet == 1; }
float medium_density(int32_t m) {
  return m >= 1 && m <= max_media ? medium_tables.rhomed(m) : 0.0f;
}
int32_t ct_medium_offset() { return medium_tables.nvoxoff; }
const char* working_directory() { return input_file_paths.wdir; }
int64_t dose_particles() { return beam_parameters.dose_particles; }
void set_target_dose(float dose) { beam_parameters.target_dose = dose; }
const char* geometry_file() { return input_file_paths.fname_geo; }
const char* echo_file() { return input_file_paths.fname_for017; }

}  // namespace kv::geo_links
