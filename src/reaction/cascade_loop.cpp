// The cascade event loop: attempts, the clock from event to event, acceptance of each outcome,
// and the residues at the end.
#include <cmath>
#include <cstdio>

#include "reaction/cascade.hpp"
#include "reaction/cascade_diagnostics.hpp"
#include "reaction/strange_addon.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr int32_t max_attempts = 10000;   // attempts without excitation of the target
constexpr int32_t max_searches = 500000;  // searches of one event before it is rerolled
constexpr int32_t max_restarts = 3;       // rerolls before the reaction is given up

// "F3.0": a whole number followed by a point, or three asterisks when it does not fit.
void f3(char* out, double v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f.", v);
  if (std::snprintf(out, 4, "%3s", buf) > 3) std::snprintf(out, 4, "***");
}

// The strange-particle add-on after a collision, by its variant word.
void add_on(cascade_event& ev, int32_t nucleus) {
  const auto& sc = strange_controls;
  const int32_t variant = cascade_pair_tables.strange_variant;
  const bool kind5 = ev.kind == event_pair;
  const bool plain = ev.irec1(3) == 0;
  double work = 0.0, unused = 0.0;
  const int32_t i1 = ev.kind == event_two_nuclei ? ev.i : 0;
  if ((variant == 1 || variant == 2) && !kind5 && plain)
    strann(work, unused, ev.vcm, nucleus, i1, ev.j, ev.rec1, ev.irec1, ev.rec2, ev.irec2,
           sc.strange_trials, sc.strange_channel, ev.sigtot, ev.sigabs);
  else if (variant == 3 || variant == 4)
    strang(work, ev.vcm, nucleus, i1, ev.j, ev.rec1, ev.irec1, ev.rec2, ev.irec2, sc.strange_trials,
           sc.strange_channel, ev.sigtot, ev.sigabs);
  else if (variant >= 5 && (kind5 || plain))
    strant(work, ev.vcm, nucleus, i1, ev.j, ev.rec1, ev.irec1, ev.rec2, ev.irec2, sc.strange_trials,
           sc.strange_channel, ev.sigtot, ev.sigabs);
}

}  // namespace

// The hole energies T_F - T_h booked as excitation hold the motion of the residue as well: the
// residue's nucleons carry its recoil momentum. The recoil kinetic energy, taken in the frame in
// which nucleus k started (velocity v0), is taken out of the excitation so that it is counted
// once, as motion. A residue with less excitation than that keeps none and moves with the kinetic
// energy the excitation held (its momentum in that frame scaled down). p is the residue's
// momentum in the calculation frame, in and out.
void book_residue_recoil(int k, const double* v0, double* p) {
  auto& is = interaction_scalars;
  const double mass = nucleon_mass_rounded_gev_widened * is.acas(k);
  if (mass <= 0.0) return;
  double back[3], q[3], c, s, cp, spp, t;
  for (int a = 0; a < 3; ++a) back[a] = -v0[a];
  cinema(p, back, q, c, s, cp, spp, t, mass);
  if (t <= 0.0) return;
  const double taken = std::fmin(t, std::fmax(is.ucas(k), 0.0));
  is.ucas(k) -= taken;
  if (taken >= t) return;
  const double q2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  const double f = std::sqrt(taken * (taken + 2.0 * mass) / q2);
  for (double& a : q) a *= f;
  cinema(q, v0, p, c, s, cp, spp, t, mass);
}

// The Coulomb energy the two nuclei's relative motion gave to their field on the way in
// (cascade_well.coulomb, in the calculation frame) is the residues' again as they fly apart:
// their relative momentum in their centre-of-mass frame grows (or shrinks) along its direction
// until their energy in the calculation frame holds it, the total momentum kept. Without the
// projectile's residue it stays with the target residue as excitation, and so does what their
// relative motion cannot give. pcas holds the residues' momenta in the calculation frame; m1 is
// the mass the projectile's residue was boosted with.
void give_back_coulomb(double m1) {
  auto& is = interaction_scalars;
  const double lent = cascade_well.coulomb;
  const double m2 = nucleon_mass_rounded_gev_widened * is.acas(2);
  if (lent == 0.0 || m2 <= 0.0) return;
  double p1[3], p2[3], ptot[3];
  for (int a = 0; a < 3; ++a) {
    p1[a] = is.pcas(a + 1, 1);
    p2[a] = is.pcas(a + 1, 2);
    ptot[a] = p1[a] + p2[a];
  }
  const double pp = ptot[0] * ptot[0] + ptot[1] * ptot[1] + ptot[2] * ptot[2];
  const double etot = std::sqrt(p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2] + m1 * m1) +
                      std::sqrt(p2[0] * p2[0] + p2[1] * p2[1] + p2[2] * p2[2] + m2 * m2);
  const double sum = m1 + m2, dif = m1 - m2;
  const double enew = etot + lent;
  if (!(is.acas(1) > 0.5) || m1 <= 0.0 || enew * enew - pp <= sum * sum) {
    is.ucas(2) += lent;
    return;
  }
  double v[3], back[3], q[3], c, s, cp, spp, t;
  for (int a = 0; a < 3; ++a) back[a] = -ptot[a] / etot;
  cinema(p1, back, q, c, s, cp, spp, t, m1);
  const double q0 = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  if (q0 <= 0.0) {
    is.ucas(2) += lent;
    return;
  }
  const double w2 = enew * enew - pp;
  const double qn = std::sqrt((w2 - sum * sum) * (w2 - dif * dif) / (4.0 * w2));
  double q1[3], q2[3], out[3];
  for (int a = 0; a < 3; ++a) {
    v[a] = ptot[a] / enew;
    q1[a] = q[a] * qn / q0;
    q2[a] = -q1[a];
  }
  cinema(q1, v, out, c, s, cp, spp, t, m1);
  for (int a = 0; a < 3; ++a) is.pcas(a + 1, 1) = out[a];
  cinema(q2, v, out, c, s, cp, spp, t, m2);
  for (int a = 0; a < 3; ++a) is.pcas(a + 1, 2) = out[a];
}

namespace {

// Reports on the console that the event is rolled again, with the two nuclei's A and Z.
void report_reroll() {
  const auto& is = interaction_scalars;
  const double v[4] = {is.anucl(1), is.znucl(1), is.anucl(2), is.znucl(2)};
  char f[4][4];
  for (int k = 0; k < 4; ++k) f3(f[k], v[k]);
  char text[160];
  std::snprintf(text, sizeof text,
                "CASCAN loop -  Rerolling this nuclear reaction event:   Projectile AZ: %s%s"
                "   Target AZ: %s%s",
                f[0], f[1], f[2], f[3]);
  kv_warn(text);
}

// Clears the residues, the wells and the event counters for a new attempt.
void reset_attempt(int32_t& mv) {
  auto& is = interaction_scalars;
  mv = 0;
  cascade_pair_tables.tcasc = 0.0;
  for (int k = 1; k <= 2; ++k) {
    is.ucas(k) = 0.0;
    is.acas(k) = is.anucl(k);
    is.zcas(k) = is.znucl(k);
    is.exn(k) = is.exh(k) = is.expz(k) = 0.0;
    for (int a = 1; a <= 3; ++a) is.pcas(a, k) = is.lcas(a, k) = 0.0;
  }
  cascade_well = cascade_well_block{};
  cascade_work.ncolk.fill(0);
  cascade_time_tables.mpa.fill(1);
}

// Sets the two nuclei at their start: the projectile at (x, y, z), the target at the origin,
// their velocities, and an empty pair table. vc is each nucleus's Coulomb barrier, GeV.
void place_nuclei(double x, double y, double z, double* vc) {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  for (int k = 1; k <= 2; ++k)
    vc[k - 1] = is.rmax(k) > sp(0.1f) ? sp(coulomb_gev_fm_single) * is.zcas(k) / is.rmax(k) : 0.0;
  double va[3], vb[3];
  vinit(va, vb, is.anucl(1), is.anucl(2), is.t0);
  for (int a = 0; a < 3; ++a) {
    pt.vnuc(a + 1, 1) = va[a];
    pt.vnuc(a + 1, 2) = vb[a];
  }
  pt.rnuc(1, 1) = x;
  pt.rnuc(2, 1) = y;
  pt.rnuc(3, 1) = z;
  pt.rnuc(1, 2) = pt.rnuc(2, 2) = pt.rnuc(3, 2) = 0.0;
  pt.naccep = -1;
  pt.npair = 0;
  cascade_work.first_hit = 0;
}

// What one event of the cascade leaves: go on with the next search, end the cascade as it is
// (the string model abandoned the event), or end it with status 1.
enum class event_outcome { go_on, abandoned, failed };

// A decay found by the search. A late eta, omega or phi stays as it is when the decay cut is on.
event_outcome decay_event(const cascade_event& ev, int32_t& mv) {
  auto& pt = cascade_pair_tables;
  const int32_t id = idpme_block.idpme(ev.i);
  if (qgsm_event_flags.decay_cut_switch == 1 && pt.tcasc > cascade_nuclei.tlate &&
      (id == 220 || id == 221 || id == 331)) {
    pt.naccep = 0;
    return event_outcome::go_on;
  }
  int32_t index = 0, nnew = 0;
  decren(ev.i, index, mv, nnew);
  if (cascade_channel.overflow != 0) return event_outcome::failed;
  if (nnew == 0) {
    // A resonance that the decay tables do not decay stays as it is, now stable.
    memorx.ime(5, ev.i) = 0;
    pt.naccep = 0;
  } else {
    paulid(mv, ev.i, index, 1, nnew, pt.naccep);
  }
  return event_outcome::go_on;
}

// Tests the nnew products of a collision against the Pauli principle and the rules of their
// event kind; gives the number accepted.
int32_t accept_products(cascade_event& ev, const particle_record& partner,
                        const code_record& partner_att, int32_t partner_index, int32_t nnew,
                        int32_t& mv, const double* vc) {
  int32_t nac = 0;
  switch (ev.kind) {
    case event_two_nuclei:
      pauli1(ev, nnew, mv, nac);
      break;
    case event_on_nucleus1:
      pauli23(1, ev, partner, partner_att, partner_index, nnew, mv, nac, vc[0]);
      break;
    case event_on_nucleus2:
      pauli23(2, ev, partner, partner_att, partner_index, nnew, mv, nac, vc[1]);
      break;
    default:
      pauli4(ev, nnew, mv, nac);
  }
  return nac;
}

// Counts a tested collision and its accepted products by event kind.
void count_collision(int32_t kind, int32_t nac) {
  auto& cw = cascade_work;
  if (kind <= event_on_nucleus2) {
    cw.ncolk(kind) += 1;
    cw.ncolk(kind + 3) += nac;
    if (interaction_scalars.anucl(1) < sp(1.1f) && cw.ncoll <= 1) cw.first_hit = 1;
  } else {
    cw.ncolk(7) += 1;
    cw.ncolk(8) += nac;
  }
}

// A collision found by the search: its outcome, the acceptance of the products, the clock of
// the formation times and the strange-particle add-on.
event_outcome collision_event(cascade_event& ev, int32_t& mv, int32_t na1, int32_t na2,
                              const double* vc) {
  auto& pt = cascade_pair_tables;
  const int32_t nucleus = ev.kind == event_on_nucleus1 ? 1 : 2;
  int32_t nnew = 0, absorbed = 0, partner_index = 0;
  particle_record partner;
  code_record partner_att;
  if (mv + 3 > memorx_capacity) {
    cascade_overflow("CASCAN");
    return event_outcome::failed;
  }
  typnew(ev, mv, nnew, absorbed, partner, partner_att, partner_index, nucleus, na1, na2);
  if (qgsm_event_flags.event_abort == 1) return event_outcome::abandoned;
  if (cascade_channel.overflow != 0) return event_outcome::failed;
  cascade_work.kindev = ev.kind;
  pt.naccep = 0;
  if (nnew > 0) {
    if (mv + std::max(nnew, 3) > memorx_capacity) {
      cascade_overflow("CASCAN");
      return event_outcome::failed;
    }
    const int32_t nac = accept_products(ev, partner, partner_att, partner_index, nnew, mv, vc);
    pt.naccep = nac;
    count_collision(ev.kind, nac);
    const double e_above = ev.sqrts - ev.rec1(9) - ev.rec2(9);
    const int32_t tkind = ev.kind == event_pair ? 2 : 1;
    tevolv(e_above, pt.tcasc, tkind);
    if (strange_controls.strange_channel != 0) add_on(ev, nucleus);
  }
  return event_outcome::go_on;
}

// Boosts the residues of an excited target (and projectile) from their nuclei's frames to the
// calculation frame, books their recoil and gives back the Coulomb energy of the approach.
void move_residues() {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  double v0a[3], v0b[3];
  vinit(v0a, v0b, is.anucl(1), is.anucl(2), is.t0);
  for (int k = 1; k <= 2; ++k)
    for (int a = 1; a <= 3; ++a) is.lcas(a, k) *= sp(inv_hbarc_rounded_single);
  for (int k = 1; k <= 2; ++k) {
    if (is.anucl(k) < sp(2.1f)) continue;
    double p[3], v[3], out[3], c, s, cp, spp, t;
    for (int a = 0; a < 3; ++a) {
      p[a] = is.pcas(a + 1, k);
      v[a] = pt.vnuc(a + 1, k);
    }
    cinema(p, v, out, c, s, cp, spp, t, nucleon_mass_rounded_gev_widened * is.acas(k));
    book_residue_recoil(k, k == 1 ? v0a : v0b, out);
    // The recoil paid is the holes' own; the projectile's residue moves with the
    // momentum its well took in that nucleus's frame too (what the excitation could not
    // pay of the holes' recoil leaves it as it is). It is boosted with its mass: the
    // ground state's plus its excitation, so that the excitation and the binding lost in
    // the projectile's frame weigh gamma times as much in this one, as their rest energy.
    if (k == 1 && is.ucas(k) > 0.0) {
      for (int a = 0; a < 3; ++a) p[a] += cascade_well.p[k - 1][a];
      cinema(p, v, out, c, s, cp, spp, t,
             nucleon_mass_rounded_gev_widened * is.acas(k) + is.ucas(k));
    }
    for (int a = 0; a < 3; ++a) is.pcas(a + 1, k) = out[a];
  }
  if (is.anucl(1) >= sp(2.1f))
    give_back_coulomb(nucleon_mass_rounded_gev_widened * is.acas(1) + std::fmax(is.ucas(1), 0.0));
}

// How one attempt of the cascade ends.
enum class attempt_outcome { excited, not_excited, reroll, abandoned, failed };

// One attempt: the nuclei placed, then event after event until the search finds none. steps
// counts the searches of the event across its attempts.
attempt_outcome run_attempt(const double& rcore, const double& bext, int32_t& ntrans, int32_t& mv,
                            int32_t& steps) {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  auto& tt = cascade_time_tables;
  reset_attempt(mv);
  double x = 0, y = 0, z = 0;
  int32_t st = 0;
  pinpn(rcore, x, y, z, mv, bext, ntrans, st);
  if (st != 0) return attempt_outcome::failed;
  ++steps;
  double vc[2];
  place_nuclei(x, y, z, vc);
  for (;;) {
    const int32_t na1 = static_cast<int32_t>(is.acas(1) + 0.1);
    const int32_t na2 = static_cast<int32_t>(is.acas(2) + 0.1);
    if (steps > max_searches) return attempt_outcome::reroll;
    dissip(pt.naccep, is.t0);
    cascade_event ev;
    int32_t found = 0;
    pointn(found, ev, na1, na2, mv, bext, x, y, z);
    if (found == 0) break;
    event_outcome out = event_outcome::go_on;
    if (ev.kind == event_decay)
      out = decay_event(ev, mv);
    else if (ev.tlab > 0.0)
      out = collision_event(ev, mv, na1, na2, vc);
    if (out == event_outcome::abandoned) return attempt_outcome::abandoned;
    if (out == event_outcome::failed) return attempt_outcome::failed;
    cascade_work.first_hit = 0;
    ++steps;
  }
  for (int n = 1; n <= mv; ++n) tt.myp(n) = tt.myt(n) = tt.myy(n) = 0;
  if (is.ucas(2) > sp(1.0e-7f)) {
    move_residues();
    return attempt_outcome::excited;
  }
  return attempt_outcome::not_excited;
}

}  // namespace

void cascan(int32_t& ntrans, const double& rcore, const double& bext, int32_t& mv, int32_t& ircas,
            int32_t& iret) {
  cascade_channel.overflow = 0;
  for (int32_t restart = 0;; ++restart) {
    if (restart > max_restarts) {
      // A projectile that never excites the target would reroll without end.
      kv_log("CASCAN DIAGNOSTIC: the event was rerolled three times; the reaction is given up");
      iret = 1;
      return;
    }
    if (restart > 0) report_reroll();
    int32_t retries = max_attempts, steps = 0;
    iret = 0;
    cascade_work.ncoll = 0;
    ntrans = 0;
    ircas = 0;
    for (;;) {
      const attempt_outcome out = run_attempt(rcore, bext, ntrans, mv, steps);
      if (out == attempt_outcome::reroll) break;
      if (out == attempt_outcome::excited || out == attempt_outcome::abandoned) return;
      if (out == attempt_outcome::failed) {
        iret = 1;
        return;
      }
      ntrans += 1;
      if (--retries == 0) {
        iret = 1;
        return;
      }
    }
  }
}

}  // namespace kv
