/*
 * Draws cosines of elastic scattering angles by turning a uniform random number into a cosine,
 * through either tabulated polynomials or an inverted exponential. cosam chooses the form from the
 * first hadron, the pair kind and the energy. Its low-energy meson branch goes to cosp, which
 * picks a coefficient set for the energy, and on to cmjn, which draws u and evaluates that set.
 * Nothing is stored between calls, but the number of draws differs between branches, so changing a
 * branch also shifts the random sequence for later callers.
 */
#include "hadron/elastic_cosines.hpp"

#include <cmath>

#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Constants are rounded to float first and then widened, so w(0.2f) is about 0.200000003. Plain
// double literals would slightly move the coefficients and the interval limits.
constexpr double w(float v) { return static_cast<double>(v); }

// Elastic angular coefficients: ankj[j][n][k] multiplies u^n T^k in set j + 1.
constexpr float ankj[13][4][4] = {{{2.7404f, -7.5137f, 7.5479f, -1.8369f},
                                   {-9.6998f, 44.096f, -39.274f, 8.6911f},
                                   {10.4f, -74.379f, 64.835f, -13.06f},
                                   {2.3882f, 46.038f, -41.609f, 7.188f}},
                                  {{-30.853f, 19.465f, -3.4831f, 0.18941f},
                                   {106.24f, -68.102f, 12.341f, -0.6788f},
                                   {-129.39f, 96.358f, -18.592f, 1.0665f},
                                   {54.339f, -56.827f, 12.024f, -0.7291f}},
                                  {{0.10258f, -0.49607f, 1.5437f, -1.2021f},
                                   {-1.0542f, 11.8f, -33.769f, 25.336f},
                                   {11.389f, -90.857f, 251.92f, -186.58f},
                                   {-16.638f, 164.76f, -450.71f, 332.54f}},
                                  {{0.15789f, -7.0218f, 134.96f, -821.16f},
                                   {2.9671f, -205.34f, 4872.2f, -32586.0f},
                                   {-5.5251f, 569.51f, -14674.0f, 100980.0f},
                                   {6.8925f, -898.58f, 23924.0f, -165530.0f}},
                                  {{0.31531f, -6.5373f, 46.864f, -95.192f},
                                   {-7.4981f, 193.07f, -1303.0f, 2637.3f},
                                   {43.295f, -1018.1f, 6729.1f, -12857.0f},
                                   {-76.36f, 1742.6f, -11075.0f, 20294.0f}},
                                  {{-17.953f, 91.968f, -132.7f, 58.598f},
                                   {109.72f, -519.63f, 741.12f, -318.74f},
                                   {-239.54f, 1126.6f, -1600.0f, 677.51f},
                                   {228.26f, -1074.0f, 1524.9f, -640.11f}},
                                  {{0.42169f, -3.5198f, 3.6373f, -0.78041f},
                                   {147.05f, -260.19f, 155.92f, -30.563f},
                                   {-653.35f, 1225.0f, -752.01f, 147.95f},
                                   {915.07f, -1748.1f, 1079.6f, -212.5f}},
                                  {{-0.38288f, 103.81f, -1788.2f, 7147.5f},
                                   {3.7587f, -272.82f, 4305.2f, -3339.5f},
                                   {-6.5144f, 477.59f, -7931.4f, -4139.2f},
                                   {6.774f, -512.22f, 9347.1f, -4436.4f}},
                                  {{0.24991f, -2.6994f, 16.268f, -29.654f},
                                   {32.028f, -460.45f, 2138.4f, -3182.3f},
                                   {-118.82f, 1895.9f, -9126.2f, 13944.0f},
                                   {150.99f, -2519.0f, 12431.0f, -19342.0f}},
                                  {{3.9025f, -20.619f, 33.004f, -16.367f},
                                   {-91.126f, 491.7f, -766.84f, 373.94f},
                                   {323.73f, -1715.5f, 2700.3f, -1320.2f},
                                   {-400.48f, 2114.3f, -3352.5f, 1642.3f}},
                                  {{19.402f, -44.18f, 31.567f, -6.8648f},
                                   {-224.46f, 471.94f, -301.76f, 60.476f},
                                   {747.33f, -1485.6f, 907.63f, -175.2f},
                                   {-935.7f, 1805.5f, -1077.3f, 203.81f}},
                                  {{0.14988f, -5.9558f, 128.75f, -851.61f},
                                   {2.8753f, -162.03f, 3140.2f, -18780.0f},
                                   {-5.3078f, 430.79f, -7918.9f, 44607.0f},
                                   {6.2233f, -625.48f, 10983.0f, -58790.0f}},
                                  {{0.53689f, -10.55f, 69.621f, -138.65f},
                                   {-13.216f, 296.29f, -1924.5f, 3928.1f},
                                   {81.011f, -1695.7f, 10620.0f, -20293.0f},
                                   {-142.85f, 2893.5f, -17468.0f, 32058.0f}}};

// The unclamped polynomial form of set j at u.
double cmj_f(double t, int32_t j, double u) {
  double a[4];
  double sum = 0.0;
  for (int n = 0; n < 4; ++n) {
    // j counts from 1 and is not checked, so it must lie in 1..13.
    const auto& c = ankj[j - 1][n];
    a[n] = w(c[0]) + t * (w(c[1]) + t * (w(c[2]) + t * w(c[3])));
    sum += a[n];
  }
  // The u^4 coefficient is 1 - sum, which makes the five coefficients add up to 1. The returned
  // value therefore runs from -1 at u = 0 to 2 * 1 * 1 - 1 = 1 at u = 1, for every t and j; cmjn
  // relies on both end points.
  const double poly = a[0] + u * (a[1] + u * (a[2] + u * (a[3] + u * (1.0 - sum))));
  return 2.0 * std::sqrt(u) * poly - 1.0;
}

// Between its ends the polynomial is not bound to [-1, 1], hence the limits. A NaN comes out as
// -1, because fmax returns its other argument.
double clamp1(double c) { return std::fmin(1.0, std::fmax(-1.0, c)); }

// Quadratic through (x1, y1), (x2, y2), (x3, y3) at x.
double quadratic(double x, double x1, double y1, double x2, double y2, double x3, double y3) {
  // Each term equals its own y at its own point and vanishes at the other two, so the three x
  // values must differ.
  return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// 1 - cos theta following exp(-c (1 - cos theta)/2) on [0, 2].
double exponential_cos(double c, double u) {
  // Inverts the cumulative distribution: u = 0 gives 1 and u = 1 gives 1 + (2/c)(-c) = -1. With c
  // = 2 and u = 0.5 the result is about 0.43. c must not be 0.
  return 1.0 + (2.0 / c) * std::log(1.0 + u * (std::exp(-c) - 1.0));
}

}  // namespace

// Takes u from the caller and uses the polynomial over the whole range, without the end
// interpolation of cmjn.
double cmj1(const double& t, const int32_t& j, const double& u) { return clamp1(cmj_f(t, j, u)); }

double cmjn(const double& t, const int32_t& j) {
  const double u = rndmd();
  const double lo = w(0.2f), hi = w(0.95f);
  double c;
  // Near the ends a parabola replaces the polynomial. It passes through the exact end point (0,
  // -1) and the polynomial's values at 0.2 and 0.4, so the two forms join at u = 0.2.
  if (u < lo) {
    const double x2 = w(0.4f);
    c = quadratic(u, 0.0, -1.0, lo, cmj_f(t, j, lo), x2, cmj_f(t, j, x2));
  } else if (u > hi) {
    const double x1 = w(0.9f);
    c = quadratic(u, x1, cmj_f(t, j, x1), hi, cmj_f(t, j, hi), 1.0, 1.0);
  } else {
    c = cmj_f(t, j, u);
  }
  return clamp1(c);
}

double cosp(const double& t, const int32_t& j) {
  int32_t set;
  // Base j covers four energy ranges with consecutive sets: 4 gives 4, 5, 6, 7. There are only 13
  // sets, so base 12 uses 12 and 13 and then borrows 10 and 11 from base 8.
  if (t <= w(0.08f))
    set = j;
  else if (t <= w(0.3f))
    set = j + 1;
  else if (t <= 1.0)
    set = j == 12 ? 10 : j + 2;
  else
    set = j == 12 ? 11 : j + 3;
  return cmjn(t, set);
}

double cosam(const int32_t& ibar, const double& t, const int32_t& kind) {
  if (ibar == 1) {
    // Uniform in the cosine, so isotropic.
    if (kind == 1 && t <= 0.46) return 1.0 - 2.0 * rndmd();
    if (kind == 2 && t <= 0.97) return cmjn(t, 3);
    // Maps [-1, 1] onto [0, 1], leaving only the forward hemisphere; the next range maps it onto
    // [0.5, 1]. Kinds 1 and 2 arrive here once above their own limits.
    if (t <= 2.8) return (cmjn(t, 1) + 1.0) / 2.0;
    if (t <= 10.0) return (cmjn(t, 2) + 3.0) / 4.0;
    return exponential_cos(2.0 * nucleon_mass_rounded_gev * 8.7 * t, rndmd());
  }
  if (t <= 2.4) {
    if (kind == 1) return cosp(t, 4);
    if (kind == 2) return cosp(t, 8);
    // Any other kind is an equal mixture of the two, at the cost of one extra draw.
    return rndmd() > 0.5 ? cosp(t, 8) : cosp(t, 4);
  }
  // The slope argument grows with t, which narrows the forward peak; it is 0 at t = 0, but this
  // line is reached only above 2.4.
  return exponential_cos(7.5 * (t + 0.28) * (0.28 * t) / (0.28 * t + 1.1664), rndmd());
}

}  // namespace kv
