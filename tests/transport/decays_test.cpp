// Decays: two-body energies at rest, isotropy, channel frequencies, energy and momentum
// conservation in flight, the product list and the diagnostics.
#include "transport/decay/decays.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/sample_stats.hpp"
#include "transport/capacities.hpp"
#include "transport/particle_tree.hpp"

namespace {

// The masses of the decay kinematics, MeV: pions 140, kaons 495, muons 105, electrons 0.511
// (single precision), photons and neutrinos 0.
double decay_mass(int kind) {
  switch (kind) {
    case 3:
    case 4:
    case 5:
      return 140.0;
    case 8:
    case 9:
    case 10:
    case 11:
      return 495.0;
    case 15:
    case 16:
      return 105.0;
    case 13:
    case 14:
      return static_cast<double>(0.511f);
    default:
      return 0.0;
  }
}

// Writes the decaying particle as the end row after tree row 3 and calls decay1.
void decay_row(int kind, int kstate, float t, const float (&dir)[3], float k0l = 0, float k0s = 0) {
  kv::dimar();
  kv::tree_control.line2 = 3;
  for (int k = 1; k <= 15; ++k) kv::tree(k, 4) = 0.0f;
  kv::tree(4, 4) = dir[0];
  kv::tree(5, 4) = dir[1];
  kv::tree(6, 4) = dir[2];
  kv::tree(7, 4) = t;
  kv::tree(10, 4) = k0l;
  kv::tree(11, 4) = k0s;
  kv::itree(1, 4) = kind;
  kv::itree(7, 4) = kstate;
  kv::decay1();
}

struct product {
  int kind;
  double t, p[3];  // MeV, momentum MeV/c
};

// The products of the last decay, with momenta rebuilt from their kinetic energies.
std::vector<product> products() {
  std::vector<product> out;
  const auto& spt = kv::secondary_particle_table.spt;
  for (int i = 1; i <= kv::spt_rows && spt(5, i) > 0.0f; ++i) {
    product q{static_cast<int>(spt(5, i)), spt(4, i), {}};
    EXPECT_EQ(spt(6, i), 1.0f);
    const double m = decay_mass(q.kind);
    const double pm = std::sqrt(q.t * (q.t + 2.0 * m));
    const double ct = spt(1, i), st = std::sqrt(std::fmax(1.0 - ct * ct, 0.0));
    q.p[0] = pm * st * spt(3, i);
    q.p[1] = pm * st * spt(2, i);
    q.p[2] = pm * ct;
    out.push_back(q);
  }
  return out;
}

// Every test starts from a seeded generator.
class Decays : public testing::Test {
 protected:
  void SetUp() override { kv::init_ran(4711); }
};

const float along_z[3] = {1.0f, 0.70710677f, 0.70710677f};

// At rest, two-body energies are fixed: T1 = (M^2 + m1^2 - m2^2) / 2M - m1. With the masses
// above a positive pion gives a mu+ of 4.375 MeV and a neutrino of 30.625 MeV, back to back;
// a neutral pion two photons of 70 MeV. The row's kinetic energy is ignored at rest.
TEST_F(Decays, TwoBodyEnergiesAtRest) {
  struct rest_case {
    int parent;
    int kinds[2];
    float t[2];
  };
  const rest_case cases[] = {
      {4, {16, 19}, {4.375f, 30.625f}},
      {3, {15, 20}, {4.375f, 30.625f}},
      {5, {12, 12}, {70.0f, 70.0f}},
  };
  for (const rest_case& c : cases) {
    SCOPED_TRACE(c.parent);
    for (int i = 0; i < 20; ++i) {
      decay_row(c.parent, 6, 123.0f, along_z);
      const auto p = products();
      ASSERT_EQ(p.size(), 2u);
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(p[j].kind, c.kinds[j]);
        EXPECT_NEAR(p[j].t, c.t[j], 4e-6);
      }
      const auto& spt = kv::secondary_particle_table.spt;
      for (int w = 1; w <= 3; ++w) EXPECT_EQ(spt(w, 2), -spt(w, 1));
    }
  }
  // Kaon channels through the double-precision kinematics: 495 -> 105 + 0 and 140 + 140.
  const double dir[3] = {1, 0.70710677, 0.70710677};
  kv::decay_product a, b;
  kv::two_body_decay(495, 0, dir, 105, 0, a, b);
  EXPECT_NEAR(a.t, (495.0 * 495 + 105 * 105) / 990 - 105, 1e-12);
  EXPECT_NEAR(b.t, (495.0 * 495 - 105 * 105) / 990, 1e-12);
  kv::two_body_decay(495, 0, dir, 140, 140, a, b);
  EXPECT_NEAR(a.t, 107.5, 1e-12);
  EXPECT_NEAR(b.t, 107.5, 1e-12);
  // Exactly at the threshold (the pair of a three-body decay at its largest mass) the products
  // share the parent's velocity: T_i = T m_i / M.
  kv::two_body_decay(280, 0, dir, 140, 140, a, b);
  EXPECT_EQ(a.t, 0.0);
  EXPECT_EQ(b.t, 0.0);
  kv::two_body_decay(280, 100, dir, 105, 175, a, b);
  EXPECT_NEAR(a.t, 100.0 * 105 / 280, 1e-9);
  EXPECT_NEAR(b.t, 100.0 * 175 / 280, 1e-9);
}

// A decay at rest is isotropic: each direction cosine of the first product has mean 0 and
// standard deviation 1 / sqrt 3.
TEST_F(Decays, AtRestDirectionsAreIsotropic) {
  std::vector<double> c[3];
  for (int i = 0; i < 100000; ++i) {
    decay_row(4, 6, 0.0f, along_z);
    const auto p = products();
    const double pm =
        std::sqrt(p[0].p[0] * p[0].p[0] + p[0].p[1] * p[0].p[1] + p[0].p[2] * p[0].p[2]);
    for (int k = 0; k < 3; ++k) c[k].push_back(p[0].p[k] / pm);
  }
  for (int k = 0; k < 3; ++k)
    kvtest::expect_distribution(c[k], 0.0, std::sqrt(1.0 / 3.0), k == 0 ? "x" : k == 1 ? "y" : "z");
}

// Channel frequencies of the multi-channel parents match the differences of the table's
// cumulative bounds (10^5 decays each).
struct mode_case {
  int kind;
  float k0l, k0s;
  std::vector<std::vector<int>> channels;
  std::vector<double> bounds;
};

void expect_channel_frequencies(const mode_case& c) {
  constexpr int n = 100000;
  SCOPED_TRACE(c.kind);
  // A product list as one number: its kinds as base-32 digits.
  const auto code_of = [](const int* kinds, int count) {
    int code = 0;
    for (int i = 0; i < count; ++i) code = 32 * code + kinds[i];
    return code;
  };
  std::map<int, double> hits;
  const auto& spt = kv::secondary_particle_table.spt;
  for (int i = 0; i < n; ++i) {
    decay_row(c.kind, 6, 0.0f, along_z, c.k0l, c.k0s);
    int kinds[3], count = 0;
    while (count < 3 && spt(5, count + 1) > 0.0f) kinds[count] = spt(5, count + 1), ++count;
    hits[code_of(kinds, count)] += 1;
  }
  double seen = 0.0, previous = 0.0;
  for (std::size_t j = 0; j < c.channels.size(); ++j) {
    const double k = hits[code_of(c.channels[j].data(), static_cast<int>(c.channels[j].size()))];
    seen += k;
    kvtest::expect_frequency(k, n, c.bounds[j] - previous, "channel");
    previous = c.bounds[j];
  }
  EXPECT_EQ(seen, n);  // no product list outside the table
}

TEST_F(Decays, ChargedKaonChannelFrequencies) {
  expect_channel_frequencies({9,
                              0,
                              0,
                              {{16, 19}, {4, 5}, {4, 4, 3}, {4, 5, 5}, {16, 19, 5}, {14, 17, 5}},
                              {0.635, 0.847, 0.903, 0.92, 0.952, 1.0}});
  expect_channel_frequencies({8,
                              0,
                              0,
                              {{15, 20}, {3, 5}, {3, 3, 4}, {3, 5, 5}, {15, 20, 5}, {13, 18, 5}},
                              {0.635, 0.847, 0.903, 0.92, 0.952, 1.0}});
}

TEST_F(Decays, NeutralKaonChannelFrequencies) {
  expect_channel_frequencies({10, 0, 1, {{4, 3}, {5, 5}}, {0.69, 1.0}});
  expect_channel_frequencies(
      {11,
       1,
       0,
       {{5, 5, 5}, {4, 3, 5}, {4, 15, 20}, {3, 16, 19}, {4, 13, 18}, {3, 14, 17}},
       {0.22, 0.344, 0.479, 0.614, 0.807, 1.0}});
}

// Every decay conserves energy and momentum. The double-precision kinematics does so to 1e-9
// of the parent's total energy; the single-precision product list to the rounding of its words
// (a few units of FLT_EPSILON relative).
TEST_F(Decays, EnergyAndMomentumAreConserved) {
  struct parent_case {
    int kind;
    float k0l, k0s;
  };
  const parent_case parents[] = {{3, 0, 0},  {4, 0, 0},  {5, 0, 0},  {8, 0, 0}, {9, 0, 0},
                                 {10, 0, 1}, {11, 1, 0}, {15, 0, 0}, {16, 0, 0}};
  const float energies[] = {0.0f, 0.5f, 30.0f, 1000.0f, 50000.0f};
  for (const parent_case& c : parents) {
    for (float t : energies) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " T " << t);
      for (int i = 0; i < 200; ++i) {
        // A random direction of the parent.
        const double ct = 2.0 * kv::grn() - 1.0, phi = 2.0 * M_PI * kv::grn();
        const float dir[3] = {static_cast<float>(ct), static_cast<float>(std::sin(phi)),
                              static_cast<float>(std::cos(phi))};
        const double m = decay_mass(c.kind);
        const double pm = std::sqrt(double(t) * (double(t) + 2.0 * m));
        const double st = std::sqrt(std::fmax(1.0 - double(dir[0]) * dir[0], 0.0));
        const double p0[3] = {pm * st * dir[2], pm * st * dir[1], pm * dir[0]};
        decay_row(c.kind, t > 0.0f ? 5 : 6, t, dir, c.k0l, c.k0s);
        double e = 0.0, p[3] = {0, 0, 0};
        for (const product& q : products()) {
          e += q.t + decay_mass(q.kind);
          for (int k = 0; k < 3; ++k) p[k] += q.p[k];
        }
        const double e0 = double(t) + m;
        const double tol = 32.0 * FLT_EPSILON * e0;
        ASSERT_NEAR(e, e0, tol);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(p[k], p0[k], tol);
      }
    }
  }
  // The kinematics behind decay2 and decay3, channel by channel, in double precision.
  struct channel {
    double m, m1, m2, m3;  // m3 < 0 for two bodies
  };
  const channel channels[] = {{140, 105, 0, -1},    {140, 0, 0, -1},      {495, 105, 0, -1},
                              {495, 140, 140, -1},  {495, 140, 140, 140}, {495, 105, 0, 140},
                              {495, 0.511, 0, 140}, {495, 140, 105, 0},   {105, 0.511, 0, 0}};
  for (const channel& c : channels) {
    for (double t : {0.0, 0.5, 30.0, 1000.0, 50000.0}) {
      SCOPED_TRACE(testing::Message()
                   << c.m << " -> " << c.m1 << " " << c.m2 << " " << c.m3 << " at T " << t);
      for (int i = 0; i < 200; ++i) {
        const double ct = 2.0 * kv::grn() - 1.0, phi = 2.0 * M_PI * kv::grn();
        const double dir[3] = {ct, std::sin(phi), std::cos(phi)};
        const double pm = std::sqrt(t * (t + 2.0 * c.m)), st = std::sqrt(1.0 - ct * ct);
        const double p0[3] = {pm * st * dir[2], pm * st * dir[1], pm * ct};
        kv::decay_product q[3];
        double masses[3] = {c.m1, c.m2, c.m3};
        int n = 2;
        if (c.m3 < 0.0)
          kv::two_body_decay(c.m, t, dir, c.m1, c.m2, q[0], q[1]);
        else
          kv::three_body_decay(c.m, t, dir, c.m1, c.m2, c.m3, q[0], q[1], q[2]), n = 3;
        double e = 0.0, p[3] = {0, 0, 0};
        for (int j = 0; j < n; ++j) {
          ASSERT_GE(q[j].t, -1e-9);
          e += q[j].t + masses[j];
          const double qm = std::sqrt(q[j].t * (q[j].t + 2.0 * masses[j]));
          const double qs = std::sqrt(std::fmax(1.0 - q[j].ct * q[j].ct, 0.0));
          p[0] += qm * qs * q[j].cf;
          p[1] += qm * qs * q[j].sf;
          p[2] += qm * q[j].ct;
        }
        const double e0 = t + c.m;
        ASSERT_NEAR(e, e0, 1e-9 * e0);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(p[k], p0[k], 1e-9 * e0);
      }
    }
  }
}

// Muon decay at rest: the total energies add up to 105 MeV and the electron stays below the
// kinematic end point (M^2 + me^2) / 2M.
TEST_F(Decays, MuonDecayAtRest) {
  const double me = 0.511f, end_point = (105.0 * 105.0 + me * me) / 210.0;
  for (int kind : {15, 16}) {
    double highest = 0.0;
    for (int i = 0; i < 20000; ++i) {
      decay_row(kind, 6, 0.0f, along_z);
      const auto p = products();
      ASSERT_EQ(p.size(), 3u);
      EXPECT_EQ(p[0].kind, kind == 15 ? 13 : 14);
      EXPECT_EQ(p[1].kind, kind == 15 ? 18 : 17);
      EXPECT_EQ(p[2].kind, kind == 15 ? 19 : 20);
      EXPECT_NEAR(p[0].t + me + p[1].t + p[2].t, 105.0, 1e-4);
      ASSERT_LE(p[0].t + me, end_point * (1 + 1e-6));
      highest = std::fmax(highest, p[0].t + me);
    }
    EXPECT_GT(highest, 0.9 * end_point);  // the spectrum reaches toward the end point
  }
}

// The product list is cleared at every call: the row after the last product and the nucleus
// list are all zero.
TEST_F(Decays, ProductListIsTerminated) {
  auto& st = kv::secondary_particle_table;
  st.spt.fill(7.0f);
  st.snu.fill(7.0f);
  decay_row(4, 6, 0.0f, along_z);
  for (int r = 3; r <= kv::spt_rows; ++r)
    for (int w = 1; w <= kv::spt_words; ++w) ASSERT_EQ(st.spt(w, r), 0.0f);
  for (long i = 0; i < static_cast<long>(st.snu.size()); ++i) ASSERT_EQ(st.snu.data()[i], 0.0f);
  EXPECT_EQ(st.in_jpart, 4);
  EXPECT_EQ(st.in_kstate, 6);
}

TEST(DecaysDeath, InvalidParentsEndTheRun) {
  // Errors on the console, whatever an earlier test left of the logger and its level.
  kv::kv_setup_logger("/dev/null", 3);
  kv::history_counters.ixinit = 12345;
  kv::history_counters.numtre = 17;
  EXPECT_EXIT(decay_row(2, 6, 10.0f, along_z), testing::ExitedWithCode(70),
              "DECAY1 DIAGNOSTIC: INVALID JPART=   2, IXINIT=       12345, NUMTRE=    17");
  EXPECT_EXIT(decay_row(4, 4, 10.0f, along_z), testing::ExitedWithCode(70),
              "DECAY1 DIAGNOSTIC: INVALID KSTATE= 4, IXINIT=       12345, NUMTRE=    17");
  EXPECT_EXIT(decay_row(10, 5, 10.0f, along_z, 0, 0), testing::ExitedWithCode(70),
              "DECAY1 DIAGNOSTIC: INVALID K0, K0L= 0, K0S= 0, IXINIT=       12345, NUMTRE=    17");
  EXPECT_EXIT(decay_row(11, 5, 10.0f, along_z, 1, 1), testing::ExitedWithCode(70),
              "DECAY1 DIAGNOSTIC: INVALID K0, K0L= 1, K0S= 1");
  const double dir[3] = {1, 0, 1};
  kv::decay_product a, b;
  EXPECT_EXIT(kv::two_body_decay(100, 0, dir, 105, 0, a, b), testing::ExitedWithCode(70), "DECAY2");
  kv::kv_close_logger();
}

}  // namespace
