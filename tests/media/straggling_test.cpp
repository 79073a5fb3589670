// Straggling and scattering of a step: widths against Bohr and Highland, the Moliere tail,
// repetition after a restored generator state, the exact step without fluctuations, the local
// density, the choice of the energy-loss law, the root of Moliere's equation for B and the rise of
// its cumulative table.
#include "media/straggling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "eloss_water.hpp"
#include "media/media_setup.hpp"
#include "media/table_lookups.hpp"
#include "run/beam_parameters.hpp"
#include "run/random.hpp"

namespace {

class WaterStep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    elosstest::make_water();
    kv::projectile_az = {1.0f, 1.0f};
    kv::roptpr(0);
  }
  void SetUp() override {
    kv::beam_parameters.deltae = 0.03f;
    kv::beam_parameters.demin = 0.025f;
    kv::init_ran(4711);
    kv::local_density.rhocur = 1.0f;
    step(100.0, 0.0, 0, 1.0);  // prepares the proton in water
  }
  // One real run of a proton step of length s from energy t with the given modes.
  static void step(double t, double s, int stragg, int mscat, double tcut = 0.1) {
    kv::beam_parameters.stragg = stragg;
    kv::beam_parameters.mscat = mscat;
    kv::prepstr(2, t, 1);
    kv::stragl(tcut, s, 1);
  }
  static double projected_angle() {
    auto& d = kv::step_direction;
    d.cxs(1) = 0.0;
    d.cxs(2) = 0.0;
    d.cxs(3) = 1.0;
    kv::muldi2();
    return std::atan2(d.cxe(1), d.cxe(3));
  }
};

double rms(const std::vector<double>& v) {
  double m = 0, q = 0;
  for (double x : v) m += x;
  m /= v.size();
  for (double x : v) q += (x - m) * (x - m);
  return std::sqrt(q / v.size());
}

constexpr int samples = 100000;

TEST_F(WaterStep, WithoutFluctuationsTheLossIsExactAndStraight) {
  step(100.0, 1.0, 0, 0);
  const auto& o = kv::step_straggling;
  EXPECT_EQ(o.kstrag, 3);
  EXPECT_EQ(o.defl(1), 0.0);
  EXPECT_EQ(o.defl(2), 0.0);
  EXPECT_EQ(o.defl(3), 1.0);
  EXPECT_EQ(o.dispv(1), 1.0);
  EXPECT_EQ(o.dispv(2), 0.0);
  EXPECT_EQ(o.dispv(3), 1.0);
  EXPECT_NEAR(o.tstep, kv::range2e(kv::energy2r(100.0) - 1.0), 1e-9);
  // Already at the cut-off, no distance, or a range shorter than the distance.
  struct cse {
    double t, s, tcut;
    int kstrag;
    double tstep;
  };
  for (const cse& c :
       {cse{5.0, 1.0, 5.0, 4, 5.0}, cse{50.0, 0.0, 0.1, 3, 50.0}, cse{50.0, 100.0, 0.1, 4, 0.1}}) {
    step(c.t, c.s, 2, 2, c.tcut);
    EXPECT_EQ(o.kstrag, c.kstrag);
    EXPECT_EQ(o.tstep, c.tstep);
  }
  EXPECT_NEAR(o.defl(3), kv::energy2r(50.0), 0.05);
}

TEST_F(WaterStep, GaussianWidthsFollowBohrAndHighland) {
  std::vector<double> loss, angle;
  for (int i = 0; i < samples; ++i) {
    step(100.0, 1.0, 1, 1);
    loss.push_back(kv::step_straggling.tstep);
    angle.push_back(projected_angle());
  }
  // Bohr: sigma^2 = K me rho Z/A s (1 - beta^2/2) / (1 - beta^2), at the mean energy.
  const double za = kv::medium_summary(1, 1) / kv::medium_summary(2, 1);
  const double t = 96.4, m = 938.272, g = 1 + t / m, b2 = 1 - 1 / (g * g);
  const double bohr = std::sqrt(0.307075 * 0.510999 * za * 1.0 * (1 - b2 / 2) / (1 - b2));
  EXPECT_NEAR(rms(loss) / bohr, 1.0, 0.03);
  // Highland: 13.6 MeV / (p beta) sqrt(x/X0) (1 + 0.038 ln(x/X0)) for the projected angle.
  const double t0 = 100.0, p = std::sqrt(t0 * (t0 + 2 * m)), beta = p / (t0 + m);
  const double x0 = kv::medium_summary(4, 1);
  const double highland = 13.6 / (p * beta) * std::sqrt(1 / x0) * (1 + 0.038 * std::log(1 / x0));
  EXPECT_NEAR(rms(angle) / highland, 1.0, 0.08);
}

TEST_F(WaterStep, MoliereHasHighlandsCoreAndAHeavierTail) {
  std::vector<double> angle;
  for (int i = 0; i < samples; ++i) {
    step(100.0, 1.0, 2, 2);
    angle.push_back(std::fabs(projected_angle()));
  }
  std::sort(angle.begin(), angle.end());
  // The median of |theta| of a Gaussian is 0.6745 sigma.
  const double m = 938.272, t0 = 100.0, p = std::sqrt(t0 * (t0 + 2 * m)), beta = p / (t0 + m);
  const double x0 = kv::medium_summary(4, 1);
  const double highland = 13.6 / (p * beta) * std::sqrt(1 / x0) * (1 + 0.038 * std::log(1 / x0));
  const double core = angle[samples / 2] / 0.6745;
  EXPECT_NEAR(core / highland, 1.0, 0.15);
  // A Gaussian leaves 0.27 % beyond three widths; single scattering leaves more.
  const double beyond =
      double(angle.end() - std::upper_bound(angle.begin(), angle.end(), 3 * core)) / samples;
  EXPECT_GT(beyond, 0.005);
}

// Bethe's B solves B - ln B = b. The root found in double precision by bisection, independent of
// the program's start table and iteration, must be met to the accuracy that single precision
// allows: the residual B - ln B - b carries about 2 ulp of B, which the slope 1 - 1/B enlarges.
TEST(MoliereExpansion, BSolvesItsEquationOverTheWholeRange) {
  const float bs[] = {1.0817f, 1.1f,  1.5f,  2.0f,  3.7f,  5.0f,  8.0f,  11.3f, 15.0f,
                      20.0f,   25.0f, 30.0f, 36.0f, 36.9f, 37.1f, 40.0f, 60.0f, 88.0f};
  for (float b : bs) {
    double lo = 1.0, hi = 2.0 * b + 2.0;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (mid - std::log(mid) - b > 0.0 ? hi : lo) = mid;
    }
    float bb = 0.0f;
    ASSERT_TRUE(kv::moliere_expansion_b(b, bb)) << b;
    const double root = 0.5 * (lo + hi);
    const double tolerance = 3.0 * std::ldexp(1.0, -23) * root / (1.0 - 1.0 / root);
    EXPECT_NEAR(bb, root, tolerance) << "b " << b;
  }
  float bb = 0.0f;
  EXPECT_FALSE(kv::moliere_expansion_b(std::numeric_limits<float>::quiet_NaN(), bb));
}

// The sampler finds the table's node for a uniform number by a walk from a guess, which finds
// the node that a scan from the start finds only if the cumulative probability rises from node
// to node: for every u = 1/B that occurs (B from 1.486, where b = 1.0816, to 93.2, where
// omega0 is the largest float) and between the ends of the table.
TEST(MoliereExpansion, CumulativeProbabilityRisesFromNodeToNode) {
  const float u_lo = 1.0f / 94.0f, u_hi = 0.68f;
  int checked = 0;
  for (uint32_t bits = std::bit_cast<uint32_t>(u_lo); bits <= std::bit_cast<uint32_t>(u_hi);
       bits += 61) {
    const float u = std::bit_cast<float>(bits);
    for (int32_t node = 2; node < 40; ++node)
      ASSERT_LE(kv::moliere_cumulative(node, u), kv::moliere_cumulative(node + 1, u))
          << "node " << node << ", u " << u;
    ++checked;
  }
  EXPECT_GT(checked, 800000);
  EXPECT_EQ(kv::moliere_cumulative(1, 0.3f), 0.0f);
  EXPECT_EQ(kv::moliere_cumulative(40, 0.0f), 1.0f);
}

TEST_F(WaterStep, TrialAndRealRunsRepeatAfterTheStateIsRestored) {
  for (int mode = 1; mode <= 2; ++mode) {
    kv::ranshi_save_area area;
    kv::ranout(area);
    step(100.0, 1.0, mode, mode);
    const kv::step_straggling_block trial = kv::step_straggling;
    kv::ranin(area);
    step(100.0, 1.0, mode, mode);
    EXPECT_EQ(trial.tstep, kv::step_straggling.tstep);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(trial.defl(k), kv::step_straggling.defl(k));
      EXPECT_EQ(trial.dispv(k), kv::step_straggling.dispv(k));
    }
  }
}

// A real run that takes the trial's pieces ends exactly where restoring the generator and
// running again ends: same result and same generator state, for real distances shorter than the
// trial's (an interaction point), equal and longer (a boundary farther along the chord), for a
// trial that stops inside its distance and one that starts with no piece to straggle.
TEST_F(WaterStep, RealRunTakingTheTrialsPiecesEndsAsRunningItAgain) {
  struct step_case {
    int mode;
    double t, trial, real;
  };
  const step_case cases[] = {
      {2, 100.0, 1.0, 0.3},   {2, 100.0, 1.0, 1e-4},  {2, 100.0, 1.0, 0.999}, {2, 100.0, 1.0, 1.0},
      {2, 100.0, 1.0, 1.2},   {2, 100.0, 10.0, 10.5}, {2, 100.0, 10.0, 5.0},  {2, 100.0, 10.0, 7.7},
      {1, 100.0, 1.0, 0.5},   {1, 100.0, 10.0, 7.0},  {0, 100.0, 1.0, 0.4},   {0, 100.0, 10.0, 9.0},
      {2, 150.0, 20.0, 12.0}, {2, 0.12, 1.0, 1e-4},   {2, 0.12, 1.0, 2.0},
  };
  const double tcut = 0.1;
  for (const step_case& c : cases) {
    kv::beam_parameters.stragg = c.mode;
    kv::beam_parameters.mscat = c.mode;
    kv::step_straggling_block result[2];
    kv::ranshi_save_area after[2];
    for (int way = 0; way < 2; ++way) {
      kv::init_ran(91);
      kv::prepstr(2, c.t, 1);
      kv::ranshi_save_area saved;
      kv::ranout(saved);
      kv::stragl(tcut, c.trial, 0);
      if (way == 0) {
        EXPECT_TRUE(kv::stragl_reuse(tcut, c.real, saved)) << c.trial << " " << c.real;
      } else {
        kv::ranin(saved);
        kv::stragl(tcut, c.real, 1);
      }
      result[way] = kv::step_straggling;
      kv::ranout(after[way]);
    }
    const std::string where = std::to_string(c.mode) + " " + std::to_string(c.t) + " " +
                              std::to_string(c.trial) + " " + std::to_string(c.real);
    EXPECT_EQ(result[0].kstrag, result[1].kstrag) << where;
    EXPECT_EQ(result[0].tstep, result[1].tstep) << where;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(result[0].defl(k), result[1].defl(k)) << where << " " << k;
      EXPECT_EQ(result[0].dispv(k), result[1].dispv(k)) << where << " " << k;
    }
    EXPECT_TRUE(after[0] == after[1]) << where;
  }
  // Nothing to take twice: a second real run, or one after a trial that never started.
  kv::prepstr(2, 100.0, 1);
  kv::ranshi_save_area saved;
  kv::ranout(saved);
  kv::stragl(tcut, 1.0, 0);
  EXPECT_TRUE(kv::stragl_reuse(tcut, 0.5, saved));
  EXPECT_FALSE(kv::stragl_reuse(tcut, 0.5, saved));
  kv::stragl(tcut, 0.0, 0);
  EXPECT_FALSE(kv::stragl_reuse(tcut, 0.5, saved));
}

// Ranges in cm follow the local density while the loss and the angle over a given mass thickness
// do not: a step of s / q at density ratio q ends at the energy and in the direction of the step
// s at the nominal density, displaced by 1 / q. Zero density neither straggles nor scatters.
TEST_F(WaterStep, LocalDensityScalesPathLengthsOnly) {
  for (int mode = 0; mode <= 2; ++mode) {
    kv::init_ran(4711);
    kv::local_density.rhocur = 1.0f;
    step(100.0, 1.0, mode, mode);
    const kv::step_straggling_block ref = kv::step_straggling;
    for (float q : {0.5f, 2.0f, 0.25f, 1.2f}) {
      kv::init_ran(4711);
      kv::local_density.rhocur = q;
      step(100.0, 1.0 / q, mode, mode);
      const auto& o = kv::step_straggling;
      EXPECT_EQ(o.kstrag, ref.kstrag);
      EXPECT_NEAR(o.tstep, ref.tstep, 1e-9 * ref.tstep) << mode << " " << q;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(o.dispv(k), ref.dispv(k), 1e-7) << mode << " " << q << " " << k;
        EXPECT_NEAR(o.defl(k) * q, ref.defl(k), 1e-7) << mode << " " << q << " " << k;
      }
    }
  }
  kv::local_density.rhocur = 0.0f;
  step(100.0, 1.0, 2, 2);
  const auto& o = kv::step_straggling;
  EXPECT_TRUE(std::isfinite(o.tstep));
  EXPECT_LT(o.tstep, 100.0);
  EXPECT_EQ(o.dispv(1), 1.0);
  EXPECT_EQ(o.defl(1), 0.0);
  EXPECT_EQ(o.defl(2), 0.0);
}

// The Vavilov parameter picks the law; the double kappa meets the single-precision constant 0.01.
TEST(StragglingLaw, VavilovParameterBranches) {
  using kv::loss_law;
  const struct {
    double kappa;
    loss_law law;
  } rows[] = {
      {0.005, loss_law::landau}, {double(0.01f), loss_law::landau},
      {0.01, loss_law::vavilov}, {1.0, loss_law::vavilov},
      {10.0, loss_law::vavilov}, {std::nextafter(10.0, 11.0), loss_law::gaussian},
  };
  for (const auto& r : rows) EXPECT_EQ(kv::straggling_law(r.kappa), r.law) << r.kappa;
}

TEST(StepGeometry, PolarFormsAndRotations) {
  double r, c, s, k;
  kv::decarsdp({0.0, 0.0, 0.0}, r, c, s, k);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(k, 1.0);
  // Turning the direction (theta0) by theta0 back onto the axis.
  const double c0 = std::cos(0.3), s0 = 0.0, k0 = 1.0, cr = std::cos(0.3), sr = 0.0, kr = -1.0;
  double ct, sp, cp, st;
  kv::subrotdp(c0, s0, k0, cr, sr, kr, ct, sp, cp, st);
  EXPECT_EQ(ct, 1.0);
  EXPECT_EQ(st, 0.0);
  EXPECT_EQ(sp, 0.0);
  EXPECT_EQ(cp, 1.0);
}

// Moliere's polar angle is the library's acos to the bit: for every single-precision cosine of
// the 2^17 nearest below 1 (the kept angles and past them), asked twice, and for cosines that
// are not single-precision values or lie far from 1.
TEST(StepGeometry, MoliereAngleIsTheLibrarysArcCosine) {
  for (int pass = 0; pass < 2; ++pass) {
    float c = 1.0f;
    for (int i = 0; i <= (1 << 17); ++i, c = std::nextafter(c, 0.0f)) {
      const double cth = c;
      ASSERT_EQ(std::bit_cast<uint64_t>(kv::moliere_polar_angle(cth)),
                std::bit_cast<uint64_t>(std::acos(cth)))
          << pass << " " << i;
    }
  }
  const double odd[] = {1.0 - 1e-12, 0.9999, 0.75, 0.5, 0.3, 0.0, -0.5, -1.0, 1.5, std::nan("")};
  for (const double cth : odd) {
    const double want = std::acos(cth), got = kv::moliere_polar_angle(cth);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << cth;
    else
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << cth;
  }
}

}  // namespace
