// placeholder until the nuclear events are built
#include "run/secondary_particle_table.hpp"
#include "transport/nuclear_events.hpp"

namespace kv {

void prepar() {}  // placeholder until the nuclear events are built
void elscat() {   // placeholder until the nuclear events are built
  secondary_particle_table.spt.fill(0.0f);
  secondary_particle_table.snu.fill(0.0f);
}
void react(int32_t& failed) {  // placeholder until the nuclear events are built
  secondary_particle_table.spt.fill(0.0f);
  secondary_particle_table.snu.fill(0.0f);
  failed = 0;
}

}  // namespace kv
