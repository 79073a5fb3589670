// Pre-equilibrium emission of an excited residue by the exciton model.
#include "deexcitation/preequilibrium.hpp"

#include <cmath>
#include <string>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/kinematics.hpp"
#include "deexcitation/masses.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "deexcitation/residue_stages.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/interaction_scalars.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// P8 and its derivative by the three-term recurrence.
constexpr void legendre8(double x, double& p, double& dp) {
  double p0 = 1.0, p1 = x;
  for (int k = 2; k <= 8; ++k) {
    const double pk = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
    p0 = p1;
    p1 = pk;
  }
  p = p1;
  dp = 8.0 * (x * p1 - p0) / (x * x - 1.0);
}

constexpr gauss_legendre8 make_rule() {
  gauss_legendre8 r{};
  // Bracket the eight roots on a fine grid, then polish each by Newton's method.
  int found = 0;
  constexpr int grid = 2000;
  double xl = -1.0 + 1e-9, pl = 0.0, dl = 0.0;
  legendre8(xl, pl, dl);
  for (int i = 1; i <= grid && found < 8; ++i) {
    const double xr = -1.0 + 1e-9 + (2.0 - 2e-9) * i / grid;
    double pr = 0.0, dr = 0.0;
    legendre8(xr, pr, dr);
    if ((pl < 0.0) != (pr < 0.0)) {
      double x = 0.5 * (xl + xr);
      for (int it = 0; it < 60; ++it) {
        double p = 0.0, dp = 0.0;
        legendre8(x, p, dp);
        const double dx = p / dp;
        x -= dx;
        if (dx == 0.0) break;
      }
      double p = 0.0, dp = 0.0;
      legendre8(x, p, dp);
      r.x[found] = x;
      r.w[found] = 2.0 / ((1.0 - x * x) * dp * dp);
      ++found;
    }
    xl = xr;
    pl = pr;
  }
  return r;
}

constexpr gauss_legendre8 gl8 = make_rule();

// Ejectiles: mass number, charge, mass excess (MeV).
constexpr float aej[preco_ejectiles] = {1, 1, 2, 3, 3, 4};
constexpr float zej[preco_ejectiles] = {0, 1, 1, 1, 2, 2};
constexpr float dmj[preco_ejectiles] = {8.368f, 7.569f, 13.835f, 15.835f, 15.817f, 3.607f};

constexpr float zgrid[5] = {10, 20, 30, 50, 70};
constexpr float kptab[5] = {0.42f, 0.58f, 0.68f, 0.77f, 0.80f};
constexpr float cptab[5] = {0.50f, 0.28f, 0.20f, 0.15f, 0.10f};
constexpr float katab[5] = {0.68f, 0.82f, 0.91f, 0.97f, 0.98f};
constexpr float catab[5] = {0.10f, 0.10f, 0.10f, 0.08f, 0.06f};

// Shell correction (MeV) of charge iz (1..130): S(Z) of the mass formula, whose S(N) the
// neutron-number term is too, except at Z = 128, where this formula has -9.25 against -9.23.
float charge_shell_term(int32_t iz) { return iz == 128 ? -9.25f : shell_z(iz); }

float aj_of(int32_t j) { return aej[j - 1]; }
float zj_of(int32_t j) { return zej[j - 1]; }

// Isotropic direction into isodir.
void preisa() {
  auto& s = preco_state;
  isangl();
  const auto& d = isangl_state;
  s.isodir(1) = d.ct;
  s.isodir(2) = d.sf;
  s.isodir(3) = d.cf;
  s.isodir(4) = d.st;
}

// Boost of momentum pe (MeV/c) of mass m by velocity v; t comes back as the boosted kinetic
// energy.
void precin(float* pe, const float* v, float m, float& t) {
  const float v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float d = std::sqrt(std::fabs(1.0f - v2));
  const float gamma = d == 0.0f ? 1.0f : 1.0f / d;
  const float pv = pe[0] * v[0] + pe[1] * v[1] + pe[2] * v[2];
  const float e = std::sqrt(pe[0] * pe[0] + pe[1] * pe[1] + pe[2] * pe[2] + m * m);
  const float h = gamma * (gamma * pv / (gamma + 1.0f) + e);
  for (int i = 0; i < 3; ++i) pe[i] += h * v[i];
  t = gamma * (e + pv) - m;
  if (t < 1e-6f) t = 1e-6f;
}

// Writes one ejectile (mass m MeV, charge, kinetic energy t MeV in the residue frame) into
// memorx at knext and lets the residue recoil.
void store_ejectile(float m, float charge, float t, const float* v, float& px, float& py, float& pz,
                    int32_t& knext) {
  auto& s = preco_state;
  preisa();
  const float pmod = std::sqrt((2.0f * m + t) * t);
  float pe[3] = {pmod * s.isodir(4) * s.isodir(3), pmod * s.isodir(4) * s.isodir(2),
                 pmod * s.isodir(1)};
  float tl = t;
  if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 1e-8f) precin(pe, v, m, tl);
  const long k = knext;
  for (int w = 1; w <= 9; ++w) memorx.pme(w, k) = 0.0;
  for (int w = 1; w <= 5; ++w) memorx.ime(w, k) = 0;
  memorx.pme(4, k) = pe[0] / mev_per_gev_single;
  memorx.pme(5, k) = pe[1] / mev_per_gev_single;
  memorx.pme(6, k) = pe[2] / mev_per_gev_single;
  memorx.pme(8, k) = tl / mev_per_gev_single;
  memorx.pme(9, k) = m / mev_per_gev_single;
  memorx.ime(1, k) = static_cast<int32_t>(charge);
  memorx.ime(4, k) = static_cast<int32_t>(m / nucleon_mass_939_single);
  ++knext;
  px -= pe[0] / mev_per_gev_single;
  py -= pe[1] / mev_per_gev_single;
  pz -= pe[2] / mev_per_gev_single;
}

float pw(float x, float e) { return std::pow(x, e); }

// Kinetic energy (MeV) of a residue of mass number a that recoils against an ejectile of mass m
// (MeV) and kinetic energy t (MeV), in the frame in which the two started at rest.
float recoil_energy(float a, float m, float t) {
  const float mr = nucleon_mass_rounded_single * a;
  return std::sqrt((2.0f * m + t) * t + mr * mr) - mr;
}

// Integrand of the emission rate of ejectile j at kinetic energy t (MeV).
float wbe(int32_t j, float t) {
  const auto& s = preco_state;
  const float n = s.exnum;
  const float y = (t + s.bj(j)) / s.u;
  if (1.0f - y < std::pow(10.0f, -30.0f / n)) return 0.0f;
  const float aj = aj_of(j);
  if (j <= 2) {
    const float c = j == 1 ? t + s.betan : t - s.vj(2);
    return 2.34e-4f * s.r0 * s.r0 * pw(s.afj(j), 0.66667f) * s.sigfac(j) * s.qj(j) /
           (s.afj(j) * s.u * s.g0) * c * pw(1.0f - y, n - 2.0f);
  }
  return 0.104f * s.gb(j) * s.sigfac(j) * s.qj(j) /
         (s.r0 * pw(s.afj(j), 0.33333f) * std::sqrt(aj * s.u)) * ((t - s.vj(j)) / s.u) *
         pw(std::fmax(y, 0.0f), aj - 1.5f) * pw(1.0f - y, n - aj - 1.0f);
}

}  // namespace

gauss_legendre8 gauss_legendre8_rule() { return gl8; }

// Mass excess (MeV) of a nucleus of the light-residue rule in the convention of the ejectile
// table: the table's value for n, p, d, t, He-3 and the alpha; free nucleons for any other
// nucleus of A <= 4 (none of them is bound); the mass formula beyond.
float light_excess(float a, float z) {
  const int32_t ia = static_cast<int32_t>(std::lround(a)),
                iz = static_cast<int32_t>(std::lround(z));
  if (ia > 4) return predel(a, z);
  for (int j = 0; j < preco_ejectiles; ++j)
    if (static_cast<int32_t>(aej[j]) == ia && static_cast<int32_t>(zej[j]) == iz) return dmj[j];
  return static_cast<float>(iz) * dmj[1] + static_cast<float>(ia - iz) * dmj[0];
}

float predel(const float& a, const float& z) {
  const float a13 = pw(a, 0.33333f), a23 = pw(a, 0.66667f), a43 = pw(a, 1.33333f);
  const float z43 = pw(z, 1.33333f);
  const float u = (a - 2.0f * z) / a;
  float d = 8.367f * a - 0.783f * z - 17.0354f * a;
  d += 31.4506f * (a - 2.0f * z) * (a - 2.0f * z) / a;
  const float s = 1.0f - 0.62025f / a23;
  d += (25.8357f - 44.2355f * u * u) * a23 * s * s;
  d += 0.779f * z * (z - 1.0f) / a13 * (1.0f - 1.5849f / a23 + 1.2273f / a + 1.5772f / a43);
  d += -0.4323f * z43 / a13 * (1.0f - 0.57811f / a13 - 0.14518f / a23 + 0.49597f / a);
  const int32_t iz = static_cast<int32_t>(z);
  const int32_t in = static_cast<int32_t>(a) - iz;
  if (in >= 1) {
    // A charge or neutron number outside the tables has no shell term.
    if (iz >= 1 && iz <= 130) d += charge_shell_term(iz);
    if (in <= 200) d += shell_n(in);
  }
  return d;
}

float subev(const float& x, const float* grid, const float* table, const int32_t& n) {
  if (x > grid[n - 1]) return table[n - 1];
  int32_t i;  // middle point of the three, 1-based
  if (x < grid[0]) {
    i = 2;
  } else if (x >= grid[n - 2]) {
    i = n - 1;
  } else {
    i = 2;
    while (i < n && !(x < grid[i - 1])) ++i;
    if (i > n - 1) i = n - 1;
  }
  const float x0 = grid[i - 2], x1 = grid[i - 1], x2 = grid[i];
  const float y0 = table[i - 2], y1 = table[i - 1], y2 = table[i];
  return y0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) +
         y1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
         y2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
}

void vhelp() {
  auto& s = preco_state;
  const float kp = subev(s.z, zgrid, kptab, 5), cp = subev(s.z, zgrid, cptab, 5);
  const float ka = subev(s.z, zgrid, katab, 5), ca = subev(s.z, zgrid, catab, 5);
  const float vk[6] = {0.0f, kp, kp + 0.06f, kp + 0.12f, ka - 0.06f, ka};
  const float ck[6] = {0.0f, cp, cp / 2.0f, cp / 3.0f, 4.0f * ca / 3.0f, ca};
  for (long j = 1; j <= preco_ejectiles; ++j) {
    s.vk(j) = vk[j - 1];
    s.ck(j) = ck[j - 1];
  }
}

float precol(const int32_t& j) {
  const auto& s = preco_state;
  if (j == 1) return 0.0f;
  const float v = coulomb_mev_fm_single * s.vk(j) * zj_of(j) * s.zfj(j) /
                  (s.r0 * (pw(aj_of(j), 0.33333f) + pw(s.afj(j), 0.33333f))) *
                  (1.0f - s.u / (81.0f * s.alev * s.a));
  return std::fmax(0.0f, v);
}

void gbeta(const float& a) {
  auto& s = preco_state;
  s.gb(1) = 1.0f;
  s.gb(2) = 1.0f;
  s.gb(3) = 16.0f / a;
  s.gb(4) = 243.0f / (a * a);
  s.gb(5) = 243.0f / (a * a);
  s.gb(6) = 4096.0f / (a * a * a);
}

void trans(const float& p, const float& h, const float& g0, float& lplus, float& lminus,
           float& lzero) {
  const auto& s = preco_state;
  const float n = p + h;
  const float e = s.u / n + 72.0f;
  const float x = 45.0f / e;
  const float v = std::sqrt(2.0f * e / nucleon_mass_rounded_single);
  const float v2 = v * v;
  const float sigma = 0.5f * (10.63f / v2 - 29.93f / v + 42.9f + 34.1f / v2 - 82.2f / v + 82.2f);
  float f = 1.0f - 1.4f * x;
  if (x > 0.5f) f += 0.4f * x * pw(2.0f - 1.0f / x, 2.5f);
  const float r = 1.2f + 1.0f / (4.7f * v);
  lplus = 0.00332f * sigma * f * std::sqrt(e) / (r * r * r);
  const float g = g0 * s.a * s.u;
  lzero = (p * (p + 1.0f) + 4.0f * p * h + h * (h - 1.0f)) * (n + 1.0f) * lplus / (n * g);
  lminus = std::fmax(0.0f, p * h * (n + 1.0f) * (n - 2.0f) * lplus / (g * g));
}

float gamagu(const int32_t& j) {
  const auto& s = preco_state;
  const float lo = j == 1 ? 0.0f : s.vj(j);
  const float hi = s.u - s.bj(j);
  const float half = 0.5f * (hi - lo), mid = 0.5f * (hi + lo);
  float sum = 0.0f;
  for (int i = 0; i < 8; ++i)
    sum += static_cast<float>(gl8.w[i]) * wbe(j, mid + half * static_cast<float>(gl8.x[i]));
  return sum * half;
}

void gu8(const float& a, const float& b, float (*f)(const float&), float& result) {
  const float half = 0.5f * (b - a), mid = 0.5f * (b + a);
  float sum = 0.0f;
  for (int i = 0; i < 8; ++i)
    sum += static_cast<float>(gl8.w[i]) * f(mid + half * static_cast<float>(gl8.x[i]));
  result = sum * half;
}

float tkinm(const int32_t& j, const float& p, const float& h) {
  const auto& s = preco_state;
  const float aj = aj_of(j);
  const float te = s.tmaxj(j) + s.vj(j);
  const float n = p + h;
  const float k = n - aj - 1.0f;
  if (k <= -0.1f) return te;
  if (j <= 2) {
    const float c = j == 1 ? s.betan : -s.vj(2);
    if (k <= 0.1f) {
      const float r = grn();
      if (j == 1) return std::sqrt((2.0f * c * te + te * te) * r + c * c) - c;
      return std::sqrt(r) * s.tmaxj(2) + s.vj(2);
    }
    const float tm = (te - c * k) / (1.0f + k);
    float t = te;
    for (int32_t draw = 1; draw <= sampler_draw_cap; ++draw) {
      t = j == 1 ? grn() * te : grn() * s.tmaxj(2) + s.vj(2);
      const float r2 = grn();
      if (r2 <= (t + c) / (tm + c) * pw((te - t) / (te - tm), k)) {
        note_sampler_draws(draw);
        return t;
      }
    }
    deex_give_up("TKINM", s.a, s.z, sampler_draw_cap);
    return t;
  }
  const float bj = s.bj(j), vj = s.vj(j);
  const bool wide = bj <= 0.0f && vj < std::fabs(bj);
  float tm = te;
  if (k > 0.1f) {
    const float u = s.u;
    const float q = (aj - 0.5f) * u + (n - 2.5f) * (u - s.tmaxj(j));
    tm = (q + std::sqrt(q * q - 4.0f * u * (u - s.tmaxj(j)) * (aj - 1.5f) * (n - 1.5f))) /
             (2.0f * (n - 1.5f)) -
         u + te;
  }
  float t = te;
  for (int32_t draw = 1; draw <= sampler_draw_cap; ++draw) {
    // The wide draw r1 U + |B| may pass the end point; there the spectrum ends.
    t = wide ? std::fmin(grn() * s.u + std::fabs(bj), te) : grn() * s.tmaxj(j) + vj;
    float accept;
    if (k <= 0.1f) {
      accept = (t - vj) / (te - vj) * pw((t + bj) / (te + bj), aj - 1.5f);
    } else {
      const float w = (te - t) / (te - tm);
      if (w < std::pow(10.0f, -50.0f / k)) continue;
      accept = (t - vj) / (tm - vj) * pw((t + bj) / (tm + bj), aj - 1.5f) * pw(w, k);
    }
    if (grn() <= accept) {
      note_sampler_draws(draw);
      return t;
    }
  }
  deex_give_up("TKINM", s.a, s.z, sampler_draw_cap);
  return t;
}

namespace {

// Takes the residue into res_uaz (U MeV) and the radius and level-density parameters into
// preco_state; a negative input is logged and clipped to zero.
void take_residue(float u, float a, float z, float px, float py, float pz, float alev, float r0) {
  auto& res = interaction_scalars.res_uaz;
  auto& s = preco_state;
  res(1) = mev_per_gev_single * u;
  res(2) = a;
  res(3) = z;
  s.r0 = r0;
  s.alev = alev;
  if (a < 0.0f || z < 0.0f || res(1) < 0.0f) {
    deex_log(
        recio::format("(' Invalid PRECO input: U=',F7.2,' A=',F6.1,' Z=',F6.1,"
                      "          '  P(vect) - ',3F7.2)",
                      res(1), res(2), res(3), px, py, pz));
    for (long i = 1; i <= 3; ++i)
      if (res(i) < 0.0f) res(i) = 0.0f;
  }
}

// The last nucleon of a light residue goes on by itself with the residue's momentum (GeV/c)
// into memorx at knext; nothing is left.
void pass_last_nucleon(float zz, float& px, float& py, float& pz, int32_t& knext) {
  auto& res = interaction_scalars.res_uaz;
  const long k = knext;
  for (int w = 1; w <= 9; ++w) memorx.pme(w, k) = 0.0;
  for (int w = 1; w <= 5; ++w) memorx.ime(w, k) = 0;
  memorx.pme(4, k) = px;
  memorx.pme(5, k) = py;
  memorx.pme(6, k) = pz;
  memorx.pme(8, k) = std::sqrt(px * px + py * py + pz * pz +
                               nucleon_mass_rounded_gev_single * nucleon_mass_rounded_gev_single) -
                     nucleon_mass_rounded_gev_single;
  memorx.pme(9, k) = nucleon_mass_rounded_gev_single;
  memorx.ime(1, k) = zz >= 0.1f ? 1 : 0;
  memorx.ime(4, k) = 1;
  res(1) = res(2) = res(3) = 0.0f;
  px = py = pz = 0.0f;
  ++knext;
}

// The light-residue rule (A <= 4 or Z <= 2): one nucleon leaves with its share of the
// excitation. False when the residue stays as it is (or went on whole) and emission ends.
bool light_residue_step(float aa, float zz, float uu, const float* v, float& px, float& py,
                        float& pz, int32_t& knext) {
  auto& res = interaction_scalars.res_uaz;
  if (aa < 1.1f) {
    pass_last_nucleon(zz, px, py, pz, knext);
    return false;
  }
  float share, charge;
  if (aa == 4.0f && zz == 2.0f) {
    if (uu < 20.0f) return false;
    share = 0.25f;
    charge = 1.0f;
  } else if (aa == 3.0f && zz > 0.0f && uu < 6.0f) {
    return false;
  } else {
    share = 1.0f / aa;
    charge = zz - 1.0f < 0.0f ? 0.0f : 1.0f;
  }
  // The nucleon takes its share of the excitation above its separation energy, and the
  // residue's recoil comes out of the excitation too, so that no energy appears from the
  // binding of the light nucleus or from its motion.
  const float sep =
      light_excess(aa - 1.0f, zz - charge) + dmj[charge > 0.0f ? 1 : 0] - light_excess(aa, zz);
  if (uu <= sep) return false;
  const float t = share * (uu - sep);
  res(1) = std::fmax(0.0f, uu - sep - t - recoil_energy(aa - 1.0f, nucleon_mass_rounded_single, t));
  res(2) = aa - 1.0f;
  res(3) = zz - charge;
  preco_state.u = res(1);
  store_ejectile(nucleon_mass_rounded_single, charge, t, v, px, py, pz, knext);
  return true;
}

// Exciton set-up for the residue (aa, zz, uu MeV): separation energies, Coulomb barriers, end
// points and cross-section factors of every ejectile.
void set_up_ejectiles(float aa, float zz, float uu) {
  auto& s = preco_state;
  s.u = uu;
  s.a = aa;
  s.z = zz;
  const float m0 = predel(aa, zz);
  vhelp();
  for (int32_t j = 1; j <= preco_ejectiles; ++j) {
    s.afj(j) = aa - aj_of(j);
    s.zfj(j) = zz - zj_of(j);
    s.vj(j) = precol(j);
    // A residue of A <= 4 takes its measured mass, as the light-residue rule does next.
    s.bj(j) = light_excess(s.afj(j), s.zfj(j)) + dmj[j - 1] - m0;
    s.tmaxj(j) = (uu - s.bj(j)) / (1.0f + aj_of(j) / aa) - s.vj(j);
  }
  const float alpha_n = 0.76f + 2.2f / pw(s.afj(1), 0.33333f);
  s.betan = (2.12f / pw(s.afj(1), 0.66667f) - 0.05f) / alpha_n;
  s.sigfac(1) = alpha_n;
  for (long j = 2; j <= preco_ejectiles; ++j) s.sigfac(j) = 1.0f + s.ck(j);
}

// The exciton state of the emission chain: particles, holes, charged particles and excitons.
struct exciton_state {
  int32_t n;
  float p, h, pzc;
};

// Emission rates gj of the ejectiles from the state x (zero for a closed channel); returns
// their sum.
float emission_rates(const exciton_state& x, float alev, float aa, float (&gj)[preco_ejectiles]) {
  auto& s = preco_state;
  const float p = x.p, h = x.h;
  s.g0 = 0.595f * alev;
  s.exnum = p + h;
  const float ne = p + h;
  s.qj(1) = s.qj(2) = p * (ne - 1.0f);
  s.qj(3) = p * (p - 1.0f) * (ne - 1.0f) * (ne - 2.0f) / 2.0f;
  s.qj(4) = s.qj(5) = s.qj(3) * (p - 2.0f) * (ne - 3.0f) / 6.0f;
  s.qj(6) = s.qj(4) * (p - 3.0f) * (ne - 4.0f) / 12.0f;
  gbeta(aa);
  float gsum = 0.0f;
  for (int32_t j = 1; j <= preco_ejectiles; ++j) {
    const bool closed = p - aj_of(j) + 0.01f <= 0.0f || x.n - aj_of(j) - 0.01f <= 0.0f ||
                        x.pzc - zj_of(j) + 0.01f <= 0.0f || s.tmaxj(j) <= 0.0f;
    gj[j - 1] = closed ? 0.0f : gamagu(j);
    gsum += gj[j - 1];
  }
  return gsum;
}

// Draws the ejectile in proportion to its rate.
int32_t choose_ejectile(const float (&gj)[preco_ejectiles], float gsum) {
  const float r = grn() * gsum;
  int32_t j = preco_ejectiles;
  float run = 0.0f;
  for (int32_t i = 1; i <= preco_ejectiles; ++i) {
    run += gj[i - 1];
    if (r <= run && gj[i - 1] > 0.0f) {
      j = i;
      break;
    }
  }
  // A draw past the rounded sum takes the last open channel.
  if (!(r <= run)) {
    for (int32_t i = preco_ejectiles; i >= 1; --i)
      if (gj[i - 1] > 0.0f) {
        j = i;
        break;
      }
  }
  return j;
}

// Emits ejectile j from the residue of excitation uu (MeV): the exciton state loses it, the
// residue takes what it leaves and the ejectile goes to memorx at knext.
void emit_ejectile(int32_t j, float uu, exciton_state& x, const float* v, float& px, float& py,
                   float& pz, int32_t& knext, int32_t& kstart) {
  auto& res = interaction_scalars.res_uaz;
  const auto& s = preco_state;
  const float t = tkinm(j, x.p, x.h);
  ++kstart;
  x.p -= aj_of(j);
  x.n -= static_cast<int32_t>(aj_of(j));
  x.pzc -= zj_of(j);
  // What the ejectile leaves: the excitation above its separation energy less its kinetic
  // energy and the residue's recoil (the residue's own mass, not the emitter's, sets it).
  res(1) = std::fmax(
      0.0f, uu - s.bj(j) - t - recoil_energy(s.afj(j), nucleon_mass_rounded_single * aj_of(j), t));
  res(2) = s.afj(j);
  res(3) = s.zfj(j);
  store_ejectile(nucleon_mass_rounded_single * aj_of(j), zj_of(j), t, v, px, py, pz, knext);
}

// One exciton transition n -> n+2, n-2 or n by the rates lp, lm and their sum lsum; a new
// particle or a lost one is charged with the residue's proton share.
void exciton_transition(float lp, float lm, float lsum, float zz, float aa, exciton_state& x) {
  const float r2 = grn();
  if (r2 <= lp / lsum) {
    x.n += 2;
    x.p += 1.0f;
    x.h += 1.0f;
    if (grn() <= zz / aa) x.pzc += 1.0f;
  } else if (r2 <= (lp + lm) / lsum) {
    x.n -= 2;
    x.p -= 1.0f;
    x.h -= 1.0f;
    if (x.pzc > 0.0f && grn() <= zz / aa) x.pzc -= 1.0f;
  }
}

// Exciton transitions of the residue (aa, zz, uu MeV) until an ejectile leaves (true) or the
// state reaches neq excitons or none (false).
bool exciton_chain(float aa, float zz, float uu, float alev, int32_t neq, exciton_state& x,
                   const float* v, float& px, float& py, float& pz, int32_t& knext,
                   int32_t& kstart) {
  auto& s = preco_state;
  for (;;) {
    if (x.p < 1.0f) {
      x.n += 2;
      x.p += 1.0f;
      x.h += 1.0f;
    }
    float gj[preco_ejectiles];
    const float gsum = emission_rates(x, alev, aa, gj);
    if (x.n <= 0) {
      deex_log(recio::format("(10X,'PRECO: NUMBER OF EXCITONS=',I3)", x.n));
      return false;
    }
    float lp = 0.0f, lm = 0.0f, l0 = 0.0f;
    trans(x.p, x.h, s.g0, lp, lm, l0);
    const float lsum = lp + lm + l0;
    if (grn() <= gsum / (gsum + lsum)) {
      emit_ejectile(choose_ejectile(gj, gsum), uu, x, v, px, py, pz, knext, kstart);
      return true;
    }
    exciton_transition(lp, lm, lsum, zz, aa, x);
    if (neq <= x.n) return false;
  }
}

}  // namespace

void preco(float& u, float& a, float& z, float& px, float& py, float& pz, const float& alev,
           const float&, const float& r0, int32_t& knext, const int32_t& n_in, const float& p_in,
           const float& h_in, const float& pz_in, int32_t& kstart) {
  auto& res = interaction_scalars.res_uaz;
  take_residue(u, a, z, px, py, pz, alev, r0);
  if (res(2) < 0.1f) return;
  kstart = knext;
  if (res(1) < 1.0f) return;
  exciton_state x{n_in, p_in, h_in, pz_in};
  const float precom = level_parameters.parlev(22);
  bool full = knext > memorx_capacity;
  while (!full) {
    const float aa = res(2), zz = res(3), uu = res(1);
    const float er =
        std::sqrt(px * px + py * py + pz * pz +
                  (nucleon_mass_rounded_gev_single * aa) * (nucleon_mass_rounded_gev_single * aa));
    const float v[3] = {px / er, py / er, pz / er};
    if (aa <= 4.0f || zz <= 2.0f) {
      if (!light_residue_step(aa, zz, uu, v, px, py, pz, knext)) return;
    } else {
      set_up_ejectiles(aa, zz, uu);
      const int32_t neq =
          static_cast<int32_t>(std::lround(std::sqrt((1.19f * alev * aa * uu + 0.5f) * precom)));
      if (neq <= x.n) return;
      if (!exciton_chain(aa, zz, uu, alev, neq, x, v, px, py, pz, knext, kstart)) return;
    }
    full = knext >= memorx_capacity + 1;
  }
  deex_log(
      recio::format("(10X,'MEMORX IS EXCEEDED IN PRECO,',"
                    "                               '  U=',F10.5,'  A=',F5.1,'  Z=',F4.1)",
                    res(1), res(2), res(3)));
}

}  // namespace kv
