// Generator of the Vavilov fit coefficients: computes the Landau and Vavilov distributions
// numerically from their characteristic functions, inverts them at chosen probabilities and fits
// each (probability band, kappa interval) routine as a rational function of the transformed
// probability whose coefficients are two-dimensional Chebyshev expansions in kappa and v/c.
//
// Build and run from the source root:
//   g++ -O2 -std=c++20 -pthread -o /tmp/vavilov_fit tools/vavilov_fit.cpp
//   /tmp/vavilov_fit coefficients > src/media/data/vavilov_coefficients.cpp
//   /tmp/vavilov_fit reference > tests/data/eloss/vavilov_quantiles.txt
//
// Physics. A step of reduced thickness kappa = xi / Tmax loses Delta in collisions whose energy
// transfers e (0 < e <= Tmax) follow (xi / e^2) (1 - beta^2 e / Tmax) de. With Y = (Delta - mean)
// / xi, ln E[exp(i w Y)] = kappa (B(w / kappa) - beta^2 A(w / kappa)), where
//   A(v) = Cin(v) + i (Si(v) - v)   and   B(v) = 1 - cos v - v Si(v) + i (v - sin v + v Cin(v)),
// Cin(v) = Ci(v) - gamma - ln v. The routines return the Landau variable
//   lambda = Y - (1 - gamma + beta^2 + ln kappa),
// which tends to the Landau distribution (ln phi = -pi w / 2 - i w ln w) as kappa -> 0 and is the
// variable that the energy-loss sampler turns back into Delta. The distribution function is
// F(lambda) = 1/2 - (1/pi) Int_0^inf Im[exp(-i w lambda) phi(w)] / w dw (Gil-Pelaez), integrated
// with 8-point Gauss-Legendre panels, geometric near w = 0 and no wider than 1.5 / |lambda|max.
//
// Fit. lambda (1 + t q(t)) = p(t) is solved as a linear least-squares problem in the Chebyshev
// coefficients of p and q, reweighted by the previous denominator (Sanathanan-Koerner) and by
// 1 / max(1, |lambda|); the result is checked in single precision as the library evaluates it.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using cplx = std::complex<double>;
constexpr double pi = 3.14159265358979323846;
constexpr double euler_gamma = 0.57721566490153286061;

// Si(x) and Cin(x) = Ci(x) - gamma - ln x for x > 0.
void si_cin(double x, double& si, double& cin) {
  if (x <= 4.0) {
    double term = x, s = x;
    double x2 = x * x;
    double c = 0.0, tc = 1.0;
    for (int k = 1; k < 60; ++k) {
      term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
      s += term / (2.0 * k + 1.0);
      tc *= -x2 / ((2.0 * k - 1.0) * (2.0 * k));
      c += tc / (2.0 * k);
      if (std::fabs(term) < 1e-18 * std::fabs(s) && std::fabs(tc) < 1e-18) break;
    }
    si = s;
    cin = c;
    return;
  }
  // Continued fraction of E1(i x) (modified Lentz).
  const double tiny = 1e-300;
  cplx b(1.0, x), c(1.0 / tiny, 0.0), d = 1.0 / b, h = d;
  for (int i = 1; i < 100000; ++i) {
    double a = -double(i) * i;
    b += 2.0;
    d = 1.0 / (a * d + b);
    c = b + a / c;
    cplx del = c * d;
    h *= del;
    if (std::fabs(del.real() - 1.0) + std::fabs(del.imag()) < 1e-16) break;
  }
  h *= cplx(std::cos(x), -std::sin(x));
  double ci = -h.real();
  si = pi / 2 + h.imag();
  cin = ci - euler_gamma - std::log(x);
}

// ln phi(w) of the Landau variable lambda; kappa = 0 gives the Landau distribution.
cplx log_phi(double w, double kappa, double beta2) {
  if (kappa <= 0.0) return cplx(-pi * w / 2, -w * std::log(w));
  double v = w / kappa, si, cin;
  si_cin(v, si, cin);
  double hs = std::sin(v / 2);
  cplx a(cin, si - v);
  cplx b(2 * hs * hs - v * si, v - std::sin(v) + v * cin);
  double c0 = 1.0 - euler_gamma + beta2 + std::log(kappa);
  return kappa * (b - beta2 * a) - cplx(0.0, w * c0);
}

struct distribution {
  std::vector<double> w;   // abscissae
  std::vector<cplx> g, h;  // weight * phi / w and weight * phi
  double lmax = 0.0;

  distribution(double kappa, double beta2, double lambda_max) : lmax(lambda_max) {
    static const double gx[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                 0.9602898564975363};
    static const double gw[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                 0.1012285362903763};
    const double wmax = 1.5 / lambda_max;
    const double top = kappa > 0 ? 24.0 + 0.0 : 26.0;
    double lo = 0.0;
    double width = 1e-9 * std::min(1.0, kappa > 0 ? kappa : 1.0);
    while (lo < top) {
      double hi = lo + width;
      double c = 0.5 * (lo + hi), r = 0.5 * (hi - lo);
      for (int k = 0; k < 4; ++k)
        for (int s = -1; s <= 1; s += 2) {
          double t = c + s * r * gx[k];
          cplx ph = std::exp(log_phi(t, kappa, beta2));
          w.push_back(t);
          g.push_back(r * gw[k] * ph / t);
          h.push_back(r * gw[k] * ph);
        }
      lo = hi;
      width = std::min(width * 1.25, wmax);
    }
  }

  // Distribution function and density at lambda.
  void eval(double lambda, double& cdf, double& pdf) const {
    double si = 0.0, re = 0.0;
    for (std::size_t k = 0; k < w.size(); ++k) {
      double cs = std::cos(w[k] * lambda), sn = std::sin(w[k] * lambda);
      si += g[k].imag() * cs - g[k].real() * sn;
      re += h[k].real() * cs + h[k].imag() * sn;
    }
    cdf = 0.5 - si / pi;
    pdf = re / pi;
  }

  // lambda with F(lambda) = u, from a starting guess.
  double quantile(double u, double guess) const {
    double lo = guess - 1.0, hi = guess + 1.0, f, p;
    eval(lo, f, p);
    while (f > u) {
      hi = lo;
      lo -= 2.0 * (hi - lo) + 1.0;
      eval(lo, f, p);
    }
    eval(hi, f, p);
    while (f < u) {
      lo = hi;
      hi += 2.0 * (hi - lo) + 1.0;
      eval(hi, f, p);
    }
    double x = std::clamp(guess, lo, hi);
    for (int it = 0; it < 200; ++it) {
      eval(x, f, p);
      if (f < u)
        lo = x;
      else
        hi = x;
      double nx = p > 0 ? x - (f - u) / p : 0.5 * (lo + hi);
      if (!(nx > lo && nx < hi)) nx = 0.5 * (lo + hi);
      if (std::fabs(nx - x) < 1e-9 * std::max(1.0, std::fabs(x)) || hi - lo < 1e-10) return nx;
      x = nx;
    }
    return x;
  }
};

double lambda_bound(double kappa) { return kappa > 0 ? 2.5 / kappa + 30.0 : 1200.0; }

// Quantiles at ascending probabilities.
std::vector<double> quantiles(double kappa, double beta2, const std::vector<double>& us) {
  distribution d(kappa, beta2, lambda_bound(kappa));
  std::vector<double> out;
  double guess = -2.0;
  for (double u : us) {
    guess = d.quantile(u, guess);
    out.push_back(guess);
  }
  return out;
}

// ---- the routines -------------------------------------------------------------------------

struct routine {
  const char* name;
  int band;  // 1: u < 0.05, 2: 0.05..0.6, 3: 0.6..0.9, 4: u >= 0.9
  float klo, khi, div;
  int degree;  // 3 or 4
};

const routine routines[] = {
    {"v05_0111", 1, 0.01f, 0.11f, 0.1f, 3},
    {"v05_1130", 1, 0.11f, 0.3f, 0.19000001f, 3},
    {"v05_3010", 1, 0.3f, 1.0f, 0.7f, 3},
    {"v05_1035", 1, 1.0f, 3.5f, 2.5f, 4},
    {"v05_3510", 1, 3.5f, 10.0f, 6.5f, 4},
    {"v0560_0111", 2, 0.01f, 0.11f, 0.1f, 3},
    {"v0560_1130", 2, 0.11f, 0.3f, 0.19000001f, 3},
    {"v0560_3010", 2, 0.3f, 1.0f, 0.7f, 3},
    {"v0560_1035", 2, 1.0f, 3.5f, 2.5f, 3},
    {"v0560_3510", 2, 3.5f, 10.0f, 6.5f, 3},
    {"v6090_0111", 3, 0.01f, 0.11f, 0.1f, 3},
    {"v6090_1130", 3, 0.11f, 0.3f, 0.19000001f, 3},
    {"v6090_3010", 3, 0.3f, 1.0f, 0.7f, 3},
    {"v6090_1035", 3, 1.0f, 3.5f, 2.5f, 3},
    {"v6090_3510", 3, 3.5f, 10.0f, 6.5f, 3},
    {"v90995_0411", 4, 0.04f, 0.11f, 0.07f, 4},
    {"v90995_1130", 4, 0.11f, 0.3f, 0.19000001f, 4},
    {"v90995_3010", 4, 0.3f, 1.0f, 0.7f, 3},
    {"v90995_1035", 4, 1.0f, 3.5f, 2.5f, 3},
    {"v90995_3510", 4, 3.5f, 10.0f, 6.5f, 3},
    {"v9099_0104", 4, 0.01f, 0.04f, 0.03f, 3},
};

// The coefficients of v05_0111 as published with the method; it is not refitted here.
const float v05_0111_given[91] = {
    2.630968f,      -0.3291464f,    -0.002149417f,  0.006373976f,   -0.4089438f,    -0.08814635f,
    0.01419659f,    -0.181209f,     0.006461867f,   -0.007618692f,  -0.01956174f,   0.005447114f,
    0.000509433f,   -2.872384f,     0.1509451f,     0.009248738f,   -0.006357354f,  0.2154014f,
    0.04487438f,    -0.01006643f,   0.0764168f,     0.005144933f,   0.004920888f,   0.0004380738f,
    -0.002957467f,  0.001328698f,   0.4034661f,     -0.01591011f,   -0.002006871f,  0.0009024895f,
    -0.02767505f,   -0.005496733f,  0.00152246f,    -0.00847128f,   -0.001472336f,  -0.0006048325f,
    0.0005385308f,  0.0003517938f,  -0.0001823043f, -0.02123556f,   0.000625924f,   7.641067e-05f,
    -7.838848e-05f, 0.001388429f,   0.0002716745f,  -8.319354e-05f, 0.0003878866f,  0.0001230484f,
    3.442649e-05f,  -9.96606e-05f,  -7.479029e-06f, 1.128281e-05f,  0.5436123f,     -0.0308544f,
    -0.002133837f,  0.001992712f,   -0.04674255f,   -0.009696161f,  0.002374473f,   -0.01537723f,
    -0.002001375f,  -0.0012562f,    0.001259395f,   0.0005822289f,  -0.0004687562f, -0.1037863f,
    0.004259878f,   0.0005370339f,  -0.00031475f,   0.007773694f,   0.001541172f,   -0.0004386959f,
    0.002347053f,   0.0004909309f,  0.0001852679f,  -0.0002706889f, -8.874897e-05f, 6.123049e-05f,
    0.006280682f,   -0.0002037909f, -2.011955e-05f, 2.667714e-05f,  -0.0004484237f, -8.842328e-05f,
    2.617507e-05f,  -0.0001326088f, -3.938267e-05f, -1.142435e-05f, 3.284369e-05f,  1.958958e-06f,
    -3.518886e-06f};

void basis13(double x, double y, double* b) {
  double t2x = 2 * x * x - 1, t3x = 2 * x * t2x - x;
  double t2y = 2 * y * y - 1, t3y = 2 * y * t2y - y;
  double v[13] = {1,     x,       t2x,     t3x,     y,       t2y,      t3y,
                  x * y, t2x * y, t3x * y, x * t2y, x * t3y, t2x * t2y};
  std::memcpy(b, v, sizeof v);
}

// The transformed deviate of a band, in single precision as the library forms it.
float band_t(int band, float u) {
  switch (band) {
    case 1:
      return -std::log(std::max(u, 0.000001f));
    case 2:
      return u;
    case 3:
      return 1.0f - u;
    default:
      return 0.01f / (1.0f - u);
  }
}

// The routine evaluated exactly as the library does, in single precision.
float evaluate(const routine& r, const float* c, float kappa, float b, float u) {
  float x = (kappa - r.klo - (r.khi - kappa)) / r.div;
  float y = b - (1.0f - b);
  float t2x = 2 * x * x - 1, t3x = 2 * x * t2x - x;
  float t2y = 2 * y * y - 1, t3y = 2 * y * t2y - y;
  float v[13] = {1, x, t2x, t3x, y, t2y, t3y, x * y, t2x * y, t3x * y, x * t2y, x * t3y, t2x * t2y};
  int nset = 2 * r.degree + 1;
  float s[9] = {};
  for (int k = 0; k < nset; ++k) {
    float acc = 0;
    for (int j = 0; j < 13; ++j) acc += v[j] * c[13 * k + j];
    s[k] = acc;
  }
  float t = band_t(r.band, u);
  int n = r.degree;
  float p = s[n], q = s[2 * n];
  for (int k = n - 1; k >= 0; --k) p = s[k] + t * p;
  for (int k = 2 * n - 1; k > n; --k) q = s[k] + t * q;
  q = 1 + t * q;
  return p / q;
}

std::vector<double> band_probabilities(int band, int n) {
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    double f = double(i) / (n - 1);
    switch (band) {
      case 1:  // t = -ln u from ln 20 to ln 1e6
        us.push_back(std::exp(-(std::log(1e6) + f * (std::log(20.0) - std::log(1e6)))));
        break;
      case 2:
        us.push_back(0.05 + f * 0.55);
        break;
      case 3:
        us.push_back(0.6 + f * 0.3);
        break;
      default:  // 1 - u from 0.1 to 1e-5, evenly in ln(1 - u)
        us.push_back(1.0 - std::exp(std::log(0.1) + f * (std::log(1e-5) - std::log(0.1))));
    }
  }
  return us;
}

// Weight exponent of 1 - u in the top band's fits.
double tail_power = 0.0;

struct sample {
  double kappa, b, u, lambda;
};

// Least squares by Householder QR on the column-scaled system.
std::vector<double> lsq(std::vector<std::vector<double>> a, std::vector<double> rhs) {
  const std::size_t m = a.size(), n = a[0].size();
  std::vector<double> scale(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < m; ++i) scale[j] = std::max(scale[j], std::fabs(a[i][j]));
    if (scale[j] == 0) scale[j] = 1;
    for (std::size_t i = 0; i < m; ++i) a[i][j] /= scale[j];
  }
  for (std::size_t k = 0; k < n; ++k) {
    double norm = 0;
    for (std::size_t i = k; i < m; ++i) norm += a[i][k] * a[i][k];
    norm = std::sqrt(norm);
    if (norm == 0) continue;
    double alpha = a[k][k] > 0 ? -norm : norm;
    std::vector<double> v(m, 0.0);
    for (std::size_t i = k; i < m; ++i) v[i] = a[i][k];
    v[k] -= alpha;
    double vv = 0;
    for (std::size_t i = k; i < m; ++i) vv += v[i] * v[i];
    if (vv == 0) continue;
    for (std::size_t j = k; j < n; ++j) {
      double d = 0;
      for (std::size_t i = k; i < m; ++i) d += v[i] * a[i][j];
      d = 2 * d / vv;
      for (std::size_t i = k; i < m; ++i) a[i][j] -= d * v[i];
    }
    double d = 0;
    for (std::size_t i = k; i < m; ++i) d += v[i] * rhs[i];
    d = 2 * d / vv;
    for (std::size_t i = k; i < m; ++i) rhs[i] -= d * v[i];
  }
  std::vector<double> x(n, 0.0);
  for (std::size_t k = n; k-- > 0;) {
    double s = rhs[k];
    for (std::size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
    x[k] = a[k][k] != 0 ? s / a[k][k] : 0.0;
  }
  for (std::size_t j = 0; j < n; ++j) x[j] /= scale[j];
  return x;
}

std::vector<float> fit(const routine& r, const std::vector<sample>& data, double ridge) {
  const int n = r.degree, nset = 2 * n + 1, ncoef = 13 * nset;
  std::vector<double> den(data.size(), 1.0);
  std::vector<double> coef(ncoef, 0.0);
  for (int iter = 0; iter < 8; ++iter) {
    std::vector<std::vector<double>> a;
    std::vector<double> rhs;
    for (std::size_t i = 0; i < data.size(); ++i) {
      const sample& s = data[i];
      double x = (s.kappa - r.klo - (r.khi - s.kappa)) / r.div, y = s.b - (1 - s.b), bs[13];
      basis13(x, y, bs);
      double t = band_t(r.band, float(s.u));
      // Relative deviations; in the top band the first decade of 1 - u, which holds most of the
      // band's probability, weighs more than the far tail.
      double wt = 1.0 / (std::fabs(den[i]) * std::max(1.0, std::fabs(s.lambda)));
      if (r.band == 4) wt *= std::pow((1.0 - s.u) / 0.1, tail_power);
      std::vector<double> row(ncoef, 0.0);
      double tp = 1;
      for (int k = 0; k <= n; ++k, tp *= t)
        for (int j = 0; j < 13; ++j) row[13 * k + j] = wt * bs[j] * tp;
      tp = t;
      for (int k = n + 1; k < nset; ++k, tp *= t)
        for (int j = 0; j < 13; ++j) row[13 * k + j] = -wt * s.lambda * bs[j] * tp;
      a.push_back(std::move(row));
      rhs.push_back(wt * s.lambda);
    }
    // A small penalty on the denominator keeps spurious pole-zero pairs out of the domain.
    if (ridge > 0) {
      std::vector<double> colmax(ncoef, 0.0);
      for (const auto& row : a)
        for (int j = 0; j < ncoef; ++j) colmax[j] = std::max(colmax[j], std::fabs(row[j]));
      for (int j = 13 * (n + 1); j < ncoef; ++j) {
        std::vector<double> row(ncoef, 0.0);
        row[j] = ridge * colmax[j];
        a.push_back(std::move(row));
        rhs.push_back(0.0);
      }
    }
    coef = lsq(a, rhs);
    for (std::size_t i = 0; i < data.size(); ++i) {
      const sample& s = data[i];
      double x = (s.kappa - r.klo - (r.khi - s.kappa)) / r.div, y = s.b - (1 - s.b), bs[13];
      basis13(x, y, bs);
      double t = band_t(r.band, float(s.u)), q = 0, tp = t;
      for (int k = n + 1; k < nset; ++k, tp *= t)
        for (int j = 0; j < 13; ++j) q += coef[13 * k + j] * bs[j] * tp;
      den[i] = 1 + q;
    }
  }
  return std::vector<float>(coef.begin(), coef.end());
}

const double kappa_fracs[] = {0.0, 0.03, 0.1, 0.2, 0.32, 0.45, 0.58, 0.7, 0.8, 0.9, 0.97, 1.0};
const double b_values[] = {0.02, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.97};

// Samples of one routine's domain, computed in parallel over (kappa, b).
std::vector<sample> samples(const routine& r, int nu, const double* kf, int nk, const double* bv,
                            int nb) {
  std::vector<double> us = band_probabilities(r.band, nu);
  std::vector<sample> out(std::size_t(nk) * nb * nu);
  std::vector<std::thread> pool;
  unsigned nthreads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned th = 0; th < nthreads; ++th)
    pool.emplace_back([&, th] {
      for (int p = th; p < nk * nb; p += nthreads) {
        double kappa = double(r.klo) + kf[p / nb] * (double(r.khi) - double(r.klo));
        double b = bv[p % nb];
        std::vector<double> q = quantiles(kappa, b * b, us);
        for (int i = 0; i < nu; ++i) out[std::size_t(p) * nu + i] = {kappa, b, us[i], q[i]};
      }
    });
  for (auto& t : pool) t.join();
  return out;
}

void print_floats(const char* name, const std::vector<float>& c) {
  std::printf("const float %s_coef[%zu] = {\n", name, c.size());
  for (std::size_t i = 0; i < c.size(); ++i)
    std::printf("%s%.9g,%s", i % 6 == 0 ? "    " : " ", double(c[i]),
                i % 6 == 5 || i + 1 == c.size() ? "\n" : "");
  std::printf("};\n\n");
}

// Smallest denominator of the fit over a dense grid of its domain (b from 0 to 1).
double min_denominator(const routine& r, const std::vector<float>& c) {
  double lowest = 1e300;
  for (int ik = 0; ik <= 40; ++ik)
    for (int ib = 0; ib <= 20; ++ib) {
      double kappa = r.klo + ik / 40.0 * (r.khi - r.klo), b = ib / 20.0;
      double x = (kappa - r.klo - (r.khi - kappa)) / r.div, y = b - (1 - b), bs[13];
      basis13(x, y, bs);
      for (double u : band_probabilities(r.band, 200)) {
        double t = band_t(r.band, float(u)), q = 0, tp = t;
        for (int k = r.degree + 1; k <= 2 * r.degree; ++k, tp *= t)
          for (int j = 0; j < 13; ++j) q += c[13 * k + j] * bs[j] * tp;
        lowest = std::min(lowest, 1 + q);
      }
    }
  return lowest;
}

int run_coefficients() {
  std::printf(
      "// Coefficients of the Vavilov inverse-distribution fits. Generated by "
      "tools/vavilov_fit.cpp\n"
      "// from the Vavilov distribution computed numerically from its characteristic function;\n"
      "// v05_0111 is the published fit of the same form. Do not edit by hand.\n"
      "#include \"media/vavilov_fits.hpp\"\n\nnamespace kv::vavilov_data {\n\n");
  if (const char* tp = std::getenv("VAVILOV_TAIL")) tail_power = std::atof(tp);
  for (const routine& r : routines) {
    if (const char* only = std::getenv("VAVILOV_ONLY"); only && r.band != std::atoi(only)) continue;
    std::vector<float> c;
    if (std::strcmp(r.name, "v05_0111") == 0) {
      c.assign(v05_0111_given, v05_0111_given + 91);
    }
    // Checked at points between the fit nodes, in single precision.
    static const double kf[] = {0.015, 0.25, 0.5, 0.75, 0.985};
    static const double bv[] = {0.05, 0.35, 0.65, 0.95};
    std::vector<sample> check = samples(r, 17, kf, 5, bv, 4);
    auto score = [&](const std::vector<float>& cf, double& worst, sample& ws) {
      worst = 0;
      double worst_rel = 0;
      for (const sample& s : check) {
        double e =
            std::fabs(evaluate(r, cf.data(), float(s.kappa), float(s.b), float(s.u)) - s.lambda);
        if (e > worst) ws = s;
        worst = std::max(worst, e);
        worst_rel = std::max(worst_rel, e / std::max(1.0, std::fabs(s.lambda)));
      }
      return worst_rel;
    };
    double worst = 0, worst_rel = 0;
    sample ws{};
    if (c.empty()) {
      std::vector<sample> data = samples(r, r.band == 4 ? 40 : 24, kappa_fracs,
                                         std::size(kappa_fracs), b_values, std::size(b_values));
      // The pole-free fit with the smallest relative deviation among a few penalties.
      double best = 1e300;
      for (double ridge : {0.0, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2}) {
        std::vector<float> trial = fit(r, data, ridge);
        double dmin = min_denominator(r, trial);
        double w;
        sample s;
        double rel = score(trial, w, s);
        if (std::getenv("VAVILOV_DUMP"))
          std::fprintf(stderr, "%s ridge %g min denominator %g relative %g\n", r.name, ridge, dmin,
                       rel);
        if (dmin < 0.05) continue;
        if (rel < best) {
          best = rel;
          c = trial;
        }
      }
      if (c.empty()) {
        std::fprintf(stderr, "%s: no fit free of poles\n", r.name);
        return 1;
      }
    }
    worst_rel = score(c, worst, ws);
    if (const char* dump = std::getenv("VAVILOV_DUMP"); dump && std::strcmp(dump, r.name) == 0)
      for (const sample& s : check)
        std::fprintf(stderr, "%g %g %g %g %g\n", s.kappa, s.b, s.u, s.lambda,
                     evaluate(r, c.data(), float(s.kappa), float(s.b), float(s.u)));
    std::fprintf(stderr,
                 "%-12s max |error| %.4g, max error / max(1,|lambda|) %.4g at %g %g %g %g\n",
                 r.name, worst, worst_rel, ws.kappa, ws.b, ws.u, ws.lambda);
    std::printf("// %s: largest deviation from the numerical quantiles %.2g (%.2g relative)\n",
                r.name, worst, worst_rel);
    print_floats(r.name, c);
  }
  std::printf("}  // namespace kv::vavilov_data\n");
  return 0;
}

// Reference quantiles for the tests: per routine a few (kappa, b, u) points and the numerical
// lambda; then Landau quantiles.
int run_reference() {
  std::printf("# Numerical Vavilov and Landau quantiles (lambda in the Landau convention).\n");
  std::printf("# Generated by tools/vavilov_fit.cpp reference. Columns: kappa b u lambda\n");
  for (const routine& r : routines) {
    static const double kf[] = {0.1, 0.6};
    static const double bv[] = {0.3, 0.8};
    std::vector<sample> s = samples(r, 3, kf, 2, bv, 2);
    std::printf("routine %s\n", r.name);
    for (const sample& p : s)
      if (p.u > 0 && p.u < 0.999995)
        std::printf("%.6g %.6g %.8g %.8g\n", p.kappa, p.b, p.u, p.lambda);
  }
  std::vector<double> us = {1e-5, 1e-3, 0.01, 0.05, 0.1, 0.3, 0.5, 0.6, 0.8, 0.9, 0.95, 0.99};
  std::vector<double> q = quantiles(0.0, 0.0, us);
  std::printf("landau\n");
  for (std::size_t i = 0; i < us.size(); ++i) std::printf("0 0 %.8g %.8g\n", us[i], q[i]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "coefficients") return run_coefficients();
  if (mode == "reference") return run_reference();
  if (mode == "quantile" && argc == 5) {
    double kappa = std::atof(argv[2]), beta2 = std::atof(argv[3]), u = std::atof(argv[4]);
    std::printf("%.8g\n", quantiles(kappa, beta2, {u})[0]);
    return 0;
  }
  std::fprintf(stderr, "usage: vavilov_fit coefficients | reference | quantile kappa beta2 u\n");
  return 2;
}
