// Evaporation: spectra and widths against their integrals, channel sets, fission competition,
// the pairing fade, cold nuclei and the mended failure paths.
#include "deexcitation/evaporation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "deex_fixture.hpp"
#include "deexcitation/masses.hpp"

namespace {

using kv::evap_state;
using kv::sptu_list;

// Sets up one channel of evaporation by hand: residual (ar, zr), E_max, barrier.
void one_channel(int j, float ar, float zr, float e, float barrier) {
  evap_state.afj(j) = ar;
  evap_state.zfj(j) = zr;
  evap_state.rj(j) = e;
  evap_state.vj(j) = barrier;
}

// The emission spectrum behind the widths: (eps + beta) exp(2 sqrt(a'(E - eps))), beta the
// inverse cross-section term of the neutron (0 for charged particles).
double spectrum(double eps, double e, double ap, double beta) {
  return (eps + beta) * std::exp(2.0 * std::sqrt(ap * (e - eps)));
}

double neutron_beta(double ar) {
  return (2.12 / std::pow(ar, 0.66667) - 0.05) / (0.76 + 2.2 / std::pow(ar, 0.33333));
}

TEST(Evaporation, SpectrumFollowsItsDensity) {
  // Kolmogorov-Smirnov test of tkin1 against the cumulative of the spectrum (trapezoid rule).
  struct c {
    int j;
    float ar, e, barrier;
  };
  const c cases[] = {{1, 119, 12.0f, 0.0f}, {2, 119, 8.0f, 9.5f}, {6, 60, 20.0f, 7.0f}};
  for (const auto& k : cases) {
    kvtest::reset_deex(21 + k.j);
    one_channel(k.j, k.ar, 40, k.e, k.barrier);
    const float an = 0.125f;
    const double ap = an * k.ar;
    const double beta = k.j == 1 ? neutron_beta(k.ar) : 0.0;
    constexpr int grid = 4000;
    std::vector<double> cdf(grid + 1, 0.0);
    for (int i = 1; i <= grid; ++i) {
      const double e0 = k.e * (i - 1) / grid, e1 = k.e * i / grid;
      cdf[i] = cdf[i - 1] +
               0.5 * (spectrum(e0, k.e, ap, beta) + spectrum(e1, k.e, ap, beta)) * (e1 - e0);
    }
    constexpr int n = 3000;
    std::vector<double> t(n);
    for (auto& v : t) v = kv::tkin1(k.j, an, an) - k.barrier;
    std::sort(t.begin(), t.end());
    double d = 0.0;
    for (int i = 0; i < n; ++i) {
      ASSERT_GE(t[i], -1e-4);
      ASSERT_LE(t[i], k.e + 1e-3);
      const double pos = std::clamp(t[i] / k.e * grid, 0.0, double(grid));
      const int b = std::min(static_cast<int>(pos), grid - 1);
      const double f = (cdf[b] + (pos - b) * (cdf[b + 1] - cdf[b])) / cdf[grid];
      d = std::max({d, std::fabs(f - double(i) / n), std::fabs(f - double(i + 1) / n)});
    }
    EXPECT_LT(d, 1.95 / std::sqrt(double(n))) << "channel " << k.j;  // 0.1 % level
  }
}

TEST(Evaporation, WidthIsTheIntegralOfTheSpectrum) {
  // gamma1 = w 2 a'^2 exp(-H) times the integral of the spectrum over 0..E.
  struct c {
    int j;
    float ar, e, u;
  };
  const c cases[] = {
      {1, 119, 12.0f, 20.0f}, {2, 119, 6.0f, 20.0f}, {6, 60, 15.0f, 30.0f}, {14, 52, 9.0f, 40.0f}};
  for (const auto& k : cases) {
    kvtest::reset_deex(1);
    kv::gj_table.gj = kv::gj_full;
    one_channel(k.j, k.ar, 40, k.e, 0.0f);
    const float an = 0.125f, a = k.ar + kv::aj(k.j);
    const double ap = an * k.ar;
    const double beta = k.j == 1 ? neutron_beta(k.ar) : 0.0;
    double alpha = k.j == 1 ? 0.76 + 2.2 / std::pow(k.ar, 0.33333) : k.j == 2 ? 1.2 : 1.1;
    if (k.j >= 7) alpha = 1.0 + std::pow(kv::aj(k.j) / k.ar, 0.6666667);
    const double w = std::pow(k.ar, 0.66667) * kv::gj_full(k.j) * alpha / (ap * ap) * k.ar /
                     (kv::aj(k.j) + k.ar) * 7.0685997 / 819.18097;
    constexpr int grid = 20000;
    double integral = 0.0;
    for (int i = 0; i < grid; ++i) {
      const double e0 = k.e * i / grid, e1 = k.e * (i + 1) / grid;
      integral += 0.5 * (spectrum(e0, k.e, ap, beta) + spectrum(e1, k.e, ap, beta)) * (e1 - e0);
    }
    const double h = 2.0 * std::sqrt(an * a * k.u);
    const double expected = w * 2.0 * ap * ap * std::exp(-h) * integral;
    EXPECT_NEAR(kv::gamma1(k.j, a, k.u, an, an, an) / expected, 1.0, 2e-3) << k.j;
  }
}

// Runs n evaporations and collects the channel numbers that appeared.
std::vector<int> channels_seen(float a, float z, float u_gev, int n, int ican) {
  std::vector<int> seen(36, 0);
  kvtest::reset_deex(31 + ican);
  kv::level_parameters.parlev(23) = static_cast<float>(ican);
  kv::copy_deex_settings();
  for (int ev = 0; ev < n; ++ev) {
    sptu_list.sptu.fill(0.0f);
    float u = u_gev, aa = a, zz = z, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    kv::evanuc(u, aa, zz, px, py, pz, k);
    for (int e = 1; e < k; ++e) seen[static_cast<int>(sptu_list.sptu(2, e))] += 1;
  }
  return seen;
}

TEST(Evaporation, ChannelSets) {
  const auto only = [](const std::vector<int>& seen, auto allowed) {
    for (int j = 1; j <= 35; ++j)
      if (seen[j] > 0 && !allowed(j)) return false;
    return true;
  };
  const auto s0 = channels_seen(60, 28, 0.3f, 20, 0);
  EXPECT_TRUE(only(s0, [](int j) { return j <= 6; }));
  const auto s1 = channels_seen(60, 28, 0.3f, 20, 1);
  EXPECT_TRUE(only(s1, [](int j) { return j <= 32; }));
  EXPECT_GT(std::accumulate(s1.begin() + 7, s1.begin() + 33, 0), 0);  // light nuclei do come
  const auto s2 = channels_seen(60, 28, 0.3f, 20, 2);
  EXPECT_TRUE(only(s2, [](int j) { return j <= 6 || j == 34 || j == 35; }));
}

TEST(Evaporation, NoFissionUpToMassHundred) {
  kvtest::reset_deex(41);
  for (int ev = 0; ev < 20; ++ev) {
    sptu_list.sptu.fill(0.0f);
    float u = 0.4f, a = 100, z = 46, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    kv::evanuc(u, a, z, px, py, pz, k);
    EXPECT_EQ(kv::fission_record.word(1), 0.0f);
  }
}

TEST(Evaporation, FissionWidthIsCapped) {
  kvtest::reset_deex(1);
  // A saddle level density above that of the ground state drives the width past its cap.
  evap_state.rj(kv::fission_channel) = 90.0f;
  EXPECT_FLOAT_EQ(kv::gamma1(33, 238, 90, 0.125f, 0.125f, 0.135f), 0.01974f);
  evap_state.rj(kv::fission_channel) = 60.0f;
  EXPECT_LT(kv::gamma1(33, 238, 90, 0.125f, 0.125f, 0.13f), 0.01974f);
}

TEST(Evaporation, PairingTermFadesBetween55And65) {
  // A nucleus just below every threshold leaves rj filled: rj = U - Q - V - f delta.
  const struct { float a, z, f; } cases[] = {{54, 26, 1.0f}, {60, 28, 0.5f}, {66, 30, 0.0f}};
  for (const auto& c : cases) {
    kvtest::reset_deex(2);
    float u = 0.001f, a = c.a, z = c.z, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    kv::evanuc(u, a, z, px, py, pz, k);
    float d0, dp, bf, dr, de;
    kv::delam(c.a, c.z, d0, dp, bf);
    const float ar = c.a - 1, zr = c.z - 1;  // the proton channel, an odd-A residual
    kv::delam(ar, zr, dr, dp, bf);
    kv::delam(1, 1, de, dp, bf);
    const float q = dr + de - d0;
    const float delta = 11.0f / std::sqrt(ar);
    EXPECT_NEAR(1.0f - q - evap_state.vj(2) - evap_state.rj(2), c.f * delta, 1e-3f) << c.a;
  }
}

TEST(Evaporation, ColdNucleusIsReturnedUnchanged) {
  kvtest::reset_deex(3);
  float u = 0.002f, a = 120, z = 50, px = 0.01f, py = 0, pz = -0.02f;
  int32_t k = 1;
  kv::evanuc(u, a, z, px, py, pz, k);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(u, 0.002f);
  EXPECT_EQ(a, 120.0f);
  EXPECT_EQ(z, 50.0f);
  EXPECT_FLOAT_EQ(px, 0.01f);
  EXPECT_FLOAT_EQ(pz, -0.02f);
  const auto& s = sptu_list.sptu;
  EXPECT_EQ(s(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(s(10, 1), 2.0f);
  EXPECT_FLOAT_EQ(s(9, 1), 0.94f * 120);
  EXPECT_EQ(s(9, 2), 0.0f);
}

TEST(Evaporation, DrawOfOneTakesTheLastOpenChannel) {
  kvtest::reset_deex(4);
  kvtest::next_draw_is_one();
  float u = 0.1f, a = 90, z = 40, px = 0, py = 0, pz = 0;  // no fission channel below A = 101
  int32_t k = 1;
  kv::evanuc(u, a, z, px, py, pz, k);
  EXPECT_EQ(sptu_list.sptu(2, 1), 6.0f);  // the alpha, last of the channels 1..6
  for (int e = 1; e < k; ++e) EXPECT_TRUE(std::isfinite(sptu_list.sptu(7, e)));
  EXPECT_EQ(kv::deex_failure.failed, 0);
}

// The choice from the running sums: a draw below a sum picks that channel; a draw that picks
// none (exactly the total) repeats the chain's previous channel while it is open, else (at the
// first step, or when it has closed) the last open channel.
TEST(Evaporation, DrawThatPicksNoChannelRepeatsThePreviousOne) {
  kv::farray<float, kv::evap_channels> w{};
  w(1) = 2.0f;
  w(2) = 1.0f;
  w(6) = 1.0f;
  struct pick {
    float r;
    int previous, want;
  };
  for (const pick c : {pick{0.5f, 0, 1}, pick{2.5f, 6, 2}, pick{3.5f, 1, 6}, pick{4.0f, 2, 2},
                       pick{4.0f, 1, 1}, pick{4.0f, 0, 6}, pick{4.0f, 3, 6}, pick{4.0f, 33, 6}})
    EXPECT_EQ(kv::evap_channel_choice(w, c.r, c.previous), c.want) << c.r << " " << c.previous;
}

TEST(Evaporation, SpectrumSamplerIsCapped) {
  kvtest::reset_deex(5);
  one_channel(2, 100, 40, 1e12f, 0.0f);  // accepts about once in 10^6 draws
  const float t = kv::tkin1(2, 0.125f, 0.125f);
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_EQ(kv::deex_failure.failed, 1);
  EXPECT_EQ(kv::deex_failure.largest_draws, kv::sampler_draw_cap);
}

TEST(Evaporation, FullProductListSetsTheFailureWord) {
  kvtest::reset_deex(6);
  testing::internal::CaptureStdout();
  float u = 0.1f, a = 120, z = 50, px = 0, py = 0, pz = 0;
  int32_t k = 499;
  kv::evanuc(u, a, z, px, py, pz, k);
  const std::string out = testing::internal::GetCapturedStdout();
  // Two records of the format, each a line of its own on standard output.
  EXPECT_NE(out.find(std::string(35, ' ') + "MASSIV SPT EXCEEDED AFTER EVAPORATION\n" +
                     std::string(40, ' ') + "U="),
            std::string::npos)
      << out;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(kv::deex_failure.failed, 1);
  EXPECT_EQ(a, 120.0f);  // the arguments are not updated
  kvtest::reset_deex(6);
  testing::internal::CaptureStdout();
  k = 501;
  kv::evapin(u, a, z, px, py, pz, k);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(kv::deex_failure.failed, 1);
}

// datevp chooses the statistical factors and, for the set with excited levels, fills the level
// table (rows as published: carbon-11 has ten levels up to 8.66 MeV, carbon-12 one at 4.44 MeV);
// the evaporation then adds the emission into those levels and still conserves A and Z.
TEST(Evaporation, ExcitedLevelsOfTheEjectiles) {
  kvtest::reset_deex(9);
  kv::ejectile_levels = kv::ejectile_levels_block{};
  kv::datevp(1);
  EXPECT_EQ(kv::gj_table.gj(22), kv::gj_ground(22));
  EXPECT_EQ(kv::ejectile_levels.glev(1, 22), 0.0f);
  kv::datevp(3);
  EXPECT_EQ(kv::gj_table.gj(22), kv::gj_full(22));
  kv::datevp(2);
  EXPECT_EQ(kv::gj_table.gj(22), kv::gj_ground(22));
  const auto& lv = kv::ejectile_levels;
  EXPECT_EQ(lv.glev(1, 22), 5.0f);
  EXPECT_FLOAT_EQ(lv.elev(1, 22), 4.44f);
  EXPECT_EQ(lv.glev(2, 22), 0.0f);
  EXPECT_EQ(lv.glev(10, 21), 8.0f);
  EXPECT_FLOAT_EQ(lv.elev(10, 21), 8.66f);
  EXPECT_EQ(lv.glev(11, 21), 0.0f);
  EXPECT_EQ(lv.glev(1, 6), 0.0f);  // the alpha has none
  int levels = 0;
  for (long j = 1; j <= kv::evap_channels; ++j)
    for (long k = 1; k <= kv::max_ejectile_levels && lv.glev(k, j) >= 0.1f; ++k) ++levels;
  EXPECT_EQ(levels, 81);
  kv::deex_settings.ican = 1;  // channels 1 to 32
  for (int e = 0; e < 20; ++e) {
    float u = 0.3f, a = 60, z = 28, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    sptu_list.sptu.fill(0.0f);
    kv::evanuc(u, a, z, px, py, pz, k);
    double sa = 0, sz = 0;
    for (int c = 1; c < k; ++c) {
      sa += std::lround(sptu_list.sptu(9, c) / 0.94f);
      sz += sptu_list.sptu(8, c);
    }
    EXPECT_EQ(sa, 60.0) << e;
    EXPECT_EQ(sz, 28.0) << e;
  }
  kv::ejectile_levels = kv::ejectile_levels_block{};
}

}  // namespace
