// placeholder until run control, media and transport blocks are built
#include "geometry/neighbour_blocks.hpp"

namespace kv::geo_links {

int32_t idebug() { return 0; }
bool legacy_detectors() { return true; }
float medium_density(int32_t) { return 1.0f; }
int32_t ct_medium_offset() { return 0; }
const char* working_directory() { return ""; }
int64_t dose_particles() { return 0; }
void set_target_dose(float) {}

}  // namespace kv::geo_links
