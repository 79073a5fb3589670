#include "scoring/legacy/beam_projectile.hpp"

#include <algorithm>

#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/run_blocks.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam_source.hpp"

namespace kv {

beam_projectile beam_projectile_now() {
  beam_projectile b;
  const beam_workspace* wb = workspace_slots.beam_ws;
  if (wb && wb->beam_spot0 && wb->beam_spot0->particle) {
    const particle_record& p = *wb->beam_spot0->particle;
    b.jpart = p.jpart;
    b.z = p.z;
    b.a = p.a;
    b.energy_per_nucleon = p.a > 0 ? wb->beam_spot0->t / p.a : wb->beam_spot0->t;
    return b;
  }
  b.jpart = beam_source.jpartsrc;
  b.a = static_cast<int32_t>(beam_source.srcvals(1));
  b.z = static_cast<int32_t>(beam_source.srcvals(2));
  b.energy_per_nucleon = beam_source.srcvals(8);
  return b;
}

int32_t spc_species() {
  // The beam's own charge and every lighter fragment get a species, so that an oxygen or neon
  // beam keeps its heavier fragments; never fewer than the six charges of a carbon beam.
  const beam_projectile b = beam_projectile_now();
  // A proton or an ion (every kind past the elementary ones).
  if (b.jpart == kind_proton || b.jpart > kind_anti_nu_mu)
    return std::max(spc_default_species, b.z);
  return spc_default_species;
}

}  // namespace kv
