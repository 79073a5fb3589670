// Channel choice after a cascade collision (absorption, elastic and charge exchange, pion
// production, eta and kaon-hyperon pairs, Delta formation), resonance decays, and collisions
// handed to the string model.
#include <cmath>
#include <cstdlib>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/product_list.hpp"
#include "reaction/cascade.hpp"
#include "reaction/hadron_table.hpp"
#include "reaction/kinematics.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr int max_chinel_draws = 10000;
constexpr int max_typnew_passes = 1000;
constexpr int max_empty_collisions = 100;

// Writes a whole entry except its identity code, which identify_products adds later. The kinetic
// energy is derived from p and mass, so the entry is on its mass shell; life is an integer in
// thousandths of the unit taun returns, 0 for products given no decay time.
void set_slot(int slot, const double* p, double mass, int q, int w2, int s, int b, int life) {
  auto& m = memorx;
  for (int w = 1; w <= 3; ++w) m.pme(w, slot) = 0.0;
  for (int a = 0; a < 3; ++a) m.pme(4 + a, slot) = p[a];
  m.pme(7, slot) = 0.0;
  m.pme(8, slot) = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + mass * mass) - mass;
  m.pme(9, slot) = mass;
  m.ime(1, slot) = q;
  m.ime(2, slot) = w2;
  m.ime(3, slot) = s;
  m.ime(4, slot) = b;
  m.ime(5, slot) = life;
  cascade_pair_tables.clider(slot) = 1.0;
}

// cos from the production slope of the meson channels.
double production_cosine(double tp) {
  const double b = bhn(tp, pion_mass_rounded_gev_widened);
  const double u = std::fmin(
      30.0,
      b * sp(two_nucleon_mass_rounded_gev_squared_single) * tp *
          (tp + pion_mass_rounded_gev_widened) /
          ((tp + pion_mass_rounded_gev_widened) * sp(two_nucleon_mass_rounded_gev_single) +
           sp(pion_mass_rounded_gev_squared_single) + sp(nucleon_mass_rounded_gev_squared_single)));
  return 1.0 + 2.0 * std::log(1.0 + rndmd() * (std::exp(-u) - 1.0)) / u;
}

// Cross section against which the eta and kaon channels are weighed. When elastic_switch is 0,
// typnew has already drawn against elastic scattering, so the elastic part and kind 2 are taken
// out of the total.
double reference_xs(const cascade_event& ev) {
  const auto& pt = cascade_pair_tables;
  const auto& r1 = ev.rec1;
  const auto& r2 = ev.rec2;
  const auto ask = [&](int kind) {
    double s = 0.0;
    crosec(kind, pt.idcros(1), pt.idcros(2), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6), r2(9),
           s, 0);
    return s;
  };
  const double tot = ask(1);
  if (pt.elastic_switch == 1) return tot;
  return tot - ask(0) - ask(2);
}

void pineta(cascade_event& ev, const int32_t& n, int32_t& nprod, int32_t& done) {
  done = 0;
  const int32_t c1 = cascade_pair_tables.idcros(1), c2 = cascade_pair_tables.idcros(2);
  if (!(c1 == 120 || c1 == -120 || c1 == 110) || !(c2 == 1120 || c2 == 1220)) return;
  const int32_t q = ev.irec1(1) + ev.irec2(1);
  // The eta is neutral, so the nucleon must carry the whole charge, which can only be 0 or 1.
  if (q == 2 || q == -1) return;
  const double w = ev.sqrts, m1 = ev.rec1(9), m2 = ev.rec2(9);
  const double tp = (w * w - (m1 + m2) * (m1 + m2)) / (2.0 * m2);
  const double se = spinet(tp);
  if (se <= 1e-10) return;
  const double ref = reference_xs(ev);
  // Takes the channel with probability se / ref; otherwise done stays 0 and typnew goes on to its
  // other channels.
  if (ref <= 0.0 || rndmd() > se / ref) return;
  const double ct = production_cosine(tp);
  const double phi = sp(twopi_7digits_single) * rndmd();
  double p1[3], p2[3];
  abel(ev.rec1.data(), ev.vcm, ev.sqrts, p1, p2, ct, phi, sp(0.549f),
       nucleon_mass_rounded_gev_widened);
  // Two-body results sit in slots n + 3 and n + 1 with n + 2 left out; identify_products relies on
  // this layout.
  set_slot(n + 3, p1, sp(0.549f), 0, 0, 0, 0, idintg(1000.0 * taun(8)));
  set_slot(n + 1, p2, nucleon_mass_rounded_gev_widened, q, 0, 0, 1, 0);
  nprod = 2;
  done = 1;
}

void pinsex(cascade_event& ev, const int32_t& n, int32_t& nprod, int32_t& done) {
  done = 0;
  if (ev.irec1(4) + ev.irec2(4) != 1 || ev.irec1(3) != 0 || ev.irec2(3) != 0) return;
  const int32_t q1 = ev.irec1(1), q2 = ev.irec2(1), q = q1 + q2;
  if (q < 0 || q > 2) return;
  cascade_pair_tables.sig_assoc = 0.0;
  const double w = ev.sqrts;
  const double tp =
      (w * w - std::pow(pion_mass_rounded_gev_widened + nucleon_mass_rounded_gev_widened, 2)) *
      0.5 / nucleon_mass_rounded_gev_widened;
  if (tp <= sp(0.759f)) return;
  // The meson comes first in the pair (the channel choice puts it there).
  const double s3 = sst(0, 1, q1, q2, 3, tp, 0), s4 = sst(0, 1, q1, q2, 4, tp, 0),
               s5 = sst(0, 1, q1, q2, 5, tp, 0), s6 = sst(0, 1, q1, q2, 6, tp, 0);
  const double s = s3 + s4 + s5 + s6;
  if (s <= 1e-10) return;
  cascade_pair_tables.sig_assoc = s;
  const double ref = reference_xs(ev);
  if (ref <= 0.0 || rndmd() > s / ref) return;
  const double r = rndmd();
  double mh = sp(1.189f), thr = 1.6839999983785674;
  int32_t qh = 0;
  // Picks the hyperon by cumulative shares in the order s3, s6, s5, s4. With s3 = 2, s6 = 1, s5 =
  // 1 and s4 = 0, a draw of 0.6 lies between 0.5 and 0.75 and gives the 1.189 GeV hyperon with
  // charge 0.
  if (r <= s3 / s) {
    mh = sp(1.116f);
    thr = 1.6110000441549346;
  } else if (r <= (s3 + s6) / s) {
    qh = 0;
  } else if (r <= (s3 + s6 + s5) / s) {
    qh = -1;
  } else {
    qh = 1;
  }
  // A positive summed cross section does not ensure that the chosen pair fits into w. The limit
  // lies 0.001 GeV above the two masses, 1.611 against 1.116 + 0.494 = 1.610; at or below it the
  // channel is given up.
  if (w <= thr) return;
  double mk = sp(0.494f);
  // The heavier strange meson needs an incoming particle above 1 GeV, so a pion on a nucleon makes
  // the 0.494 one. Only the heavier one is given a decay time.
  if ((ev.rec1(9) > 1.0 || ev.rec2(9) > 1.0) && w > mh + sp(0.896f) + sp(0.001f)) mk = sp(0.896f);
  const double ct = production_cosine(tp);
  const double phi = sp(twopi_7digits_single) * rndmd();
  double p1[3], p2[3];
  abel(ev.rec1.data(), ev.vcm, ev.sqrts, p1, p2, ct, phi, mk, mh);
  set_slot(n + 3, p1, mk, q - qh, 0, 1, 0, mk > 0.5 ? idintg(1000.0 * taun(12)) : 0);
  set_slot(n + 1, p2, mh, qh, 0, -1, 1, 0);
  nprod = 2;
  done = 1;
}

// Replaces elastic scattering by a single resonance that holds the whole pair energy: its mass is
// w and it rests in the centre-of-mass system. It is formed with the probability bw from wmd,
// which peaks at 1.
bool pindel(const double& t, const double& w, const int32_t& n, const int32_t& q1,
            const int32_t& q2, int32_t& nprod) {
  if (t > sp(0.5f) || w <= sp(1.082f)) return false;
  double tau, bw;
  wmd(w, tau, bw);
  if (rndmd() > bw) return false;
  const double zero[3] = {0, 0, 0};
  set_slot(n + 1, zero, w, q1 + q2, 0, 0, 1, std::max(1, idintg(1000.0 * tau)));
  memorx.pme(8, n + 1) = 0.0;
  nprod = 1;
  return true;
}

// Leaves clider and the identity codes alone: binel gives all its products the same clider, and
// the codes are assigned after the last swap.
void swap_slots(int a, int b) {
  auto& m = memorx;
  for (int w = 1; w <= 9; ++w) std::swap(m.pme(w, a), m.pme(w, b));
  for (int w = 1; w <= 5; ++w) std::swap(m.ime(w, a), m.ime(w, b));
}

void disob(const int32_t& n, const double& w, int32_t& nprod, const int32_t& sbar) {
  if (qgsm_event_flags.mode_switch != 1) return;
  auto& m = memorx;
  // For two nucleons the pion in n + 2 is joined with the nucleon in n + 3, and the nucleons n + 1
  // and n + 3 can trade places. For a pion on a nucleon (sbar 1) the nucleon in n + 1 is joined
  // with the pion in n + 3, and the two pions can trade.
  const int cand = n + sbar;
  const int other = sbar == 2 ? n + 1 : n + 2;
  const int exch = n + 1 + (sbar != 2 ? 1 : 0);
  const auto attempt = [&]() {
    if (m.ime(4, cand) + m.ime(4, n + 3) != 1) return false;
    const double mo = m.pme(9, other);
    const double po2 = m.pme(4, other) * m.pme(4, other) + m.pme(5, other) * m.pme(5, other) +
                       m.pme(6, other) * m.pme(6, other);
    const double eo = std::sqrt(po2 + mo * mo);
    // Squared mass left to the pair when the third particle takes energy eo: (w - eo)^2 - po^2 = w
    // (w - 2 eo) + mo^2.
    const double arg = w * (w - 2.0 * eo) + mo * mo;
    if (arg <= 0.0) return false;
    const double md = std::sqrt(arg);
    if (md < sp(1.082f)) return false;
    double tau, bw;
    wmd(md, tau, bw);
    if (rndmd() > bw) return false;
    const double p[3] = {-m.pme(4, other), -m.pme(5, other), -m.pme(6, other)};
    set_slot(cand, p, md, m.ime(1, cand) + m.ime(1, n + 3), 0, 0, 1,
             std::max(1, idintg(1000.0 * tau)));
    nprod = 2;
    // Closes the gap to the two-body layout: the entry in n + 2, whether resonance or third
    // particle, moves to n + 3.
    for (int wd = 1; wd <= 9; ++wd) m.pme(wd, n + 3) = m.pme(wd, n + 2);
    for (int wd = 1; wd <= 5; ++wd) m.ime(wd, n + 3) = m.ime(wd, n + 2);
    return true;
  };
  // A random swap decides which partner is tried first; after a refusal the second swap brings up
  // the other one. If both fail, the three products stay, since a refused attempt changes nothing.
  if (rndmd() <= 0.5) swap_slots(exch, n + 3);
  if (attempt()) return;
  swap_slots(exch, n + 3);
  attempt();
}

void absorp(cascade_event& ev, const particle_record& partner, const int32_t& q1, const int32_t& q2,
            const int32_t& n, int32_t& nprod) {
  particle_record target;
  // The struck nucleon and its partner act as one target of two nucleon masses with their summed
  // momentum, so absorption becomes a two-body collision that ends in two nucleons.
  const double m2 = 2.0 * partner(9);
  for (int a = 4; a <= 6; ++a) target(a) = ev.rec2(a) + partner(a);
  const double p2 = target(4) * target(4) + target(5) * target(5) + target(6) * target(6);
  target(9) = m2;
  target(8) = std::sqrt(p2 + m2 * m2) - m2;
  double t;
  tinvu(ev.rec1.data(), target.data(), ev.sqrts, ev.vcm, t);
  const double ct = 1.0 - 2.0 * rndmd();
  const double phi = sp(twopi_7digits_single) * rndmd();
  double p1[3], pb[3];
  abel(ev.rec1.data(), ev.vcm, ev.sqrts, p1, pb, ct, phi, nucleon_mass_rounded_gev_widened,
       nucleon_mass_rounded_gev_widened);
  if (n > memorx_capacity - 3) {
    nprod = 0;
    return;
  }
  set_slot(n + 3, p1, nucleon_mass_rounded_gev_widened, q2, 0, 0, 1, 0);
  set_slot(n + 1, pb, nucleon_mass_rounded_gev_widened, q1, 0, 0, 1, 0);
  nprod = 2;
}

void elex(cascade_event& ev, const int32_t& n, int32_t& nprod, int32_t sid, int32_t sstr,
          int32_t sbar, int32_t cls, int32_t qtot) {
  const double m1 = ev.rec1(9), m2 = nucleon_mass_rounded_gev_widened;
  const double s2 = croseg(sid, sstr, sbar, cls, 2, ev.tlab, m1, 0);
  const double s1 = croseg(sid, sstr, sbar, cls, 1, ev.tlab, m1, 0);
  int32_t q1 = ev.irec1(1), q2 = ev.irec2(1);
  double ct;
  if (rndmd() < s2 / (s1 + s2)) {
    // A charged projectile becomes neutral and the nucleon takes the whole charge: pi- p has qtot
    // 0 and becomes pi0 n. With a neutral one the nucleon flips and the projectile takes the rest:
    // pi0 p becomes pi+ n.
    if (q1 != 0) {
      q1 = 0;
      q2 = qtot;
    } else {
      q2 = 1 - q2;
      q1 = qtot - q2;
    }
    ct = cosex(sid, ev.tlab, m1);
  } else {
    // Only a projectile without baryon number can form the resonance; if it does, the single
    // product in n + 1 stands in for both scattered particles.
    if (interaction_scalars.cmode5 != 0 && ev.irec1(4) == 0 &&
        pindel(ev.tlab, ev.sqrts, n, q1, q2, nprod))
      return;
    ct = cosel(sid, sbar, cls, ev.tlab, m1);
  }
  double p1[3], p2[3];
  abel(ev.rec1.data(), ev.vcm, ev.sqrts, p1, p2, ct, 0.0, m1, m2);
  if (n > memorx_capacity - 3) {
    nprod = 0;
    return;
  }
  set_slot(n + 3, p1, m1, q1, 0, ev.irec1(3), ev.irec1(4), ev.irec1(5));
  set_slot(n + 1, p2, m2, q2, 0, ev.irec2(3), 1, ev.irec2(5));
  nprod = 2;
}

bool chinel(cascade_event& ev, int32_t sid, int32_t sstr, int32_t sbar, int32_t cls,
            const int32_t& nprod, const int32_t& n, int32_t qtot) {
  auto& m = memorx;
  const int32_t q1 = ev.irec1(1), q2 = ev.irec2(1), b1 = ev.irec1(4);
  if (nprod == 3) {
    const double m1 = ev.rec1(9);
    const double s4 = croseg(sid, sstr, sbar, cls, 4, ev.tlab, m1, 0);
    const double s7 = croseg(sid, sstr, sbar, cls, 7, ev.tlab, m1, 0);
    const double s5 = croseg(sid, sstr, sbar, cls, 5, ev.tlab, m1, 0);
    const double r = rndmd();
    int32_t a, c;
    if (r < s4 / s7) {
      a = q2;
      c = q1;
    } else if (r < (s4 + s5) / s7) {
      a = 1 - q2;
      c = q1;
    } else {
      // For a nucleon projectile (b1 = 1) this gives a = q2 and c = 1 - q1. For a pion (b1 = 0) it
      // gives a = q1 + q2 and c = 1 - q1^2: pi0 p yields a proton, a pi+ in n + 3 and, from the
      // charge left over, a pi- in n + 2.
      a = q2 - (b1 - 1) * q1;
      c = (b1 - 1) * q1 * q1 - b1 * q1 + 1;
    }
    m.ime(1, n + 1) = a;
    m.ime(1, n + 3) = c;
    m.ime(1, n + 2) = qtot - a - c;
    return true;
  }
  for (int draw = 0; draw < max_chinel_draws; ++draw) {
    // All charges are drawn afresh until their sum fits, so the accepted sets keep their relative
    // chances. Slot n + 1, and n + 3 for two nucleons, holds a nucleon with charge 0 or 1; the
    // others are pions.
    int32_t sum = 0;
    for (int i = 1; i <= nprod; ++i) {
      const int s = n + i;
      int32_t q;
      if (i == 1 || (i == 3 && sbar > 1)) {
        q = rndmd() <= 0.5 ? 1 : 0;
      } else {
        const double r = rndmd();
        q = r < sp(0.3333333f) ? 1 : r < sp(0.6666667f) ? 0 : -1;
      }
      m.ime(1, s) = q;
      sum += q;
    }
    if (sum == qtot) return true;
  }
  return false;
}

// Pion production; retry 2 when no final state was found.
void binel(cascade_event& ev, int32_t sid, int32_t sstr, int32_t sbar, int32_t cls, int32_t qtot,
           const int32_t& n, int32_t& nprod, int32_t& retry) {
  retry = 0;
  const double m1 = ev.rec1(9);
  double w = 0.0;
  // From 4.0 up w stays 0 and the several-pion state is built. Below, w is the one-pion share of
  // the inelastic part: s7 = 5 with s0 = 30, s1 = 8 and s2 = 2 gives 5 / 20 = 0.25.
  if (ev.tlab < 4.0) {
    const double s7 = croseg(sid, sstr, sbar, cls, 7, ev.tlab, m1, 0);
    const double s0 = croseg(sid, sstr, sbar, cls, 0, ev.tlab, m1, 0);
    const double s1 = croseg(sid, sstr, sbar, cls, 1, ev.tlab, m1, 0);
    const double s2 = croseg(sid, sstr, sbar, cls, 2, ev.tlab, m1, 0);
    const double inel = s0 - s1 - s2;
    w = inel > 0.0 ? s7 / inel : 0.0;
  }
  const bool one = rndmd() < w;
  cascade_channel.single_pion = one ? 1 : 0;
  const double allowance = one ? pion_mass_rounded_gev_widened : sp(0.28f);
  if (ev.sqrts - m1 - allowance - sp(0.96f) <= 0.0) {
    retry = 2;
    return;
  }
  for (int trial = 1; trial <= 50; ++trial) {
    int32_t fail = 0;
    vmnsp(ev.rec1.data(), ev.irec1.data(), ev.sqrts, n, nprod, cascade_channel.single_pion, sbar,
          ev.tlab, fail);
    if (nprod <= 0) return;
    if (fail == 2) {
      retry = 2;
      return;
    }
    direct(ev.vcm, ev.tlab, sbar, n, nprod, ev.rec1.data(), fail, cascade_channel.single_pion);
    if (fail == 2) continue;
    for (int i = 1; i <= nprod; ++i) {
      const int s = n + i;
      const double p2 = memorx.pme(4, s) * memorx.pme(4, s) + memorx.pme(5, s) * memorx.pme(5, s) +
                        memorx.pme(6, s) * memorx.pme(6, s);
      const double ms = memorx.pme(9, s);
      memorx.pme(8, s) = std::sqrt(p2 + ms * ms) - ms;
      cascade_pair_tables.clider(s) = 1.0;
    }
    if (!chinel(ev, sid, sstr, sbar, cls, nprod, n, qtot)) {
      retry = 2;
      return;
    }
    if (one) disob(n, ev.sqrts, nprod, sbar);
    return;
  }
  retry = 2;
}

bool is_pion(int32_t idx) { return idx == 1 || idx == 2 || idx == 7; }
bool is_nucleon(int32_t idx) { return idx == 37 || idx == 38; }

}  // namespace

void wmd(const double& m, double& tau, double& bw) {
  const double e = (m * m + sp(nucleon_mass_rounded_gev_squared_single) -
                    sp(pion_mass_rounded_gev_squared_single)) /
                   (2.0 * m);
  // Below threshold the squared momentum would be negative. Clamped to 0 it makes the width 0, tau
  // 1e30 and bw 0, so the callers practically never form the resonance.
  const double q = std::sqrt(std::fmax(0.0, e * e - sp(nucleon_mass_rounded_gev_squared_single)));
  const double x = q / pion_mass_rounded_gev_widened;
  const double g = sp(0.47f) * q * x * x / (sp(0.6f) * x * x + 1.0);
  // Samples an exponential lifetime whose mean is inversely proportional to the width g; the floor
  // of 1e-10 keeps the logarithm finite.
  const double c =
      g > 0.0 ? std::log(std::fmax(1e-10, rndmd())) / (sp(inv_hbarc_rounded_single) * g) : -1e30;
  tau = c >= -sp(0.001f) ? sp(0.0011f) : -c;
  // Breit-Wigner shape scaled to 1 at a mass of 1.232; half a width away the two terms below the
  // line are equal and it is 0.5.
  bw = (g * g / 4.0) / ((m - 1.232) * (m - 1.232) + g * g / 4.0);
}

double taun(const int32_t& k) {
  const auto& lt = low_energy_tables;
  double width = 0.0;
  if (k >= 1 && k <= 18)
    width = lt.pgamm(k);
  else if (k >= 19 && k <= 36)
    width = lt.pgamb(k - 18);
  else if (k >= 37 && k <= 54)
    width = lt.pgamb(k - 36);
  // Width 0, also the result for a k outside 1 to 54, means no decay, and returning here keeps it
  // out of the division. Otherwise the lifetime is exponential with mean 0.197 / width, kept
  // between 0.0011 and 1000.
  if (width == 0.0) return 1e10;
  const double x = (sp(0.197f) / width) * std::log(rndmd());
  if (x >= -sp(0.001f)) return sp(0.0011f);
  if (x < -1000.0) return 1000.0;
  return -x;
}

double ymem(const int32_t& i) {
  const auto& m = memorx;
  const double e = std::sqrt(m.pme(4, i) * m.pme(4, i) + m.pme(5, i) * m.pme(5, i) +
                             m.pme(6, i) * m.pme(6, i) + m.pme(9, i) * m.pme(9, i));
  // Rapidity along the third momentum axis, by which heinen_pair ranks products. A positive mass
  // keeps e above the size of that component, so the quotient stays finite and positive.
  return 0.5 * std::log((e + m.pme(6, i)) / (e - m.pme(6, i)));
}

namespace {

void raspan(int32_t code, int32_t index, double mass, const double* p, const double* form,
            int32_t& count, const int32_t& offset) {
  if (index < 1 || index > hadron_kinds) return;
  const int n = offset + count + 1;
  if (n > memorx_capacity) return;
  auto& m = memorx;
  // The cast truncates toward zero; the factor 1.001 lifts a charge held as 0.9999 to 1.0009, so
  // that it becomes 1 and not 0.
  m.ime(1, n) = static_cast<int32_t>(charge(code) * sp(1.001f));
  m.ime(2, n) = index >= 57 ? code : 0;
  m.ime(3, n) = is(code);
  m.ime(4, n) = ib(code);
  const bool res =
      (index >= 8 && index <= 18) || (index >= 27 && index <= 35) || (index >= 45 && index <= 53);
  m.ime(5, n) = res ? idintg(1000.0 * taun(index)) : 0;
  if (interaction_scalars.cmode2 > 2) {
    for (int a = 0; a < 3; ++a) m.pme(1 + a, n) = form[a];
    m.pme(7, n) = form[3];
  } else {
    m.pme(1, n) = m.pme(2, n) = m.pme(3, n) = m.pme(7, n) = 0.0;
  }
  for (int a = 0; a < 3; ++a) m.pme(4 + a, n) = p[a];
  m.pme(8, n) = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + mass * mass) - mass;
  m.pme(9, n) = mass;
  count += 1;
  cascade_pair_tables.clider(n) = plider_block.plider(count);
  idpme_block.idpme(n) = code;
}

}  // namespace

void actnam(const cascade_event& ev, const int32_t& offset, int32_t& count, int32_t& rejected) {
  auto& pt = cascade_pair_tables;
  auto& pl = pptcl_block;
  // Calls the string model until it gives a particle. Each round sets the pair codes, switches and
  // flags again, so that nothing changed during the previous round carries over.
  for (int round = 0; round < max_empty_collisions; ++round) {
    pt.idcros(1) = cascade_work.saved_pair(1);
    pt.idcros(2) = cascade_work.saved_pair(2);
    pl.nptcl = 0;
    for (int k = 2; k <= 12; ++k) interaction_scalars.rtype_flags(k) = 0;
    qgsm_settings.reaction_on.fill(1);
    // Reaction 4 follows elastic_switch, which typnew clears once it has drawn against elastic
    // scattering.
    qgsm_settings.reaction_on(4) = pt.elastic_switch;
    const auto& r1 = ev.rec1;
    const auto& r2 = ev.rec2;
    double sel = 0.0, stot = 0.0, sann = 0.0;
    crosec(0, pt.idcros(1), pt.idcros(2), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6), r2(9),
           sel, 0);
    crosec(1, pt.idcros(1), pt.idcros(2), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6), r2(9),
           stot, 0);
    crosec(3, pt.idcros(1), pt.idcros(2), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6), r2(9),
           sann, 0);
    if (stot <= 0.0) stot = 1.0;
    if (sel <= 0.0) sel = stot;
    collhh(pt.idcros(1), r1(9), r1(4), r1(5), r1(6), pt.idcros(2), r2(9), r2(4), r2(5), r2(6), stot,
           sann, sel);
    if (qgsm_event_flags.event_abort == 1) return;
    count = 0;
    rejected = 0;
    if (pl.nptcl <= 0) continue;
    for (int i = 1; i <= pl.nptcl; ++i) {
      int32_t index = 0;
      hadron_name name;
      panuid_by_code(pl.ident(i), index, name);
      const double p[3] = {pl.pptcl(1, i), pl.pptcl(2, i), pl.pptcl(3, i)};
      const double f[4] = {pl.pptcl(6, i), pl.pptcl(7, i), pl.pptcl(8, i), pl.pptcl(9, i)};
      raspan(pl.ident(i), index, pl.pptcl(5, i), p, f, count, offset);
    }
    for (int k = 1; k <= n_reaction_types; ++k)
      if (qgsm_settings.reaction_on(k) != 0) interaction_scalars.rtype_flags(k + 1) = 1;
    return;
  }
  kv_log("CASCAN DIAGNOSTIC: the string model gave no particle in 100 collisions");
  qgsm_event_flags.event_abort = 1;
}

namespace {

// Unlike swap_slots this carries clider and the identity code along, because raspan has already
// filled both.
void swap_entries(int a, int b) {
  auto& m = memorx;
  for (int w = 1; w <= 9; ++w) std::swap(m.pme(w, a), m.pme(w, b));
  for (int w = 1; w <= 5; ++w) std::swap(m.ime(w, a), m.ime(w, b));
  std::swap(cascade_pair_tables.clider(a), cascade_pair_tables.clider(b));
  std::swap(idpme_block.idpme(a), idpme_block.idpme(b));
}

// Whether the count products behind offset carry the pair's charge, strangeness, baryon number
// and invariant mass, at rest in the pair's centre-of-mass system.
bool collision_conserved(const cascade_event& ev, int32_t offset, int32_t count) {
  const auto& m = memorx;
  const double e0 = ev.rec1(8) + ev.rec1(9) + ev.rec2(8) + ev.rec2(9);
  double p0[3], p[3] = {0, 0, 0}, e = 0.0;
  for (int a = 0; a < 3; ++a) p0[a] = ev.rec1(4 + a) + ev.rec2(4 + a);
  int32_t q = 0, st = 0, b = 0;
  for (int i = offset + 1; i <= offset + count; ++i) {
    q += m.ime(1, i);
    st += m.ime(3, i);
    b += m.ime(4, i);
    double p2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      p[a] += m.pme(4 + a, i);
      p2 += m.pme(4 + a, i) * m.pme(4 + a, i);
    }
    e += std::sqrt(p2 + m.pme(9, i) * m.pme(9, i));
  }
  const auto mass = [](double en, const double* mom) {
    return std::sqrt(std::fmax(0.0, en * en - mom[0] * mom[0] - mom[1] * mom[1] - mom[2] * mom[2]));
  };
  // The invariant mass can be compared although the pair and its products are given in different
  // frames. It may differ by 0.01 GeV and each summed momentum component may be 0.001 off zero,
  // while charge, strangeness and baryon number must match exactly.
  if (std::fabs(mass(e, p) - mass(e0, p0)) > 0.01) return false;
  if (std::abs(q - ev.irec1(1) - ev.irec2(1)) > 0 || std::abs(st - ev.irec1(3) - ev.irec2(3)) > 0 ||
      std::abs(b - ev.irec1(4) - ev.irec2(4)) > 0)
    return false;
  for (double c : p)
    if (std::fabs(c) > 0.001) return false;
  return true;
}

void heinen_pair(const cascade_event& ev, const int32_t& offset, int32_t& count,
                 int32_t& rejected) {
  auto& cw = cascade_work;
  auto& m = memorx;
  cw.conservation_failed = 0;
  actnam(ev, offset, count, rejected);
  if (qgsm_event_flags.event_abort == 1) return;
  ++heinen_tally.checked;
  // A failed check is only counted and flagged; the products are kept.
  if (!collision_conserved(ev, offset, count)) {
    cw.conservation_failed = 1;
    ++heinen_tally.failed;
  }
  const int b1 = ev.irec1(4), b2 = ev.irec2(4);
  if (cw.slot_order != 1 || count == 1 || count == 0 || std::abs(b1) + std::abs(b2) == 0) return;
  // Slots offset+1 and offset+3 must exist for the arrangement.
  if (offset + 3 > memorx_capacity) {
    cascade_overflow("HEINEN");
    return;
  }
  // The first entry with a baryon number goes to offset + 1 and later ones to offset + 3, the
  // slots that the two-body channels also fill.
  int tally = 0;
  for (int e = offset + 1; e <= offset + count; ++e) {
    if (m.ime(4, e) == 0) continue;
    tally += 1;
    swap_entries(e, tally == 1 ? offset + 1 : offset + 3);
  }
  // When two products are not both baryons, the second is copied to offset + 3, which gives the
  // two-body layout that typnew's other channels produce.
  if (count == 2 && tally != 2) {
    auto& pt = cascade_pair_tables;
    for (int w = 1; w <= 9; ++w) m.pme(w, offset + 3) = m.pme(w, offset + 2);
    for (int w = 1; w <= 5; ++w) m.ime(w, offset + 3) = m.ime(w, offset + 2);
    pt.clider(offset + 3) = pt.clider(offset + 2);
    idpme_block.idpme(offset + 3) = idpme_block.idpme(offset + 2);
  } else if (tally == 2) {
    // Leaves the baryon with the larger rapidity in offset + 3.
    if (ymem(offset + 3) <= ymem(offset + 1)) swap_entries(offset + 1, offset + 3);
  } else {
    int best = offset + 1;
    for (int e = offset + 1; e <= offset + count; ++e)
      if (ymem(e) >= ymem(best)) best = e;
    swap_entries(best, offset + 3);
  }
}

}  // namespace

namespace {

// The pion of ev absorbed on its nucleon and a partner nucleon of the nucleus (na nucleons)
// next to it, when their charges allow: the partner's record and index are handed back, the
// two nucleons are the nprod products after slot n. False when no partner takes part.
bool absorb_on_pair(cascade_event& ev, const int32_t& n, int32_t& nprod, particle_record& partner,
                    code_record& partner_att, int32_t& partner_index, const int32_t& nucleus,
                    int32_t na) {
  int32_t cnt = 0, fl = 0;
  // The index goes in as the struck nucleon ev.j and comes back as the partner, or as 0 when there
  // is none.
  partner_index = ev.j;
  cenum1(na, ev.rec1.data(), ev.irec1.data(), 0.0, cnt, partner_index, fl, 1, nucleus);
  if (partner_index == 0) return false;
  partn(nucleus, partner_index, partner.data(), partner_att.data());
  partner(9) = ev.rec2(9);
  const int32_t qpi = ev.irec1(1), qa = ev.irec2(1), qp = partner_att(1);
  // The value -9 marks a charge sum that two nucleons cannot carry: pi+ on two protons would need
  // 3, pi- on two neutrons -1. Otherwise charge is kept: pi+ on a proton and a neutron gives two
  // protons, pi- on two protons a neutron and a proton.
  int32_t q1 = -9, q2 = -9;
  if (qpi == 1 && qa + qp != 2) {
    q1 = 1;
    q2 = qa + qp == 1 ? 1 : 0;
  } else if (qpi == -1 && qa + qp != 0) {
    q1 = 0;
    q2 = qa + qp == 2 ? 1 : 0;
  } else if (qpi == 0) {
    q1 = qa;
    q2 = qp;
  }
  if (q1 == -9) {
    partner_index = 0;
    return false;
  }
  absorp(ev, partner, q1, q2, n, nprod);
  return true;
}

// The hadron identity codes of the nprod products after slot n (two products fill slots n + 1
// and n + 3); a product without one marks the cascade as failed.
void identify_products(const int32_t& n, int32_t nprod) {
  for (int i = 1; i <= nprod; ++i) {
    const int slot = (i == 2 && nprod == 2) ? n + 3 : n + i;
    int32_t index = 0, code = 0;
    hadron_name name;
    panun(&memorx.pme(1, slot), &memorx.ime(1, slot), index);
    panuid_by_index(code, index, name);
    if (code == 0) {
      kv_log("CASCAN DIAGNOSTIC: a collision product has no hadron identity code");
      cascade_channel.overflow = 1;
    }
    idpme_block.idpme(slot) = code;
  }
}

}  // namespace

void typnew(cascade_event& ev, const int32_t& n, int32_t& nprod, int32_t& absorbed,
            particle_record& partner, code_record& partner_att, int32_t& partner_index,
            const int32_t& nucleus, const int32_t& na1, const int32_t& na2) {
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  auto& cc = cascade_channel;
  auto& is = interaction_scalars;
  cc.collision_sqrts = ev.sqrts;
  nprod = 0;
  for (int pass = 1; pass <= max_typnew_passes; ++pass) {
    cw.saved_pair(1) = pt.idcros(1);
    cw.saved_pair(2) = pt.idcros(2);
    cw.conservation_failed = 0;
    cc.channel_kind = 0;
    absorbed = 0;
    // Set anew in each pass, because a pass that drew against elastic scattering clears it, and
    // reference_xs and actnam read it.
    pt.elastic_switch = 1;
    nprod = 0;
    int32_t i1 = 0, i2 = 0;
    hadron_name name;
    panuid_by_code(pt.idcros(1), i1, name);
    panuid_by_code(pt.idcros(2), i2, name);
    int32_t sid = 0, sstr = 0, sbar = 0, cls = 0, qtot = 0;
    slqek(sid, sstr, sbar, cls, qtot, ev.irec1.data(), ev.irec2.data());
    // The tabulated channels cover only a pion or a nucleon on a nucleon; any other pair goes
    // straight to the eta, kaon and string-model channels.
    bool other = !is_nucleon(i2) || !(is_pion(i1) || is_nucleon(i1));
    bool done = false;
    if (!other && is_pion(i1) && (nucleus == 1 || nucleus == 2)) {
      const double s0 = croseg(sid, sstr, sbar, cls, 0, ev.tlab, ev.rec1(9), 0);
      pt.sig_pair_tot = s0;
      // Absorption competes with the pair's total: sigabs = 10 and s0 = 40 give 10 / 50 = 0.2. If
      // absorb_on_pair finds no partner, the pass goes on to the ordinary channels.
      if (rndmd() <= ev.sigabs / (s0 + ev.sigabs) &&
          absorb_on_pair(ev, n, nprod, partner, partner_att, partner_index, nucleus,
                         nucleus == 1 ? na1 : na2)) {
        cc.channel_kind = 1;
        absorbed = 1;
        done = true;
      }
    }
    if (!done && !other) {
      // This route skips the elastic draw, so elastic_switch stays 1 and the string model keeps
      // its elastic reaction.
      if (is.cmode2 > 1 && ev.tlab > 1.0) {
        other = true;
      } else {
        const double s0 = croseg(sid, sstr, sbar, cls, 0, ev.tlab, ev.rec1(9), 0);
        const double s1 = croseg(sid, sstr, sbar, cls, 1, ev.tlab, ev.rec1(9), 0);
        const double s2 = croseg(sid, sstr, sbar, cls, 2, ev.tlab, ev.rec1(9), 0);
        pt.sig_pair_tot = s0;
        pt.sig_pair_el = s1;
        if (rndmd() <= (s1 + s2) / s0) {
          elex(ev, n, nprod, sid, sstr, sbar, cls, qtot);
          cc.channel_kind = 2;
          done = true;
        } else if (ev.tlab <= 5.0) {
          int32_t retry = 0;
          binel(ev, sid, sstr, sbar, cls, qtot, n, nprod, retry);
          cc.channel_kind = 3;
          if (retry != 0) continue;
          done = true;
        } else {
          // The draw above has ruled out elastic and charge-exchange scattering; clearing the
          // switch keeps the string model from offering elastic scattering a second time.
          pt.elastic_switch = 0;
          other = true;
        }
      }
    }
    if (!done) {
      int32_t d1 = 0, d2 = 0;
      pineta(ev, n, nprod, d1);
      pinsex(ev, n, nprod, d2);
      if (d1 == 1 || d2 == 1) {
        cc.channel_kind = 2;
      } else {
        vector_meson_fraction.cmix_data = sp(0.75f);
        int32_t rejected = 0;
        heinen_pair(ev, n, nprod, rejected);
        if (qgsm_event_flags.event_abort == 1) return;
        cc.channel_kind = 4;
        if (rejected != 0) continue;
        return;
      }
    }
    // Needed for entries built by set_slot or binel; string-model products return earlier with the
    // codes raspan gave them.
    identify_products(n, nprod);
    return;
  }
  kv_log("CASCAN DIAGNOSTIC: no channel found for a collision in 1000 passes");
  nprod = 0;
}

void decren(const int32_t& i, int32_t& index, const int32_t& n, int32_t& nnew) {
  auto& pl = pptcl_block;
  auto& m = memorx;
  const double tcasc = cascade_pair_tables.tcasc, tlate = cascade_nuclei.tlate;
  nnew = 0;
  hadron_name name;
  panuid_by_code(idpme_block.idpme(i), index, name);
  // Up to tlate the particle decays once; later the chain of daughters is followed for up to five
  // passes.
  const int passes = tcasc <= tlate ? 1 : 5;
  for (int a = 0; a < 3; ++a) pl.pptcl(1 + a, 1) = m.pme(4 + a, i);
  pl.pptcl(4, 1) = m.pme(8, i) + m.pme(9, i);
  pl.pptcl(5, 1) = m.pme(9, i);
  const int32_t self = idpme_block.idpme(i);
  pl.ident(1) = self;
  pl.iorig(1) = 0;
  pl.idcay(1) = 0;
  pl.nptcl = 1;
  const bool cut = qgsm_event_flags.decay_cut_switch == 1;
  for (int pass = 1; pass <= passes; ++pass) {
    const int mm = pl.nptcl;
    bool any = false;
    // The bound mm holds the pass to the particles present at its start. Daughters are appended
    // behind them, mostly to wait for the next pass, and a decayed parent is overwritten by the
    // last entry, so the list has no gaps.
    for (int j = 1; j <= mm && j <= pl.nptcl; ++j) {
      const int32_t c = pl.ident(j);
      if (c == 110 || c == 230 || c == -230 || c == 1230 || c == -1230) continue;
      // With the cut on, these three decay only as the original particle in the single pass up to
      // tlate, not as daughters.
      if (cut && (c == 220 || c == 221 || c == 331) && !(pass == 1 && j == 1 && tcasc <= tlate))
        continue;
      int32_t mode = -1;
      decay(j, mode);
      if (mode < 0) continue;
      any = true;
      const int last = pl.nptcl;
      for (int w = 1; w <= 9; ++w) pl.pptcl(w, j) = pl.pptcl(w, last);
      pl.ident(j) = pl.ident(last);
      pl.iorig(j) = pl.iorig(last);
      pl.idcay(j) = pl.idcay(last);
      pl.nptcl -= 1;
    }
    if (pl.nptcl <= 0) return;
    if (!any) break;
  }
  if (pl.nptcl <= 1) return;
  // Checked for the whole list before the first write, so an overflow leaves the particle memory
  // as it was.
  if (n + pl.nptcl > memorx_capacity) {
    cascade_overflow("DECREN");
    return;
  }
  for (int j = 1; j <= pl.nptcl; ++j) {
    // Daughters go to n + 1 onward and entry i stays as it is. The position words, word 7 and
    // clider of the new entries are not set here, so the caller has to supply them.
    const int e = n + j;
    const int32_t c = pl.ident(j);
    int32_t idx = 0;
    panuid_by_code(c, idx, name);
    m.ime(1, e) = static_cast<int32_t>(charge(c) * sp(1.001f));
    m.ime(2, e) = idx >= 57 ? c : 0;
    m.ime(3, e) = is(c);
    m.ime(4, e) = ib(c);
    m.ime(5, e) = 0;
    for (int a = 0; a < 3; ++a) m.pme(4 + a, e) = pl.pptcl(1 + a, j);
    m.pme(8, e) = pl.pptcl(4, j) - pl.pptcl(5, j);
    m.pme(9, e) = pl.pptcl(5, j);
    idpme_block.idpme(e) = c;
  }
  nnew = pl.nptcl;
}

}  // namespace kv
