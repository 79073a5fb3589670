// Fission of a heavy nucleus into two fragments that evaporate in turn.
#include "deexcitation/fission.hpp"

#include <algorithm>
#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/evaporation.hpp"
#include "deexcitation/kinematics.hpp"
#include "deexcitation/masses.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// The unnormalised Gaussian G(x; c, sigma).
float gauss(float x, float c, float sigma) {
  const float d = x - c;
  return std::exp(-d * d / (2.0f * sigma * sigma));
}

}  // namespace

// The yield is left unnormalised because afis divides it by its own peak value. Each asymmetric
// Gaussian has a mirror at A minus its centre, so with as = A/2 the result is the same for x and A
// - x. Beyond r = 1000 or below 0.001 one mode is dropped; fiskin cuts at the same values, so the
// limits must change together.
float yieldf(const float& a, const float& x, const float& r, const float& as, const float& ah1,
             const float& ah2, const float& sigma_s, const float& sigma2, const float& sigma1) {
  const float s = gauss(x, as, sigma_s);
  const float yasym = gauss(x, ah2, sigma1) + gauss(x, a - ah2, sigma1) +
                      0.5f * gauss(x, ah1, sigma2) + 0.5f * gauss(x, a - ah1, sigma2);
  if (r > 1000.0f) return s;
  if (r < 0.001f) return yasym;
  return r * s + yasym;
}

// Rejection sampling in mass. The centres, widths and ratio r stay behind in fission_model, where
// fiskin reads them, so afis has to run first for the same nucleus.
float afis(const float& u, const float& a, const float& z, const float& bf) {
  auto& m = fission_model;
  m.as = a / 2.0f;
  m.ah1 = 134.0f;
  m.ah2 = 141.0f;
  // Below A = 235 the linear width turns negative near A = 177; the Gaussians see its square
  // only, and the kinetic-energy weights need it positive.
  m.sigma1 = std::fabs(a >= 235.0f ? 5.6f : 5.6f + 0.096f * (a - 235.0f));
  m.sigma2 = m.sigma1 / 2.0f;
  // The width grows with excitation from about 8.5 at u = 0 and reaches its ceiling of 20 near u =
  // 155 MeV.
  m.sigma_s = std::min(std::exp(0.5f * (0.01106f * u + 4.2772f)), 20.0f);
  // ya is the asymmetric yield at A/2, where each peak and its mirror contribute equally; ss is
  // the symmetric Gaussian at 137.5.
  const float ya = 2.0f * gauss(m.as, 141.0f, m.sigma1) + gauss(m.as, 134.0f, m.sigma2);
  const float ss = gauss(137.5f, m.as, m.sigma_s);
  const int32_t iz = fort::nint(z);
  if (iz < 82) {
    m.r = 1001.0f;
  } else {
    if (iz > 89)
      m.e1 = u <= 16.25f ? std::exp(0.5385f * u - 9.9564f) : std::exp(0.09197f * u - 2.7003f);
    else if (iz == 89)
      m.e1 = std::exp(0.09197f * u - 1.0808f);
    else
      m.e1 = std::exp(0.09197f * (u - std::max(bf - 7.5f, 0.0f)) - 1.0808f);
    // Solves r + ya = e1 (1.03 + r ss) for r, the left side being the yield at A/2. The floors
    // keep r positive and the division finite: a numerator of 0.5 over the floor gives 5000, which
    // yieldf treats as purely symmetric.
    m.r = std::max(1.03f * m.e1 - ya, 0.0001f) / std::max(1.0f - m.e1 * ss, 0.0001f);
    if (iz <= 88 && a < 227.0f) m.r *= std::exp(0.3f * (227.0f - a));
  }
  // At 3.72 widths from its centre a Gaussian has fallen to about 0.001.
  const float sym_edge = m.as + 3.72f * m.sigma_s;
  const float asym_edge = 141.0f + 3.72f * m.sigma1;
  float amax = m.r > 1000.0f ? sym_edge : m.r < 0.001f ? asym_edge : std::max(sym_edge, asym_edge);
  // The window is symmetric about A/2: A = 236 with amax = 161.8 gives 74.2 to 161.8. The limit of
  // 30 moves both ends to preserve that symmetry.
  float alo = a - amax;
  if (alo < 30.0f) {
    alo = 30.0f;
    amax = a - 30.0f;
  }
  auto y = [&](float x) {
    return yieldf(a, x, m.r, m.as, m.ah1, m.ah2, m.sigma_s, m.sigma2, m.sigma1);
  };
  const float ymax =
      std::max({y(m.as), y((134.0f + m.as) / 2.0f), y(134.0f), y(137.5f), y(141.0f)});
  float x = m.as;
  int32_t draws = 0;
  for (;;) {
    x = alo + (amax - alo) * grn();
    ++draws;
    if (grn() <= y(x) / ymax) break;
    // At the cap the last x drawn is kept, so the caller still receives a mass.
    if (draws >= sampler_draw_cap) {
      deex_give_up("AFIS", a, z, draws);
      break;
    }
  }
  note_sampler_draws(draws);
  return static_cast<float>(fort::int_(x + 0.5f));
}

float zfis(const float& a, const float& z, const float& af) {
  auto& m = fission_model;
  float c;
  // The shift moves charge from the heavy to the light fragment, linearly between the plateaus and
  // zero at A/2. For A = 236, Z = 92 a fragment of 140 gets a mean of 54.13 and its partner of 96
  // gets 37.87, adding up to 92.
  if (af <= a - 134.0f)
    c = 0.45f;
  else if (af >= 134.0f)
    c = -0.45f;
  else
    c = -(af - a / 2.0f) * 0.45f / (134.0f - a / 2.0f);
  m.z_mean = af * z / a + c;
  m.sigma_z = 0.6f;
  // Leaves at least one unit of charge to each fragment and keeps this fragment's charge within
  // its mass number.
  auto allowed = [&](float v) { return v >= 1.0f && v <= z - 1.0f && v <= af; };
  float zz = m.z_mean;
  int32_t draws = 0;
  for (;;) {
    float x1, x2;
    rannor(x1, x2);
    ++draws;
    const float z1 = m.z_mean + m.sigma_z * x1;
    const float z2 = m.z_mean + m.sigma_z * x2;
    if (allowed(z1)) {
      zz = z1;
      break;
    }
    if (allowed(z2)) {
      zz = z2;
      break;
    }
    if (draws >= sampler_draw_cap) {
      deex_give_up("ZFIS", a, z, draws);
      // The inner max stops the upper bound from dropping below 1, as std::clamp needs ordered
      // bounds.
      zz = std::clamp(m.z_mean, 1.0f, std::max(1.0f, std::min(z - 1.0f, af)));
      break;
    }
  }
  note_sampler_draws(draws);
  return static_cast<float>(fort::int_(zz + 0.5f));
}

float eefis(const float& a, const float& x, const int32_t& mode) {
  const float d = mode >= 1 ? a / 2.0f : 134.0f;
  const float e = mode >= 1 ? 5.32f : 23.5f;
  const float g = d + 10.0f;
  // Past d + 10 the parabola continues along its tangent, so value and slope stay continuous. A =
  // 236, mode 0 and x = 154 give 1 - 0.042 - 0.084 = 0.873.
  if (x > g) return 1.0f - e * (10.0f / a) * (10.0f / a) - 2.0f * e * (10.0f / a) * (x - g) / a;
  if (x >= a / 2.0f) return 1.0f - e * ((x - d) / a) * ((x - d) / a);
  return 0.0f;
}

float fiskin(const float& /*u*/, const float& a, const float& z, const float& a1, const float& a2,
             const float& /*z1*/, const float& /*z2*/) {
  auto& m = fission_model;
  float b = std::max(a1, a2);
  if (b < a / 2.0f) b = a - b;
  m.tke_mean = 0.1071f * z * z / std::pow(a, 0.33333f) + 22.2f;
  const float psym = m.r < 0.001f ? 0.0f : m.r * gauss(b, m.as, m.sigma_s);
  const float pasym =
      m.r > 1000.0f ? 0.0f : 0.5f * gauss(b, 134.0f, m.sigma2) + gauss(b, 141.0f, m.sigma1);
  // l and kw are proportional to the areas of the asymmetric and symmetric modes. They divide the
  // 12.5 MeV gap so that the area-weighted mean stays tke_mean: l = 14 and kw = 10 put the
  // symmetric mode 7.29 MeV below it and the asymmetric one 5.21 MeV above.
  const float l = 2.0f * m.sigma1 + m.sigma2;
  const float kw = m.r * m.sigma_s;
  const float r = grn();
  float t0, w;
  int32_t mode;
  // Both weights vanish far in the tails: the mode that the ratio R favours.
  const bool symmetric = psym + pasym > 0.0f ? psym / (psym + pasym) >= r : m.r > 1000.0f;
  if (symmetric) {
    t0 = m.tke_mean - 12.5f * l / (l + kw);
    // 0.7979 is sqrt(2/pi), the mean absolute deviation of a Gaussian in units of its width, so
    // the scaled shape equals t0 at a typical distance from the centre. The asymmetric branch
    // averages four such points with weights that sum to l.
    m.norm = t0 / eefis(a, m.as + 0.7979f * m.sigma_s, 1);
    w = 8.0f;
    mode = 1;
  } else {
    t0 = m.tke_mean + 12.5f * kw / (l + kw);
    auto e = [&](float x) { return eefis(a, x, 0); };
    m.norm =
        l * t0 /
        (0.5f * m.sigma2 * e(134.0f - 0.7979f * m.sigma2) +
         0.5f * m.sigma2 * e(134.0f + 0.7979f * m.sigma2) +
         m.sigma1 * e(141.0f - 0.7979f * m.sigma1) + m.sigma1 * e(141.0f + 0.7979f * m.sigma1));
    w = 10.0f;
    mode = 0;
  }
  const float tke0 = eefis(a, b, mode) * m.norm;
  for (int i = 0; i < 100; ++i) {
    float x1, x2;
    rannor(x1, x2);
    const float c1 = tke0 + w * x1, c2 = tke0 + w * x2;
    // The accepted window is centred on tke_mean, although the draws are centred on tke0. After
    // 100 refused pairs the mean itself is returned.
    if (std::fabs(c1 - m.tke_mean) <= 3.72f * w) return c1;
    if (std::fabs(c2 - m.tke_mean) <= 3.72f * w) return c2;
  }
  return m.tke_mean;
}

void fision(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k) {
  auto& fis = fission_record.word;
  fis(9) = u / mev_per_gev_single;
  fis(10) = a;
  fis(11) = z;
  fis(12) = px / mev_per_gev_single;
  fis(13) = py / mev_per_gev_single;
  fis(14) = pz / mev_per_gev_single;
  const float dm0 = mass_excess(a, z);
  float af1 = 0, zf1 = 0, af2 = 0, zf2 = 0, tke = 0, et = 0;
  int32_t tries = 1;
  // Mass, charge and kinetic energy are all redrawn until the available energy covers the kinetic
  // energy, which keeps estar from going negative. After 100 failures the routine leaves before
  // either evapin call, with k untouched.
  for (; tries <= 100; ++tries) {
    af1 = static_cast<float>(fort::int_(afis(u, a, z, fis(2)) + 0.5f));
    zf1 = static_cast<float>(fort::int_(zfis(a, z, af1) + 0.5f));
    af2 = a - af1;
    zf2 = z - zf1;
    tke = fiskin(u, a, z, af1, af2, zf1, zf2);
    // The nucleon numbers balance, so the difference of mass excesses is the energy released by
    // the split.
    et = u + dm0 - mass_excess(af1, zf1) - mass_excess(af2, zf2);
    if (et >= tke) break;
  }
  if (tries > 100) {
    deex_console(
        "(2X,'ERROR IN FISION: ET=',F6.1,'.LT.EKF=',F6.1,            ' JJ=',I4,"
        "' UT,AT,ZT=',3F6.1)",
        et, tke, tries, u, a, z);
    deex_failure.failed = 1;
    return;
  }
  const float estar = (et - tke) / mev_per_gev_single;
  // The remaining excitation is shared by mass: 23.6 MeV over 140 and 96 nucleons gives 14 and 9.6
  // MeV.
  float u1 = af1 * estar / a, u2 = af2 * estar / a;
  const vec3f v = {px / (nucleon_mass_rounded_single * a), py / (nucleon_mass_rounded_single * a),
                   pz / (nucleon_mass_rounded_single * a)};
  isangl();
  const auto& d = isangl_state;
  const vec3f n = {d.st * d.cf, d.st * d.sf, d.ct};
  // Momentum balance gives each fragment the kinetic energy share of its partner's mass: 170 MeV
  // for 140 and 96 gives the heavy one 69.2 MeV.
  const float t1 = tke * af2 / a;
  const float speed = std::sqrt(2.0f * t1 / (nucleon_mass_rounded_single * af1));
  vec3f p1, p2;
  for (int i = 0; i < 3; ++i) {
    p1[i] = (v[i] + speed * n[i]) * nucleon_mass_rounded_single * af1 / mev_per_gev_single;
    p2[i] = (v[i] - speed * (af1 / af2) * n[i]) * nucleon_mass_rounded_single * af2 /
            mev_per_gev_single;
  }
  // The fragments are recorded before evapin gets the same variables by reference; what it leaves
  // in them goes to words 27 to 38.
  const float frag1[6] = {u1, af1, zf1, p1[0], p1[1], p1[2]};
  const float frag2[6] = {u2, af2, zf2, p2[0], p2[1], p2[2]};
  for (int i = 0; i < 6; ++i) {
    fis(15 + i) = frag1[i];
    fis(21 + i) = frag2[i];
  }
  evapin(u1, af1, zf1, p1[0], p1[1], p1[2], k);
  const float out1[6] = {u1, af1, zf1, p1[0], p1[1], p1[2]};
  for (int i = 0; i < 6; ++i) fis(27 + i) = out1[i];
  evapin(u2, af2, zf2, p2[0], p2[1], p2[2], k);
  const float out2[6] = {u2, af2, zf2, p2[0], p2[1], p2[2]};
  for (int i = 0; i < 6; ++i) fis(33 + i) = out2[i];
}

}  // namespace kv
