// Set-up of one cascade reaction for the tests: the generator's set-up once, then the
// interaction scalars of one reaction with the densities of both nuclei and a clear memory.
#pragma once

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/interaction_scalars.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace kvtest {

// a_target > 0 fixes the target isotope (nuclid is then its charge); a_proj and z_proj are the
// projectile ion's (0 for a hadron). The string model's settings, the generator parameters, the
// beam ion and the kinematics flag are set here on every call, so that no earlier test's values
// of them reach the reaction.
inline void reaction(int jpart, float t_mev, int nuclid, double a_target = 0.0,
                     float a_proj = 0.0f, float z_proj = 0.0f) {
  static const bool once = [] {
    kv::initis();
    return true;
  }();
  (void)once;
  kv::initam();
  kv::inlevr();
  kv::projectile_az.aproj = a_proj;
  kv::projectile_az.zproj = z_proj;
  kv::interaction_scalars.inverse_flag = 0;
  kv::init_ran(1);
  auto& t = kv::secondary_particle_table;
  t.in_jpart = jpart;
  t.in_t = t_mev;
  t.in_nuclid = nuclid;
  kv::conorx();
  auto& is = kv::interaction_scalars;
  if (a_target > 0) {
    is.anucl(2) = a_target;
    is.znucl(2) = nuclid;
  }
  auto& pt = kv::cascade_pair_tables;
  for (int k = 1; k <= 2; ++k) {
    if (is.anucl(k) > 1.1)
      kv::ghelp(is.r0n(k), is.anucl(k), is.rnucl(k), is.c(k), is.d(k), is.tfermi0(k), is.rmax(k));
    is.acas(k) = is.anucl(k) > 1.1 ? is.anucl(k) : 0.0;
    is.zcas(k) = is.anucl(k) > 1.1 ? is.znucl(k) : 0.0;
    is.ucas(k) = 0.0;
    for (int a = 1; a <= 3; ++a) {
      is.pcas(a, k) = is.lcas(a, k) = 0.0;
      pt.vnuc(a, k) = pt.rnuc(a, k) = 0.0;
    }
  }
  kv::memorx.pme.fill(0.0);
  kv::memorx.ime.fill(0);
  kv::idpme_block.idpme.fill(0);
  kv::qgsm_event_flags.event_abort = 0;
}

}  // namespace kvtest
