// Stand-ins for the reaction generator in tests and benchmarks: an event that leaves only the
// target nucleus, and one that the generator gives up.
#pragma once

#include <cstdint>

#include "media/media_tables.hpp"
#include "run/beam_parameters.hpp"
#include "run/interaction_scalars.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/isotopes.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"

namespace nuclear_test {

// No products: the target in snu column 1 (A drawn by abundance, or the ion's A when the event
// is turned around), kind code 2; success.
inline void target_only_event(int32_t& failed) {
  auto& t = kv::secondary_particle_table;
  t.spt.fill(0.0f);
  t.snu.fill(0.0f);
  float a = kv::amixis(t.in_nuclid);
  if (kv::interaction_scalars.inverse_flag == 1) a = kv::projectile_az.aproj;
  t.snu(1, 1) = a;
  t.snu(2, 1) = kv::element_table.znuc(t.in_nuclid);
  t.snu(4, 1) = 2.0f;
  failed = 0;
}

inline void abandoned_event(int32_t& failed) {
  kv::qgsm_event_flags.event_abort = 1;
  failed = 0;
}

inline void use_target_only_events() { kv::reaction_generator.generate = target_only_event; }

}  // namespace nuclear_test
