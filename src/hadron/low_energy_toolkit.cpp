/*
 * Supplies the random choices and frame changes from which low-energy channels build their product
 * rows. For a quark exchange, flavo splits the hadrons, kspin gives the spin state of a remaining
 * diquark, and ki2 joins flavours back into a hadron index. Masses, transverse momenta and
 * light-cone fractions come from separate samplers, and the boosts and formation points work
 * directly on the shared pr_block. Almost every sampler consumes random numbers, so adding,
 * dropping or reordering a draw changes the whole later event sequence.
 */
#include "hadron/low_energy_toolkit.hpp"

#include <cmath>

#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }
constexpr int32_t trunc(double x) { return static_cast<int32_t>(x); }

const low_energy_tables_block& t = low_energy_tables;

// Boost of one four-vector (v, e) with velocity beta, sign +1 into the moving frame.
void boost4(const farray<double, 3>& beta, double* v, double& e, int32_t isign) {
  const double b2 = beta(1) * beta(1) + beta(2) * beta(2) + beta(3) * beta(3);
  const double gamma = 1.0 / std::sqrt(std::fabs(1.0 - b2));
  const double bv = beta(1) * v[0] + beta(2) * v[1] + beta(3) * v[2];
  // Both a and bv must come from the old vector and energy, so e is updated last. A particle at
  // rest with e = 1, beta = 0.6 along z and isign = 1 ends with v[2] = -0.75 and e = 1.25.
  const double a = gamma * (gamma * bv / (gamma + 1.0) - isign * e);
  for (int i = 0; i < 3; ++i) v[i] += a * beta(i + 1);
  e = gamma * (e - isign * bv);
}

void boost_rows(const farray<double, 3>& beta, int32_t i1, int32_t i2, int32_t isign, int r0) {
  auto& pr = pr_block.pr;
  for (int32_t i = i1; i <= i2; ++i) {
    double v[3] = {pr(r0, i), pr(r0 + 1, i), pr(r0 + 2, i)};
    double e = pr(r0 + 3, i);
    boost4(beta, v, e, isign);
    for (int k = 0; k < 3; ++k) pr(r0 + k, i) = v[k];
    pr(r0 + 3, i) = e;
  }
}

}  // namespace

int32_t pr_next_row() {
  // npr is not advanced here: the caller fills the row and then stores its number in npr,
  // otherwise the next call returns the same row.
  const int32_t n = pr_block.npr + 1;
  if (n > max_low_energy_rows) kv_err("low-energy product list: more than 50 rows", 70);
  return n;
}

int32_t ki2(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const int32_t& iforce) {
  if (std::abs(f1) <= 3 && std::abs(f2) <= 3) {
    const int32_t b = t.meso(3 * (std::abs(f1) - 1) + std::abs(f2), f1 > 0 ? 1 : 2);
    // This number is drawn even when iforce fixes m, so forced and free calls use up the same
    // count here.
    const double u0 = rndmd();
    int32_t m = 0;
    if (iforce == 1)
      m = 1;
    else if (iforce != 2)
      m = trunc(u0 + vector_meson_fraction.cmix_data);
    if (b < 7) return b + 9 * m;
    const double u = rndmd();
    const int32_t r = b - 6 + 3 * m;
    // One u serves both terms, which makes the states exclusive. For b = 7 and m = 0 the result is
    // 7 below u = 0.5, 8 up to 0.75 and 9 above.
    return 9 * m + 7 + trunc(t.cmix(r, 1) + u) + trunc(u + t.cmix(r, 2));
  }
  const int32_t q = std::abs(f1) <= 3 ? f1 : f2;
  const int32_t d = std::abs(f1) <= 3 ? f2 : f1;
  int32_t k = 1;
  if (iforce == 1)
    k = 2;
  else if (iforce != 2 && ispin == 2)
    k = trunc(rndmd() + t.pod810(q, d - 3)) == 1 ? 2 : 1;
  // The quark must be 1..3 and the diquark 4..9, both positive, since they index the table
  // directly.
  int32_t res = t.kbar(q + 3 * (d - 4), k);
  if (res == 0) res = t.kbar(q + 3 * (d - 4), 2);
  // 41 and 44 share the same three flavours. Diquark 6 settles the choice by its spin alone; with
  // diquark 7 or 8, 44 gets probability 0.75 for a vector and 0.25 for a scalar.
  if (res == 41 || res == 44) {
    if (d == 6) return ispin == 2 ? 41 : 44;
    const double pl = ispin == 2 ? w(0.75f) : w(0.25f);
    return trunc(rndmd() + pl) == 1 ? 44 : 41;
  }
  return res;
}

void kspin(const int32_t& f, int32_t& ispin, const int32_t& ik, const int32_t& ibar) {
  if (ibar == 0)
    ispin = 0;
  else if (ibar == 1)
    ispin = ik <= 44 ? trunc(rndmd() + t.podsa(ik - 36, f)) + 1 : 2;
}

namespace {

void split_one(int32_t ibar, int32_t ik, int32_t& fa, int32_t& fb) {
  if (ibar == 0) {
    const int32_t j = trunc(2.0 * rndmd() + 1.0);
    fa = t.iflm(ik, j);
    fb = t.iflm(ik, 3 - j);
    int32_t g = 0;
    if (ik == 7 || ik == 16 || ik == 17) {
      g = trunc(rndmd() + 0.5) + 1;
    } else if (ik == 8 || ik == 9) {
      // Flavour 3 comes up with probability 0.25, and flavours 1 and 2 share the rest at 0.375
      // each.
      g = trunc(rndmd() + w(0.25f)) == 1 ? 3 : trunc(rndmd() + 0.5) + 1;
    }
    if (g != 0) {
      fa = j == 1 ? g : -g;
      fb = -fa;
    }
    return;
  }
  const int32_t j = trunc(3.0 * rndmd() + 1.0);
  const int32_t b = ik - 36;
  fa = t.iflb(b, j);
  // These are the two quarks that j did not pick. For 37, with quarks 1, 1, 2, j = 3 gives quark 2
  // and diquark 4, while j = 1 gives quark 1 and diquark 6.
  const int32_t o1 = t.iflb(b, j == 1 ? 2 : 1), o2 = t.iflb(b, j == 3 ? 2 : 3);
  fb = t.dqq(o1, o2);
}

}  // namespace

void flavo(const int32_t& ibar1, const int32_t& ik1, const int32_t& ibar2, const int32_t& ik2,
           int32_t& fa1, int32_t& fb1, int32_t& fa2, int32_t& fb2) {
  split_one(ibar1, ik1, fa1, fb1);
  split_one(ibar2, ik2, fa2, fb2);
}

double gam(const int32_t& k) { return k <= 36 ? t.pgamm(k) : t.pgamb(k - 36); }
double amasf(const int32_t& k) { return k <= 36 ? t.pmasm(k) : t.pmasb(k - 36); }

double widtle(const double& g) {
  // Hadrons of zero width return before any random number is drawn. A negative g would never meet
  // the acceptance test below, so widths must not be negative.
  if (g == 0.0) return 0.0;
  for (;;) {
    double u1 = rndmd();
    while (u1 < w(1e-10f)) u1 = rndmd();
    const double u2 = rndmd();
    const double x = g * std::sqrt(-std::log(u1)) * std::cos(twopi * u2);
    if (std::fabs(x) <= g) return x;
  }
}

void getpt(double& pt, const double& b) {
  // This inverts the tail probability (1 + (pt/s)^2)^-3 with s = 1.6976527 b, whose mean is b. A
  // draw of 1/8 gives pt = s.
  pt = w(1.6976527f) * b * std::sqrt(std::pow(rndmd(), w(-0.33333334f)) - 1.0);
}
void getexp(double& pt, const double& tt) { pt = tt * std::sqrt(-std::log(rndmd())); }

void sbeta(double& x, const double& a, const double& b) {
  double y1, y2;
  do {
    y1 = std::pow(rndmd(), 1.0 / a);
    y2 = std::pow(rndmd(), 1.0 / b);
  } while (y1 + y2 >= 1.0);
  x = y1 / (y1 + y2);
}

double parton_fraction(const int32_t& iq, const int32_t& iflag, const int32_t& iq2) {
  double x;
  if (std::abs(iq) == 1) {
    sbeta(x, 0.5, std::abs(iq2) > 1 ? 3.5 : 2.5);
  } else if (iflag != 0) {
    sbeta(x, 0.5, 1.0);
  } else {
    sbeta(x, 0.5, 2.5);
    // Half of the draws are mirrored, so the mean of 1/6 becomes 5/6 and the overall law is
    // symmetric about 0.5.
    if (rndmd() >= 0.5) x = 1.0 - x;
  }
  return x;
}

double xdist(const double& xmin, const int32_t& iq, const int32_t& iflag, const int32_t& iq2) {
  double x;
  do {
    // The loop has no cap, so xmin must stay below 1, and values close to 1 make it slow.
    x = parton_fraction(iq, iflag, iq2);
  } while (x <= xmin);
  return x;
}

double xsee(const double& x) { return std::pow(x, rndmd()); }

void xdist2(double& x1, double& x2) {
  const double u = rndmd();
  x1 = 0.5 + 0.5 * std::sin(pi * (u - 0.5));
  x2 = 1.0 - x1;
}

// Only the formation-point rule 0 exists in this system (formation_rule is never set).
void tifile(const int32_t& i, const int32_t& j, const double& wc) {
  auto& p = pr_block;
  // Row i alone fixes the point that both rows share. For wc = 2, energy 1 and pz = 0.9, z is 0
  // and the time is 0.2 / 1.8 = 0.11.
  const double z = (wc - 2.0 * p.pr(4, i)) / (2.0 * tension);
  const double tt = (wc - 2.0 * p.pr(3, i)) / (2.0 * tension);
  for (int32_t r : {i, j}) {
    p.pr(5, r) = p.pr(6, r) = 0.0;
    p.pr(7, r) = z;
    p.pr(8, r) = tt;
  }
  leading_weights(i, j);
}

void leading_weights(const int32_t& i, const int32_t& j) {
  auto& p = pr_block;
  const bool dif = interaction_scalars.idifmode == 1;
  const bool bi = is_le_baryon(p.ipr(i)), bj = is_le_baryon(p.ipr(j));
  if (bj) {
    p.plder(i) = p.plder(j) = w(0.667f);
    // Beside a baryon the meson loses its leading weight in diffractive mode; two baryons keep
    // 0.667 each in either mode.
    if (!bi) p.plder(i) = dif ? 0.0 : 0.5;
  } else if (bi) {
    p.plder(i) = w(0.667f);
    p.plder(j) = dif ? 0.0 : 0.5;
  } else {
    p.plder(i) = p.plder(j) = 0.5;
    if (dif) {
      if (rndmd() > 0.5)
        p.plder(i) = 0.0;
      else
        p.plder(j) = 0.0;
    }
  }
}

void lorple(const farray<double, 3>& beta, const int32_t& i1, const int32_t& i2,
            const int32_t& isign) {
  boost_rows(beta, i1, i2, isign, 1);
}
void lorcle(const farray<double, 3>& beta, const int32_t& i1, const int32_t& i2,
            const int32_t& isign) {
  boost_rows(beta, i1, i2, isign, 5);
}

void rotam(const double& cth, const double& sth, const double& cph, const double& sph,
           const farray<double, 3>& v, farray<double, 3>& vout, const int32_t& mode) {
  // The flag is turned round on the way: mode 0 passes 1 to rotr, and every other mode passes 0.
  rotr(cth, sth, cph, sph, v, vout, mode != 0 ? 0 : 1);
}

void angle(const farray<double, 3>& p, double& ct, double& st, double& cf, double& sf) {
  const double r = std::sqrt(p(1) * p(1) + p(2) * p(2) + p(3) * p(3));
  if (r == 0.0) {  // no direction: the z axis, as for a vector along +z
    ct = 1.0;
    st = 0.0;
    cf = 1.0;
    sf = 0.0;
    return;
  }
  ct = p(3) / r;
  // Rounding can push ct * ct just above 1, so the clamp keeps the root real.
  st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
  const double rho = st * r;
  if (rho == 0.0) {
    cf = 1.0;
    sf = 0.0;
  } else {
    cf = p(1) / rho;
    sf = p(2) / rho;
  }
}

}  // namespace kv
