// Angular and momentum distributions of cascade collisions: the polynomial sampler in the random
// number and the energy, elastic and charge-exchange angles, diffraction slopes.
#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/cascade_tables.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// F(A, T, r) = sqrt(r) (a1 + a2 r + a3 r^2 + a4 r^3 + (1 - a1 - a2 - a3 - a4) r^4).
double poly(const float (&a)[4][4], double t, double r) {
  double c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = sp(a[i][0]) + sp(a[i][1]) * t + sp(a[i][2]) * t * t + sp(a[i][3]) * t * t * t;
  }
  // The fifth coefficient is what the other four leave of 1, so the value is 0 at r = 0 and 1 at r
  // = 1 for any t. The callers' 2 F - 1 thus starts at -1 and ends at 1, but may overshoot in
  // between, hence their range checks.
  const double rest = 1.0 - c[0] - c[1] - c[2] - c[3];
  return std::sqrt(r) * (c[0] + c[1] * r + c[2] * r * r + c[3] * r * r * r + rest * r * r * r * r);
}

double clip(double c) { return std::fabs(c) > 1.0 ? (c > 0 ? 1.0 : -1.0) : c; }

double parabola(double x1, double y1, double x2, double y2, double x3, double y3, double x) {
  // Lagrange form of the quadratic through the three points.
  return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// cos = 1 + 2 ln(1 + r (e^-u - 1)) / u: dsigma/dt proportional to e^(b t).
double diffraction(double u) {
  // A draw of 0 gives 1 and a draw of 1 gives -1; u must not be zero, since it divides the
  // logarithm.
  return 1.0 + 2.0 * std::log(1.0 + rndmd() * (std::exp(-u) - 1.0)) / u;
}

double elastic_pin(int cls, double t, double m) {
  static constexpr double bounds[4] = {sp(0.08f), sp(0.3f), 1.0, sp(2.4f)};
  // Class 1 takes sets 4 to 7 and the others 8 to 11, one per energy interval: class 2 at t = 0.5
  // passes 0.08 and 0.3, stops at 1.0 and so uses set 10.
  const int first = cls == 1 ? 4 : 8;
  for (int i = 0; i < 4; ++i)
    if (t <= bounds[i]) return costan(first + i, t);
  return diffraction(sp(8.7f) * 2.0 * t * m);
}

}  // namespace

double costa1(const int32_t& j, const double& t, const double& r) {
  return clip(2.0 * poly(cascade_ankj[j - 1], t, r) - 1.0);
}

double costa(const int32_t& j, const double& t) {
  if (t < sp(0.001f)) return 1.0 - 2.0 * rndmd();
  const double c = 2.0 * poly(cascade_ankj[j - 1], t, rndmd()) - 1.0;
  // A value out of range is replaced by an isotropic draw here, where costa1 and costan clip it to
  // the nearer end.
  if (std::fabs(c) > 1.0) return 1.0 - 2.0 * rndmd();
  return c;
}

double costan(const int32_t& j, const double& t) {
  const double r = rndmd();
  double c;
  // Near both ends a parabola replaces the polynomial. It passes through the exact end value and
  // meets the polynomial at r = 0.2 and r = 0.95, so the cosine does not jump there.
  if (r < 0.2) {
    c = parabola(0.0, -1.0, 0.2, costa1(j, t, 0.2), 0.4, costa1(j, t, 0.4), r);
  } else if (r > 0.95) {
    c = parabola(0.9, costa1(j, t, 0.9), 0.95, costa1(j, t, 0.95), 1.0, 1.0, r);
  } else {
    c = 2.0 * poly(cascade_ankj[j - 1], t, r) - 1.0;
  }
  return clip(c);
}

double cosel(const int32_t&, const int32_t& sbar, const int32_t& cls, const double& t,
             const double& m) {
  if (sbar == 2) {
    const bool like = cls == 1 || cls == 3 || cls == 6;
    if (like && t <= sp(0.46f)) return 1.0 - 2.0 * rndmd();
    if (!like && t <= sp(0.97f)) return costan(3, t);
    // Rescaling keeps the angle forward: (c + 1) / 2 maps -1..1 to 0..1, and (c + 3) / 4 maps it
    // to 0.5..1.
    if (t <= sp(2.8f)) return (costan(1, t) + 1.0) / 2.0;
    if (t <= 10.0) return (costan(2, t) + 3.0) / 4.0;
    return diffraction(sp(8.7f) * 2.0 * t * m);
  }
  if (sbar < 2) {
    if (cls == 1 || cls == 2) return elastic_pin(cls, t, m);
    return elastic_pin(rndmd() <= 0.5 ? 1 : 2, t, m);
  }
  return cosal(t);
}

double cosex(const int32_t&, const double& t, const double& m) {
  if (t <= sp(0.08f)) return costan(12, t);
  if (t <= sp(0.3f)) return costan(13, t);
  if (t <= 1.0) return costan(10, t);
  if (t <= sp(2.4f)) return costan(11, t);
  // As 1.878 = 2 x 0.939, the factor after 7.5 is four times the squared centre-of-mass momentum,
  // the full range of momentum transfer, so u is slope times range.
  const double u =
      7.5 * 1.878 * 1.878 * t * (t + 2.0 * m) / ((m + 0.939) * (m + 0.939) + 1.878 * t);
  return diffraction(u);
}

double cosal(const double& t) {
  const double a1 = sp(11.3f) * std::pow(t, sp(0.432f));
  const double a2 = 130.0 * std::pow(t, sp(1.33f));
  double w1, w2;
  if (t <= sp(0.055f)) {
    w1 = sp(25.2f) * std::pow(t, sp(-0.843f));
    w2 = sp(0.22f) * std::pow(t, sp(-1.35f));
  } else if (t <= sp(0.147f)) {
    w1 = sp(25.2f) * std::pow(t, sp(-0.843f));
    w2 = sp(4.3e-5f) * std::pow(t, sp(-4.32f));
  } else {
    w1 = 130.0 * std::pow(t, sp(0.0145f));
    w2 = sp(4.3e-5f) * std::pow(t, sp(-4.32f));
  }
  const double pic = sp(pi_7digits_single);
  const double a = 1.0 - std::exp(-pic * a1), v = 1.0 - std::exp(-pic * a2);
  // Each peak falls as e^(-a th) sin th over 0 to pi, with the integral (1 + e^(-pi a)) / (a^2 +
  // 1); 2 - a and 2 - v are these numerators. The result is the backward peak's share of the sum.
  const double back =
      (2.0 - v) * w2 /
      (((2.0 - a) * w1 / (a1 * a1 + 1.0) + (2.0 - v) * w2 / (a2 * a2 + 1.0)) * (a2 * a2 + 1.0));
  // Each redraw loop is capped; a sampling that finds nothing gives an isotropic cosine.
  constexpr int max_tries = 10000;
  if (rndmd() <= back) {
    for (int n = 0; n < max_tries; ++n) {
      // Inverts the exponential cut at pi, so th runs from 0 to pi. Accepting with probability sin
      // th adds the solid-angle factor, and th counts from the backward direction.
      const double th = -std::log(1.0 - rndmd() * v) / a2;
      if (rndmd() <= std::sin(th)) return std::cos(pic - th);
    }
    return 1.0 - 2.0 * rndmd();
  }
  for (int n = 0; n < max_tries; ++n) {
    const double th = -std::log(1.0 - rndmd() * a) / a1;
    if (rndmd() <= std::sin(th)) return std::cos(th);
  }
  return 1.0 - 2.0 * rndmd();
}

double pmom(const int32_t& j, const double& t) {
  const double r = rndmd();
  const float(&c)[3] = cascade_ckj[j - 1];
  const double scale = sp(c[0]) + sp(c[1]) * t + sp(c[2]) * t * t;
  return scale * poly(cascade_bnkj[j - 1], t, r);
}

double bhn(const double& t, const double& m) {
  if (m > sp(0.9f))
    return sp(8.3f) + sp(0.56f) * std::log(sp(two_nucleon_mass_rounded_gev_single) *
                                           (t + sp(two_nucleon_mass_rounded_gev_single)));
  return t < 10.0 ? 7.5 : 11.0;
}

namespace {

// Offset of the set by final state and pair: one pion NN, several NN, one pion piN, several piN.
int32_t set_offset(const int32_t& single, const int32_t& sbar) {
  if (sbar >= 2) return single == 1 ? 0 : 2;
  return single == 1 ? 4 : 6;
}

bool is_nucleon(const int32_t& sbar, const int32_t& i) { return i == 1 || (sbar >= 2 && i == 3); }

}  // namespace

int32_t jtypa(const int32_t& single, const int32_t& sbar, const int32_t& i) {
  // Gives sets 14 to 21. The third product of a several-pion piN state is a pion, 14 + 6 + 1 = 21;
  // in NN it is a nucleon, 14 + 2 + 0 = 16.
  return 14 + set_offset(single, sbar) + (is_nucleon(sbar, i) ? 0 : 1);
}

int32_t jtypb(const int32_t& single, const int32_t& sbar, const int32_t& i) {
  return 1 + set_offset(single, sbar) + (is_nucleon(sbar, i) ? 0 : 1);
}

}  // namespace kv
