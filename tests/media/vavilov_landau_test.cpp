// Landau and Vavilov inverse distribution functions against numerically computed quantiles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/vavilov_fits.hpp"
#include "support/test_support.hpp"

namespace {

using fit = float (*)(const float&, const float&, const float&);

struct point {
  double kappa, b, u, lambda;
};

// Quantiles of the numerical distributions, grouped by routine ("landau" for the Landau rows).
std::map<std::string, std::vector<point>> reference() {
  std::ifstream in(kvtest::test_data("eloss/vavilov_quantiles.txt"));
  std::map<std::string, std::vector<point>> out;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    point p{};
    if (line.rfind("routine ", 0) == 0)
      current = line.substr(8);
    else if (line == "landau")
      current = line;
    else if (s >> p.kappa >> p.b >> p.u >> p.lambda)
      out[current].push_back(p);
  }
  return out;
}

const std::map<std::string, fit> routines = {
    {"v05_0111", kv::v05_0111},       {"v05_1130", kv::v05_1130},
    {"v05_3010", kv::v05_3010},       {"v05_1035", kv::v05_1035},
    {"v05_3510", kv::v05_3510},       {"v0560_0111", kv::v0560_0111},
    {"v0560_1130", kv::v0560_1130},   {"v0560_3010", kv::v0560_3010},
    {"v0560_1035", kv::v0560_1035},   {"v0560_3510", kv::v0560_3510},
    {"v6090_0111", kv::v6090_0111},   {"v6090_1130", kv::v6090_1130},
    {"v6090_3010", kv::v6090_3010},   {"v6090_1035", kv::v6090_1035},
    {"v6090_3510", kv::v6090_3510},   {"v90995_0411", kv::v90995_0411},
    {"v90995_1130", kv::v90995_1130}, {"v90995_3010", kv::v90995_3010},
    {"v90995_1035", kv::v90995_1035}, {"v90995_3510", kv::v90995_3510},
    {"v9099_0104", kv::v9099_0104},
};

double vav(double kappa, double b, double u) { return kv::vavinv(kappa, b, u); }
double lan(double u) { return kv::laninv(u); }

TEST(Vavilov, EveryRoutineFollowsTheNumericalDistribution) {
  auto ref = reference();
  ASSERT_EQ(ref.size(), routines.size() + 1);
  for (const auto& [name, f] : routines) {
    // The top band is fitted to a few percent; below kappa 0.04 its rational form meets the
    // edge of the single-collision spectrum and keeps within 15 percent. The published low-band
    // fit is loose in the far tail (0.43 at u = 1e-6).
    const double rel = name == "v9099_0104" ? 0.15 : name.rfind("v9", 0) == 0 ? 0.06 : 0.01;
    const bool published = name == "v05_0111";
    for (const point& p : ref.at(name)) {
      float k = float(p.kappa), b = float(p.b), u = float(p.u);
      double tol = rel * std::max(1.0, std::fabs(p.lambda));
      if (published) tol = p.u < 1e-5 ? 0.45 : 0.05;
      EXPECT_NEAR(f(k, b, u), p.lambda, tol) << name << " " << p.kappa << " " << p.b << " " << p.u;
    }
  }
}

TEST(Vavilov, PublishedValuesAndBandJoins) {
  float k = 0.05f, b = 0.1f, u = 0.01f;
  EXPECT_NEAR(kv::v05_0111(k, b, u), -2.1185, 5e-4);
  // Both sides of each probability join, kappa 0.05 and b 0.1.
  EXPECT_NEAR(vav(0.05, 0.1, 0.0499999), -1.523, 2e-3);
  EXPECT_NEAR(vav(0.05, 0.1, 0.05), -1.523, 2e-3);
  EXPECT_NEAR(vav(0.05, 0.1, 0.5999999), 1.947, 3e-3);
  EXPECT_NEAR(vav(0.05, 0.1, 0.6), 1.948, 3e-3);
  EXPECT_NEAR(vav(0.05, 0.1, 0.8999999), 8.12, 0.03);
  EXPECT_NEAR(vav(0.05, 0.1, 0.9), 8.13, 0.06);
  // Every probability join and every kappa join meet closely across the whole domain.
  for (double bv : {0.1, 0.4, 0.7, 0.95}) {
    for (double kappa : {0.02, 0.05, 0.2, 0.5, 2.0, 6.0})
      for (double uj : {0.05, 0.6, 0.9}) {
        double lo = vav(kappa, bv, uj * (1 - 1e-6)), hi = vav(kappa, bv, uj);
        double rel = uj < 0.9 ? 0.01 : kappa < 0.04 ? 0.15 : 0.06;
        EXPECT_NEAR(lo, hi, rel * std::max(1.0, std::fabs(hi))) << kappa << " " << bv << " " << uj;
      }
    for (double kj : {0.04, 0.11, 0.3, 1.0, 3.5})
      for (double u : {0.001, 0.03, 0.3, 0.7, 0.95, 0.999}) {
        if (kj == 0.04 && u < 0.9) continue;
        double lo = vav(kj * (1 - 1e-6), bv, u), hi = vav(kj, bv, u);
        EXPECT_NEAR(lo, hi, (u >= 0.9 ? 0.06 : 0.01) * std::max(1.0, std::fabs(hi)))
            << kj << " " << bv << " " << u;
      }
  }
}

TEST(Vavilov, ChoosesTheRoutineByBandAndInterval) {
  struct cse {
    double kappa, u;
    fit f;
  };
  const cse cases[] = {
      {0.05, 0.01, kv::v05_0111},   {0.5, 0.3, kv::v0560_3010},    {5.0, 0.75, kv::v6090_3510},
      {0.02, 0.95, kv::v9099_0104}, {0.05, 0.95, kv::v90995_0411}, {0.05, 0.05, kv::v0560_0111},
      {0.11, 0.01, kv::v05_1130},   {0.3, 0.7, kv::v6090_3010},    {1.0, 0.2, kv::v0560_1035},
      {3.5, 0.01, kv::v05_3510},    {0.04, 0.95, kv::v90995_0411}, {2.0, 0.9, kv::v90995_1035},
  };
  for (const cse& c : cases) {
    float k = float(c.kappa), b = 0.6f, u = float(c.u);
    EXPECT_EQ(vav(c.kappa, 0.6, c.u), double(c.f(k, b, u))) << c.kappa << " " << c.u;
  }
  // Below u = 1e-6 the low band holds the deviate at 1e-6.
  EXPECT_EQ(vav(0.5, 0.6, 1e-8), vav(0.5, 0.6, 0.000001));
}

// The bits of every routine over a grid of its domain, hashed. The hashes are the program's own
// values (those of the routines summing their coefficient sets one term at a time): a
// regression guard that the evaluation order, and so every sampled energy loss, stays the same
// on every build.
TEST(Vavilov, SameBitsOverEachRoutinesDomain) {
  struct cse {
    const char* name;
    float klo, khi, ulo, uhi;
    uint64_t hash;
  };
  const cse cases[] = {
      {"v05_0111", 0.01f, 0.11f, 0.0f, 0.05f, 0x1131ff37597a9288ull},
      {"v05_1130", 0.11f, 0.3f, 0.0f, 0.05f, 0xe03570391c11c33bull},
      {"v05_3010", 0.3f, 1.0f, 0.0f, 0.05f, 0x7dde62c5a779fd29ull},
      {"v05_1035", 1.0f, 3.5f, 0.0f, 0.05f, 0x584ebb8635ba7b3cull},
      {"v05_3510", 3.5f, 10.0f, 0.0f, 0.05f, 0x294bdeb842f4f30dull},
      {"v0560_0111", 0.01f, 0.11f, 0.05f, 0.6f, 0x2acec72412bda022ull},
      {"v0560_1130", 0.11f, 0.3f, 0.05f, 0.6f, 0x99e29ce0b1d75d51ull},
      {"v0560_3010", 0.3f, 1.0f, 0.05f, 0.6f, 0xad372caf5cf62f6full},
      {"v0560_1035", 1.0f, 3.5f, 0.05f, 0.6f, 0x39dce7927850e837ull},
      {"v0560_3510", 3.5f, 10.0f, 0.05f, 0.6f, 0x3de528a1406c1d66ull},
      {"v6090_0111", 0.01f, 0.11f, 0.6f, 0.9f, 0x374657144d417a49ull},
      {"v6090_1130", 0.11f, 0.3f, 0.6f, 0.9f, 0x1148db4406999253ull},
      {"v6090_3010", 0.3f, 1.0f, 0.6f, 0.9f, 0xd9ca24a3b8a182c2ull},
      {"v6090_1035", 1.0f, 3.5f, 0.6f, 0.9f, 0x1625c2af079e3342ull},
      {"v6090_3510", 3.5f, 10.0f, 0.6f, 0.9f, 0x4c85c25d05310e0dull},
      {"v90995_0411", 0.04f, 0.11f, 0.9f, 0.99999f, 0xee022fb1753371d4ull},
      {"v90995_1130", 0.11f, 0.3f, 0.9f, 0.99999f, 0xbc986e6dc9cf63a5ull},
      {"v90995_3010", 0.3f, 1.0f, 0.9f, 0.99999f, 0x8c2c6a8ba2b56c8aull},
      {"v90995_1035", 1.0f, 3.5f, 0.9f, 0.99999f, 0xe67291fee0d11f88ull},
      {"v90995_3510", 3.5f, 10.0f, 0.9f, 0.99999f, 0x25090393827d8c5cull},
      {"v9099_0104", 0.01f, 0.04f, 0.9f, 0.99999f, 0xf01780979dc873cfull},
  };
  for (const cse& c : cases) {
    const fit f = routines.at(c.name);
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the bytes of each value
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 6; ++j)
        for (int l = 0; l <= 10; ++l) {
          const float k = c.klo + (c.khi - c.klo) * (float(i) + 0.5f) / 9.0f;
          const float b = 0.02f + 0.96f * float(j) / 6.0f;
          const float u = c.ulo + (c.uhi - c.ulo) * (float(l) + 0.5f) / 11.0f;
          const uint32_t w = std::bit_cast<uint32_t>(f(k, b, u));
          for (int s = 0; s < 4; ++s) {
            h ^= (w >> (8 * s)) & 255u;
            h *= 1099511628211ull;
          }
        }
    EXPECT_EQ(h, c.hash) << c.name;
  }
}

TEST(Landau, ClosedFormsAndNumericalQuantiles) {
  EXPECT_FLOAT_EQ(lan(0.0000005), -3.453907f);
  EXPECT_NEAR(lan(0.5), 1.3558, 1e-4);
  EXPECT_FLOAT_EQ(lan(0.9995), 1006.4895f);
  for (double uj : {0.05, 0.6, 0.95})
    EXPECT_NEAR(lan(uj * (1 - 1e-7)), lan(uj), 2e-3 * std::max(1.0, std::fabs(lan(uj)))) << uj;
  const auto ref = reference();
  for (const point& p : ref.at("landau"))
    EXPECT_NEAR(lan(p.u), p.lambda, 0.01 * std::max(1.0, std::fabs(p.lambda))) << p.u;
}

}  // namespace
