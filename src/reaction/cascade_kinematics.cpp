// Final-state kinematics of cascade collisions: boosts, rotation, pair invariants, two-body and
// many-body final states.
#include <cmath>

#include "reaction/cascade.hpp"
#include "run/directions.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double tiny = 1.0000000031710769e-30;  // single-precision 1e-30

// Boosts momentum p of a particle of mass m by velocity v, with |v| below 1. The energy e before
// the boost, gamma and pv = p.v go back as well, so that a caller can transform the energy. With p
// = 0, m = 1 and v = 0.6, gamma and f are 1.25 and pout is 0.75.
void boost(const double* p, const double* v, double* pout, const double& m, double& e,
           double& gamma, double& pv) {
  gamma = 1.0 / std::sqrt(1.0 - dot3(v, v));
  e = std::sqrt(dot3(p, p) + m * m);
  pv = dot3(p, v);
  // The factor gamma^2 / (gamma + 1) equals (gamma - 1) / v^2 but does not divide by v, so a zero
  // velocity simply returns p.
  const double f = gamma * (gamma / (gamma + 1.0) * pv + e);
  for (int a = 0; a < 3; ++a) pout[a] = p[a] + f * v[a];
}

// sin theta and the azimuth's cos and sin of q (modulus pm, sin^2 theta s2); along the z axis
// (along) sin theta is 0 and the azimuth that of the x axis.
void azimuth_of(const double* q, double pm, double s2, bool along, double& sth, double& cph,
                double& sph) {
  if (along) {
    sth = 0.0;
    cph = 1.0;
    sph = 0.0;
    return;
  }
  sth = std::sqrt(s2);
  cph = q[0] / (pm * sth);
  sph = q[1] / (pm * sth);
}

}  // namespace

void kinema(const double* p, const double* v, double* pout, double& cth, double& sth, double& cph,
            double& sph, double& t, const double& m) {
  double e, g, pv, q[3];
  boost(p, v, q, m, e, g, pv);
  // The energy is transformed directly, gamma * (e + p.v), whereas cinema recomputes it from the
  // boosted momentum.
  t = g * (e + pv) - m;
  for (int a = 0; a < 3; ++a) pout[a] = q[a];
  const double pm = std::sqrt(dot3(q, q));
  // A particle left at rest gets cth = 1, hence s2 = 0, which sends azimuth_of to its on-axis
  // branch and avoids 0 / 0.
  cth = pm > 0.0 ? q[2] / pm : 1.0;
  const double s2 = 1.0 - cth * cth;
  azimuth_of(q, pm, s2, s2 <= 0.0, sth, cph, sph);
}

void boosted(const double* p, const double* v, double* pout, const double& m) {
  double e, g, pv;
  boost(p, v, pout, m, e, g, pv);
}

void boosted_energy(const double* p, const double* v, double* pout, double& t, const double& m) {
  boosted(p, v, pout, m);
  t = std::sqrt(dot3(pout, pout) + m * m) - m;
}

void cinema(const double* p, const double* v, double* pout, double& cth, double& sth, double& cph,
            double& sph, double& t, const double& m) {
  double e, g, pv, q[3];
  boost(p, v, q, m, e, g, pv);
  for (int a = 0; a < 3; ++a) pout[a] = q[a];
  const double p2 = dot3(q, q);
  t = std::sqrt(p2 + m * m) - m;
  const double pm = std::sqrt(p2);
  if (pm < tiny) {
    cth = 1.0;
    azimuth_of(q, pm, 0.0, true, sth, cph, sph);
    return;
  }
  cth = q[2] / pm;
  const double s2 = 1.0 - cth * cth;
  azimuth_of(q, pm, s2, s2 < tiny, sth, cph, sph);
}

// In both records the 0-based words 3 to 5 hold the momentum, 7 the kinetic energy and 8 the mass.
// t is the kinetic energy of the first particle in the rest frame of the second, which must
// therefore have a mass: m1 = m2 = 1 and sqrts = 4 give t = 12 / 2 = 6.
void tinvu(const double* r1, const double* r2, double& sqrts, double* v, double& t) {
  const double e = (r1[7] + r1[8]) + (r2[7] + r2[8]);
  for (int a = 0; a < 3; ++a) v[a] = (r1[3 + a] + r2[3 + a]) / e;
  sqrts = e * std::sqrt(1.0 - dot3(v, v));
  const double m1 = r1[8], m2 = r2[8];
  t = (sqrts * sqrts - (m1 + m2) * (m1 + m2)) / (2.0 * m2);
}

// The angles cth and phi are taken about the direction r1 has in the centre-of-mass frame, found
// by boosting it with -vcm. Both momenta are left in that frame, where p2 = -p1 keeps the total at
// zero.
void abel(const double* r1, const double* vcm, const double& sqrts, double* p1, double* p2,
          const double& cth, const double& phi, const double& m1, const double& m2) {
  const double mv[3] = {-vcm[0], -vcm[1], -vcm[2]};
  double q[3], c, s, cp, spp, t;
  cinema(r1 + 3, mv, q, c, s, cp, spp, t, r1[8]);
  const double w = sqrts;
  // Kinetic energy of product 1: w = 4 with two unit masses gives t1 = 1 and pm = sqrt(3). The
  // absolute value keeps a rounding error at threshold from making pm NaN.
  const double t1 = std::fabs((w * w + m1 * m1 - m2 * m2) / (2.0 * w) - m1);
  const double pm = std::sqrt((2.0 * m1 + t1) * t1);
  const double sth = std::sqrt(std::fmax(0.0, 1.0 - cth * cth));
  const double d[3] = {pm * sth * std::cos(phi), pm * sth * std::sin(phi), pm * cth};
  rotor(q, vcm, d, p1);
  for (int a = 0; a < 3; ++a) p2[a] = -p1[a];
}

namespace {

// Sets up slot n + i as product i of a pion-production final state.
void product_slot(const int32_t& slot, const int32_t& i, const double& mlead, const int32_t* a1) {
  auto& m = memorx;
  for (int w = 1; w <= 9; ++w) m.pme(w, slot) = 0.0;
  m.ime(2, slot) = 0;
  m.ime(5, slot) = 0;
  if (i == 1) {
    m.pme(9, slot) = nucleon_mass_rounded_gev_widened;
    m.ime(3, slot) = 0;
    m.ime(4, slot) = 1;
  } else if (i == 3) {
    m.pme(9, slot) = mlead;
    m.ime(3, slot) = a1[2];
    m.ime(4, slot) = a1[3];
  } else {
    m.pme(9, slot) = pion_mass_rounded_gev_widened;
    m.ime(3, slot) = 0;
    m.ime(4, slot) = 0;
  }
}

}  // namespace

// Draws only the momentum moduli; direct gives them directions afterwards. Each product takes its
// energy from what is left of sqrts, and an attempt is dropped when too little remains or the
// moduli cannot add up to zero as vectors. After 100 attempts fail is 2; a full particle table
// instead returns nprod = 0 with fail still 0.
void vmnsp(const double* r1, const int32_t* a1, const double& sqrts, const int32_t& n,
           int32_t& nprod, const int32_t& single, const int32_t& sbar, const double& t,
           int32_t& fail) {
  auto& m = memorx;
  const double mlead = r1[8];
  fail = 0;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    double e = sqrts;
    bool ok = false;
    for (int32_t i = 1;; ++i) {
      const int32_t slot = n + i;
      if (slot > memorx_capacity) {
        nprod = 0;
        return;
      }
      product_slot(slot, i, mlead, a1);
      const double mi = m.pme(9, slot);
      const double p = pmom(jtypb(single, sbar, i), t);
      // Word 8 holds the momentum modulus at this stage, not the kinetic energy that the
      // projectile set-up stores there; direct reads it as a modulus.
      m.pme(8, slot) = p;
      const double ei = std::sqrt(p * p + mi * mi);
      const double e_before = e;
      e -= ei;
      if (i == 1) {
        if (e - pion_mass_rounded_gev_widened <= 0.0) break;
        continue;
      }
      if (i == 2) {
        if (e - mlead <= 0.0) break;
        if (single == 1) {
          const int32_t s3 = n + 3;
          if (s3 > memorx_capacity) {
            nprod = 0;
            return;
          }
          product_slot(s3, 3, mlead, a1);
          const double p3 = std::sqrt(e * e - mlead * mlead);
          m.pme(8, s3) = p3;
          const double q1 = m.pme(8, n + 1), q2 = m.pme(8, n + 2);
          // Three momenta can close only as a triangle: q2 = 0.5 and p3 = 0.3 need q1 between 0.2
          // and 0.8.
          if (std::fabs(q2 - p3) < q1 && q1 <= q2 + p3) {
            nprod = 3;
            ok = true;
          }
          break;
        }
        continue;
      }
      if (e - pion_mass_rounded_gev_widened > 0.0) continue;
      if (i == 3) break;
      // ei + e is the energy that was left before this product, so the last pion replaces its
      // drawn momentum by the one that uses up the energy exactly.
      const double p_last = std::sqrt((ei + e) * (ei + e) - mi * mi);
      (void)e_before;
      m.pme(8, slot) = p_last;
      nprod = i;
      double pmax = 0.0, sum = 0.0;
      for (int32_t k = 1; k <= i; ++k) {
        const double pk = m.pme(8, n + k);
        sum += pk;
        if (pk > pmax) pmax = pk;
      }
      // The largest modulus must be below the sum of the others: 0.5, 0.4, 0.3, 0.2 pass (1.0 -
      // 1.4 < 0), while 0.9, 0.3, 0.2, 0.1 fail.
      ok = 2.0 * pmax - sum < 0.0;
      break;
    }
    if (ok) return;
  }
  fail = 2;
}

// Draws directions for all products but two, b and c, and then solves for those two so that the
// total momentum vanishes. Needs the moduli that vmnsp left in word 8.
void direct(const double* vcm, const double& t, const int32_t& sbar, const int32_t& n,
            const int32_t& nprod, const double* r1, int32_t& fail, const int32_t& single) {
  auto& m = memorx;
  fail = 0;
  // The pair (first, 3) with probability 1/2, (second, 3) and (1, 2) with 1/4 each.
  const int32_t first = sbar < 2 ? 2 : 1, second = sbar < 2 ? 1 : 2;
  int32_t b, c;
  if (rndmd() < 0.5) {
    b = first;
    c = 3;
  } else if (rndmd() < 0.5) {
    b = second;
    c = 3;
  } else {
    b = 1;
    c = 2;
  }
  const double pb = m.pme(8, n + b), pc = m.pme(8, n + c);
  double ptot[3] = {0, 0, 0};
  double pm = 0.0;
  bool ok = false;
  for (int attempt = 1; attempt <= 100 && !ok; ++attempt) {
    ptot[0] = ptot[1] = ptot[2] = 0.0;
    for (int32_t i = 1; i <= nprod; ++i) {
      if (i == b || i == c) continue;
      const int32_t s = n + i;
      const double ct = costa(jtypa(single, sbar, i), t);
      const double phi = sp(twopi_7digits_single) * rndmd();
      const double st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
      const double p = m.pme(8, s);
      m.pme(4, s) = p * st * std::cos(phi);
      m.pme(5, s) = p * st * std::sin(phi);
      m.pme(6, s) = p * ct;
      for (int a = 0; a < 3; ++a) ptot[a] += m.pme(4 + a, s);
    }
    pm = std::sqrt(dot3(ptot, ptot));
    // Beyond three products the pair must form a triangle with the drawn sum, or the cosines below
    // would leave [-1, 1]. With three, vmnsp has tested this already.
    ok = nprod == 3 || (std::fabs(pm - pc) < pb && pb < pm + pc);
  }
  if (!ok) {
    fail = 2;
    return;
  }
  const double mv[3] = {-vcm[0], -vcm[1], -vcm[2]};
  double q[3], c1, s1, cp, spp, tt;
  cinema(r1 + 3, mv, q, c1, s1, cp, spp, tt, r1[8]);
  for (int32_t i = 1; i <= nprod; ++i) {
    if (i == b || i == c) continue;
    const int32_t s = n + i;
    const double loc[3] = {m.pme(4, s), m.pme(5, s), m.pme(6, s)};
    double out[3];
    rotor(q, vcm, loc, out);
    for (int a = 0; a < 3; ++a) m.pme(4 + a, s) = out[a];
  }
  double pp[3];
  rotor(q, vcm, ptot, pp);
  // With three products the free one alone gives P; when P vanishes the pair is back to back
  // along any axis, which the cosines below handle as an undefined frame of rotor.
  const double ctb = pm > 0.0 ? (pc * pc - pb * pb - pm * pm) / (2.0 * pb * pm) : 1.0;
  // Both cosines are taken about P and make the pair's sum -P. For pm = 3, pb = 4, pc = 5 they are
  // 0 and -0.6: along P that gives 5 * -0.6 = -3, and across it 4 against 5 * 0.8 = 4.
  const double ctc = pm > 0.0 ? (pb * pb - pc * pc - pm * pm) / (2.0 * pm * pc) : -1.0;
  const double phib = sp(twopi_7digits_single) * rndmd();
  // Half a turn from b, so that the equal transverse parts of the pair cancel.
  const double phic = phib + sp(pi_7digits_single);
  const auto place = [&](int32_t i, double p, double ct, double phi) {
    const double st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
    const double loc[3] = {p * st * std::cos(phi), p * st * std::sin(phi), p * ct};
    double out[3];
    rotor(pp, vcm, loc, out);
    const int32_t s = n + i;
    for (int a = 0; a < 3; ++a) m.pme(4 + a, s) = out[a];
    m.pme(1, s) = m.pme(2, s) = m.pme(3, s) = 0.0;
    m.pme(7, s) = 0.0;
  };
  place(b, pb, ctb, phib);
  place(c, pc, ctc, phic);
}

}  // namespace kv
