// Multigroup transport of the neutrons below 14.5 MeV: flights, collisions and their tallies.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"
#include "transport/neutrons/group_constants.hpp"

namespace kv {

constexpr long ln_neutron_words = 11;
constexpr long ln_stack_capacity = 50;
constexpr long ln_step_capacity = 500;
constexpr int32_t ln_max_pair_draws = 1000;  // redraws of a neutron pair that must fit below E

// Current neutron: (1..3) position cm, (4) cos theta, (5) sin phi, (6) cos phi, (7) kinetic
// energy MeV, (8) weight, (9) zone, (10) starting time us, (11) time of flight us.
struct low_energy_neutron_block {
  farray<float, ln_neutron_words> neut;
  int32_t group;  // group of neut(7)
  // Secondaries waiting, last in first out.
  farray<float, ln_neutron_words, ln_stack_capacity> remln;
  int32_t nstack;
  // Steps of the last flight: (1) E MeV, (2) sigma 1/cm, (3) distance to the boundary cm,
  // (4) step cm, (5..7) start and (8..10) end position cm; itepln (1) step, (2) group,
  // (3) medium, (4) zone.
  farray<float, 10, ln_step_capacity> stepln;
  farray<int32_t, 6, ln_step_capacity> itepln;
  int32_t nsteps;
  // Collision record.
  int32_t lnstat;  // flight outcome: 0 collision, 3 left the geometry
  int32_t lnmed;   // medium of the collision
  int32_t lnzon;   // zone of the collision
  int32_t lnelem;  // target element index
  int32_t lnnuc;   // its nucleus number
  int32_t lntype;  // channel: 1 fission, 2 capture, 3 inelastic, 4 elastic
  int32_t nsecn;   // neutrons out of an inelastic collision, 1 or 2
  int32_t nfisn;   // neutrons out of a fission
  float e_before;  // MeV, energy before the collision
  float q_b10;     // MeV, Q of the last boron-10 capture
  // Cumulative distributions of the outgoing group: inelastic k = 0..11, fission -1..13.
  farray<float, 12> inelastic_cdf;
  fixed_array<float, dim<-1, 13>> fission_cdf;
};
inline low_energy_neutron_block low_energy_neutron;

// Group of the energy e (MeV).
int32_t ngroup(const float& e);
// Follows the current neutron and all its secondaries; status 0, or 1, 2, 3 for a step list
// overflow, a stack overflow and an unknown flight outcome.
void loent(int32_t& status);
// One free flight of the current neutron; flag 1 when the step list overflowed.
void rangln(int32_t& flag);
// Chooses the target element of the collision.
void prepln();
// Chooses the channel of the collision.
void typeln();
// Elastic scattering: cosine, azimuth and energy after the collision.
void elscln(float& mu, float& sinphi, float& cosphi, float& enew);
// Cumulative distribution of the inelastic transfers of the current group and nucleus.
void prepin();
// Cumulative distribution of the fission neutrons' groups for the mean number nu.
void prepfi(const float& nu);
// Energy of a secondary neutron: mode 1 fission, 3 inelastic.
float tneut(const int32_t& mode);
// Boron-10 capture: its Q and tallies.
void boron10();
// Tallies of event ev (1 cut-off, 2 flight, 3 left, 4 fission, 5 capture, 6 inelastic,
// 7 elastic, 8 source).
void histln(const int32_t& ev);
// Writes the steps of the last flight to the log.
void strggln();

}  // namespace kv
