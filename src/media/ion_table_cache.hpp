// Tables of the heavy ion being transported, kept per mass number and charge once built.
#pragma once

#include <cstdint>

#include "media/media_blocks.hpp"

namespace kv {

// Places for the current media: as many as fit in 32 MiB (the tables of one ion grow with the
// number of media), at least 16.
int ion_cache_places();

// Sets up the heavy-ion row of the range, optical-depth and stopping-power tables and the
// heavy-ion cross sections for the ion of projectile_az: nothing when they hold it already,
// a copy of the kept tables when the ion was built before, else calmhi and ropthi20 (charge up
// to 20) or ropthi, whose result is kept.
void set_up_ion_tables();

// Ions built (not copied) since the last clear_ion_tables.
int32_t ion_tables_built();

}  // namespace kv
