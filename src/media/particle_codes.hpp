// Masses and charges of the particle kinds as the energy loss and scattering use them (the kinds'
// table rows are in particle_codes of media_tables.hpp).
#pragma once

#include <cstdint>

#include "media/media_tables.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

// Row of kind jpart in the cross-section tables; -1 for a kind without one or outside the kind
// table.
inline int32_t cross_section_row(int32_t jpart) {
  return (jpart >= kind_neutron && jpart <= num_particle_kinds) ? particle_codes.lpart(jpart) : -1;
}
// Row of kind jpart in the stopping-power tables; -1 likewise.
inline int32_t stopping_row(int32_t jpart) {
  return (jpart >= kind_neutron && jpart <= num_particle_kinds) ? particle_codes.lpartz(jpart) : -1;
}

// Rest mass (MeV) of particle kind jpart as the straggling uses it; an unknown kind ends the run.
double rmass(const int32_t& jpart);
// Charge number of particle kind jpart; 0 for neutral and unknown kinds.
double rcharge(const int32_t& jpart);

}  // namespace kv
