/*
 * Checks the isotope table that initis fills and the mass numbers amixis draws from it. For each
 * nuclide number, nucadr gives the first and last row, and abunor holds running abundance sums
 * over those rows. Each test calls initis before reading the table or drawing. Draws are compared
 * exactly where the outcome is fixed and by counted fractions where it is random.
 */
#include "transport/isotopes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Initis, CumulativeAbundancesEndAtOne) {
  kv::initis();
  const auto& t = kv::isotope_tables;
  EXPECT_EQ(t.izmax, 107);
  EXPECT_EQ(t.nucadr(2, 107), 309);
  for (int32_t i = 1; i <= t.izmax; ++i) {
    const int32_t first = t.nucadr(1, i), last = t.nucadr(2, i);
    ASSERT_LE(first, last) << i;
    // Exact equality is intended: a running sum that rounding left just below 1 fails here.
    EXPECT_EQ(t.abunor(last), 1.0f) << i;
    for (int32_t j = first + 1; j <= last; ++j) EXPECT_GE(t.abunor(j), t.abunor(j - 1));
  }
}

TEST(Amixis, FixedFirstDrawsAndSingleIsotopes) {
  kv::initis();
  kv::isotope_tables.seed = 1;
  // State 16807 gives 16384 x 2^-31, below lithium-7's 0.925: the first lithium draw is 7.
  EXPECT_EQ(kv::amixis(3), 7.0f);
  // One call advances the state by one step, 1 x 16807.
  EXPECT_EQ(kv::isotope_tables.seed, 16807);
  const struct {
    int32_t nuclid;
    float a;
  } single[] = {{1, 1},   {2, 4},   {101, 2},  {102, 3},   {103, 235},
                {104, 3}, {105, 6}, {106, 10}, {107, 240}, {79, 197}};
  for (const auto& s : single)
    for (int n = 0; n < 5; ++n) EXPECT_EQ(kv::amixis(s.nuclid), s.a) << s.nuclid;
}

TEST(Amixis, DrawsFollowNaturalAbundance) {
  kv::initis();
  // Chlorine: 24.2 % chlorine-37 (IUPAC 24.24 %); copper: 30.8 % copper-65 (IUPAC 30.85 %).
  const struct {
    int32_t nuclid;
    float minor;
    double fraction;
  } rows[] = {{17, 37.0f, 0.2423}, {29, 65.0f, 0.3083}};
  for (const auto& r : rows) {
    const int n = 200000;
    int minor = 0;
    for (int k = 0; k < n; ++k) minor += kv::amixis(r.nuclid) == r.minor;
    // For chlorine one standard error is sqrt(0.2423 x 0.7577 / 200000), about 0.001, so 0.005
    // allows roughly five.
    EXPECT_NEAR(static_cast<double>(minor) / n, r.fraction, 0.005) << r.nuclid;
  }
}

// One million draws for carbon, oxygen and iron give every isotope the table's share within
// three standard errors.
TEST(Amixis, MillionDrawsReproduceTheTable) {
  kv::initis();
  const auto& t = kv::isotope_tables;
  const long n = 1000000;
  for (const int32_t nuclid : {6, 8, 26}) {
    const int32_t first = t.nucadr(1, nuclid), last = t.nucadr(2, nuclid);
    double total = 0.0;
    // Dividing by this sum makes the expected shares add up to 1 whatever the scale of perc.
    for (int32_t j = first; j <= last; ++j) total += t.perc(j);
    long counts[kv::max_isotopes_per_element] = {};
    for (long k = 0; k < n; ++k) {
      const float a = kv::amixis(nuclid);
      for (int32_t j = first; j <= last; ++j)
        if (t.aist(j) == a) ++counts[j - first];
    }
    for (int32_t j = first; j <= last; ++j) {
      const double p = t.perc(j) / total;
      // Binomial standard error: a share of 0.5 gives 0.0005, hence a tolerance of 0.0015.
      const double se = std::sqrt(p * (1.0 - p) / double(n));
      EXPECT_NEAR(double(counts[j - first]) / double(n), p, 3.0 * se)
          << nuclid << " A " << t.aist(j);
    }
  }
}

TEST(AmixisDeathTest, ElementBeyondTheTable) {
  // The statement runs in a child process, whose exit code and stderr text are matched.
  EXPECT_EXIT(
      {
        kv::initis();
        kv::amixis(108);
      },
      testing::ExitedWithCode(70), "AMIXIS DIAGNOSTIC: NUCLID=108 exceeds IZMAX=107");
}

}  // namespace
