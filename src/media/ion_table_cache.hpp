// Tables of the heavy ion being transported, kept per mass number and charge once built.
#pragma once

#include <cstdint>

namespace kv {

// Ions whose tables are kept at most: 1000 histories of 290 MeV/u carbon in water meet 28 kinds
// of fragment and recoil, 5000 meet 34; beyond the places the least recently used ion is
// replaced.
constexpr int ion_cache_entries = 64;
// Places for the current media: as many as fit in 32 MiB (the tables of one ion grow with the
// number of media), at least 16.
int ion_cache_places();

// Sets up the heavy-ion row of the range, optical-depth and stopping-power tables and the
// heavy-ion cross sections for the ion of projectile_az: nothing when they hold it already,
// a copy of the kept tables when the ion was built before, else calmhi and ropthi20 (charge up
// to 20) or ropthi, whose result is kept.
void set_up_ion_tables();

// Forgets every kept ion and which ion the tables hold; the media set-up calls it, since the
// tables depend on the media.
void clear_ion_tables();

// Marks the heavy-ion tables as holding no kept ion; calmhi, ropthi20 and ropthi call it, since
// they overwrite them.
void forget_loaded_ion();

// Ions built (not copied) since the last clear_ion_tables.
int32_t ion_tables_built();

}  // namespace kv
