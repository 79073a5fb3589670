// Hand-over of inelastic events to the reaction generator, with ion-on-hydrogen collisions in
// inverse kinematics and their products turned back into the laboratory frame.
#include <cmath>

#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/file_units.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"
#include "transport/tree/filing.hpp"

namespace kv {

namespace {

// Element id of the ion that becomes the target in inverse kinematics.
int32_t ion_as_target(int32_t jpart) {
  switch (jpart) {
    case kind_deuteron:
      return 101;
    case kind_triton:
      return 102;
    case kind_helium3:
      return 104;
    case kind_alpha:
      return 2;
    default:
      return static_cast<int32_t>(projectile_az.zproj);
  }
}

struct saved_input {
  float dir[3];
  float t, weight;
  int32_t jpart, nuclid, kstate;
};

}  // namespace

void lorenz(float& e_sys, float& px_sys, float& py_sys, float& pz_sys, float& e, float& px,
            float& py, float& pz, float& e_out, float& px_out, float& py_out, float& pz_out) {
  const double system[4] = {e_sys, px_sys, py_sys, pz_sys};
  const double v[4] = {e, px, py, pz};
  double out[4];
  boost_to_rest_frame(system, v, out);
  e_out = static_cast<float>(out[0]);
  px_out = static_cast<float>(out[1]);
  py_out = static_cast<float>(out[2]);
  pz_out = static_cast<float>(out[3]);
}

void labant() {
  auto& t = secondary_particle_table;
  // The proton that the generator was given, moving along the reversed direction with the
  // ion's own velocity in the laboratory: Lorentz factor 1 + A T / M with the ion's transport
  // mass M, so that what stays at rest in the ion's frame moves on as the ion came in.
  const auto& az = projectile_az;
  const double m = residue_masses_of(az.aproj, az.zproj).rest / double(az.aproj);
  const double tp = t.in_t;
  const double ct = t.in_dir(1);
  const double st = std::fabs(ct) >= 1.0 ? 0.0 : std::sqrt(1.0 - ct * ct);
  const double p = std::sqrt(tp * (tp + 2.0 * m));
  float e_sys = static_cast<float>(tp + m);
  float px_sys = static_cast<float>(double(t.in_dir(3)) * st * p);
  float py_sys = static_cast<float>(double(t.in_dir(2)) * st * p);
  float pz_sys = static_cast<float>(ct * p);

  auto& spt = t.spt;
  for (int32_t i = 1; i <= t.nspt2; ++i) {
    const int32_t jpart = static_cast<int32_t>(spt(5, i));
    if (jpart == kind_none) break;
    // Each row with its transport mass: the generator's kinetic energy in the ion's frame is kept.
    const double mi = product_mass_mev(jpart);
    const double ti = spt(4, i);
    const double c = spt(1, i);
    const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
    const double pi_ = std::sqrt(ti * (ti + 2.0 * mi));
    float e = static_cast<float>(ti + mi);
    float px = static_cast<float>(double(spt(3, i)) * s * pi_);
    float py = static_cast<float>(double(spt(2, i)) * s * pi_);
    float pz = static_cast<float>(c * pi_);
    float e2, px2, py2, pz2, p2, ct2, sf2, cf2;
    lorenz(e_sys, px_sys, py_sys, pz_sys, e, px, py, pz, e2, px2, py2, pz2);
    decars(px2, py2, pz2, p2, ct2, sf2, cf2);
    spt(1, i) = ct2;
    spt(2, i) = sf2;
    spt(3, i) = cf2;
    spt(4, i) = static_cast<float>(double(e2) - mi);
  }
  auto& snu = t.snu;
  for (int32_t j = 2; j <= t.nsnu2; ++j) {
    if (snu(1, j) == 0.0f) continue;
    // The residue with the mass it is filed with, so that the momentum its de-excitation gave
    // it in the ion's frame and its kinetic energy in the laboratory belong together.
    const double mj = residue_masses_of(snu(1, j), snu(2, j)).kinematic;
    const double px = snu(5, j), py = snu(6, j), pz = snu(7, j);
    float e = static_cast<float>(std::sqrt(px * px + py * py + pz * pz + mj * mj));
    float e2;
    lorenz(e_sys, px_sys, py_sys, pz_sys, e, snu(5, j), snu(6, j), snu(7, j), e2, snu(5, j),
           snu(6, j), snu(7, j));
  }
}

void react(int32_t& failed) {
  auto& t = secondary_particle_table;
  auto& az = projectile_az;
  qgsm_event_flags.event_abort = 0;
  // Light ions take their A and Z from the particle table.
  if (is_light_ion(t.in_jpart)) {
    az.aproj = static_cast<float>(kv_particle_a(t.in_jpart, 0));
    az.zproj = static_cast<float>(kv_particle_z(t.in_jpart, 0));
  }
  const saved_input saved{{t.in_dir(1), t.in_dir(2), t.in_dir(3)},
                          t.in_t,
                          t.in_weight,
                          t.in_jpart,
                          t.in_nuclid,
                          t.in_kstate};
  // The ion keeps its A and Z in projectile_az, from which the generator takes the mass number
  // of the turned-around target.
  const bool inverse = is_ion(saved.jpart) && saved.nuclid == hydrogen_id;
  if (inverse) {
    for (int a = 1; a <= 3; ++a) t.in_dir(a) = -t.in_dir(a);
    t.in_nuclid = ion_as_target(saved.jpart);
    interaction_scalars.inverse_flag = 1;
    t.in_jpart = kind_proton;
  } else {
    interaction_scalars.inverse_flag = 0;
  }
  const bool light_hadron = is_nucleon(saved.jpart) || is_charged_pion(saved.jpart);
  if (debug_switches.reactflag == 1 && t.in_t <= 1000.0f && t.in_nuclid > 8 &&
      (light_hadron || inverse))
    casevp(failed);
  else
    reaction_generator.generate(failed);
  if (qgsm_event_flags.event_abort > 0) return;
  if (inverse) {
    labant();
    for (int a = 1; a <= 3; ++a) t.in_dir(a) = saved.dir[a - 1];
    t.in_t = saved.t;
    t.in_weight = saved.weight;
    t.in_jpart = saved.jpart;
    t.in_nuclid = saved.nuclid;
    t.in_kstate = saved.kstate;
    t.snu(1, 1) = 1.0f;
    t.snu(2, 1) = 1.0f;
  }
  if (failed != 0) return;
  // Last, in the laboratory and with the transport's masses: the products carry exactly the
  // energy and momentum that came in.
  double before[4];
  reaction_state_before(before);
  reaction_closure.close(before);
}

void momsfe(const float& ct, const float& sf, const float& cf, const float& t, const float& m,
            float& e, float& p, float& px, float& py, float& pz) {
  e = t + m;
  p = std::sqrt(t * (t + 2.0f * m));
  const float st = std::sqrt(1.0f - ct * ct);
  px = cf * st * p;
  py = sf * st * p;
  pz = ct * p;
}

void prilor(const float& e, const float& px, const float& py, const float& pz) {
  const float p2 = px * px + py * py + pz * pz;
  const float p = std::sqrt(p2);
  const float rm = std::sqrt(e * e - p2);
  const float t = e - rm;
  recio::write_unit(unit_star_listing, "(' E, Px, Py, Pz: ',4E12.5)", e, px, py, pz);
  recio::write_unit(unit_star_listing, "(' P2, P, RM, T : ',4E12.5)", p2, p, rm, t);
}

}  // namespace kv
