#include "media/stopping_power.hpp"

#include <cmath>
#include <cstdio>

#include "media/media_tables.hpp"
#include "media/particle_codes.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

namespace {

struct projectile {
  double mass;  // MeV
  double nucleons;
  double charge;
  double charge2;
};

projectile projectile_of(int32_t jpart) {
  switch (jpart) {
    case kind_pi_minus:
    case kind_pi_plus:
      return {pion_mass_rounded, 1.0, 1.0, 1.0};
    case kind_k_minus:
    case kind_k_plus:
      return {kaon_mass_rounded, 1.0, 1.0, 1.0};
    case kind_mu_minus:
    case kind_mu_plus:
      return {muon_mass_rounded, 1.0, 1.0, 1.0};
    case kind_deuteron:
      return {deuteron_mass_rounded, 2.0, 1.0, 1.0};
    case kind_triton:
      return {triton_mass_rounded, 3.0, 1.0, 1.0};
    case kind_helium3:
      return {triton_mass_rounded, 3.0, 2.0, 4.0};
    case kind_alpha:
      return {alpha_mass_rounded, 4.0, 2.0, 4.0};
    case kind_heavy_ion: {
      const float z2 = projectile_az.zproj * projectile_az.zproj;
      return {nucleon_mass_rounded * double(projectile_az.aproj), double(projectile_az.aproj),
              double(projectile_az.zproj), double(z2)};
    }
    default:
      return {nucleon_mass_rounded, 1.0, 1.0, 1.0};
  }
}

// Density effect, Sternheimer and Peierls' general formula: the bounds X0, X1 of log10(beta
// gamma), by whether I is below 100 eV, and the cubes (X1 - X0)^3 used with X0 = 0.2.
constexpr double low_i_limit = 100.0;  // eV
constexpr double x1_low_i = 2.0, x1_high_i = 3.0;
constexpr double cbar_limit_low_i = 3.681, cbar_limit_high_i = 5.215;
constexpr double x0_floor = 0.2;
constexpr double cube_low_i = 5.832, cube_high_i = 21.952;  // 1.8^3, 2.8^3
constexpr double x0_slope = 0.326;
constexpr double x0_offset_low_i = 1.0, x0_offset_high_i = 1.5;

// Effective charge, Hubert, Bimbot and Gauvin: lambda = exp(-(a0 + a1 ln Z) E^(b0 + b1 ln Z) /
// z^(c0 + c1 ln Z)) and q = 1 - (d0 + d1 exp(-d2 Z) + e0 exp(-e1 z)) lambda.
constexpr double hbg_a0 = 8.144, hbg_a1 = 0.09876;
constexpr double hbg_b0 = 0.314, hbg_b1 = 0.01072;
constexpr double hbg_c0 = 0.5218, hbg_c1 = 0.02521;
constexpr double hbg_d0 = 1.164, hbg_d1 = 0.2319, hbg_d2 = 0.004302;
constexpr double hbg_e0 = 1.658, hbg_e1 = 0.0517;
// hbg_e0 exp(-hbg_e1 z) for z = 1 and z = 2, as precomputed for the Bethe part.
constexpr double hbg_charge_term_z1 = 1.5744595282403888;
constexpr double hbg_charge_term_z2 = 1.49512835106571;

double charge_term(int32_t jpart, const projectile& p) {
  if (jpart == kind_heavy_ion) return hbg_e0 * std::exp(-hbg_e1 * p.charge);
  if (jpart == kind_helium3 || jpart == kind_alpha) return hbg_charge_term_z2;
  return hbg_charge_term_z1;
}

// The terms of the Bethe formula that depend on the medium's element and the projectile's charge
// only: the density effect's constants and the effective charge's exponents and sums, formed by
// the same operations as in the formula so that a kept set gives the same bits.
struct bethe_terms {
  double z, a, rhoe, ival, charge;  // the arguments they were formed for
  double cbar, x0, x1, acoef;       // density effect
  double hbg_a, hbg_b;              // a0 + a1 ln Z, b0 + b1 ln Z
  double charge_power;              // z^(c0 + c1 ln Z)
  double hbg_d;                     // d0 + d1 exp(-d2 Z)
};

bethe_terms form_bethe_terms(double z, double a, double rhoe, double ival, double charge) {
  bethe_terms b{z, a, rhoe, ival, charge, 0, 0, 0, 0, 0, 0, 0, 0};
  const double plasma = plasma_energy_ev * std::sqrt(rhoe * z / a);  // eV
  b.cbar = 2.0 * std::log(ival / plasma) + 1.0;
  double cube;
  const bool low_i = ival < low_i_limit;
  b.x1 = low_i ? x1_low_i : x1_high_i;
  if (b.cbar < (low_i ? cbar_limit_low_i : cbar_limit_high_i)) {
    b.x0 = x0_floor;
    cube = low_i ? cube_low_i : cube_high_i;
  } else {
    b.x0 = x0_slope * b.cbar - (low_i ? x0_offset_low_i : x0_offset_high_i);
    cube = (b.x1 - b.x0) * (b.x1 - b.x0) * (b.x1 - b.x0);
  }
  b.acoef = two_ln10_rounded * (b.cbar / two_ln10_rounded - b.x0) / cube;
  const double lnz = std::log(z);
  b.hbg_a = hbg_a0 + hbg_a1 * lnz;
  b.hbg_b = hbg_b0 + hbg_b1 * lnz;
  b.charge_power = std::pow(charge, hbg_c0 + hbg_c1 * lnz);
  b.hbg_d = hbg_d0 + hbg_d1 * std::exp(-hbg_d2 * z);
  return b;
}

// The last few sets of terms: the range and optical-depth tables evaluate the formula for each
// element of a medium in turn, for one projectile at a time. Set-up and table rebuilds call it
// with few distinct arguments, so a small ring keeps them.
constexpr int bethe_terms_kept = 8;
struct bethe_terms_ring {
  bethe_terms terms[bethe_terms_kept];
  int filled = 0, next = 0;
};
bethe_terms_ring bethe_ring;

const bethe_terms& terms_for(double z, double a, double rhoe, double ival, double charge) {
  auto& r = bethe_ring;
  for (int i = 0; i < r.filled; ++i) {
    const bethe_terms& b = r.terms[i];
    if (b.z == z && b.a == a && b.rhoe == rhoe && b.ival == ival && b.charge == charge) return b;
  }
  bethe_terms& slot = r.terms[r.next];
  slot = form_bethe_terms(z, a, rhoe, ival, charge);
  r.next = (r.next + 1) % bethe_terms_kept;
  if (r.filled < bethe_terms_kept) ++r.filled;
  return slot;
}

// Bethe formula with density effect and effective charge (steps 3 to 6).
double bethe(const projectile& p, double charge_exp, double t, double z, double a, double rhoe,
             double ival) {
  const bethe_terms& b = terms_for(z, a, rhoe, ival, p.charge);
  const double m = p.mass;
  const double bg = std::sqrt((2.0 * m + t) * t) / m;
  const double x = std::log10(bg);
  const double gamma = (t + m) / m;
  const double beta2 = (gamma * gamma - 1.0) / (gamma * gamma);
  const double bg2 = gamma * gamma * beta2;

  double half_delta = 0.0;
  if (x > b.x1)
    half_delta = 0.5 * (two_ln10_rounded * x - b.cbar);
  else if (x > b.x0)
    half_delta =
        0.5 * (two_ln10_rounded * x - b.cbar + b.acoef * (b.x1 - x) * (b.x1 - x) * (b.x1 - x));

  const double e = t / p.nucleons;
  const double lam = std::exp(-b.hbg_a * std::pow(e, b.hbg_b) / b.charge_power);
  const double q = 1.0 - (b.hbg_d + charge_exp) * lam;
  return (std::log(two_electron_rest_energy_ev * bg2 / ival) - beta2 - half_delta) * q * q *
         p.charge2 / beta2 * bethe_k * z / a;
}

constexpr double golden_low = 0.38196611404418945;
constexpr double golden_high = 0.6180338859558105;

// One golden-section stage on [lo, hi]; go_left(f1, f2, x1) picks [lo, x2] over [x1, hi].
template <class F, class Left>
double golden_stage(double lo, double hi, double tol, F f, Left go_left) {
  double x1 = lo + golden_low * (hi - lo), x2 = lo + golden_high * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  while (hi - lo >= tol) {
    if (go_left(f1, f2)) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = lo + golden_low * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + golden_high * (hi - lo);
      f2 = f(x2);
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace

double dedxm(const int32_t& jpart, const float& t, const float& z, const float& a,
             const float& rhoe, const float& ival) {
  const projectile p = projectile_of(jpart);
  return bethe(p, charge_term(jpart, p), t, z, a, rhoe, ival);
}

double dedxmm(const int32_t& jpart, const float& t, const float& z, const float& a,
              const float& rhoe, const float& ival) {
  const projectile p = projectile_of(jpart);
  const double tjn = stopping_junction.tj * p.nucleons;
  if (tjn >= double(t)) return stopping_junction.sj / std::sqrt(tjn) * std::sqrt(double(t));
  return bethe(p, hbg_e0 * std::exp(-hbg_e1 * p.charge), t, z, a, rhoe, ival);
}

double dedx(const int32_t& jpart, const float& t, const float& z, const float& a, const float& rhoe,
            const float& ival) {
  if (stopping_row(jpart) < 0) {
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf,
                  " DEDX DIAGNOSTIC: INVALID JPART=%2d", jpart);
    kv_err(message_text.msgbuf, ex::software);
  }
  return dedxmm(jpart, t, z, a, rhoe, ival);
}

double dedxmd(const int32_t& jpart, const float& t, const int32_t& m) {
  const int32_t n = medium_tables.nelemd(2, m);
  if (n < 1) return 0.0;
  auto& sj = stopping_junction;
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    sj.low = sj.alow(i);
    sj.high = sj.ahigh(i);
    sj.tol = sj.atol(i);
    sj.x0 = sj.ax0(i);
    sj.xmax = sj.axmax(i);
    sj.smax = sj.asmax(i);
    sj.tj = sj.atj(i);
    sj.sj = sj.asj(i);
    sj.h = sj.ah(i);
    auto& e = medium_tables.elmix;
    sum += double(e(3, i, m)) * dedx(jpart, t, e(4, i, m), e(5, i, m), e(6, i, m), e(7, i, m));
  }
  return sum;
}

double srgold(const int32_t& jpart, const float& z, const float& a, const float& rhoe,
              const float& ival) {
  auto& sj = stopping_junction;
  const double n = nucleon_count(jpart);
  auto f = [&](double x) {
    const float t = static_cast<float>(n * x);
    return dedxm(jpart, t, z, a, rhoe, ival);
  };
  if (sj.low < 0.0 || sj.low > 1.0) sj.low = 1e-5;
  if (static_cast<float>(sj.tol) < 1e-5f) sj.tol = 1e-5;
  const double high1 = (sj.high < 20.0 || sj.high > 100.0) ? 50.0 : sj.high;

  sj.x0 = golden_stage(sj.low, high1, sj.tol, f, [](double f1, double) { return f1 > 0.0; });
  sj.xmax = golden_stage(sj.x0, sj.high, sj.tol, f, [](double f1, double f2) { return f1 > f2; });
  sj.smax = f(sj.xmax);
  const double h = sj.h;
  // Zero of the logarithmic slope one half: where c sqrt(x) touches the Bethe curve.
  auto g = [&](double x) { return (f(x + h) - f(x - h)) / h - f(x) / x; };
  sj.tj = golden_stage(sj.x0, sj.xmax, sj.tol, g, [](double g1, double) { return !(g1 > 0.0); });
  sj.sj = f(sj.tj);
  return sj.sj;
}

void srgoldmd(const int32_t& jpart, const int32_t& m) {
  auto& sj = stopping_junction;
  auto& e = medium_tables.elmix;
  for (int32_t i = 1; i <= medium_tables.nelemd(2, m); ++i) {
    sj.low = 1e-5;
    sj.high = 10.0;
    sj.tol = 1e-5;
    sj.h = 1e-5;
    sj.x0 = sj.xmax = sj.smax = sj.tj = sj.sj = 0.0;
    srgold(jpart, e(4, i, m), e(5, i, m), e(6, i, m), e(7, i, m));
    sj.alow(i) = sj.low;
    sj.ahigh(i) = sj.high;
    sj.atol(i) = sj.tol;
    sj.ax0(i) = sj.x0;
    sj.axmax(i) = sj.xmax;
    sj.asmax(i) = sj.smax;
    sj.atj(i) = sj.tj;
    sj.asj(i) = sj.sj;
    sj.ah(i) = sj.h;
  }
}

double nucleon_count(int32_t jpart) {
  switch (jpart) {
    case kind_deuteron:
      return 2.0;
    case kind_triton:
    case kind_helium3:
      return 3.0;
    case kind_alpha:
      return 4.0;
    case kind_heavy_ion:
      return double(projectile_az.aproj);
    default:
      return 1.0;
  }
}

}  // namespace kv
