// Parametrised hadron-hadron cross sections of the strange-particle add-on and the incomplete
// gamma function. Where the published form gives no coefficients (sc, the factors of sigd, the
// codes that sigpi picks, the form of sarndt), the procedure returns 0 mb: no number is made up
// for them; the channel choices of ssdt, ssdl, sct and scl follow the tables of sst and ssl.
#include "reaction/strange_cross_sections.hpp"

#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/strange_addon.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Two-body momentum of masses a and b at the CM energy w (0 below threshold).
double two_body(double w, double a, double b) {
  const double x = (w * w - (a + b) * (a + b)) * (w * w - (a - b) * (a - b));
  return x > 0.0 ? std::sqrt(x) / (2.0 * w) : 0.0;
}

// The Lambda channels of kinds 1 and 2 over the channel cross sections f; other kinds go to
// the matching sum over all channels, all_channels.
template <class F, class G>
double lambda_channels(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
                       const int32_t& kind, const double& t, F f, G all_channels) {
  const bool baryons = b1 + b2 != 1;
  const int q = q1 + q2;
  const auto mb = [&](int a, int b) { return q1 == a && q2 == b; };
  switch (kind) {
    case 1:
      if (baryons) return q == 2 ? f(t, 1) : q == 1 ? f(t, 2) : 0.0;
      return mb(0, 1) ? f(t, 23) : mb(1, 0) ? f(t, 18) : 0.0;
    case 2:
      if (baryons) return q == 0 ? f(t, 4) : q == 1 ? f(t, 3) : 0.0;
      return mb(-1, 1) ? f(t, 19) : mb(0, 0) ? f(t, 26) : 0.0;
    case 4:
    case 5:
    case 6:
    case 7:
      return 0.0;
    default:
      return all_channels(b1, b2, q1, q2, kind, t, 0);
  }
}

// The channels of sst's table over the channel cross sections f.
template <class F>
double table_channels(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
                      const int32_t& kind, const double& t, const int32_t& sample, F f) {
  int32_t ch[3];
  const int32_t n = sst_channels(b1, b2, q1, q2, kind, ch);
  double s[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) s[i] = f(t, ch[i]);
  return channel_sum_or_draw(s, n, sample);
}

}  // namespace

double ssl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t) {
  return lambda_channels(b1, b2, q1, q2, kind, t, sig, sst);
}

// The factors of the Delta channels are not published with the form: 0 mb.
double sigd(const double&, const int32_t&) { return 0.0; }

// The channels of sst's and ssl's tables over sigd; only a pair of two baryons has them.
double ssdt(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
            const int32_t& kind, const double& t, const int32_t& sample) {
  if (b1 + b2 != 2) return 0.0;
  return table_channels(b1, b2, q1, q2, kind, t, sample, sigd);
}
double ssdl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
            const int32_t& kind, const double& t) {
  if (b1 + b2 != 2) return 0.0;
  return lambda_channels(b1, b2, q1, q2, kind, t, sigd, ssdt);
}

// The coefficients of the power laws and of the energy form are not published: 0 mb.
double sc(const int32_t&, const double&) { return 0.0; }

double sic(const double& t, const int32_t& k) {
  const double p = std::sqrt(std::fmax(0.0, t * (t + sp(0.28f))));
  const double b = sc(15, p), e = sc(21, p), d = sc(20, p), c = sc(19, p);
  switch (k) {
    case 15:
    case 22:
      return b;
    case 16:
    case 21:
      return e;
    case 17:
    case 20:
    case 27:
      return d;
    case 18:
    case 19:
      return c;
    case 23:
    case 26:
      return 0.5 * c;
    case 24:
      return sp(0.6666666865348816f) * (e + b / 3.0 - 0.5 * d);
    case 25:
    case 28:
      return 0.5 * (e + b - d);
    default:
      return 0.0;
  }
}

// The channels of sst's and ssl's tables over sic.
double sct(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t, const int32_t& sample) {
  return table_channels(b1, b2, q1, q2, kind, t, sample, sic);
}
double scl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t) {
  return lambda_channels(b1, b2, q1, q2, kind, t, sic, sct);
}

double scugnp(const int32_t& flag, const double& t) {
  if (flag != 0) return 0.5 * (sic(t, 15) + sic(t, 21) + sic(t, 20));
  return 0.5 * sic(t, 19);
}

double szwer(const int32_t& i, const double& w) {
  static constexpr double am[8] = {0.494, 0.494, 1.115, 1.192, 1.192, 1.192, 0.494, 0.939};
  if (i < 1 || i > 8) return 0.0;
  const double m = am[i - 1];
  const double big = i <= 2 ? 2.054 : 1.433;
  if (w <= big + m) return 0.0;
  return 0.049 * std::pow(two_body(w, big, m) / 0.494, 4);
}

double sthe(const double& x, const int32_t& i, const double& y) {
  static constexpr double s19[7] = {1.8, 1.8, 0.9, 0.9, 0.9, 0.9, 0.6};
  if (i < 1 || i > 7) return y;
  return y + (s19[i - 1] - y) * std::log(x / 3.325) / 0.6117250801683269;
}

double sikmi(const double& x) { return x / 40.0; }

// The published outline names the terms but not how they combine: all four stay 0 mb.
void sarndt(const double&, double* out) {
  for (int a = 0; a < 4; ++a) out[a] = 0.0;
}

void sigstr(const int32_t& k, const double& p, double& out) {
  if (strange_tallies.string_switch != 0) {
    out = k <= 5 ? 20.0 : k == 6 ? 94.65 * std::pow(p, -0.2943) : 0.0;
  } else {
    out = k <= 2 ? 13.0 : k == 7 ? 40.0 : k == 8 ? 94.65 * std::pow(p, -0.2943) : 30.0;
  }
}

double spidpp(const double& t) {
  const double c = std::sqrt(2.0 * 1878.0 * 1000.0 * t + 4068289.0) - 2136.0;
  return 3.5 / std::sqrt(1000.0 * t) - sp(1.2f) + 74000.00095367432 / (c * c + 5600.0);
}

// The two codes that each pion kind picks are not published, so the picked channel gives 0 mb;
// kind 3, the absorption on a pair, has its own form.
void sigpi(const int32_t&, const double& t, double& out, const int32_t& kind) {
  (void)rndmd();  // the draw between the two codes
  out = 0.0;
  if (kind == 3) out = spidpp(t) * qgsm_event_flags.xsec_factor;
}

double sppeta(const double& t) {
  const double w = std::sqrt((t + 1.88) * (t + 1.88) - t * (t + 1.88));
  if (w <= 2.429) return 0.0;
  const double x = w - 2.429;
  return 0.17 * x / (x * x + 0.253);
}

double stsu(const int32_t& i, const double& w) {
  const auto form = [w](double a, double b, double c, double w0, double wr) {
    if (w <= w0) return 0.0;
    return a * std::pow(w - w0, b) / ((w - wr) * (w - wr) + c);
  };
  switch (i) {
    case 1:
      return form(0.004959, 0.7785, 0.008147, 1.686, 1.725);
    case 2:
      return form(0.006964, 0.814, 0.007713, 1.686, 1.725);
    case 3:
      return form(0.002053, 0.9853, 0.005414, 1.686, 1.725) +
             form(0.3179, 0.9025, 44.88, 1.686, 2.675);
    case 4:
      return form(0.01741, 1.2078, 0.003777, 1.686, 1.725);
    case 5:
      return form(0.006545, 0.7866, 0.004852, 1.609, 1.72);
    default:
      return 0.0;
  }
}

namespace {
constexpr int gamma_iterations = 100;
constexpr float gamma_eps = 3.0e-7f;
constexpr float gamma_fpmin = 1.0e-30f;
}  // namespace

float gammln(const float& xx) {
  static constexpr double cof[6] = {76.18009173,  -86.50532033,  24.01409822,
                                    -1.231739516, 0.00120858003, -5.36382e-06};
  double x = static_cast<double>(xx) - 1.0;
  double tmp = x + 5.5;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double c : cof) {
    x += 1.0;
    ser += c / x;
  }
  return static_cast<float>(tmp + std::log(2.50662827465 * ser));
}

void gser(float& gamser, const float& a, const float& x, float& gln) {
  gln = gammln(a);
  if (x <= 0.0f) {
    if (x < 0.0f) kv_log("GSER: X.LT.0");
    gamser = 0.0f;
    return;
  }
  float ap = a, sum = 1.0f / a, del = sum;
  for (int n = 1; n <= gamma_iterations; ++n) {
    ap += 1.0f;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * gamma_eps) break;
    if (n == gamma_iterations) kv_log("A too large, ITMAX too small");
  }
  gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

void gcf(float& gammcf, const float& a, const float& x, float& gln) {
  gln = gammln(a);
  float b = x + 1.0f - a, c = 1.0f / gamma_fpmin, d = 1.0f / b, h = d;
  for (int i = 1; i <= gamma_iterations; ++i) {
    const float an = -static_cast<float>(i) * (static_cast<float>(i) - a);
    b += 2.0f;
    d = an * d + b;
    if (std::fabs(d) < gamma_fpmin) d = gamma_fpmin;
    c = b + an / c;
    if (std::fabs(c) < gamma_fpmin) c = gamma_fpmin;
    d = 1.0f / d;
    const float del = d * c;
    h *= del;
    if (std::fabs(del - 1.0f) < gamma_eps) break;
    if (i == gamma_iterations) kv_log("A too large, ITMAX too small");
  }
  gammcf = std::exp(-x + a * std::log(x) - gln) * h;
}

float gammp(const float& a, const float& x) {
  if (x < 0.0f || a <= 0.0f) {
    kv_log("GAMMP: X OR A LT.0");
    return 0.0f;
  }
  float g, gln;
  if (x < a + 1.0f) {
    gser(g, a, x, gln);
    return g;
  }
  gcf(g, a, x, gln);
  return 1.0f - g;
}

}  // namespace kv
