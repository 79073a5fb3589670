// Hadron-nucleon cross sections of the cascade (tabulated curves with quadratic interpolation and
// built channels) and the parametrised strangeness and eta production cross sections.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "hadron/hadron_cross_sections.hpp"
#include "reaction/cascade.hpp"
#include "reaction/cascade_tables.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Grid of each curve: 1..4 grid 1, 5..10 grid 2, 11..19 grid 3, 20..23 grid 4, 24..37 grid 5.
int grid_of(int c) {
  if (c <= 4) return 1;
  if (c <= 10) return 2;
  if (c <= 19) return 3;
  if (c <= 23) return 4;
  return 5;
}

// Curves 8, 9 and 11 to 19 of the cascade are curves 1, 2 and 11 to 19 of the hadron-nucleon
// tables (0: the cascade's own); own_curve is the row of each other curve in cascade_sigma.
constexpr int8_t hadron_curve[37] = {0,  0,  0,  0,  0,  0,  0, 1, 2, 0, 11, 12, 13,
                                     14, 15, 16, 17, 18, 19, 0, 0, 0, 0, 0,  0,  0,
                                     0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0};
constexpr int8_t own_curve[37] = {0,  1,  2,  3,  4,  5,  6,  -1, -1, 7,  -1, -1, -1,
                                  -1, -1, -1, -1, -1, -1, 8,  9,  10, 11, 12, 13, 14,
                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// Node i of grid g: grids 1 to 3 are the hadron tables', 4 and 5 the cascade's own. Both hold
// the same single-precision values widened.
double node(int g, int i) {
  // i counts from 1 on each grid; only the cascade's own arrays need the shift to zero-based
  // indices, and their first row belongs to grid 4.
  return g <= 3 ? hadron_xs_tables.tgrid(i, g) : sp(cascade_egrid[g - 4][i - 1]);
}
double value(int c, int i) {
  // hadron_curve must be tested first: own_curve holds -1 exactly where hadron_curve is nonzero,
  // so reading it for such a curve would index before the array.
  const int h = hadron_curve[c - 1];
  return h != 0 ? hadron_xs_tables.sigma(i, h) : sp(cascade_sigma[own_curve[c - 1]][i - 1]);
}

// Lagrange form of the parabola through three points. The three abscissae must be distinct, since
// each pair's difference appears in a denominator.
double parabola(double x1, double y1, double x2, double y2, double x3, double y3, double x) {
  return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// Column of each tabulated channel code, in column order.
constexpr int column_codes[37] = {210,   211,   220,   221,   120,  121,   122,  110,  111,  123,
                                  214,   215,   224,   225,   114,  115,   126,  124,  125,  510,
                                  511,   410,   411,   514,   515,  516,   1110, 1111, 1120, 1121,
                                  -1110, -1111, -1120, -1121, 1122, -1112, -1122};

int column_of(int code) {
  // The codes in ascending order with their columns (no code is in two): every cross section of
  // the cascade's collisions looks its channel up.
  struct coded_column {
    // column counts from 1, which leaves 0 free to mean that the code has no tabulated curve.
    int code, column;
  };
  // Built and sorted once, on the first call. The order of column_codes itself fixes the curve
  // numbers, so it must not be sorted in place.
  static const auto by_code = [] {
    std::array<coded_column, std::size(column_codes)> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = {column_codes[c], static_cast<int>(c) + 1};
    std::sort(t.begin(), t.end(),
              [](const coded_column& a, const coded_column& b) { return a.code < b.code; });
    return t;
  }();
  // lower_bound gives the first code not below the wanted one, so equality still has to be
  // checked: 112 lands on 114 and yields 0, while 210 yields column 1.
  const auto at = std::lower_bound(by_code.begin(), by_code.end(), code,
                                   [](const coded_column& r, int c) { return r.code < c; });
  return at != by_code.end() && at->code == code ? at->column : 0;
}

// Built channels from the tabulated curves at x.
bool built(int code, double x, double& v) {
  // The curves are summed here by column number, not by channel code: column 15 is code 114 and
  // column 18 is code 124. Reordering column_codes would silently change every sum below.
  const auto q = [x](int c) { return qintg(x, c); };
  switch (code) {
    case 112:
      v = 0.0;
      return true;
    case 113:
      v = q(10);
      return true;
    case 116:
      v = 0.0;
      return true;
    case 117:
      v = q(15) + q(16);
      return true;
    case 127:
      v = q(18) + q(19) + q(17);
      return true;
    case 130:
      v = (q(8) + q(5)) * 0.5;
      return true;
    case 131:
      v = (q(9) + q(6) - q(7)) * 0.5;
      return true;
    case 132:
      v = q(7);
      return true;
    case 133:
      v = q(10) * 0.5;
      return true;
    case 134:
      // Codes 134 to 137 are half the sum of the matching 11x and 12x channels. Here columns 15
      // and 18 are codes 114 and 124, and 137 equals 134 + 135 + 136.
      v = (q(15) + q(18)) * 0.5;
      return true;
    case 135:
      v = (q(16) + q(19)) * 0.5;
      return true;
    case 136:
      v = q(17) * 0.5;
      return true;
    case 137:
      v = (q(15) + q(16) + q(18) + q(19) + q(17)) * 0.5;
      return true;
    case 212:
    case 213:
    case 216:
    case 222:
    case 223:
      v = 0.0;
      return true;
    case 217:
      v = q(11) + q(12);
      return true;
    case 226:
      v = q(14);
      return true;
    case 227:
      // The total of 224, 225 and 226: column 13 is 224, column 14 is 225, and 226 is built from
      // column 14 as well, hence the factor 2.
      v = q(13) + 2.0 * q(14);
      return true;
    default:
      return false;
  }
}

// Delta-nucleon channels from NN curves at the energy with the same excess over threshold.
bool delta_nucleon(int code, double t, double& v) {
  const bool known = (code >= 230 && code <= 233) || (code >= 240 && code <= 243) ||
                     (code >= 250 && code <= 253) || (code >= 260 && code <= 263);
  if (!known) return false;
  // Squared total energy of the pair for kinetic energy t on a nucleon at rest. 4.717584 is 2.172
  // squared, so the pair starts at 2.172 when t is 0.
  const double s = sp(two_nucleon_mass_rounded_gev_single) * t + sp(4.717584f);
  // Swaps the Delta mass for a nucleon mass while keeping the excess energy. The next step inverts
  // s = 4m^2 + 2mT to get the kinetic energy at which two nucleons have total energy w.
  const double w = std::sqrt(s) + nucleon_mass_rounded_gev_widened - sp(1.232f);
  const double tnn =
      w * w / sp(two_nucleon_mass_rounded_gev_single) - sp(two_nucleon_mass_rounded_gev_single);
  const double h2 = std::pow(s + sp(nucleon_mass_rounded_gev_squared_single) - sp(1.517824f), 2);
  // Half the ratio of the squared centre-of-mass momenta, two nucleons over Delta and nucleon, as
  // in detailed balance. Only codes 233, 243 and 253 use it.
  const double f = (0.25 * s - sp(nucleon_mass_rounded_gev_squared_single)) * 0.5 /
                   (h2 / (4.0 * s) - sp(nucleon_mass_rounded_gev_squared_single));
  const auto c = [tnn](int col) { return qintg(tnn, col); };
  switch (code) {
    case 230:
    case 240:
      v = c(3);
      break;
    case 231:
    case 232:
    case 241:
    case 242:
      // Curve 4 is shared equally by two channels, so 231 and 232 together restore it, as do 241
      // and 242.
      v = c(4) * 0.5;
      break;
    case 233:
      v = c(12) * 0.5 * f;
      break;
    case 243:
      v = (c(12) * 0.5 + c(11)) * f;
      break;
    case 250:
    case 260:
      v = c(1);
      break;
    case 251:
    case 252:
    case 261:
      v = c(2) * 0.5;
      break;
    case 253:
      v = (c(14) * 0.5 + c(13) * 0.5) * f;
      break;
    default:
      v = 0.0;
  }
  return true;
}

}  // namespace

double qintg(const double& x, const int32_t& c) {
  const int g = grid_of(c);
  // Above the last node the curve keeps its final value times a slowly rising log-squared factor.
  // Dividing by the factor at node 30 makes it 1 there, so the curve has no jump.
  if (x > node(g, 30)) {
    const auto l = [](double y) {
      const double v = std::log(sp(1.13f) * y);
      return 1.0 + sp(0.0102f) * v * v;
    };
    return value(c, 30) * l(x) / l(node(g, 30));
  }
  // i ends at the first node not below x. The search cannot run past node 30, because larger x has
  // already returned.
  int i = 1;
  while (x > node(g, i)) ++i;
  if (x == node(g, i)) return value(c, i);
  // Below the first node a curve is zero, except on grid 4 (curves 20 to 23), where an added point
  // of 300 at 0.005 carries the parabola to lower x.
  if (i == 1) {
    if (g != 4) return 0.0;
    return parabola(sp(0.005f), 300.0, node(4, 1), value(c, 1), node(4, 2), value(c, 2), x);
  }
  // Centres the three nodes on i, but keeps the last one inside the table: i = 29 and i = 30 both
  // use nodes 28, 29 and 30.
  const int k = i <= 28 ? i : 29;
  return parabola(node(g, k - 1), value(c, k - 1), node(g, k), value(c, k), node(g, k + 1),
                  value(c, k + 1), x);
}

double sigmag(const int32_t& sid, const int32_t& sst, const int32_t& sbar, const int32_t& cls,
              const int32_t& k, const double& x) {
  // Packs the arguments into one decimal code whose sign is that of sst. For example, sst = -1,
  // sbar = 1, cls = 2, k = 1 gives -1121, which is column 34.
  int code = 10000 * sid + 1000 * std::abs(sst) + 100 * sbar + 10 * cls + k;
  if (sst < 0) code = -code;
  // Tabulated curves come first, then the sums of curves, then the Delta channels. A code that
  // none of them knows has cross section 0, so a mistyped channel raises no error.
  if (const int c = column_of(code); c != 0) return qintg(x, c);
  double v = 0.0;
  if (built(code, x, v)) return v;
  if (delta_nucleon(code, x, v)) return v;
  return 0.0;
}

double croseg(const int32_t& sid, const int32_t& sst, const int32_t& sbar, const int32_t& cls,
              const int32_t& k, const double& t, const double& m1, const int32_t& res1) {
  // Only pairs without strangeness or a resonance read their curves directly at t. The others are
  // first mapped to an equivalent energy below.
  if (sst == 0 && res1 == 0) return std::fmax(0.0, sigmag(sid, sst, sbar, cls, k, t));
  // Total centre-of-mass energy of a projectile of mass m1 and kinetic energy t on a nucleon at
  // rest.
  const double w =
      std::sqrt((m1 + nucleon_mass_rounded_gev_widened) * (m1 + nucleon_mass_rounded_gev_widened) +
                sp(two_nucleon_mass_rounded_gev_single) * t);
  // w - m1 takes out the projectile mass, and adding another mass gives the energy of a substitute
  // pair with the same excess over threshold. tnn, tpi and tk are the kinetic energies of a
  // nucleon, a pion and a particle of mass 0.492 at that energy.
  const double tnn = (std::pow(nucleon_mass_rounded_gev_widened + w - m1, 2) -
                      sp(two_nucleon_mass_rounded_gev_squared_single)) /
                     sp(two_nucleon_mass_rounded_gev_single);
  const double tpi = (std::pow(pion_mass_rounded_gev_widened + w - m1, 2) - sp(1.1664f)) /
                     sp(two_nucleon_mass_rounded_gev_single);
  const double tk =
      (std::pow(sp(0.492f) + w - m1, 2) - sp(2.050624f)) / sp(two_nucleon_mass_rounded_gev_single);
  // The curves with strangeness are read at momentum rather than kinetic energy: p^2 = T(T + 2m),
  // with 0.984 = 2 * 0.492. The clamp keeps a tk rounded just below zero out of the root.
  const double pk = std::sqrt(std::fmax(0.0, (sp(0.984f) + tk) * tk));
  double v = 0.0;
  if (sst != 0 && sbar == 1) {
    // Here the momentum is the projectile's own, from m1 and t, with no substitute mass.
    v = sigmag(sid, sst, sbar, cls, k, std::sqrt((2.0 * m1 + t) * t));
  } else if (sst != 0 && ((sbar != 1 && res1 == 0) || sbar == 2)) {
    // The curve offsets below are valid for k = 0 and 1 only; a larger k would run into the curves
    // of other channels.
    if (k > 1) return 0.0;
    const auto c = [](int col, double x) { return qintg(x, col); };
    // Each estimate adds a strange-meson curve and a nucleon curve and subtracts a pion curve,
    // each at its own equivalent energy. For k = 0, e uses columns 33, 3 and 5 (codes -1120, 220
    // and 120).
    const double e = c(33 + k, pk) + c(3 + k, tnn) - c(5 + k, tpi);
    const double f = c(31 + k, pk) + c(1 + k, tnn) - c(8 + k, tpi);
    const double np = c(3 + k, tnn), pp = c(1 + k, tnn);
    if (sst == -1) {
      // The nucleon terms cancel in number here. For sst = -2 and -3 the estimate is doubled or
      // tripled and one or two nucleon curves are taken off, so the net weight stays at one. A cls
      // outside the row gives 0.
      const double row[6] = {e + pp - np, e + np - pp, e, f + np - pp, f + pp - np, f};
      v = cls >= 1 && cls <= 6 ? row[cls - 1] : 0.0;
    } else if (sst == -2) {
      const double row[4] = {2 * e - pp, 2 * e - np, 2 * f - np, 2 * f - pp};
      v = cls >= 1 && cls <= 4 ? row[cls - 1] : 0.0;
    } else if (sst == -3) {
      v = cls == 1 ? 3 * e - pp - np : cls == 2 ? 3 * f - pp - np : 0.0;
    }
  } else if (sst != 0) {
    v = sigmag(sid, sst, sbar, cls, k, pk);
  } else if (sbar == 2) {
    // t is passed unshifted because the Delta-nucleon branch of sigmag makes its own shift to
    // equal excess energy; shifting here too would count it twice.
    v = sigmag(sid, sst, sbar, cls, k, t);
  } else {
    v = k > 2 ? 0.0 : sigmag(sid, sst, sbar, cls, k, tpi);
  }
  // The combinations above subtract curves, so they can fall below zero.
  return std::fmax(0.0, v);
}

double far(const double& a, const double& b, const double& c, const double& d, const double& x) {
  // x is an energy above threshold, so the channel is closed at or below zero. The test also keeps
  // pow from a negative base with a fractional exponent, which would give NaN.
  if (x <= 0.0) return 0.0;
  return a * std::pow(x, b) * std::pow(c * c + x * x, d);
}

namespace {

struct far_group {
  // Scale, power of the rise from threshold, turnover energy and fall-off power. Well above c the
  // curve goes as x to the power b + 2d, which is about -1.95 for grp_b.
  double a, b, c, d;
};
constexpr far_group grp_b{0.565, 1.129, 0.662, -1.539};
constexpr far_group grp_c{0.183, 1.375, 0.13, -1.213};
constexpr far_group grp_d{0.098, 1.221, 0.15, -1.073};
constexpr far_group grp_e{0.112, 0.873, 0.457, -1.724};
constexpr far_group grp_eta{0.485, 0.643, 0.039, -0.649};

// Channels built on fa differ only in the scale a0, so a linear combination of them at one x is
// again the same curve with a combined scale.
double fa(double a0, double x) { return far(a0, 0.709, 3.432, -0.564, x); }
double fg(const far_group& g, double x) { return far(g.a, g.b, g.c, g.d, x); }

}  // namespace

double sig(const double& t, const int32_t& k) {
  // Energy above four different thresholds. Each group of channels must keep its own: x1 serves 1
  // to 4, x2 serves 5 to 14, xl serves 18, 19, 23 and 26, and xm the rest up to 28.
  const double x1 = t - sp(1.579f), x2 = t - sp(1.78f), xm = t - sp(0.888f), xl = t - sp(0.759f);
  switch (k) {
    case 2:
    case 3:
      return 5.0 * fa(0.132, x1);
    case 5:
    case 13:
    case 14:
      return fa(0.144, x2);
    case 6:
      return fa(0.062, x2);
    case 7:
    case 12:
      return fa(0.058, x2);
    case 8:
      // With one shape for all terms this is a single curve of scale 0.144/3 - 2 * 0.058 + 4 *
      // 0.062 = 0.18.
      return sp(0.3333333f) * fa(0.144, x2) - 2.0 * fa(0.058, x2) + 4.0 * fa(0.062, x2);
    case 9:
    case 10:
      return sp(1.3333333f) * fa(0.144, x2) - 7.0 * fa(0.058, x2) + 6.0 * fa(0.062, x2);
    case 11:
      return 9.0 * fa(0.144, x2) - 8.0 * fa(0.058, x2) + 9.0 * fa(0.062, x2);
    case 15:
    case 22:
      return fg(grp_b, xm);
    case 16:
    case 21:
      return fg(grp_e, xm);
    case 17:
    case 20:
    case 27:
      return fg(grp_d, xm);
    case 18:
    case 19:
      return fg(grp_c, xl);
    case 23:
    case 26:
      return 0.5 * fg(grp_c, xl);
    // This combination falls below zero above about 5.35 GeV; a cross section never does.
    case 24:
      return std::fmax(
          0.0, sp(0.6666667f) * (fg(grp_e, xm) + fg(grp_b, xm) / 3.0 - 0.5 * fg(grp_d, xm)));
    case 25:
    case 28:
      return 0.5 * (fg(grp_e, xm) + fg(grp_b, xm) - fg(grp_d, xm));
    default:
      // Channels 1 and 4 arrive here, but so does any number without a case, so a wrong channel
      // number gives a plausible value instead of zero.
      return fa(0.132, x1);
  }
}

namespace {

// Appends the channels of list l to ch, counting them in nch.
void add_channels(int32_t (&ch)[3], int32_t& nch, std::initializer_list<int32_t> l) {
  // There is no bounds check. ch holds three entries, which is enough because a call adds one list
  // and no list is longer than three.
  for (int32_t c : l) ch[nch++] = c;
}

// Channels of a pair whose baryon numbers do not add up to 1 (two baryons, two mesons), of
// total charge q, in class kd.
void two_baryon_channels(int kd, int q, int32_t (&ch)[3], int32_t& nch) {
  const auto set = [&](std::initializer_list<int32_t> l) { add_channels(ch, nch, l); };
  // Classes 1 and 2 together hold the same channels for each charge as classes 3 to 6 together:
  // for q = 1 both give 2, 3, 8, 9, 10 and 11. A channel moved in one grouping must stay present
  // in the other.
  switch (kd) {
    case 0:
    case 1:
      if (q == 0)
        set({13});
      else if (q == 1)
        set({2, 9, 11});
      else if (q == 2)
        set({1, 5, 7});
      break;
    case 2:
      if (q == 0)
        set({4, 14, 12});
      else if (q == 1)
        set({3, 8, 10});
      else if (q == 2)
        set({6});
      break;
    case 3:
      if (q == 0)
        set({4});
      else if (q == 1)
        set({2, 3});
      else if (q == 2)
        set({1});
      break;
    case 4:
      // The "0" of this kind at Q = 0 (and of kind 5 at Q = 2) is the value 0, not channel 0:
      // no final state of the class conserves that charge.
      if (q == 1)
        set({8});
      else if (q == 2)
        set({5, 6});
      break;
    case 5:
      if (q == 0)
        set({13, 14});
      else if (q == 1)
        set({11});
      break;
    case 6:
      if (q == 0)
        set({12});
      else if (q == 1)
        set({9, 10});
      else if (q == 2)
        set({7});
      break;
    default:
      break;
  }
}

// Channels of a meson of charge q1 on a baryon of charge q2 in class kd.
void meson_baryon_channels(int kd, int32_t q1, int32_t q2, int32_t (&ch)[3], int32_t& nch) {
  const auto set = [&](std::initializer_list<int32_t> l) { add_channels(ch, nch, l); };
  // The order of the charges matters: in class 1, (0, 1) gives channels 23 and 25 but (1, 0) gives
  // 17 and 18. The meson must therefore be the first particle.
  const auto is = [&](int a, int b) { return q1 == a && q2 == b; };
  // The same double grouping holds here for channels 15 to 28: classes 1 and 2 cover each of them
  // once, and so do classes 3 to 6.
  switch (kd) {
    case 0:
    case 1:
      if (is(-1, 1))
        set({21});
      else if (is(0, 0))
        set({27});
      else if (is(0, 1))
        set({23, 25});
      else if (is(1, 0))
        set({17, 18});
      else if (is(1, 1))
        set({15});
      break;
    case 2:
      if (is(-1, 0))
        set({22});
      else if (is(-1, 1))
        set({19, 20});
      else if (is(0, 0))
        set({28, 26});
      else if (is(0, 1))
        set({24});
      else if (is(1, 0))
        set({16});
      break;
    case 3:
      if (is(-1, 1))
        set({19});
      else if (is(0, 0))
        set({26});
      else if (is(0, 1))
        set({23});
      else if (is(1, 0))
        set({18});
      break;
    case 4:
      if (is(0, 1))
        set({24});
      else if (is(1, 0))
        set({16});
      else if (is(1, 1))
        set({15});
      break;
    case 5:
      if (is(-1, 0))
        set({22});
      else if (is(-1, 1))
        set({21});
      else if (is(0, 0))
        set({27});
      break;
    case 6:
      if (is(-1, 1))
        set({20});
      else if (is(0, 0))
        set({28});
      else if (is(0, 1))
        set({25});
      else if (is(1, 0))
        set({17});
      break;
    default:
      break;
  }
}

}  // namespace

int32_t sst_channels(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
                     const int32_t& kind, int32_t (&ch)[3]) {
  // Slots beyond the returned count stay at -1, so callers must loop over the count and not over
  // all three.
  ch[0] = ch[1] = ch[2] = -1;
  int32_t nch = 0;
  // A kind outside 0 to 7 is treated as 0, which has the same channels as 1. Kind 7 passes through
  // and matches no class, so it yields no channels.
  const int kd = (kind < 0 || kind > 7) ? 0 : kind;
  if (b1 + b2 != 1)
    two_baryon_channels(kd, q1 + q2, ch, nch);
  else
    meson_baryon_channels(kd, q1, q2, ch, nch);
  return nch;
}

double channel_sum_or_draw(const double (&s)[3], const int32_t& n, const int32_t& sample) {
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += s[i];
  // A random number is used only when there is a real choice, so calls that want the sum or have
  // one channel leave the random sequence untouched.
  if (sample != 1 || n == 1) return sum;
  // Picks a channel with probability proportional to its cross section, but returns that cross
  // section, not the channel number. With s = 1, 2, 3 and g = 2.5 the second is chosen and 2 is
  // returned.
  const double g = rndmd() * sum;
  if (s[0] >= g) return s[0];
  if (s[0] + s[1] >= g || n == 2) return s[1];
  return s[2];
}

double sst(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t, const int32_t& sample) {
  int32_t ch[3];
  const int32_t n = sst_channels(b1, b2, q1, q2, kind, ch);
  double s[3] = {0, 0, 0};
  // All channels are evaluated at the same t; those still below their threshold contribute 0.
  for (int i = 0; i < n; ++i) s[i] = sig(t, ch[i]);
  return channel_sum_or_draw(s, n, sample);
}

double spinet(const double& t) {
  const double a = t + pion_mass_rounded_gev_widened + nucleon_mass_rounded_gev_widened;
  // Invariant energy of a pion of kinetic energy t on a nucleon at rest: total energy squared
  // minus momentum squared, the latter being t(t + 2m) with 2m = 0.28.
  const double w = std::sqrt(a * a - t * (t + sp(0.28f)));
  // 1.489 is the threshold in w, and the fit takes the excess above it.
  if (w <= sp(1.489f)) return 0.0;
  return fg(grp_eta, w - sp(1.489f));
}

}  // namespace kv
