// Microdosimetry model: lineal energies of ions in spherical water sites from tabulated
// distributions of the number of ionisations per event, interpolated bicubically.
#include <cmath>
#include <cstdint>
#include <new>

#include "run/constants.hpp"
#include "run/messages.hpp"
#include "scoring/response/response_models.hpp"
#include "scoring/response/response_tables.hpp"

namespace kv {

namespace {

// Upper bound of the ionisation sums: far above any count the tables describe (a few times
// 1e5), so that an interpolated steepness near zero cannot make a sum run without end.
constexpr int32_t max_ionisations = 4000000;

int32_t clamp(int32_t k, int32_t lo, int32_t hi) { return k < lo ? lo : (k > hi ? hi : k); }

double diameter_node(int32_t j) { return moca_diameter[clamp(j, 0, moca_diameters - 1)]; }
double energy_node(int32_t i) { return moca_energy[clamp(i, 0, moca_energies - 1)]; }

// Slopes are taken at the table node the corner stands for: a corner outside the table (the
// cell below D = 1 nm) uses the slopes of the clamped node, whose neighbours differ.
double _moca_slope_d(int32_t zi, int32_t i, int32_t j, int32_t q) {
  j = clamp(j, 0, moca_diameters - 1);
  const int32_t jm = clamp(j - 1, 0, moca_diameters - 1), jp = clamp(j + 1, 0, moca_diameters - 1);
  return (_moca_table_value(zi, i, jp, q) - _moca_table_value(zi, i, jm, q)) /
         (diameter_node(jp) - diameter_node(jm));
}

double _moca_slope_e(int32_t zi, int32_t i, int32_t j, int32_t q) {
  i = clamp(i, 0, moca_energies - 1);
  const int32_t im = clamp(i - 1, 0, moca_energies - 1), ip = clamp(i + 1, 0, moca_energies - 1);
  return (_moca_table_value(zi, ip, j, q) - _moca_table_value(zi, im, j, q)) /
         (energy_node(ip) - energy_node(im));
}

double _moca_slope_ed(int32_t zi, int32_t i, int32_t j, int32_t q) {
  i = clamp(i, 0, moca_energies - 1);
  j = clamp(j, 0, moca_diameters - 1);
  const int32_t im = clamp(i - 1, 0, moca_energies - 1), ip = clamp(i + 1, 0, moca_energies - 1);
  const int32_t jm = clamp(j - 1, 0, moca_diameters - 1), jp = clamp(j + 1, 0, moca_diameters - 1);
  return (_moca_table_value(zi, ip, jp, q) - _moca_table_value(zi, im, jp, q) -
          _moca_table_value(zi, ip, jm, q) + _moca_table_value(zi, im, jm, q)) /
         ((energy_node(ip) - energy_node(im)) * (diameter_node(jp) - diameter_node(jm)));
}

// Linear interpolation of y between the nodes x0 and x1; the lower value on a flat interval.
double between(double x, double x0, double x1, double y0, double y1) {
  if (std::fabs(x1 - x0) < 1e-6) return y0;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Proton LET (keV/um) at e MeV per nucleon: log-log interpolation between the bracketing
// nodes of the table, clamped to its ends.
double proton_let(double e) {
  int32_t k = 0;
  while (k < moca_let_nodes - 2 && e > moca_let_energy[k + 1]) ++k;
  const double x = std::log10(e), x0 = std::log10(double(moca_let_energy[k]));
  const double x1 = std::log10(double(moca_let_energy[k + 1]));
  const double y0 = std::log10(double(moca_let_proton[k]));
  const double y1 = std::log10(double(moca_let_proton[k + 1]));
  return std::pow(10.0, between(x, x0, x1, y0, y1));
}

// Whether the ionisation sums go on at count n: inside the Fermi edge or below 1.25 b.
bool in_sum(int32_t n, double g, double b) {
  return ((g > -70.0 && g < 70.0) || n < 1.25 * b) && n < max_ionisations;
}

// The Fermi function 1/(1 + exp(g)); below g = -40 exp(g) is under half an ulp of 1, so
// the sum is exactly 1 and the exponential can be skipped.
double fermi(double g) { return g < -40.0 ? 1.0 : 1.0 / (1.0 + std::exp(g)); }

}  // namespace

int32_t _moca_index(int32_t zi, int32_t i, int32_t j, int32_t q) {
  return zi * 270 + i * 30 + j * 3 + q;
}

double _moca_table_value(int32_t zi, int32_t i, int32_t j, int32_t q) {
  zi = clamp(zi, 0, moca_charges - 1);
  i = clamp(i, 0, moca_energies - 1);
  j = clamp(j, 0, moca_diameters - 1);
  if (q == 3) return moca_ud[i][j];
  return moca_main[_moca_index(zi, i, j, q)];
}

double kv_moca_zeff(double e, double z) {
  const double tau = e / proton_mass_microdosimetry;
  const double beta = std::sqrt(tau) * std::sqrt(2.0 + tau) / (tau + 1.0);
  return z * (1.0 - std::exp(-125.0 * beta / std::pow(z, 2.0 / 3.0)));
}

void _bicubic_coefficients(const double y[4], const double y1[4], const double y2[4],
                           const double y12[4], double d1, double d2, double c[16]) {
  // p(t, u) = T M F M^T U^T with the cubic Hermite matrix M; F holds the corner values, the
  // slopes scaled to the unit cell and the cross derivatives.
  constexpr double m[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};
  const double d12 = d1 * d2;
  // Corners 0..3: (t, u) = (0, 0), (1, 0), (1, 1), (0, 1).
  const double f[4][4] = {{y[0], y[3], y2[0] * d2, y2[3] * d2},
                          {y[1], y[2], y2[1] * d2, y2[2] * d2},
                          {y1[0] * d1, y1[3] * d1, y12[0] * d12, y12[3] * d12},
                          {y1[1] * d1, y1[2] * d1, y12[1] * d12, y12[2] * d12}};
  double mf[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * f[k][j];
      mf[i][j] = s;
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += mf[i][k] * m[j][k];
      c[4 * i + j] = s;
    }
  }
}

double _bicubic_interpolate(const double c[16], double t, double u) {
  double v = 0.0;
  for (int i = 3; i >= 0; --i) {
    v = t * v + (((c[4 * i + 3] * u + c[4 * i + 2]) * u + c[4 * i + 1]) * u + c[4 * i]);
  }
  return v;
}

int32_t kv_moca(uint32_t z, moca_record& out, double e, double d) {
  if (z < 1 || z > 8 || !(e >= 0.3 && e <= 20.0) || !(d >= 1.0 && d <= 1000.0)) {
    out = moca_record{};
    return 0;
  }
  const int32_t zi = int32_t(z) - 1;
  int32_t i = 0;
  while (i < moca_energies - 2 && e > moca_energy[i + 1]) ++i;
  int32_t j = -1;
  while (j < moca_diameters - 2 && d > moca_diameter[j + 1]) ++j;
  const double e0 = moca_energy[i], e1 = moca_energy[i + 1];
  const double d0 = j < 0 ? 0.0 : double(moca_diameter[j]), d1 = moca_diameter[j + 1];

  const double w = between(e, e0, e1, moca_w[i], moca_w[i + 1]);

  const int32_t ci[4] = {i, i, i + 1, i + 1}, cj[4] = {j, j + 1, j + 1, j};
  const double t = (d - d0) / (d1 - d0), u = (e - e0) / (e1 - e0);
  double value[4];
  for (int32_t q = 0; q < 4; ++q) {
    double y[4], yd[4], ye[4], yed[4], c[16];
    for (int k = 0; k < 4; ++k) {
      y[k] = _moca_table_value(zi, ci[k], cj[k], q);
      yd[k] = _moca_slope_d(zi, ci[k], cj[k], q);
      ye[k] = _moca_slope_e(zi, ci[k], cj[k], q);
      yed[k] = _moca_slope_ed(zi, ci[k], cj[k], q);
    }
    _bicubic_coefficients(y, yd, ye, yed, d1 - d0, e1 - e0, c);
    value[q] = _bicubic_interpolate(c, t, u);
  }
  const double a = value[0], b = value[1], jd = value[2], ud = value[3];

  // The ion sums of n, n^2 and n^3 and the delta sum of n^2 K^n over the same counts; the
  // second moment mixes them with the delta share uf, which needs the first two.
  // Below the edge (g < -40) every term has f = 1 exactly, so the counts 1..m are summed in
  // closed form; the edge and the tail are summed term by term.
  double m = 0.0;
  if (a > 0.0) m = std::floor(std::fmin(b - 40.0 / a, 1.25 * b - 1.0));
  m = std::fmax(0.0, std::fmin(m, double(max_ionisations - 1)));
  double s1 = m * (m + 1.0) / 2.0, s2 = m * (m + 1.0) * (2.0 * m + 1.0) / 6.0, s3 = s1 * s1;
  int32_t n = int32_t(m) + 1;
  for (;; ++n) {
    const double g = (n - b) * a;
    if (!in_sum(n, g, b)) break;
    const double dn = n;
    const double f = fermi(g);
    s1 += dn * f;
    s2 += dn * dn * f;
    s3 += dn * dn * dn * f;
  }
  const int32_t n_end = n;  // first count outside the sums
  const double k = (jd - 1.0) / jd;
  double sd = 0.0, kn = 1.0;
  for (int32_t nd = 1; nd < n_end && kn > 0.0; ++nd) {
    kn *= k;
    if (kn < 1e-50) kn = 0.0;
    sd += double(nd) * nd * kn;
  }
  const double ji = s2 / s1;
  const double jf = 1.0 / ((1.0 - ud) / ji + ud / jd);
  const double uf = ud * jf / jd;
  // Delta events follow the geometric distribution of mean jd; for jd = 1 every one of them
  // is a single ionisation.
  const double delta_m2 = jd > 1.0 ? sd / (jd - 1.0) : 1.0;
  const double m2 = (1.0 - uf) * s3 / s1 + uf * delta_m2;

  const double let = proton_let(e) * std::pow(kv_moca_zeff(e, z) / kv_moca_zeff(e, 1.0), 2);
  out.w = w;
  out.ud = ud;
  out.uf = uf;
  out.jF = jf;
  out.ji = ji;
  out.jd = jd;
  out.yF = 1.5 * w * jf / d;
  out.yD = 1.5 * w * (m2 / jf) / d;
  out.LET = let;
  out.C = d * let / w * (1.0 - ud);
  return 1;
}

void _moca_print(const moca_record& r) {
  kv_message(" w-value (differential)                w  = %8.3f\n", r.w);
  kv_message(" Fraction of dose due to delta events, ud = %8.3f\n", r.ud);
  kv_message(" Fraction of delta events,             uf = %8.3f\n", r.uf);
  kv_message(" Frequency mean no. of ionization,     jF = %8.2f\n", r.jF);
  kv_message(" jF for ion events only  ,             ji = %8.2f\n", r.ji);
  kv_message(" jF for delta events only,             jd = %8.1f\n", r.jd);
  kv_message(" Frequency mean lineal energy, keV/um, yF = %8.2f\n", r.yF);
  kv_message(" Dose mean lineal energy,      keV/um, yD = %8.2f\n", r.yD);
  kv_message(" Linear Energy Transfer,       keV/um,LET = %8.2f\n", r.LET);
  kv_message(" Extrapolated C parameter              C  = %8.2f\n", r.C);
}

int_matrix _int_matrix(int32_t row_lo, int32_t row_hi, int32_t col_lo, int32_t col_hi) {
  int_matrix m;
  m.row_lo = row_lo;
  m.col_lo = col_lo;
  m.rows = row_hi >= row_lo ? row_hi - row_lo + 1 : 0;
  m.cols = col_hi >= col_lo ? col_hi - col_lo + 1 : 0;
  try {
    m.data.assign(std::size_t(m.rows) * std::size_t(m.cols), 0);
  } catch (const std::bad_alloc&) {
    kv_error(ex::physics, "_int_matrix(): allocation of %d x %d integers failed.", m.rows, m.cols);
  }
  return m;
}

void _free_int_matrix(int_matrix& m) {
  m.data.clear();
  m.data.shrink_to_fit();
  m.rows = m.cols = 0;
}

}  // namespace kv
