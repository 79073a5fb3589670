/*
 * Turns a colliding low-energy pair into product rows, either by elastic scattering, by forming
 * one resonance, or by swapping quarks into two new hadrons. Both channels first store the
 * centre-of-mass kinematics in twobody_kin, then settle the final masses and the slope, and only
 * then ask for angles, because the angle sampler takes its input from shared state. two_rows
 * finally appends the pair after npr. binale leaves the row list alone when it gives up and
 * reports ielas = 1 instead, while elasle may return without rows once event_abort is raised.
 */
#include "hadron/low_energy_two_body.hpp"

#include <cmath>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/elastic_cosines.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/two_body.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }

// Fills twobody_kin for indices of masses m1, m2 with CM momentum p along z.
double fill_le_pair(const farray<double, 3>& p, double m1, double m2, double& s) {
  auto& tk = twobody_kin;
  const double p2 = p(1) * p(1) + p(2) * p(2) + p(3) * p(3);
  // Both particles carry the same momentum size in this frame, so the sum of their energies is the
  // whole invariant mass.
  const double e = std::sqrt(p2 + m1 * m1) + std::sqrt(p2 + m2 * m2);
  s = e * e;
  const double wm = std::sqrt(s);
  tk.amsq(1) = m1 * m1;
  tk.amsq(2) = m2 * m2;
  tk.wtot = wm;
  tk.pstar = std::sqrt(std::fmax(alamb(s, m1 * m1, m2 * m2), 0.0)) / (2.0 * wm);
  tk.estar(1) = (s + (m1 * m1 - m2 * m2)) / (2.0 * wm);
  tk.estar(2) = (s - (m1 * m1 - m2 * m2)) / (2.0 * wm);
  return wm;
}

void set_final(double ma, double mb) {
  auto& tk = twobody_kin;
  tk.amfin(1) = ma;
  tk.amfin(2) = mb;
  tk.amfsq(1) = ma * ma;
  tk.amfsq(2) = mb * mb;
}

// Two back-to-back rows of the final pair (ka, ma) and (kb, mb) at s along (cth, phi).
void two_rows(double s, int32_t ka, double ma, int32_t oa, int32_t kb, double mb, int32_t ob,
              double cth, double phi) {
  auto& p = pr_block;
  // The clamp only hides a negative root. Callers must make sure that ma + mb does not exceed
  // sqrt(s), or the two energies would no longer add up to it.
  const double pf = std::sqrt(std::fmax(alamb(s, ma * ma, mb * mb), 0.0)) / (2.0 * std::sqrt(s));
  const double pt = pf * std::sqrt(std::fmax(1.0 - cth * cth, 0.0));
  const double px = pt * std::cos(phi), py = pt * std::sin(phi), pz = pf * cth;
  for (int k = 0; k < 2; ++k) {
    const int32_t r = pr_next_row();
    const double sg = k == 0 ? 1.0 : -1.0, m = k == 0 ? ma : mb;
    p.pr(1, r) = sg * px;
    p.pr(2, r) = sg * py;
    p.pr(3, r) = sg * pz;
    p.pr(4, r) = std::sqrt(m * m + pf * pf);
    for (int i = 5; i <= 8; ++i) p.pr(i, r) = 0.0;
    p.ipr(r) = k == 0 ? ka : kb;
    p.ampr(r) = m;
    p.iord(r) = k == 0 ? oa : ob;
    p.plder(r) = 1.0;
    // Advancing npr inside the loop is what gives the second hadron its own row.
    p.npr = r;
  }
}

}  // namespace

void marle(const int32_t& ik1, const int32_t& ik2, int32_t& kind) {
  // The second hadron is taken as a nucleon: whatever is not le_neutron counts as charge 1.
  const int32_t c1 = iqle(ik1), c2 = ik2 == le_neutron ? 0 : 1;
  const int32_t q = c1 + c2;
  if (is_le_baryon(ik1))
    kind = q == 1 ? 2 : 1;
  else if (q == 2 || q == -1)
    kind = 1;
  else if (q == 0)
    kind = c1 == -1 ? 2 : 3;
  else
    kind = c1 == 1 ? 2 : 3;
}

void elzple(const int32_t& ik1, const int32_t& ik2, const double& t, double& cth, double& phi,
            const int32_t&) {
  phi = twopi * rndmd();
  int32_t kind;
  marle(ik1, ik2, kind);
  cth = cosam(is_le_baryon(ik1) ? 1 : 0, t, kind);
}

void elasle(const farray<double, 3>& p, const double& m1, const double& m2, const int32_t& ik1,
            const int32_t& ik2) {
  auto& tk = twobody_kin;
  double s;
  fill_le_pair(p, m1, m2, s);
  tk.kslope = (is_le_baryon(ik1) && is_le_baryon(ik2)) ? 1 : 0;
  set_final(m1, m2);
  // This is the kinetic energy of the first hadron with the second at rest. For two masses of 0.94
  // and p = 0.5 it equals 2 p^2 / m = 0.53 GeV.
  const double t = (s - m1 * m1 - m2 * m2) / (2.0 * m2) - m1;
  enum { tabulated, cone, formation } how;
  if (is_le_baryon(ik1)) {
    how = t <= 10.0 ? tabulated : cone;
  } else {
    const double ma = amas(ik1);
    if (qgsm_event_flags.event_abort == 1) return;
    how = t <= w(2.4f) ? tabulated : cone;
    if (ma <= w(pion_mass_rounded_gev_single)) {
      // The mass itself is not used; the call matters for the event_abort flag tested next.
      amas(ik2);
      if (qgsm_event_flags.event_abort == 1) return;
      if (is_le_nucleon(ik2)) how = t <= 2.5 ? formation : cone;
    }
  }
  if (how == formation) {
    farray<double, 3> mp;
    for (int i = 1; i <= 3; ++i) mp(i) = -p(i);
    int32_t lres, iform;
    double px, py, pz, mres;
    fisob(ik1, p, m1, ik2, mp, m2, cascade_pair_tables.sig_pair_el, lres, px, py, pz, mres, iform);
    // One resonance replaces the pair, so row 1 is written outright and npr is set to 1 instead of
    // appending.
    if (iform == 1) {
      auto& b = pr_block;
      b.npr = 1;
      b.pr(1, 1) = px;
      b.pr(2, 1) = py;
      b.pr(3, 1) = pz;
      b.pr(4, 1) = std::sqrt(mres * mres + px * px + py * py + pz * pz);
      for (int i = 5; i <= 8; ++i) b.pr(i, 1) = 0.0;
      b.ipr(1) = lres;
      b.ampr(1) = mres;
      b.iord(1) = 0;
      b.plder(1) = 1.0;
      return;
    }
    // Reached when no resonance formed. Formation is tried up to 2.5 but the tabulated angles end
    // at 2.4, so t = 2.45 continues with the cone.
    how = t <= w(2.4f) ? tabulated : cone;
  }
  double cth, phi;
  if (how == tabulated) {
    elzple(ik1, ik2, t, cth, phi, 0);
  } else {
    double ta, tb, tt;
    // ang is passed nothing but outputs, so the slope and the kinematics must already be in the
    // shared blocks.
    slope(bslope_word.bslope);
    ang(ta, tb, tt, cth, phi);
  }
  const auto& tag = collision_words.iordtag;
  two_rows(s, ik1, m1, tag(1), ik2, m2, tag(2), cth, phi);
}

void binale(const farray<double, 3>& p, const double& m1, const double& m2, const int32_t& ik1,
            const int32_t& ik2, int32_t& ielas) {
  auto& cw = collision_words;
  cw.ierrcol = 0;
  // Each hadron of these pairs holds a single flavour. Two hadrons 45, for instance, always split
  // into quark 1 and diquark 4, and every recombination gives 45 again.
  if (ielas == 1 || (ik1 == 47 && ik2 == 47) || (ik1 == 45 && ik2 == 45) ||
      (ik1 == 54 && ik2 == 54) || (ik1 == 18 && ik2 == 18) || (ik1 == 18 && ik2 == 54)) {
    ielas = 1;
    return;
  }
  auto& tk = twobody_kin;
  double s;
  const double wm = fill_le_pair(p, m1, m2, s);
  tk.kslope = 0;
  const int32_t ntry = qgsm_settings.max_tries;
  int32_t ka = 0, kb = 0;
  double ma = 0.0, mb = 0.0;
  bool found = false;
  if (wm <= 3.0 && is_le_baryon(ik1) && is_le_baryon(ik2) &&
      ((is_le_nucleon(ik1) && is_le_delta(ik2) && m2 > m1) ||
       (is_le_nucleon(ik2) && is_le_delta(ik1) && m1 > m2))) {
    const int32_t q = iqle(ik1) + iqle(ik2);
    if (q >= 0 && q <= 2) {
      // The charge fixes the nucleon pair: 2 gives 37 and 37, 1 gives 38 and 37, 0 gives 38 and
      // 38. Charges -1 and 3 fit no such pair and go on to the quark exchange.
      ka = q == 2 ? 37 : 38;
      kb = q == 0 ? 38 : 37;
      ma = amasf(ka);
      mb = amasf(kb);
      found = true;
    }
  }
  const int32_t ibar1 = is_le_baryon(ik1) ? 1 : 0, ibar2 = is_le_baryon(ik2) ? 1 : 0;
  for (int32_t split = 1; !found && split <= ntry; ++split) {
    int32_t fa1, fb1, fa2, fb2, s1 = 0, s2 = 0;
    flavo(ibar1, ik1, ibar2, ik2, fa1, fb1, fa2, fb2);
    kspin(fa1, s1, ik1, ibar1);
    kspin(fa2, s2, ik2, ibar2);
    // The quark of a meson is its positive constituent, that of a baryon its single quark.
    const int32_t q1 = ibar1 == 1 ? fa1 : std::max(fa1, fb1);
    // What remains is the antiquark of a meson or the diquark of a baryon; kspin has described the
    // latter in s1.
    const int32_t r1 = ibar1 == 1 ? fb1 : std::min(fa1, fb1);
    const int32_t q2 = ibar2 == 1 ? fa2 : std::max(fa2, fb2);
    const int32_t r2 = ibar2 == 1 ? fb2 : std::min(fa2, fb2);
    bool exchanged = false;
    for (int32_t d = 1; d <= ntry; ++d) {
      // Each remainder takes the other hadron's quark, which conserves charge. With q1 = 1, r1 =
      // -2 and q2 = 2, r2 = 4, the first product is a neutral meson and the second is 45 of charge
      // 2.
      ka = ki2(r1, q2, s1, 0);
      kb = ki2(r2, q1, s2, 0);
      // ki2 draws at random, so the same flavours may yield the incoming pair again. Such a result
      // is redrawn, and after ntry failures a new split is made.
      if (ka != ik1 || kb != ik2) {
        exchanged = true;
        break;
      }
    }
    if (!exchanged) continue;
    for (int32_t m = 1; m <= ntry && !found; ++m) {
      const bool sampled = qgsm_event_flags.mode_switch == 1;
      auto mass_of = [&](int32_t k) {
        if (sampled && (is_le_delta(k) || k == 10 || k == 11 || k == 16)) return amas(k);
        return amasf(k) + widtle(gam(k));
      };
      ma = mass_of(ka);
      mb = mass_of(kb);
      // This test guarantees a real final momentum in two_rows. If no mass pair fits within ntry
      // draws, the reaction is given up without trying another split.
      found = ma + mb <= wm;
    }
    if (!found) {
      ielas = 1;
      return;
    }
  }
  if (!found) {
    ielas = 1;
    return;
  }
  set_final(ma, mb);
  // The slope uses the incoming momentum pstar, and it has to be set before ang is called.
  slopeb(ibar1, ibar2, tk.pstar, bslope_word.bslope);
  double ta, tb, tt, cth, phi;
  ang(ta, tb, tt, cth, phi);
  two_rows(s, ka, ma, 0, kb, mb, 0, cth, phi);
}

}  // namespace kv
