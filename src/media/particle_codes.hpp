// Masses and charges of the particle kinds as the energy loss and scattering use them (the kinds'
// table rows are in particle_codes of media_tables.hpp).
#pragma once

#include <cstdint>

namespace kv {

// Rest mass (MeV) of particle kind jpart as the straggling uses it; an unknown kind ends the run.
double rmass(const int32_t& jpart);
// Charge number of particle kind jpart; 0 for neutral and unknown kinds.
double rcharge(const int32_t& jpart);

}  // namespace kv
