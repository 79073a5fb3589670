// What the geometry reads from and writes to blocks of the run control, media and transport.
#pragma once

#include <cstdint>

namespace kv::geo_links {

int32_t idebug();                  // trace switch of the main transport routine
bool legacy_detectors();           // fixed-column detector form in use
float medium_density(int32_t m);   // g/cm3, nominal density of medium m
int32_t ct_medium_offset();        // medium number before the first CT tissue medium
const char* working_directory();   // NUL-terminated, ends in "/" when set
int64_t dose_particles();          // total weight of the spot list
void set_target_dose(float dose);  // Gy, from the VOX card

}  // namespace kv::geo_links

namespace kv::geo_links {

const char* geometry_file();  // NUL-terminated path of geo.dat
const char* echo_file();      // NUL-terminated path of for017

}  // namespace kv::geo_links
