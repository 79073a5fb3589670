// The generated 28-group neutron tables (data/group_constants.cpp), as the builder of the group
// constants reads them.
#pragma once

#include <cstdint>

namespace kv::neutron_data {

extern const int32_t iren_table[110];
extern const char* const stand_in_table[110];
extern const float sgln_table[110][6][28];
extern const float suv_table[110][14][13];

}  // namespace kv::neutron_data
