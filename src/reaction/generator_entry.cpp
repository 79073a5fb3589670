// The generator entry: set-up, the hadron-nucleon or nucleus path, residues, frame and kinds.
#include "reaction/generator_entry.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/event_products.hpp"
#include "reaction/projectile_target.hpp"
#include "reaction/reaction_messages.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/isotope_masses.hpp"
#include "run/particle_kinds.hpp"
#include "run/secondary_particle_table.hpp"

namespace kv {

namespace {

// Cascade parameters, fm: hard-core radius of a nucleon and extra impact range (single-precision
// constants widened).
constexpr double hard_core_radius = static_cast<double>(0.2f);
constexpr double extra_impact_range = static_cast<double>(1.3f);
// Pre-equilibrium parameters: level density per nucleon (1/MeV), an unread word, radius (fm).
constexpr float preco_alev = 0.1f;
constexpr float preco_unused = 0.1f;
constexpr float preco_r0 = 1.3f;

// Kind code of snu word 4 for a residue that does not exist.
constexpr float no_residue = 6.0f;
constexpr float target_kind = static_cast<float>(kind_proton);

// Pre-equilibrium emission, copy of its ejectiles and de-excitation of residue k.
void residue(int k, int32_t& klast, int32_t& kspt, int32_t& nstart, int32_t& iret) {
  auto& is = interaction_scalars;
  float u = static_cast<float>(is.ucas(k));
  float a = static_cast<float>(is.acas(k));
  float z = static_cast<float>(is.zcas(k));
  float px = static_cast<float>(is.pcas(1, k));
  float py = static_cast<float>(is.pcas(2, k));
  float pz = static_cast<float>(is.pcas(3, k));
  const int32_t kfirst = klast;
  const int32_t n = static_cast<int32_t>(is.exn(k));
  const float p = static_cast<float>(is.exn(k) - is.exh(k));
  const float h = static_cast<float>(is.exh(k));
  const float pzc = static_cast<float>(is.expz(k));
  int32_t first = 0;
  generator_stages.preequilibrium(u, a, z, px, py, pz, preco_alev, preco_unused, preco_r0, klast, n,
                                  p, h, pzc, first);
  prespt(kfirst, klast, kspt, iret, px, py, pz);
  is.deex_in(1) = is.res_uaz(1);
  is.deex_in(2) = is.res_uaz(2);
  is.deex_in(3) = is.res_uaz(3);
  is.deex_in(4) = mev_per_gev_single * px;
  is.deex_in(5) = mev_per_gev_single * py;
  is.deex_in(6) = mev_per_gev_single * pz;
  generator_stages.deexcitation(is.deex_in(1), is.deex_in(2), is.deex_in(3), is.deex_in(4),
                                is.deex_in(5), is.deex_in(6), kspt, nstart, iret);
  if (debug_switches.genprint == 2) prsptu();
}

// With a hadron projectile the target's residue is the only nucleus left, and its recoil is
// what the cascade's products leave of the projectile's momentum. The cascade's own residue
// momentum misses part of it (about 45 MeV/c along the beam for 200 MeV protons on carbon);
// momentum not conserved here becomes energy when an ion-on-hydrogen event is boosted back into
// the laboratory (about +30 MeV per reaction for 200 MeV/u carbon).
void book_target_recoil(int32_t mv) {
  auto& is = interaction_scalars;
  if (is.acas(2) < 0.5) return;
  const auto& pme = memorx.pme;
  double p[3] = {0.0, 0.0, std::sqrt(is.t0 * (is.t0 + 2.0 * is.amproj))};
  for (int32_t e = 1; e <= mv; ++e)
    for (int a = 0; a < 3; ++a) p[a] -= pme(4 + a, e);
  // The cascade took the recoil energy of its own residue momentum out of the excitation (the
  // kinetic energy that momentum has in the target's frame); it is given back and the recoil of
  // the momentum booked here taken instead, so that the recoil is paid once.
  double va[3], vb[3], back[3], old[3], q[3], c, s, cp, spp, t_old;
  vinit(va, vb, is.anucl(1), is.anucl(2), is.t0);
  for (int a = 0; a < 3; ++a) {
    back[a] = -vb[a];
    old[a] = is.pcas(a + 1, 2);
  }
  cinema(old, back, q, c, s, cp, spp, t_old, nucleon_mass_rounded_gev_widened * is.acas(2));
  is.ucas(2) += t_old;
  book_residue_recoil(2, vb, p);
  for (int a = 0; a < 3; ++a) is.pcas(a + 1, 2) = p[a];
}

// The cascade charges eps (7 MeV) for each nucleon that leaves a nucleus; the de-excitation and
// the transport work with the nuclear masses, in which taking the first nucleons out of a
// nucleus costs their separation energies (16 to 19 MeV for carbon and oxygen). The residue's
// excitation is booked against its own ground state: what the isotope masses charge beyond eps
// is taken from it, so that the residue hands on what the cascade left it (about 10 MeV per
// reaction on carbon made otherwise). Returns what the excitation cannot pay (GeV, in the frame
// in which nucleus k started), the excitation then left at zero. A nucleus that lost every
// nucleon or every proton pays the same: its nucleons leave free.
// Atomic masses: the electrons of the nucleus, the residue and the hydrogen atoms cancel.
double bind_residue(int k) {
  auto& is = interaction_scalars;
  if (is.anucl(k) < 1.1) return 0.0;
  const float a = static_cast<float>(is.anucl(k)), z = static_cast<float>(is.znucl(k));
  const float ar = is.acas(k) < 0.5 ? 0.0f : static_cast<float>(is.acas(k));
  const float zr = ar < 0.5f || is.zcas(k) < 0.5 ? 0.0f : static_cast<float>(is.zcas(k));
  const auto iar = static_cast<unsigned>(std::lround(ar)),
             izr = static_cast<unsigned>(std::lround(zr));
  double m_res = 0.0;
  if (izr > 0) {
    m_res = kv_isotope_mass_mev(izr, iar);
    // A residue the isotope table does not hold (its mass then A u) keeps its excitation.
    if (m_res == double(iar) * amu_mev) return 0.0;
  } else {
    m_res = double(iar) * kv_isotope_mass_mev(0, 1);
  }
  const double lost_z = double(z - zr), lost_n = double(a - ar) - lost_z;
  const double cost = m_res + lost_z * kv_isotope_mass_mev(1, 1) +
                      lost_n * kv_isotope_mass_mev(0, 1) -
                      kv_isotope_mass_mev(static_cast<unsigned>(std::lround(z)),
                                          static_cast<unsigned>(std::lround(a)));
  const double charged = mev_per_gev * is.eps(k) * double(a - ar);
  const double owed = gev_per_mev * (cost - charged);
  const double u = iar > 0 ? std::fmax(is.ucas(k), 0.0) : 0.0;
  if (iar > 0) is.ucas(k) = std::fmax(0.0, is.ucas(k) - owed);
  return std::fmax(0.0, owed - u);
}

// Energy (GeV) of a body of momentum p and mass m.
double body_energy(const double* p, double m) {
  return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
}

// Takes the energy de (GeV, calculation frame) out of the event's motion with its momentum kept:
// the momenta of the products and residues, in their common centre-of-mass frame, shrink by one
// factor. Binding the residues' excitation could not pay thus comes from the products instead of
// from nothing. What even products at rest in that frame cannot give is left.
void pay_from_motion(int32_t mv, double de) {
  auto& is = interaction_scalars;
  auto& pme = memorx.pme;
  if (de <= 0.0) return;
  const auto mass_of = [&](int32_t e) {
    return e <= mv ? pme(9, e)
                   : nucleon_mass_rounded_gev_widened * is.acas(static_cast<int>(e - mv));
  };
  const auto mom_of = [&](int32_t e, double* p) {
    for (int a = 0; a < 3; ++a) p[a] = e <= mv ? pme(4 + a, e) : is.pcas(a + 1, int(e - mv));
  };
  const int32_t last = mv + 2;
  double total[3] = {0.0, 0.0, 0.0}, energy = 0.0;
  for (int32_t e = 1; e <= last; ++e) {
    if (e > mv && is.acas(int(e - mv)) < 0.5) continue;
    double p[3];
    mom_of(e, p);
    for (int a = 0; a < 3; ++a) total[a] += p[a];
    energy += body_energy(p, mass_of(e));
  }
  double beta[3], back[3];
  for (int a = 0; a < 3; ++a) {
    beta[a] = total[a] / energy;
    back[a] = -beta[a];
  }
  const double p2 = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
  const double e_after = energy - de;
  // Each body's momentum in the centre-of-mass frame, kept in its own momentum words.
  double c, s, cp, spp, t, rest_mass = 0.0, e_cm = 0.0;
  const auto store = [&](int32_t e, const double* q, double tk) {
    if (e <= mv) {
      for (int a = 0; a < 3; ++a) pme(4 + a, e) = q[a];
      pme(8, e) = tk;
    } else {
      for (int a = 0; a < 3; ++a) is.pcas(a + 1, int(e - mv)) = q[a];
    }
  };
  for (int32_t e = 1; e <= last; ++e) {
    if (e > mv && is.acas(int(e - mv)) < 0.5) continue;
    double p[3], q[3];
    mom_of(e, p);
    cinema(p, back, q, c, s, cp, spp, t, mass_of(e));
    store(e, q, t);
    rest_mass += mass_of(e);
    e_cm += body_energy(q, mass_of(e));
  }
  const double wanted =
      e_after * e_after > p2 ? std::fmax(rest_mass, std::sqrt(e_after * e_after - p2)) : e_cm;
  // With the momentum kept, the event's invariant mass after paying de: the bodies leave its
  // centre-of-mass frame with the velocity the momentum and that mass give.
  double beta_after[3];
  for (int a = 0; a < 3; ++a) beta_after[a] = total[a] / std::sqrt(p2 + wanted * wanted);
  const auto energy_at = [&](double f) {
    double sum = 0.0;
    for (int32_t e = 1; e <= last; ++e) {
      if (e > mv && is.acas(int(e - mv)) < 0.5) continue;
      double q[3];
      mom_of(e, q);
      for (double& x : q) x *= f;
      sum += body_energy(q, mass_of(e));
    }
    return sum;
  };
  double lo = 0.0, hi = 1.0;
  for (int it = 0; it < 60; ++it) {
    const double mid = 0.5 * (lo + hi);
    (energy_at(mid) > wanted ? hi : lo) = mid;
  }
  const double f = 0.5 * (lo + hi);
  for (int32_t e = 1; e <= last; ++e) {
    if (e > mv && is.acas(int(e - mv)) < 0.5) continue;
    double q[3], p[3];
    mom_of(e, q);
    for (double& x : q) x *= f;
    cinema(q, beta_after, p, c, s, cp, spp, t, mass_of(e));
    store(e, p, t);
  }
}

// The cascade moves the projectile's residue with a momentum formed with its rounded mass
// (0.94 GeV a nucleon) and counts the kinetic energy that momentum has with that mass; taken
// with the nucleus's own mass, several MeV a nucleon lighter, the momentum would give it energy
// from nothing and make it faster than the beam. The residue keeps the cascade's kinetic energy,
// as the products keep theirs, and its momentum follows from its own mass: a spectator flies on
// at the beam's velocity, the cascade's beam having the transport's kinetic energy a nucleon
// (keeping the cascade's velocity would lose (gamma - 1) (0.94 A GeV - M), its beam being slower).
// The target's residue, nearly at rest, keeps its momentum (the two agree to first order).
void hand_over_projectile_residue() {
  auto& is = interaction_scalars;
  if (is.anucl(1) < 2.1 || is.acas(1) < 0.5) return;
  const auto a = static_cast<unsigned>(std::lround(is.acas(1)));
  const auto z = static_cast<unsigned>(std::lround(std::fmax(is.zcas(1), 0.0)));
  const double m = gev_per_mev * kv_nucleus_mass_mev(z, a),
               mg = nucleon_mass_rounded_gev_widened * is.acas(1);
  const double p = std::sqrt(is.pcas(1, 1) * is.pcas(1, 1) + is.pcas(2, 1) * is.pcas(2, 1) +
                             is.pcas(3, 1) * is.pcas(3, 1));
  if (p <= 0.0) return;
  const double t = std::sqrt(p * p + mg * mg) - mg;
  const double f = std::sqrt(t * (t + 2.0 * m)) / p;
  for (int c = 1; c <= 3; ++c) is.pcas(c, 1) *= f;
}

void fill_target_column() {
  auto& snu = secondary_particle_table.snu;
  snu(1, 1) = static_cast<float>(interaction_scalars.anucl(2));
  snu(2, 1) = static_cast<float>(interaction_scalars.znucl(2));
  snu(4, 1) = target_kind;
}

}  // namespace

void clear_event() {
  qgsm_settings.prunit = 16;
  qgsm_settings.cm_output = 1;
  auto& is = interaction_scalars;
  for (int k = 1; k <= 2; ++k) {
    is.rnucl(k) = 0.0;
    is.tfermi0(k) = 0.0;
    is.rmax(k) = 0.0;
  }
  auto& t = secondary_particle_table;
  for (int32_t j = 1; j <= t.nspt2; ++j)
    for (int32_t i = 1; i <= t.nspt1; ++i) t.spt(i, j) = 0.0f;
  for (int32_t j = 1; j <= t.nsnu2; ++j)
    for (int32_t i = 1; i <= t.nsnu1; ++i) t.snu(i, j) = 0.0f;
  memorx.pme.clear_used();
  memorx.ime.clear_used();
  idpme_block.idpme.clear_used();
}

void to_laboratory() {
  auto& t = secondary_particle_table;
  auto& snu = t.snu;
  auto& dir = t.in_dir;
  // Every nucleus column the transport files (up to the first with word 4 at 0 or below) is
  // turned, also those behind an empty target residue; a column without a nucleus (A = 0) has
  // no momentum to turn and draws no random direction.
  for (int32_t j = 2; j <= t.nsnu2 && snu(4, j) > 0.0f; ++j) {
    if (snu(1, j) == 0.0f) continue;
    float p = 0, ct = 0, sf = 0, cf = 0;
    decars(snu(5, j), snu(6, j), snu(7, j), p, ct, sf, cf);
    float ct2 = 0, sf2 = 0, cf2 = 0, st2 = 0;
    subrot(dir(1), dir(2), dir(3), ct, sf, cf, ct2, sf2, cf2, st2);
    snu(5, j) = p * st2 * cf2;
    snu(6, j) = p * st2 * sf2;
    snu(7, j) = p * ct2;
  }
  auto& spt = t.spt;
  for (int32_t j = 1; j <= t.nspt2 && spt(6, j) != 0.0f; ++j) {
    float ct2 = 0, sf2 = 0, cf2 = 0, st2 = 0;
    subrot(dir(1), dir(2), dir(3), spt(1, j), spt(2, j), spt(3, j), ct2, sf2, cf2, st2);
    spt(1, j) = ct2;
    spt(2, j) = sf2;
    spt(3, j) = cf2;
  }
}

void convert_kinds() {
  auto& t = secondary_particle_table;
  auto& spt = t.spt;
  for (int32_t j = 1; j <= t.nspt2 && spt(6, j) != 0.0f; ++j) {
    int32_t jpart = kind_none;
    typart(static_cast<int32_t>(spt(5, j)), spt(6, j), jpart);
    spt(5, j) = static_cast<float>(jpart);
    spt(6, j) = 1.0f;
  }
}

void genorx(int32_t& iret) {
  iret = 0;
  clear_event();
  conorx();
  auto& is = interaction_scalars;
  const auto& hc = history_counters;
  const int32_t genprint = debug_switches.genprint;

  if (is.anucl(2) < 1.9 && is.anucl(1) < 1.9) {
    particle_record kp, kt;
    code_record ip, it;
    int32_t kspt = 0, iret2 = 0;
    cnorxh(kp, ip, kt, it);
    orxh1(kp, ip, kt, it);
    orxcnh(kspt, iret2);
    // A collision without products, or with more than spt holds, is run again.
    if (iret2 == 1) iret = 1;
    to_laboratory();
    convert_kinds();
    fill_target_column();
    secondary_particle_table.snu(4, 2) = no_residue;
    if (genprint == 2) {
      star_header(hc.numtre);
      prihh();
    }
  } else {
    if (is.anucl(1) > 1.1)
      ghelp(is.r0n(1), is.anucl(1), is.rnucl(1), is.c(1), is.d(1), is.tfermi0(1), is.rmax(1));
    if (is.anucl(2) > 1.1)
      ghelp(is.r0n(2), is.anucl(2), is.rnucl(2), is.c(2), is.d(2), is.tfermi0(2), is.rmax(2));
    int32_t ntrans = 0, mv = 0, ircas = 0;
    generator_stages.cascade(ntrans, hard_core_radius, extra_impact_range, mv, ircas, iret);
    if (iret == 1 || qgsm_event_flags.event_abort == 1) return;
    is.ntrans_sum += ntrans;
    const int32_t nspt2 = secondary_particle_table.nspt2;
    if (mv >= nspt2 - 1) {
      iret = 1;
      generator_log(recio::format(
          "(' GENORX DIAGNOSTIC: OVERFILLING OF SPT',                  'MV=',I4,'  IXINIT=',I12,"
          "'  NUMTRE=',I6)",
          mv, hc.ixinit, hc.numtre));
      mv = nspt2 - 1;
    }
    if (ircas != 0) {
      iret = 1;
      generator_log(recio::format(
          "(' GENORX DIAGNOSTIC: CASCAN PROBLEM',                        'IRET=',I4,'  IXINIT=',"
          "I12,'  NUMTRE=',I6)",
          ircas, hc.ixinit, hc.numtre));
    }
    if (genprint == 2) {
      star_header(hc.numtre);
      priorx(mv);
    }
    if (is.anucl(1) < 1.1) book_target_recoil(mv);
    {
      // What the residues' excitation cannot pay of their binding, in the calculation frame.
      double va[3], vb[3], unpaid = 0.0;
      vinit(va, vb, is.anucl(1), is.anucl(2), is.t0);
      for (int k = 1; k <= 2; ++k) {
        const double* v = k == 1 ? va : vb;
        unpaid += bind_residue(k) / std::sqrt(1.0 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
      }
      pay_from_motion(mv, unpaid);
    }
    int32_t kspt = 0;
    orxcon(mv, kspt);

    if (genprint == 2) printout_title("(/20X,'NUCLEUS-TARGET:')");
    int32_t nstart = 2;
    int32_t klast = mv + 1;
    residue(2, klast, kspt, nstart, iret);

    if (secondary_particle_table.in_jpart > kind_anti_k_zero) {
      if (genprint == 2) printout_title("(/20X,'NUCLEUS-PROJECTILE:')");
      if (nstart == 2) nstart = 3;
      hand_over_projectile_residue();
      residue(1, klast, kspt, nstart, iret);
    }
    fill_target_column();
    to_laboratory();
    convert_kinds();
  }
  if (genprint == 1 || genprint == 2) star(hc.numtre);
}

void casevp(int32_t& iret) { iret = 0; }

}  // namespace kv
