// placeholder until the beam sampling, the decays, the nuclear events, the isotopes and the
// low-energy neutrons are built
#include <cmath>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "run/particles.hpp"
#include "run/run_blocks.hpp"
#include "run/secondary_particle_table.hpp"
#include "run/vector_math.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/decay/decays.hpp"
#include "transport/isotopes.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"

namespace kv {

// placeholder until the beam sampling is built: the default spot's particle at its position,
// along its direction, with its mean energy and no spread.
int32_t kv_beam_next_primary(int32_t& ntree) {
  if (workspace_slots.beam_ws == nullptr) return 1;  // no beam: the history stays empty
  const beam_spot& s = *workspace_slots.beam_ws->beam_spot0;
  const particle_record& p = *s.particle;
  auto& wp = working_particle.wp;
  auto& iwp = working_particle.iwp;
  double dir[3] = {0.0, 0.0, 1.0};
  if (s.theta != 0.0) {
    const double angles[3] = {std::cos(s.theta), std::sin(s.phi), std::cos(s.phi)};
    _angles_to_dir(angles, dir);
  }
  for (int k = 1; k <= 3; ++k) {
    gdatap.x(k) = s.position[k - 1];
    gdatap.cx(k) = dir[k - 1];
    wp(k) = static_cast<float>(s.position[k - 1]);
  }
  const double sth = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  wp(4) = static_cast<float>(dir[2]);
  wp(5) = sth > 0.0 ? static_cast<float>(dir[1] / sth) : 0.0f;
  wp(6) = sth > 0.0 ? static_cast<float>(dir[0] / sth) : 1.0f;
  wp(7) = static_cast<float>(kv_energy_per_nucleon(p, s.t));
  wp(8) = 1.0f;
  wp(14) = static_cast<float>(p.a);
  wp(15) = static_cast<float>(p.z);
  iwp(1) = p.jpart;
  iwp(2) = ntree;
  iwp(3) = iwp(4) = iwp(5) = 0;
  iwp(6) = -1;
  iwp(7) = -1;
  int32_t zone = 0;
  gnextz(zone);
  wp(9) = static_cast<float>(zone);
  if (p.jpart == 10 || p.jpart == 11) wp(10) = 1.0f;
  const int32_t row = tree_control.ntake;
  for (int k = 1; k <= tree_real_words; ++k) tree(k, row) = wp(k);
  for (int k = 1; k <= tree_int_words; ++k) itree(k, row) = iwp(k);
  return 1;
}

int32_t kv_beam_apply_rifi() { return 0; }  // placeholder until the beam sampling is built

void decay1() {  // placeholder until the decays are built
  secondary_particle_table.spt.fill(0.0f);
  secondary_particle_table.snu.fill(0.0f);
}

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

void lnmacr() {}  // placeholder until the low-energy neutrons are built
void clerln() {}  // placeholder until the low-energy neutrons are built
void neutlo() {}  // placeholder until the low-energy neutrons are built
void initis() {}  // placeholder until the isotopes are built

}  // namespace kv
