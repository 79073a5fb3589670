// Emission cascade of a hot nucleus into the hot-fragment list.
#include "deexcitation/hot_fragments.hpp"

#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/kinematics.hpp"
#include "deexcitation/masses.hpp"
#include "deexcitation/multifragmentation.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr float level_factor = 0.125f;  // 1/MeV, a = 0.125 A of the emission cascade
constexpr float radius_r0 = 1.5f;       // fm, Coulomb radius parameter of the cascade

// (A, Z) of kinds 1..68.
constexpr int kinds[hot_kinds][2] = {
    {1, 0},   {1, 1},   {2, 1},   {3, 1},   {3, 2},   {4, 2},   {6, 2},   {6, 3},   {7, 3},
    {7, 4},   {8, 4},   {9, 4},   {9, 5},   {10, 5},  {11, 5},  {11, 6},  {12, 6},  {13, 6},
    {13, 7},  {14, 7},  {15, 7},  {15, 8},  {16, 8},  {17, 8},  {18, 8},  {18, 9},  {19, 9},
    {20, 9},  {20, 10}, {21, 10}, {22, 10}, {22, 11}, {23, 11}, {24, 11}, {24, 12}, {25, 12},
    {26, 12}, {26, 13}, {27, 13}, {28, 13}, {28, 14}, {29, 14}, {30, 14}, {30, 15}, {31, 15},
    {32, 15}, {32, 16}, {33, 15}, {33, 16}, {34, 16}, {35, 16}, {35, 17}, {36, 16}, {36, 17},
    {36, 18}, {37, 17}, {37, 18}, {38, 18}, {39, 18}, {39, 19}, {40, 18}, {40, 19}, {40, 20},
    {41, 18}, {41, 19}, {41, 20}, {42, 19}, {42, 20}};

farray<float, hot_kinds> kind_column(int c) {
  farray<float, hot_kinds> t;
  for (long k = 1; k <= hot_kinds; ++k) t(k) = static_cast<float>(kinds[k - 1][c]);
  return t;
}

// Only the first five kinds, from the neutron to mass 3, carry a spin factor; the heavier ones
// count with 1.
farray<float, hot_kinds> degeneracies() {
  farray<float, hot_kinds> t;
  t.fill(1.0f);
  t(1) = 2.0f;
  t(2) = 2.0f;
  t(3) = 3.0f;
  t(4) = 2.0f;
  t(5) = 2.0f;
  return t;
}

// Mass excesses of the ejectiles, computed once.
const farray<float, hot_kinds>& ejectile_excess() {
  // Filled at the first call, when hot_aj and hot_zj must already be initialised, since the masses
  // are looked up through them.
  static const farray<float, hot_kinds> dm = [] {
    farray<float, hot_kinds> t;
    for (long k = 1; k <= hot_kinds; ++k) t(k) = mass_excess(hot_aj(k), hot_zj(k));
    return t;
  }();
  return dm;
}

// Units differ between the arguments: the excitation arrives in GeV and is stored as it is, while
// the momentum arrives in MeV/c and is converted here.
void store(int32_t i, float a, float z, float u_gev, const vec3f& p_mev) {
  auto& s = smpe_list.smpe;
  s(1, i) = a;
  s(2, i) = z;
  s(3, i) = u_gev;
  for (int c = 0; c < 3; ++c) s(4 + c, i) = p_mev[c] * gev_per_mev_single;
}

}  // namespace

const farray<float, hot_kinds> hot_aj = kind_column(0);
const farray<float, hot_kinds> hot_zj = kind_column(1);
const farray<float, hot_kinds> hot_gj = degeneracies();

// Energy of two touching charged spheres. It reads ar(k) and zr(k), so evahot sets them first. An
// alpha leaving a residual of A = 196, Z = 78 with r0 = 1.5 meets about 20 MeV.
float colhot(const int32_t& k, const float& r0) {
  if (k == 1) return 0.0f;
  const auto& c = hot_channels;
  const float b = hot_zj(k) * c.zr(k) / (std::cbrt(hot_aj(k)) + std::cbrt(c.ar(k))) *
                  coulomb_mev_fm_single / r0;
  return b > 0.0f ? b : 0.0f;
}

// Closed form of the emission integral over the relative energy, from 0 to e(k). It depends on ar,
// e and uf of the channel being current; a closed channel has e(k) = -1000 and returns zero.
float gamhot(const int32_t& k, const float& a, const float& u, const float& ra) {
  const auto& c = hot_channels;
  if (c.e(k) <= 0.0f || u <= 0.0f) return 0.0f;
  float x = 2.0f * std::sqrt(ra * a * u);
  const float ar = c.ar(k), aj = hot_aj(k);
  const float a_r = ra * ar;
  float alpha = 1.1f, beta = 0.0f;
  if (k == 1) {
    alpha = 0.76f + 2.2f / std::cbrt(ar);
    // beta is twice the beta0 used in tkihot; the factor 2 belongs to the form of b below.
    beta = 2.0f * (2.12f / std::pow(ar, 2.0f / 3.0f) - 0.05f) / alpha;
  } else if (k == 2) {
    alpha = 1.2f;
  } else if (k >= 7) {
    alpha = 1.0f + std::pow(aj / ar, 2.0f / 3.0f);
    const float a_f = ra * 0.5f * (1.0f + 3.4199476f / std::cbrt(aj)) * aj;
    // A complex ejectile carries excitation of its own, so its entropy term is taken off the
    // exponent of the parent.
    x -= 2.0f * std::sqrt(a_f * c.uf(k));
  }
  const float cst = hot_gj(k) * alpha * std::pow(ar, 2.0f / 3.0f) / (a_r * a_r) * aj * ar /
                    (aj + ar) * 7.0686f / 819.18097f;
  const float s = std::sqrt(a_r * c.e(k));
  const float b = a_r * beta - 3.0f;
  // The parent's exponent is subtracted before exp is taken, so large values of 2s do not
  // overflow. Terms below exp(-160) are set to zero, far under the smallest float.
  const float term1 = x <= 160.0f ? (a_r * c.e(k) + 0.5f * b) * std::exp(-x) : 0.0f;
  const float term2 = x - 2.0f * s <= 160.0f
                          ? ((s - 0.5f) * b + 2.0f * a_r * c.e(k)) * std::exp(-(x - 2.0f * s))
                          : 0.0f;
  float w = cst * (term1 + term2);
  // The upper bound falls with the square of the ejectile mass: about 4.9 for mass 2 and 1.2 for
  // mass 4. Kinds 1 and 2 have no such bound.
  if (k >= 3) w = std::fmin(w, 197.4f / (10.0f * aj * aj));
  return w;
}

// Rejection sampling in y, where the kinetic energy above the barrier is (1 - y^2) e. The channel
// must be open, since e is a divisor here; evahot ensures this by picking among channels of
// positive width.
float tkihot(const int32_t& k, const float& ra) {
  const auto& c = hot_channels;
  const float e = c.e(k), ar = c.ar(k);
  const float x = std::sqrt(4.0f * ra * ar * e);
  const float ex = x <= 160.0f ? std::exp(-x) : 0.0f;
  float u = 1.0f;
  if (k == 1) {
    const float beta0 =
        (2.12f / std::pow(ar, 2.0f / 3.0f) - 0.05f) / (0.76f + 2.2f / std::cbrt(ar));
    u = 1.0f + beta0 / e;
  }
  float y = 0.0f;
  for (int32_t draw = 1; draw <= sampler_draw_cap; ++draw) {
    float g = grn();
    // A second draw replaces a g outside (0, 1], because g = 0 with ex = 0 would take the
    // logarithm of zero.
    if (g <= 0.0f || g > 1.0f) g = grn();
    // Inverts the exponential distribution of y: g = 1 gives y = 1, and g near 0 gives y near 0.
    y = 1.0f + std::log(g + (1.0f - g) * ex) / x;
    // 2.598076 is 1.5 sqrt(3), the inverse of the maximum of y - y^3 at y = 1/sqrt(3), so f does
    // not exceed 1. Dividing by u^1.5 does the same for the neutron form.
    const float f =
        k == 1 ? 2.598076f * (u * y - y * y * y) / std::pow(u, 1.5f) : 2.598076f * (y - y * y * y);
    if (grn() <= f) {
      note_sampler_draws(draw);
      return (1.0f - y * y) * e + c.b(k);
    }
  }
  deex_give_up("TKIHOT", ar + hot_aj(k), c.zr(k) + hot_zj(k), sampler_draw_cap);
  return (1.0f - y * y) * e + c.b(k);
}

float ueva(const float& a, const float& t) {
  int32_t ia = fort::int_(a + 0.5f);
  if (ia < 1) ia = 1;
  // Masses beyond the table use its last e11 entry, while c keeps the true mass.
  if (ia > mf_max_mass) ia = static_cast<int32_t>(mf_max_mass);
  const float c = a * t * t;
  float u = c / multifrag_tables.e11(ia);
  const auto& m = multifrag_model;
  if (m.dbt != 0.0f && ia != 4) u += 2.5f * c * m.b0 / (m.tc * m.tc * std::cbrt(a));
  return u * gev_per_mev_single;
}

void evahot(float& u_in, float& a_in, float& z_in, float& px, float& py, float& pz, int32_t& nhot) {
  auto& c = hot_channels;
  smpe_list.smpe.fill(0.0f);
  float u = u_in * mev_per_gev_single, a = a_in, z = z_in;
  vec3f p = {px * mev_per_gev_single, py * mev_per_gev_single, pz * mev_per_gev_single};
  vec3f beta = velocity(p, nucleon_mass_rounded_single * a);
  int32_t i = 1;
  const float amax = level_parameters.parlev(30);
  const auto& dj = ejectile_excess();
  // Emission goes on while the excitation exceeds 1.7 MeV per nucleon and the mass stays above
  // parlev(30). If the condition fails at once, the list holds just the unchanged nucleus and nhot
  // is 1.
  while (u / a > 1.7f && a > amax) {
    const float d0 = mass_excess(a, z);
    for (int32_t k = 1; k <= hot_kinds; ++k) {
      c.b(k) = 0.0f;
      c.e(k) = -1000.0f;
      c.uf(k) = 0.0f;
      c.w(k) = 0.0f;
      c.ar(k) = a - hot_aj(k);
      c.zr(k) = z - hot_zj(k);
      // The residual needs Z <= A and must be at least as heavy and as charged as the ejectile.
      // Skipped kinds keep e = -1000, which gamhot turns into zero width, so a leftover q(k) is
      // not used.
      if (!(c.zr(k) <= c.ar(k) && hot_aj(k) <= c.ar(k) && hot_zj(k) <= c.zr(k))) continue;
      c.b(k) = colhot(k, radius_r0);
      c.q(k) = mass_excess(c.ar(k), c.zr(k)) + dj(k) - d0;
      float e = u - (c.q(k) + c.b(k));
      if (k >= 7 && e > 0.0f) {
        // The ejectile takes excitation by its mass share: with e = 100 MeV, mass 20 out of 200
        // gets 10 MeV and 90 MeV remain.
        c.uf(k) = hot_aj(k) * e / a;
        e -= c.uf(k);
      }
      c.e(k) = e;
    }
    float s = 0.0f;
    for (int32_t k = 1; k <= hot_kinds; ++k) {
      c.w(k) = gamhot(k, a, u, level_factor);
      s += c.w(k);
    }
    if (s <= 0.0f) break;
    const float r = s * grn();
    int32_t kk = 0;
    float run = 0.0f;
    // Picks the first channel whose running sum exceeds r, so a channel of zero width cannot be
    // chosen.
    for (int32_t k = 1; k <= hot_kinds && kk == 0; ++k) {
      run += c.w(k);
      if (r - run < 0.0f) kk = k;
    }
    // A draw of exactly 1.0 lies on the rounded sum and selects no channel: the cascade ends
    // with the current nucleus.
    if (kk == 0) {
      deex_console("(2X,' ERROR IN EPAHOT - LM=',I5)", static_cast<int32_t>(hot_kinds + 1));
      break;
    }
    const float t = tkihot(kk, level_factor);
    // t already contains the barrier, so b(kk) is not subtracted again.
    u = u - c.q(kk) - t - c.uf(kk);
    const float aj = hot_aj(kk), ar = c.ar(kk);
    a = ar;
    z = c.zr(kk);
    const float mu = nucleon_mass_rounded_single * aj * ar / (aj + ar);
    const float prel = std::sqrt(2.0f * mu * t);
    isangl();
    const auto& d = isangl_state;
    const vec3f pe = {prel * d.st * d.cf, prel * d.st * d.sf, prel * d.ct};
    const vec3f pr = {-pe[0], -pe[1], -pe[2]};
    const float mj = nucleon_mass_rounded_single * aj, mr = nucleon_mass_rounded_single * ar;
    vec3f pel{}, prl{};
    // Both partners are boosted with the velocity of the emitting nucleus; beta may be replaced by
    // the residual's velocity only after these two calls.
    clpv(pe, beta, pel, std::sqrt(prel * prel + mj * mj));
    clpv(pr, beta, prl, std::sqrt(prel * prel + mr * mr));
    store(i, aj, hot_zj(kk), c.uf(kk) * gev_per_mev_single, pel);
    ++i;
    p = prl;
    beta = velocity(p, nucleon_mass_rounded_single * a);
    if (i == static_cast<int32_t>(smpe_entries)) {
      // The last entry of the list is kept for the residual.
      deex_console(
          "(35X,37HMASSIVS SMP EXCEEDED AFTER EVAHOT    /40X,2HU=,     F10.5,"
          "4H  A=,F5.1,4H  Z=,F4.1)",
          u, a, z);
      break;
    }
  }
  // i is the next free column here, on every way out of the loop, so the residual lands right
  // behind the ejectiles.
  store(i, a, z, u * gev_per_mev_single, p);
  nhot = i;
  u_in = u * gev_per_mev_single;
  a_in = a;
  z_in = z;
  px = p[0] * gev_per_mev_single;
  py = p[1] * gev_per_mev_single;
  pz = p[2] * gev_per_mev_single;
}

}  // namespace kv
