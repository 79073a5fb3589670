// Particle kinds to the rows of the cross-section and stopping-power tables, and the masses and
// charges of the kinds as the energy loss uses them.
#include "media/particle_codes.hpp"

#include <cstdio>
#include <string>

#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

namespace {

// lpart goes from kind to cross-section row and lslot from row back to kind, so the two lists have
// to agree: rows 11 to 15 at the end of lpart are the deuteron to the heavy ion at the end of
// lslot. An entry of -1 means that the kind has no row.
particle_codes_block make_particle_codes() {
  particle_codes_block p;
  constexpr int32_t lpart[num_particle_kinds] = {1,  2,  3,  4,  -1, 5,  6,  7,  8,  9,  10, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, 11, 12, 13, 14, 15};
  constexpr int32_t lslot[num_particle_slots] = {
      kind_neutron,    kind_proton,  kind_pi_minus, kind_pi_plus, kind_antineutron,
      kind_antiproton, kind_k_minus, kind_k_plus,   kind_k_zero,  kind_anti_k_zero,
      kind_deuteron,   kind_triton,  kind_helium3,  kind_alpha,   kind_heavy_ion};
  for (long j = 1; j <= num_particle_kinds; ++j) {
    p.lpart(j) = lpart[j - 1];
    p.lpartz(j) = -1;
  }
  for (long j = 1; j <= num_particle_slots; ++j) p.lslot(j) = lslot[j - 1];
  // The order here sets the stopping-power rows, counted from 1: proton 1, pi minus 2, up to alpha
  // 12 and heavy ion 13. The range tables use these rows as plain numbers, so a kind inserted
  // before the end would shift them.
  constexpr int32_t kinds_with_stopping[] = {
      kind_proton,  kind_pi_minus, kind_pi_plus,  kind_antiproton, kind_k_minus,
      kind_k_plus,  kind_mu_minus, kind_mu_plus,  kind_deuteron,   kind_triton,
      kind_helium3, kind_alpha,    kind_heavy_ion};
  int32_t row = 0;
  for (int32_t k : kinds_with_stopping) p.lpartz(k) = ++row;
  return p;
}

}  // namespace

const particle_codes_block particle_codes = make_particle_codes();

double rmass(const int32_t& jpart) {
  switch (jpart) {
    case kind_neutron:
    case kind_antineutron:
      return rmass_neutron;
    case kind_proton:
    case kind_antiproton:
      return rmass_proton;
    case kind_pi_minus:
    case kind_pi_plus:
      return rmass_charged_pion;
    case kind_pi_zero:
      return rmass_neutral_pion;
    case kind_k_minus:
    case kind_k_plus:
      return rmass_charged_kaon;
    case kind_k_zero:
    case kind_anti_k_zero:
      return rmass_neutral_kaon;
    case kind_mu_minus:
    case kind_mu_plus:
      return rmass_muon;
    case kind_deuteron:
      return deuteron_mass_rounded;
    // Helium-3 shares the triton's rounded mass, as it does in the stopping-power formula.
    case kind_triton:
    case kind_helium3:
      return triton_mass_rounded;
    case kind_alpha:
      return alpha_mass_rounded;
    case kind_heavy_ion:
      // The mass follows aproj, so the result changes whenever projectile_az is set to another
      // ion.
      return nucleon_mass_rounded * double(projectile_az.aproj);
    default:
      break;
  }
  // The electron and positron have a charge in rcharge but no mass above, so they end here too. No
  // return follows kv_err, which therefore must not come back.
  const std::string text =
      recio::format("(' RMASS: Unrecognized type of projectile, JPART=',I3)", jpart);
  std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
  kv_err(message_text.msgbuf, ex::physics);
}

// The sign is kept here, whereas the stopping-power formula takes pi minus or the antiproton with
// charge 1.
double rcharge(const int32_t& jpart) {
  switch (jpart) {
    case kind_proton:
    case kind_pi_plus:
    case kind_k_plus:
    case kind_positron:
    case kind_mu_plus:
    case kind_deuteron:
    case kind_triton:
      return 1.0;
    case kind_pi_minus:
    case kind_antiproton:
    case kind_k_minus:
    case kind_electron:
    case kind_mu_minus:
      return -1.0;
    case kind_helium3:
    case kind_alpha:
      return 2.0;
    case kind_heavy_ion:
      return double(projectile_az.zproj);
    default:
      return 0.0;
  }
}

}  // namespace kv
