// The transport's particle kinds (the JPART numbers of the kind table) and small predicates on
// them.
#pragma once

#include <cstdint>

namespace kv {

// Particle kinds, indexed as the kind table of run/particles.cpp. Kind 25 is a heavy ion whose
// Z and A come with it.
constexpr std::int32_t kind_none = 0;
constexpr std::int32_t kind_neutron = 1;
constexpr std::int32_t kind_proton = 2;
constexpr std::int32_t kind_pi_minus = 3;
constexpr std::int32_t kind_pi_plus = 4;
constexpr std::int32_t kind_pi_zero = 5;
constexpr std::int32_t kind_antineutron = 6;
constexpr std::int32_t kind_antiproton = 7;
constexpr std::int32_t kind_k_minus = 8;
constexpr std::int32_t kind_k_plus = 9;
constexpr std::int32_t kind_k_zero = 10;
constexpr std::int32_t kind_anti_k_zero = 11;
constexpr std::int32_t kind_photon = 12;
constexpr std::int32_t kind_electron = 13;
constexpr std::int32_t kind_positron = 14;
constexpr std::int32_t kind_mu_minus = 15;
constexpr std::int32_t kind_mu_plus = 16;
constexpr std::int32_t kind_nu_e = 17;
constexpr std::int32_t kind_anti_nu_e = 18;
constexpr std::int32_t kind_nu_mu = 19;
constexpr std::int32_t kind_anti_nu_mu = 20;
constexpr std::int32_t kind_deuteron = 21;
constexpr std::int32_t kind_triton = 22;
constexpr std::int32_t kind_helium3 = 23;
constexpr std::int32_t kind_alpha = 24;
constexpr std::int32_t kind_heavy_ion = 25;
// What kv_particle_jpart gives for a (Z, A) that is no kind.
constexpr std::int32_t kind_undefined = 0x8000;

// Kinds 1 to 20: the hadrons, leptons, photon and neutrinos, one particle each.
constexpr bool is_elementary(std::int32_t j) { return j >= kind_neutron && j <= kind_anti_nu_mu; }
// Kinds 21 to 24: deuteron, triton, helium-3 and alpha.
constexpr bool is_light_ion(std::int32_t j) { return j >= kind_deuteron && j <= kind_alpha; }
// Kinds 21 to 25: every nucleus that is transported as a projectile.
constexpr bool is_ion(std::int32_t j) { return j >= kind_deuteron && j <= kind_heavy_ion; }
constexpr bool is_nucleon(std::int32_t j) { return j == kind_neutron || j == kind_proton; }
// A proton or a light ion: the nuclei whose energy loss and reactions share their tables.
constexpr bool is_proton_or_light_ion(std::int32_t j) {
  return j == kind_proton || is_light_ion(j);
}
constexpr bool is_neutral_kaon(std::int32_t j) { return j == kind_k_zero || j == kind_anti_k_zero; }
constexpr bool is_muon(std::int32_t j) { return j == kind_mu_minus || j == kind_mu_plus; }
constexpr bool is_charged_pion(std::int32_t j) { return j == kind_pi_minus || j == kind_pi_plus; }
constexpr bool is_neutrino(std::int32_t j) { return j >= kind_nu_e && j <= kind_anti_nu_mu; }
// Kinds without charge in the kind table.
constexpr bool is_neutral(std::int32_t j) {
  return j == kind_neutron || j == kind_pi_zero || j == kind_antineutron || is_neutral_kaon(j) ||
         j == kind_photon || is_neutrino(j);
}
// The neutral hadrons that the step loop moves without energy loss: neutron, antineutron and
// the neutral kaons (the neutral pion decays at once, the photon and neutrinos go to stores).
constexpr bool is_neutral_hadron(std::int32_t j) {
  return j == kind_neutron || j == kind_antineutron || is_neutral_kaon(j);
}
// A negative pion, antiproton or negative kaon: captured by a nucleus when it stops.
constexpr bool is_captured_at_rest(std::int32_t j) {
  return j == kind_pi_minus || j == kind_antiproton || j == kind_k_minus;
}

}  // namespace kv
