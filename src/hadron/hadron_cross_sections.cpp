/*
 * Computes hadron-hadron cross sections in millibarn from tables, fits and strangeness scaling.
 * crosec orders the pair, turns its momenta into an invariant energy and a lab kinetic energy t,
 * and answers with a fixed preset or a table value. For a table value smark first writes the
 * pair's class into the shared pair_class, and sigmat picks the kaon, hyperon, phi, antinucleon or
 * plain rule from it. Table rows are read by crint, which interpolates through sinter. Since
 * pair_class, interp_points and ppfit_state are shared and overwritten, the order of calls matters
 * and the routines are not reentrant.
 */
#include "hadron/hadron_cross_sections.hpp"

#include <cmath>
#include <cstdlib>

#include "hadron/cross_section_tables.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"

namespace kv {

namespace {

// Widens a single-precision constant and keeps its rounding: w(0.1f) is 0.10000000149, so writing
// 0.1 instead would shift results near the eighth digit.
constexpr double w(float v) { return static_cast<double>(v); }

// Energy nodes of the sigma rows, one grid per group of rows as crint selects them. Each grid must
// rise strictly, because crint searches upwards and sinter divides by differences of nodes.
constexpr float grids[4][30] = {
    {0.f,   0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.07f, 0.1f,  0.15f, 0.2f,
     0.25f, 0.3f,  0.35f, 0.4f,  0.5f,  0.65f, 0.85f, 0.95f, 1.1f,  1.3f,
     1.5f,  2.f,   3.f,   4.f,   5.f,   7.f,   10.f,  16.f,  22.f,  30.f},
    {0.f,  0.01f,  0.02f, 0.03f, 0.04f, 0.05f, 0.075f, 0.1f, 0.15f, 0.175f,
     0.2f, 0.225f, 0.25f, 0.35f, 0.45f, 0.5f,  0.6f,   0.7f, 0.8f,  0.85f,
     0.9f, 1.f,    1.2f,  1.3f,  1.4f,  1.6f,  3.f,    4.f,  10.f,  20.f},
    {0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f,
     0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.f,  1.1f,  1.2f, 1.3f,
     1.4f, 1.6f,  1.8f, 2.f,   2.4f, 2.6f,  2.8f, 3.f,   3.5f, 4.f},
    {0.f,    0.01f,  0.02f,  0.03f,  0.04f,   0.049f,  0.084f,  0.1f,   0.15f,   0.226f,
     0.288f, 0.335f, 0.426f, 0.609f, 0.831f,  1.1f,    1.226f,  1.408f, 1.667f,  1.967f,
     2.205f, 2.83f,  3.756f, 6.42f,  11.098f, 24.079f, 31.075f, 39.07f, 49.071f, 69.f}};

hadron_xs_tables_block make_tables() {
  hadron_xs_tables_block t;
  // The source arrays count from zero with the row first, while the tables count from one with the
  // energy first: sigma(3, 7) comes from sigma_source[6][2].
  for (int j = 1; j <= 21; ++j)
    for (int i = 1; i <= 30; ++i) t.sigma(i, j) = w(sigma_source[j - 1][i - 1]);
  for (int g = 1; g <= 4; ++g)
    for (int i = 1; i <= 30; ++i) t.tgrid(i, g) = w(grids[g - 1][i - 1]);
  for (int k = 1; k <= 24; ++k)
    for (int i = 1; i <= 50; ++i) t.sdgr(i, k) = w(sdgr_source[k - 1][i - 1]);
  return t;
}

constexpr double hyperon_factor[3] = {0.81, 0.66, 0.53};  // strangeness -1 or more, -2, <= -3
constexpr double phi_factor = 0.62;                       // the meson 331

// The size of the code decides: 1120 gives 1, -1120 gives -1, and 331 gives 0 as a meson.
int32_t baryon_number(int32_t k) { return std::abs(k) >= 1000 ? (k > 0 ? 1 : -1) : 0; }

double sig(const double& t, int j) { return crint(t, j); }

// Growth of a cross section from t30 to t as a ratio of log-squared forms. It is exactly 1 at t =
// t30, so a tail scaled by it starts at the value it continues.
double log_rise(double t, double t30) {
  const double a = std::log(w(1.16f) * t), b = std::log(w(1.16f) * t30);
  return (1.0 + w(0.0023f) * a * a) / (1.0 + w(0.0023f) * b * b);
}

}  // namespace

const hadron_xs_tables_block hadron_xs_tables = make_tables();

// The caller must fill all three nodes of interp_points first, and they must differ or the
// division fails. Nodes 1, 2, 3 with values 1, 4, 9 give -0.125 + 3 + 3.375 = 6.25 at x = 2.5.
double sinter(const double& x) {
  const auto& ip = interp_points;
  double r = 0.0;
  for (int j = 1; j <= 3; ++j) {
    double term = ip.yint(j);
    for (int i = 1; i <= 3; ++i)
      if (i != j) term *= (x - ip.xint(i)) / (ip.xint(j) - ip.xint(i));
    r += term;
  }
  return r;
}

// Above the table the answer also depends on pair_class, so smark must have classified the same
// pair before this is called.
double crint(const double& t, const int32_t& j) {
  const auto& tb = hadron_xs_tables;
  const int g = j <= 6 ? 2 : (j <= 10 ? 1 : (j <= 19 ? 3 : 4));
  // From the last node up to 220 GeV the last table value is held flat; the fits and the
  // logarithmic rise take over beyond that.
  if (t >= tb.tgrid(30, g) && t < 220.0) return tb.sigma(30, j);
  for (int i = 1; i <= 29; ++i) {
    if (t > tb.tgrid(i, g)) continue;
    // An exact node needs no interpolation, and an energy below the first node takes the first
    // value rather than extrapolating.
    if (t == tb.tgrid(i, g) || i == 1) return tb.sigma(i, j);
    // The parabola uses the node below t, the one above it and the next, which is why the search
    // stops at 29. On grid 1, t = 0.32 stops at i = 13 and uses 0.3, 0.35 and 0.4.
    for (int k = 1; k <= 3; ++k) {
      interp_points.xint(k) = tb.tgrid(i - 2 + k, g);
      interp_points.yint(k) = tb.sigma(i - 2 + k, j);
    }
    return sinter(t);
  }
  // Above node 29 and not caught above: above the table.
  if (pair_class.ityp == 5) {
    // The fits want the squared energy s; for a nucleon target at high energy it is close to 2 m
    // t, taken here as 2 t.
    if (j == 20) return ppcrse(2.0 * t, -1);
    if (j == 21) return ppelse(2.0 * t, -1);
    if (j == 7) return ppcrse(2.0 * t, +1);
  }
  if (pair_class.ibfst == 2) {
    if (j == 7 || j == 9) return ppcrse(2.0 * t, +1);
    if (j == 8 || j == 10) return ppelse(2.0 * t, +1);
  }
  return tb.sigma(30, j) * log_rise(t, tb.tgrid(30, g));
}

// Any ks other than -1 counts as +1. The odd term is negative, so it lowers the +1 total and
// raises the -1 total: at x = 293.46 they are about 38.6 and 41.6 mb. Each call also overwrites
// oddterm and rhofit in ppfit_state.
double ppcrse(const double& x, const int32_t& ks) {
  const double l = std::log(x / w(293.46f));
  const double odd = -w(40.51f) * std::cos(w(0.235f) * pi) * std::pow(x, -w(0.53f));
  ppfit_state.oddterm = odd;
  const double s = ks == -1 ? -1.0 : 1.0;
  const double sigma = w(41.3f) + w(0.62f) * (l * l - pi * pi / 4.0) +
                       w(8.4f) * std::sin(pi / 4.0) * std::pow(x, -0.5) + s * odd;
  ppfit_state.rhofit = (w(0.62f) * pi * l - w(8.4f) * std::cos(pi / 4.0) * std::pow(x, -0.5) -
                        s * w(40.51f) * std::sin(w(0.235f) * pi) * std::pow(x, -w(0.53f))) /
                       sigma;
  return sigma;
}

double ppelse(const double& x, const int32_t& ks) {
  const double l = std::log(x);
  const double bplus = w(10.9f) - w(0.08f) * l + w(0.043f) * l * l;
  const double bx = w(23.27f) + w(0.93f) * l;
  // Each rhofit must be copied before the next ppcrse call replaces it. On return ppfit_state
  // holds the +1 values, whatever ks was.
  const double sminus = ppcrse(x, -1);
  const double rminus = ppfit_state.rhofit;
  const double splus = ppcrse(x, +1);
  const double rplus = ppfit_state.rhofit;
  // The slope moves from bplus towards bx by the relative difference of the two totals, so it
  // approaches bplus as they converge at high energy.
  const double b = bplus + (sminus - splus) / (sminus + splus) * (bx - bplus);
  double num;
  if (ks == -1) {
    num = sminus * sminus * (1.0 + rminus * rminus);
    ppfit_state.sigsave = sminus;
  } else if (ks == 1) {
    // The antiproton total with the proton rho, as the fit is used.
    num = sminus * sminus * (1.0 + rplus * rplus);
    ppfit_state.sigsave = sminus;
  } else {
    // For other values of ks the total saved by an earlier call with -1 or +1 is reused, without a
    // rho term.
    num = ppfit_state.sigsave * ppfit_state.sigsave;
  }
  // Optical-theorem form, total squared over 16 pi times the slope; 0.389 converts between mb and
  // GeV^-2.
  return num / (16.0 * pi * b * w(0.389f));
}

// Reduces the pair to a first hadron l1 on a proton or neutron l2, then derives the class from
// charge and strangeness sums. The sign c is 0 for a first meson, 1 for baryon on baryon and -1
// for an antibaryon; ibfst stores it as c + 1.
void smark(const int32_t& k1, const int32_t& k2) {
  const int32_t b1 = baryon_number(k1), b2 = baryon_number(k2);
  int32_t l1 = k1, l2 = k2, c = 0;
  if (b1 == 0 && b2 == 0) {
    l2 = hcode::proton;
  } else if (b1 == 0 && b2 == 1) {
    l2 = k2 == hcode::neutron ? hcode::neutron : hcode::proton;
  } else if (b1 == 0 && b2 == -1) {
    // Charge conjugation turns the antibaryon target into a baryon, so the meson must be
    // conjugated too. Its sign flips only if its two quark digits differ: 121 becomes -121, while
    // 111 stays.
    if (k1 / 100 != (k1 % 100) / 10) l1 = -k1;
    l2 = std::abs(k2) == hcode::neutron ? hcode::neutron : hcode::proton;
  } else if (b2 == 0) {
    l2 = hcode::proton;
    c = k1 > 0 ? 1 : -1;
  } else if (b1 == -1 && b2 == -1) {
    l1 = -k1;
    l2 = -k2;
    // After conjugating both, the nucleon has to stand second; if neither is a nucleon, a proton
    // replaces the second.
    if (!is_nucleon_code(std::abs(k2))) {
      if (is_nucleon_code(std::abs(k1)))
        std::swap(l1, l2);
      else
        l2 = hcode::proton;
    }
    c = 1;
  } else {
    l2 = k2 == hcode::neutron ? hcode::neutron : hcode::proton;
    c = k1 > 0 ? 1 : -1;
  }
  auto& pc = pair_class;
  pc.ibfst = c + 1;
  // The factor 1.01 protects the truncation: a charge held as 0.9999 still gives 1, and 2 gives
  // 2.02 and so 2.
  const int32_t q1 = fort::int_(w(1.01f) * charge(l1));
  pc.iqsum = q1 + fort::int_(w(1.01f) * charge(l2));
  pc.issum = is(l1) + is(l2);
  const int32_t q = pc.iqsum, s = pc.issum;
  if (c == -1) {
    pc.ityp = 5;
  } else if (c == 0) {
    // For a nonstrange meson, charge +1 on a proton sums to 2 and is type 1, charge -1 on a proton
    // sums to 0 and is type 2, and a neutral meson is type 3.
    if (s == 0)
      pc.ityp = (q != 0 && q != 1) ? 1 : (q1 != 0 ? 2 : 3);
    else if (s == 1)
      pc.ityp = q1 == 1 ? 1 : 3;
    else if (q == 0)
      pc.ityp = 2;
    else if (l1 == -230 || l1 == -231 || q == -1)
      pc.ityp = 4;
    else
      pc.ityp = 3;
  } else {
    if (s == 0) {
      // Two nucleons are type 2 only as proton with neutron; equal nucleons sum to 0 or 2 and are
      // type 1.
      if (is_nucleon_code(l1))
        pc.ityp = q == 1 ? 2 : 1;
      else if (q == -1 || q == 3)
        pc.ityp = 1;
      else if (q == 1)
        pc.ityp = 3;
      else
        pc.ityp = 2;
    } else if (s <= -3) {
      pc.ityp = 1;
    } else if (s == -2) {
      pc.ityp = q == -1 ? 2 : 1;
    } else if (q == 0 || q == 1) {
      pc.ityp = q1 != 0 ? 2 : 3;
    } else {
      pc.ityp = 1;
    }
  }
}

double appcri(const double& t, const int32_t& icode) {
  switch (icode) {
    case 1:
      return sig(t, 20);
    case 2:
      return sig(t, 21);
    case 3:
      return 0.0;
    default:
      // Annihilation is the antinucleon total less the nucleon total of row 7, floored at zero.
      // Below 0.9 GeV it is a power of the lab momentum; at t = 0.02 that momentum is 0.195 and
      // the formula gives about 164, near the flat 162 used below.
      if (t >= w(0.9f)) return std::fmax(sig(t, 20) - sig(t, 7), 0.0);
      if (t >= w(0.02f)) return w(61.6f) / std::pow(std::sqrt((w(1.88f) + t) * t), w(0.6f));
      return 162.0;
  }
}

// Scales nucleon rows by the strangeness factor of the pair: rows 7 and 8 for type 1, 9 and 10 for
// type 2, and their mean otherwise. Codes 3 and 4 give zero.
double sbcri(const double& t, const int32_t& icode) {
  const int32_t s = pair_class.issum;
  const double g = s >= -1 ? hyperon_factor[0] : (s == -2 ? hyperon_factor[1] : hyperon_factor[2]);
  if (icode >= 3) return 0.0;
  if (pair_class.ityp <= 1) return sig(t, icode + 6) * g;
  if (pair_class.ityp == 2) return sig(t, icode + 8) * g;
  return 0.5 * (sig(t, icode + 6) + sig(t, icode + 8)) * g;
}

namespace {
double meson_average(const double& t, int32_t icode) {
  switch (icode) {
    case 1:
      return 0.5 * (sig(t, 1) + sig(t, 3));
    case 2:
      // Isospin relation for a neutral pion: half of the two charged elastic values less the
      // charge exchange, so 10, 6 and 4 mb give 6 mb.
      return 0.5 * (sig(t, 2) + sig(t, 4) - sig(t, 5));
    case 3:
      return sig(t, 5);
    default:
      return sig(t, 6);
  }
}
}  // namespace

double sficri(const double& t, const int32_t& icode) {
  return meson_average(t, icode) * phi_factor;
}

double scrik(const double& t, const int32_t& icode) {
  // Lab momentum of the kaon; 0.994 is twice its mass of 0.497 GeV. The low-energy branches run in
  // p, the high-energy polynomials in t.
  const double p = std::sqrt(t * t + w(0.994f) * t);
  if (icode == 4) return 0.0;
  const bool high = t >= 20.0;
  if (high && icode == 3) return 0.0;
  // The polynomials are frozen at 49.5 GeV and multiplied by the logarithmic rise beyond it, which
  // keeps the curve continuous there.
  const double tc = high ? std::fmin(t, w(49.5f)) : t;
  const double rise = t > w(49.5f) ? log_rise(t, w(49.5f)) : 1.0;
  const int32_t c = pair_class.ityp;
  if (icode == 3) {
    if (c == 3) return w(0.9487f) - w(0.176f) * t + w(0.0084f) * t * t;
    if (c == 2) return w(0.23f) - w(0.022f) * t + w(0.00053f) * t * t;
    return 0.0;
  }
  const bool total = icode == 1;
  if (c == 1 || c == 3) {
    // At p = 0.8 the total 15 + 13 - 15 and the elastic 23.4 / 1.8 both come to 13, matching the
    // flat value. The branch also keeps p away from the pole at 0.3.
    if (p < w(0.8f)) return 13.0;
    if (p < 10.0)
      return total ? 15.0 + w(23.4f) / (p + 1.0) - w(7.5f) / (p - w(0.3f)) : w(23.4f) / (p + 1.0);
    if (!total) return (w(3.77f) - w(0.047f) * tc + w(0.00035f) * tc * tc) * rise;
    if (c == 1) return (w(17.042f) + w(0.0188f) * tc + w(0.000093f) * tc * tc) * rise;
    return (w(17.49f) + w(0.0192f) * tc + w(0.000039f) * tc * tc) * rise;
  }
  // The flat 60 equals 15 / p at p = 0.25, so the elastic value joins it without a step.
  if (p < w(0.25f)) return 60.0;
  if (total) {
    if (p < w(0.8f)) return (c == 2 ? 28.0 : 15.0) / p;
    if (p < 4.0) return 9.0 + 15.0 / p + 13.0 / std::sqrt(p) - w(1.2f) / (p - w(0.6f));
    if (c == 2) return (w(23.97f) - w(0.179f) * tc + w(0.0022f) * tc * tc) * rise;
    return (w(21.53f) - w(0.114f) * tc + w(0.0014f) * tc * tc) * rise;
  }
  if (p < 4.0) return 15.0 / p;
  if (c == 2) return (w(4.45f) - w(0.103f) * tc + w(0.0012f) * tc * tc) * rise;
  const float* k = kaon_class4_elastic;
  return (w(k[0]) + w(k[1]) * tc + w(k[2]) * tc * tc) * rise;
}

// Reads the class left by smark, not kk, for most choices; kk(1) only tells strange from
// nonstrange and singles out the phi. Call smark on the same pair immediately before.
double sigmat(const double& t, const int32_t& icode, const farray<int32_t, 2>& kk) {
  const auto& pc = pair_class;
  if (pc.ityp == 5) return appcri(t, icode);
  if (is(kk(1)) != 0) return pc.ibfst <= 1 ? scrik(t, icode) : sbcri(t, icode);
  if (pc.ibfst <= 1) {
    if (pc.ityp == 1) {
      switch (icode) {
        case 1:
          return sig(t, 1);
        case 2:
          return sig(t, 2);
        case 3:
          return 0.0;
        default:
          return sig(t, 6);
      }
    }
    // Rows 3 to 6 hold total, elastic, charge exchange and annihilation in the order of icode.
    if (pc.ityp == 2) return sig(t, icode + 2);
    if (std::abs(kk(1)) == 331) return sficri(t, icode);
    return meson_average(t, icode);
  }
  if (icode >= 3) return 0.0;
  if (pc.ityp == 1) return sig(t, icode + 6);
  return sig(t, icode + 8);
}

double cross(const double& p, const int32_t& id, const int32_t& j) {
  const int32_t k = id + 4 * (j - 1);
  const auto& tb = hadron_xs_tables;
  // Above 9.7, the midpoint of bin 49, the last row is returned unchanged.
  if (p > w(9.7f)) return tb.sdgr(50, k);
  for (int i = 1; i <= 49; ++i) {
    const double mid = w(0.2f) * i - w(0.1f);
    if (p > mid) continue;
    if (p == mid || i == 1) return tb.sdgr(i, k);
    for (int m = 1; m <= 3; ++m) {
      interp_points.xint(m) = w(0.2f) * (i - 3 + m);
      interp_points.yint(m) = tb.sdgr(i - 2 + m, k);
    }
    return sinter(p);
  }
  return tb.sdgr(50, k);
}

namespace {
// Fraction of the Delta mass distribution open at the Delta mass m.
double open_fraction(double m) {
  // At m = 1.232 the arctangent vanishes and the fraction is 1.1786 / pi, about 0.375. Towards low
  // masses it turns negative, which crndnn treats as closed.
  return (std::atan((m * m - 1.5178239345550537) / (w(1.232f) * gdm(m))) + 1.1785552286376573) *
         w(0.31830987f);
}
// Delta energy squared in the centre of mass less its mass squared, 1.51. The result is negative
// below the Delta N threshold.
double delta_n_momentum2(double s) {
  return (s + w(0.63f)) * (s + w(0.63f)) / (4.0 * s) - w(1.51f);
}
}  // namespace

// Detailed balance: the N N entry of cross is scaled by the ratio of squared momenta and divided
// by the open fraction and g. At s = 5, tnn is 0.780, pnn 1.440, bnn 0.37 and a about 0.075.
double crndnn(const double& s, const int32_t& iq) {
  const double tnn = (s - w(3.5344f)) / w(1.88f);
  const double pnn = std::sqrt(std::fabs((w(1.88f) + tnn) * tnn));
  const double a = delta_n_momentum2(s);
  const double bnn = 0.25 * s - w(0.88f);
  const double n = open_fraction(std::sqrt(s) - w(nucleon_mass_rounded_gev_single));
  if (n <= 0.0) return 0.0;  // no Delta mass open: nothing to absorb
  // The squared Delta N momentum a vanishes near sqrt(s) = 2.17 GeV, and the open fraction n
  // a little lower; the detailed-balance denominator a n is held at its value where the Delta N
  // momentum is 0.1 GeV/c, so the cross section stays finite across both zeros.
  static const double floor_an = [] {
    // Setting a to 0.01 gives a quadratic in s with b = 4.82; its larger root is about 4.736, or
    // 2.176 GeV in sqrt(s). Computed once, on the first call that gets here.
    const double b = 4.0 * w(1.51f) + 4.0 * 0.01 - 2.0 * w(0.63f);  // a = 0.01 (GeV/c)^2
    const double s0 = 0.5 * (b + std::sqrt(b * b - 4.0 * w(0.63f) * w(0.63f)));
    return 0.01 * open_fraction(std::sqrt(s0) - w(nucleon_mass_rounded_gev_single));
  }();
  const double g = iq == 1 ? 2.0 : 4.0;
  return std::fmax(cross(pnn, 1, 5) * bnn / (g * std::fmax(a * n, floor_an)), 0.0);
}

namespace {

// The reaction code of sigmat and the preset cross section (mb) of kind k (0 elastic, 1 total,
// 2 charge exchange, 3 annihilation) for a first hadron of baryon number b1.
void kind_preset(int32_t k, int32_t b1, int32_t& code, double& preset) {
  switch (k) {
    case 0:
      code = 2;
      // The meson presets are the baryon ones times 0.6667.
      preset = b1 == 0 ? w(4.6669f) : 7.0;
      break;
    case 1:
      code = 1;
      preset = b1 == 0 ? w(26.0013f) : 39.0;
      break;
    case 2:
      code = 3;
      preset = 0.0;
      break;
    default:
      code = 4;
      preset = 0.0;
      break;
  }
}

}  // namespace

void crosec(const int32_t& kind, const int32_t& ik1, const int32_t& ik2, const double& px1,
            const double& py1, const double& pz1, const double& am1, const double& px2,
            const double& py2, const double& pz2, const double& am2, double& sig_out,
            const int32_t& iopt) {
  int32_t k1 = ik1, k2 = ik2;
  double p1[3] = {px1, py1, pz1}, p2[3] = {px2, py2, pz2};
  double m1 = am1, m2 = am2;
  {
    const int32_t b1 = baryon_number(k1), b2 = baryon_number(k2);
    // After the swap a baryon stands second against a meson, a nucleon second against another
    // baryon, and an antibaryon first against a baryon. Masses and momenta must move with the
    // codes.
    if ((is_nucleon_code(k1) && !is_nucleon_code(k2)) || (b1 == 1 && b2 != 1) ||
        (b1 == -1 && b2 == 0)) {
      std::swap(k1, k2);
      std::swap(m1, m2);
      for (int i = 0; i < 3; ++i) std::swap(p1[i], p2[i]);
    }
  }
  const int32_t b1 = baryon_number(k1), b2 = baryon_number(k2);
  const int32_t s1 = is(k1), s2 = is(k2);
  sig_out = 0.0;
  const bool bbar = b1 * b2 < 0;
  if (kind == 3 && !bbar) return;
  const double r = s1 == 0
                       ? (b1 != 0 ? w(nucleon_mass_939_gev_single) : w(pion_mass_139_gev_single))
                       : (b1 != 0 ? w(lambda_mass_gev_single) : w(kaon_mass_497_gev_single));
  // Each unit of strangeness on the second hadron costs a factor 0.81, so two units give 0.656;
  // baryon-antibaryon pairs count both hadrons.
  double f = b2 != 0 ? 1.0 : w(0.667f);
  if (!bbar && s2 != 0) f *= std::pow(hyperon_factor[0], std::abs(s2));
  if (bbar) f *= std::pow(hyperon_factor[0], std::abs(s1) + std::abs(s2));
  const double e1 = std::sqrt(p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2] + m1 * m1);
  const double e2 = std::sqrt(p2[0] * p2[0] + p2[1] * p2[1] + p2[2] * p2[2] + m2 * m2);
  const double s =
      m1 * m1 + m2 * m2 + 2.0 * e1 * e2 - 2.0 * (p1[0] * p2[0] + p1[1] * p2[1] + p1[2] * p2[2]);
  const double wcm = std::sqrt(s);
  // Tracks which kind is really being answered: near threshold a request for the total is switched
  // to elastic, and the corrections at the end must not apply then.
  int32_t counts_as = kind;
  int32_t code = 0;
  double preset = 0.0;
  auto presets = [&](int32_t k) {
    counts_as = k;
    kind_preset(k, b1, code, preset);
  };
  presets(kind);
  if (b1 == 0 && b2 == 0) {
    const double tp = (s - m1 * m1 - m2 * m2) / (2.0 * m2) - m1;
    if (tp <= w(1e-4f)) return;
    if (wcm - m1 - m2 < w(0.2f) || kind == 0) presets(0);
    sig_out = preset * f;
    if (m1 < w(0.141f) && m2 < w(0.141f)) {
      if (wcm - w(pion_mass_139_gev_single) - w(nucleon_mass_939_gev_single) < 1.0 &&
          (kind == 0 || kind == 1))
        sig_out = 30.0;
      return;
    }
    // Other meson pairs keep the preset; the total-minus-elastic option leaves it unchanged.
    return;
  }
  // Lab kinetic energy on a nucleon at the same s, using the reference mass r instead of the real
  // one so that it fits the table grids. With 0.939 for both masses, s = 10 gives about 3.45 GeV.
  double t = (s - r * r - w(nucleon_mass_939_gev_single) * w(nucleon_mass_939_gev_single)) /
                 w(two_nucleon_mass_939_gev_single) -
             r;
  farray<int32_t, 2> pair;
  pair(1) = k1;
  pair(2) = k2;
  if (t <= w(1e-4f)) {
    if (!bbar) return;
    // Barely above threshold only the total and annihilation kinds of a baryon-antibaryon pair
    // stay open.
    if (t < w(1e-4f) && (code == 2 || code == 3)) return;
    pair(1) = -hcode::proton;
    pair(2) = hcode::proton;
    sig_out = preset;
  } else if (wcm - r - w(nucleon_mass_939_gev_single) < w(0.2f) && !bbar) {
    presets(0);
    sig_out = preset;
  } else {
    if (bbar) {
      pair(1) = -hcode::proton;
      pair(2) = hcode::proton;
    }
    sig_out = preset;
  }
  if (b1 >= 0 && b2 == 1 && m2 > w(0.96f)) {
    sig_out = preset * f;
  } else {
    smark(pair(1), pair(2));
    if (pair(1) == -hcode::proton && pair(2) == hcode::proton) {
      sig_out = sigmat(t, code, pair) * f;
    } else if (iopt == 2) {
      sig_out = preset * f;
    } else {
      sig_out = sigmat(t, code, pair);
      if (counts_as == 1 && wcm <= 3.0 && (k1 == 2221 || k1 == 1221 || k1 == 1111 || k1 == 1121)) {
        const int32_t q = fort::int_(w(1.001f) * charge(k1)) + fort::int_(w(1.001f) * charge(k2));
        // Two nucleons carry charge 0, 1 or 2, so a pair of charge -1 or 3 has no absorption
        // channel and keeps its table value.
        if (q != -1 && q != 3) {
          const double p = std::sqrt((2.0 * m2 + t) * t);
          // Replaces the N N inelastic entry by the Delta absorption at the same s.
          sig_out = sig_out - cross(p, 1, 5) + crndnn(s, q);
        }
      }
      sig_out *= f;
    }
  }
  if (bbar && t < w(0.02f)) t = w(0.02f);
  // Option 1 asks for the inelastic part, total less elastic; it is skipped when the answer
  // already became elastic.
  if (iopt == 1 && counts_as == 1) sig_out -= sigmat(t, 2, pair) * f;
}

// Zero up to 2.015 GeV, then a rise towards 20 mb: sqrt(s) = 2.215 gives x = 0.2 and 0.8 / 0.055 =
// 14.5 mb. The local w hides the helper w.
double crnndn(const double& s) {
  const double w = std::sqrt(s);
  if (w <= 2.015) return 0.0;
  const double x = w - 2.015;
  return 20.0 * x * x / (x * x + 0.015);
}

// The result overflows to infinity from n = 171.
double rnfac(const int32_t& n) {
  double f = 1.0;
  for (int32_t i = 2; i <= n; ++i) f *= static_cast<double>(static_cast<float>(i));
  return f;
}

// Twelve terms suffice for moderate x: at x = 1 the sum is about 0.7966 and the first omitted term
// about 1e-11.
double funit(const double& x) {
  double sum = 1.0;
  for (int32_t i = 2; i <= 12; ++i) sum += std::pow(-x, i - 1) / (i * rnfac(i));
  return sum;
}

}  // namespace kv
