// Set-up of the two colliding objects of one reaction.
#include "reaction/projectile_target.hpp"

#include <string>

#include "hadron/qgsm_settings.hpp"
#include "media/media_tables.hpp"
#include "reaction/cascade_blocks.hpp"
#include "reaction/reaction_messages.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/level_parameters.hpp"
#include "run/particle_kinds.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/isotopes.hpp"

namespace kv {

namespace {

// Fills the projectile and target slots of interaction_scalars from the transport's input. conorx
// draws the target isotope, has check_nucleus bound its size, sets its density parameters, writes
// the switches, and only then branches on the projectile kind. A nucleus goes through the same
// check and density steps in slot 1, while a hadron is copied from a fixed table. nucleus_density
// reads anucl and znucl of the slot it is given, so both must be stored before it is called.
struct hadron_projectile {
  double a, z, s, m;  // baryon number, charge, strangeness, mass GeV
};

// Rows by JPART 1..11; row 5 (pi0) is refused before it is read.
constexpr hadron_projectile hadron_rows[11] = {
    {1, 0, 0, nucleon_mass_rounded_gev_widened},   {1, 1, 0, nucleon_mass_rounded_gev_widened},
    {0, -1, 0, pion_mass_rounded_gev_widened},     {0, 1, 0, pion_mass_rounded_gev_widened},
    {0, 0, 0, pion_mass_rounded_gev_widened},      {-1, 0, 0, nucleon_mass_rounded_gev_widened},
    {-1, -1, 0, nucleon_mass_rounded_gev_widened}, {0, -1, -1, kaon_mass_rounded_gev_widened},
    {0, 1, 1, kaon_mass_rounded_gev_widened},      {0, 0, 1, kaon_mass_rounded_gev_widened},
    {0, 0, -1, kaon_mass_rounded_gev_widened}};

double parlev(int k) { return static_cast<double>(level_parameters.parlev(k)); }

// The cascade builds at most 240 nucleons per nucleus; a mass number outside 1..240 (no isotope
// listed, or an element from americium on) would overrun its configuration tables.
void check_nucleus(const char* role, double a, double z) {
  // The test is written as the passing case, so a mass number that is not a number fails it too
  // and reaches the stop.
  if (a >= 1.0 && a <= cascade_max_nucleons) return;
  generator_stop(recio::format(
      "(' CONORX DIAGNOSTIC: ',A,' NUCLEUS OUTSIDE THE CASCADE, Z=',I3,'  A=',F7.1,"
      "'  IXINIT=',I12,'  NUMTRE=',I6)",
      role, static_cast<int32_t>(z), a, history_counters.ixinit, history_counters.numtre));
}

void nucleus_density(int k) {
  auto& is = interaction_scalars;
  is.eps(k) = parlev(5);
  // vpi has no nucleus index, so a reaction of two nuclei writes the same value twice.
  is.vpi = parlev(6);
  is.c(k) = parlev(7);
  is.d(k) = parlev(8);
  is.r0n(k) =
      parlev(r0n_light(static_cast<int32_t>(is.anucl(k)), static_cast<int32_t>(is.znucl(k))));
  is.rmax(k) = 0.0;
}

}  // namespace

// Isotopes without a value of their own share index 9: charge 1 with mass 3 gives 11, charge 6
// with mass 10 gives 19, but charge 6 with mass 12 gives 9.
int32_t r0n_light(const int32_t& a, const int32_t& z) {
  switch (z) {
    case 1:
      return a == 2 ? 10 : a == 3 ? 11 : 9;
    case 2:
      return a == 4 ? 13 : 12;
    case 3:
      return a == 6 ? 14 : 15;
    case 4:
      return 16;
    case 5:
      return a == 10 ? 17 : a <= 9 ? 18 : 9;
    case 6:
      return a <= 10 ? 19 : 9;
    case 7:
      return a <= 10 ? 20 : 9;
    case 8:
      return a <= 10 ? 21 : 9;
    default:
      return 9;
  }
}

void conorx() {
  auto& is = interaction_scalars;
  const auto& in = secondary_particle_table;

  is.anucl(2) = static_cast<double>(amixis(in.in_nuclid));
  is.znucl(2) = static_cast<double>(element_table.znuc(in.in_nuclid));
  // Replaces the mass number just drawn but keeps the charge of the listed element; it has to come
  // before the check and the radius lookup, which both use it.
  if (is.inverse_flag == 1) is.anucl(2) = static_cast<double>(projectile_az.aproj);
  check_nucleus("TARGET", is.anucl(2), is.znucl(2));
  nucleus_density(2);

  qgsm_event_flags.mode_switch = 1;
  qgsm_event_flags.decay_cut_switch = 1;
  qgsm_event_flags.xsec_factor = parlev(1);
  cascade_nuclei.tlate = parlev(2);
  cascade_nuclei.formation(1) = parlev(3);
  cascade_nuclei.formation(2) = parlev(4);
  is.t0 = static_cast<double>(gev_per_mev_single * in.in_t);
  is.cmode1 = 1;
  is.cmode2 = 2;
  is.cmode3 = 1;
  is.cmode4 = 0;
  is.cmode5 = 1;
  is.iframe = 1;
  is.rscale = 1.0;
  is.irxyz = 1;

  const int32_t jpart = in.in_jpart;
  // Kinds beyond the last neutrino are nuclei. This branch returns without touching strproj and
  // amproj, which the hadron branch sets.
  if (jpart > kind_anti_nu_mu) {
    is.anucl(1) = static_cast<double>(projectile_az.aproj);
    is.znucl(1) = static_cast<double>(projectile_az.zproj);
    check_nucleus("PROJECTILE", is.anucl(1), is.znucl(1));
    nucleus_density(1);
    return;
  }
  if (jpart == kind_pi_zero || jpart >= kind_photon) {
    generator_stop(recio::format(
        "('CONORX DIAGNOSTIC: INVALID JPART= ',I2,'  IXINIT=',I12,    '  NUMTRE=',I4)", jpart,
        history_counters.ixinit, history_counters.numtre));
  }
  // A kind below kind_neutron is read as a neutron, which keeps the row index from going under the
  // first row.
  const hadron_projectile& h = hadron_rows[(jpart < kind_neutron ? kind_neutron : jpart) - 1];
  is.anucl(1) = h.a;
  is.znucl(1) = h.z;
  is.strproj = h.s;
  is.amproj = h.m;
}

}  // namespace kv
