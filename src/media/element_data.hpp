// Lookups of the ICRU material tables: composition, density and state of a material id.
#pragma once

#include <cstdint>

namespace kv {

int32_t icru_nelem(const int32_t& id);
float icru_elfrac(const int32_t& n, const int32_t& id);
int32_t icru_elz(const int32_t& n, const int32_t& id);
float icru_rho(const int32_t& id);
int32_t icru_state(const int32_t& id);
float icru_ival(const int32_t& id);

}  // namespace kv
