#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "hadron/collision_kinematics.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/two_body.hpp"

namespace {

using namespace kv;

constexpr double sp(float v) { return static_cast<double>(v); }

std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (float x; in >> x;) v.push_back(static_cast<double>(x));
  return v;
}

// The cascade's hadron-nucleon curves that the table takes over: its column, the table row
// (the nucleon-nucleon rows 7 to 10 follow the measurements instead; see below).
struct shared_curve {
  int row;
  const char* values;
};
const shared_curve shared_curves[] = {
    {1,
     "1.9 2.3 3.5 5.5 9 14 28 55 160 195 180 145 113 42 25.1 20.3 15 16.5 22.5 23.2 26 27.2 "
     "37.8 41 39 31.5 28.9 27.5 24.8 23.5"},
    {2,
     "1.9 2.3 3.5 5.5 9 14 28 55 160 195 180 145 113 41.68 24 18.6 11.25 8.3 10.2 10.8 11.8 13 "
     "17.3 19 16 12.8 7.5 6.4 4.8 4"},
    {11,
     "0 0 0 0.05 0.1 0.3 0.6 1.2 2.4 3.2 3.4 3.6 3.7 3.8 3.9 3.9 3.9 4 4 4 4 4 3.9 3.8 3.5 3.2 "
     "2.9 2.7 2.4 2.1"},
    {12,
     "0 0 0 0.4 0.7 2 3.9 5.2 9 12.3 14.4 16.1 16.6 17 17.3 17.5 17.6 17.7 17.8 17.9 17.8 17.5 "
     "16.8 16 13.7 12.6 11.6 10.8 9.2 8"},
    {13,
     "0 0 0.009632 0.09939 0.2666 0.5429 0.9929 1.704 2.707 3.851 4.887 5.689 6.261 6.653 "
     "6.915 7.086 7.197 7.324 7.412 7.494 7.576 7.755 7.9 7.7 7 6.6 6.2 5.8 4.6 3.5"},
    {14,
     "0 0 0.00052 0.01166 0.04471 0.1182 0.2695 0.5573 0.9979 1.455 1.782 1.982 2.107 2.191 "
     "2.255 2.31 2.366 2.504 2.698 2.937 3.199 3.759 4 3.9 3.5 3.2 2.7 2.1 1 0.6"},
    {15,
     "0 0 0.15 0.3 0.5 0.85 1.3 1.9 3 4.5 6.9 9.3 10 10.2 10 9.2 8.9 11 12.3 11.7 9.9 7.6 5.3 "
     "5.2 4.2 3.8 3.4 3 2.3 2.1"},
    {16,
     "0 0 0.05 0.12 0.18 0.25 0.4 0.55 0.75 1 1.3 1.6 1.9 2 2.3 2.5 2.6 2.9 3.5 4 3.8 3.1 2.5 "
     "2.25 2.4 2.5 2.3 2 1.5 1.3"},
    {17,
     "0 0 0.3 0.8 1.3 1.7 1.9 2 2.1 2.2 2.4 2.7 3.1 3.2 3 2.5 2.1 1.6 1.4 1.3 1.1 0.7 0.5 0.45 "
     "0.3 0.27 0.25 0.24 0.21 0.2"},
    {18,
     "0 0.01 0.1 0.3 0.6 1.1 2.1 3.5 4.8 4.7 4.2 4.65 5.4 6.5 6.9 6.5 5.4 4.1 4.7 5 4.8 4.4 4 "
     "3.7 3.1 2.8 2.6 2.5 2.2 1.9"},
    {19,
     "0 0.12 0.6 1.4 2.8 4.1 5 5.8 7 6.2 6.4 8 10 11.3 11.4 9.8 8 7.4 8 8 7.7 6.8 5.9 5.2 4.2 "
     "2.9 2.7 2.5 2.2 1.9"},
};

// The p p and n p rows between 20 MeV and 1 GeV hold to the Particle Data Group measurements
// (../shared/data/hadron-nucleon/pp_total.csv, np_total.csv; T from the listed momenta) within
// 5 %, as interpolated by crint. Their reference values stay (p p 22.4 mb at 0.2 GeV, n p 30.03
// mb at 0.5 GeV) although they lie 6 to 9 % below the measurements there (24.55 +- 0.23 mb at
// 179 MeV, 33.14 +- 0.37 mb at 510 MeV), so no point near them is held to 5 %.
TEST(HadronCrossSections, NucleonNucleonRowsFollowTheMeasurements) {
  struct measured {
    int row;
    double t_gev, sigma_mb;
  };
  const measured points[] = {
      {7, 0.0302, 92.0},  {7, 0.0980, 27.7},   {7, 0.3425, 24.55}, {7, 0.5968, 39.0},
      {7, 0.7671, 46.0},  {7, 0.9685, 47.553}, {9, 0.066, 118.86}, {9, 0.114, 65.355},
      {9, 0.165, 47.936}, {9, 0.260, 36.819},  {9, 0.3789, 34.09}, {9, 0.650, 36.117},
  };
  for (const measured& m : points)
    EXPECT_NEAR(crint(m.t_gev, m.row), m.sigma_mb, 0.05 * m.sigma_mb) << m.row << " " << m.t_gev;
  EXPECT_EQ(hadron_xs_tables.sigma(10, 7), sp(22.4f));
  EXPECT_EQ(hadron_xs_tables.sigma(15, 9), sp(30.032f));
}

TEST(HadronCrossSections, TablesHoldTheCascadeCurvesAndTellingValues) {
  const auto& t = hadron_xs_tables;
  for (const shared_curve& c : shared_curves) {
    const auto v = numbers(c.values);
    ASSERT_EQ(v.size(), 30u);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(t.sigma(i, c.row), v[i - 1]) << c.row << " " << i;
  }
  // Row, first node, node and value of the maximum, last node.
  struct telling {
    int row;
    double first;
    int imax;
    double vmax, last;
  };
  const telling rows[] = {{1, 1.9, 10, 195, 23.5}, {2, 1.9, 10, 195, 4},    {3, 6, 10, 68.5, 25},
                          {4, 2, 21, 26.5, 4},     {5, 4, 10, 43.3, 0.009}, {6, 10, 9, 42, 0},
                          {20, 246, 1, 246, 43},   {21, 79, 1, 79, 7.3}};
  for (const telling& r : rows) {
    EXPECT_EQ(t.sigma(1, r.row), sp(static_cast<float>(r.first))) << r.row;
    EXPECT_EQ(t.sigma(r.imax, r.row), sp(static_cast<float>(r.vmax))) << r.row;
    EXPECT_EQ(t.sigma(30, r.row), sp(static_cast<float>(r.last))) << r.row;
    for (int i = 1; i <= 30; ++i) {
      EXPECT_LE(t.sigma(i, r.row), t.sigma(r.imax, r.row)) << r.row << " " << i;
      EXPECT_GE(t.sigma(i, r.row), 0.0);
    }
  }
  for (int i = 1; i <= 29; ++i) {  // antiproton rows fall
    EXPECT_GE(t.sigma(i, 20), t.sigma(i + 1, 20));
    EXPECT_GE(t.sigma(i, 21), t.sigma(i + 1, 21));
  }
  for (int i = 15; i <= 30; ++i) EXPECT_EQ(t.sigma(i, 6), 0.0);  // absorption from 0.45 GeV on
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(t.sigma(i, 1), t.sigma(i, 2));
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(t.sigma(i, 7), t.sigma(i, 8));  // up to 0.3 GeV
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(t.sigma(i, 9), t.sigma(i, 10));
  EXPECT_EQ(t.sigma(10, 7), sp(22.4f));
  EXPECT_EQ(t.sigma(15, 9), sp(30.032f));  // 30 mb at 0.5 GeV
  // Diagram table: N N -> N Delta, pi- p two-body, K N two-body, antikaon planar, column 24.
  auto d = [&](int k, double p) { return t.sdgr(static_cast<int>(std::lround(p / 0.2)) + 1, k); };
  for (double p = 0; p <= 0.61; p += 0.2) EXPECT_EQ(d(17, p), 0.0);
  EXPECT_EQ(d(17, 0.8), sp(2.8f));
  EXPECT_EQ(d(17, 1.0), sp(2.8f));
  EXPECT_EQ(d(17, 1.4), sp(21.5f));
  EXPECT_EQ(d(17, 2.6), sp(25.5f));
  EXPECT_EQ(d(17, 9.8), sp(0.8f));
  EXPECT_EQ(d(5, 0.2), 120.0);
  EXPECT_EQ(d(5, 9.8), 1.0);
  EXPECT_EQ(d(16, 0.0), 20.0);
  EXPECT_EQ(d(24, 0.0), 150.0);
  for (int i = 1; i <= 50; ++i) {
    const double p = 0.2 * (i - 1);
    EXPECT_LE(t.sdgr(i, 17), sp(25.5f));
    if (p <= 1.0) {
      EXPECT_EQ(t.sdgr(i, 9), sp(13.4f));
    }
    if (p >= 2.6 - 1e-9) {
      EXPECT_EQ(t.sdgr(i, 9), 0.0);
    }
    if (p >= 5.6 - 1e-9) {
      EXPECT_EQ(t.sdgr(i, 16), 0.0);
    }
    if (p >= 2.4 - 1e-9) {
      EXPECT_EQ(t.sdgr(i, 24), 9.0);
    }
    if (i > 1) {
      EXPECT_LE(t.sdgr(i, 5), t.sdgr(i - 1, 5));
    }
    for (int k : {12, 20, 23}) EXPECT_EQ(t.sdgr(i, k), 0.0);
    for (int k = 1; k <= 24; ++k) EXPECT_GE(t.sdgr(i, k), 0.0);
  }
}

// crosec for a hadron of code k1 with lab momentum p (along z) on a hadron k2 at rest.
double xs(int32_t kind, int32_t k1, double m1, double p, int32_t k2, double m2, int32_t iopt = 0) {
  double s = -1;
  crosec(kind, k1, k2, 0, 0, p, m1, 0, 0, 0, m2, s, iopt);
  return s;
}

double p_of_t(double t, double m) { return std::sqrt(t * (t + 2 * m)); }

TEST(HadronCrossSections, CrosecEdgeCases) {
  setcon();
  const double mp = sp(0.93828f), mpi = sp(0.13957f), mla = sp(1.1156f);
  // pi+ p at T = 0.1 GeV (sqrt(s) below 0.139 + 0.939 + 0.2): kinds 0, 1, 2 give the elastic.
  const double p01 = p_of_t(0.1, mpi);
  const double el = xs(0, 120, mpi, p01, 1120, mp);
  EXPECT_GT(el, 0.0);
  EXPECT_EQ(xs(1, 120, mpi, p01, 1120, mp), el);
  EXPECT_EQ(xs(2, 120, mpi, p01, 1120, mp), el);
  EXPECT_EQ(xs(3, 120, mpi, p01, 1120, mp), 0.0);
  // Two pions: 30 mb below sqrt(s) = 2.078 GeV, the scaled presets above.
  EXPECT_EQ(xs(1, 120, mpi, 0.5, -120, mpi), 30.0);
  EXPECT_EQ(xs(0, 120, mpi, 0.5, -120, mpi), 30.0);
  EXPECT_NEAR(xs(1, 120, mpi, 20.0, -120, mpi), sp(26.0013f) * sp(0.667f), 1e-12);
  EXPECT_NEAR(xs(0, 120, mpi, 20.0, -120, mpi), sp(4.6669f) * sp(0.667f), 1e-12);
  // A meson on a hyperon: the preset times the strangeness factor.
  EXPECT_NEAR(xs(1, 120, mpi, 2.0, 2130, mla), sp(26.0013f) * 0.81, 1e-12);
  // Meson-baryon and baryon-antibaryon pairs do not depend on the argument order.
  struct pair {
    int32_t k1;
    double m1;
    int32_t k2;
    double m2;
  };
  const pair pairs[] = {{120, mpi, 1120, mp},
                        {-130, sp(0.49367f), 1220, sp(0.93957f)},
                        {-1120, mp, 1120, mp},
                        {1120, mp, -2130, mla}};
  for (const pair& q : pairs)
    for (int kind = 0; kind <= 3; ++kind)
      for (double p : {0.8, 3.0, 40.0}) {
        double a, b;
        crosec(kind, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2, a, 0);
        crosec(kind, q.k2, q.k1, 0, 0, 0, q.m2, 0, 0, p, q.m1, b, 0);
        EXPECT_NEAR(a, b, 1e-9 * (1 + a)) << q.k1 << " " << q.k2 << " " << kind << " " << p;
      }
  // Antiproton annihilation at rest in the lab frame is 162 mb below T = 0.02 GeV.
  EXPECT_EQ(xs(3, -1120, mp, p_of_t(0.01, mp), 1120, mp), 162.0);
  // Above 220 GeV the nucleon rows come from the high-energy fits.
  pair_class.ityp = 1;
  pair_class.ibfst = 2;
  EXPECT_EQ(crint(300.0, 7), ppcrse(600.0, 1));
  EXPECT_EQ(crint(100.0, 7), hadron_xs_tables.sigma(30, 7));
  EXPECT_EQ(crint(0.15f, 1), hadron_xs_tables.sigma(9, 1));  // at a node: the node value
}

TEST(HadronCrossSections, DeltaNucleonUsesTheAbsorptionCrossSection) {
  setcon();
  const double md = sp(1.232f), mn = sp(0.93957f), mp = sp(0.93828f);
  const double p = 0.9;  // sqrt(s) below 3 GeV
  const double e1 = std::sqrt(p * p + md * md);
  const double s = md * md + mn * mn + 2 * e1 * mn;
  const double t = (s - sp(0.939f) * sp(0.939f) * 2) / sp(1.878f) - sp(0.939f);
  const double pt = std::sqrt((2 * mn + t) * t);
  smark(1121, 1220);
  farray<int32_t, 2> kk;
  kk(1) = 1121;
  kk(2) = 1220;
  const double table = sigmat(t, 1, kk);
  EXPECT_NEAR(xs(1, 1121, md, p, 1220, mn), table - cross(pt, 1, 5) + crndnn(s, 1), 1e-9);
  // Delta++ p (total charge 3) keeps the tabulated total.
  smark(1111, 1120);
  kk(1) = 1111;
  kk(2) = 1120;
  const double e2 = std::sqrt(p * p + md * md);
  const double s2 = md * md + mp * mp + 2 * e2 * mp;
  const double t2 = (s2 - 2 * sp(0.939f) * sp(0.939f)) / sp(1.878f) - sp(0.939f);
  EXPECT_NEAR(xs(1, 1111, md, p, 1120, mp), sigmat(t2, 1, kk), 1e-9);
}

TEST(HadronCrossSections, CrndnnStaysFiniteAcrossItsPole) {
  double previous = 0;
  for (double w = 2.0; w <= 2.6; w += 0.0005) {
    const double v = crndnn(w * w, 1);
    EXPECT_TRUE(std::isfinite(v)) << w;
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1000.0) << w;  // below a barn
    if (w > 2.3) {
      EXPECT_GT(v, 0.0);
      EXPECT_LT(std::fabs(v - previous), 5.0) << w;  // smooth above the Delta N threshold
    }
    previous = v;
  }
}

TEST(HadronCrossSections, PhysicsAgainstPublishedValues) {
  setcon();
  const double mp = sp(0.93828f), mpi = sp(0.13957f);
  // Delta peak (T = 0.175 GeV): pi+ p : pi- p : charge exchange = 9 : 3 : 2 from isospin 3/2.
  // crosec answers the whole Delta region with the elastic value, so the tabulated rows are
  // compared here.
  const double t = sp(0.175f);
  const double pip = crint(t, 1), pim = crint(t, 3), cex = crint(t, 5);
  EXPECT_EQ(pip, 195.0);
  EXPECT_NEAR(pim / pip, 3.0 / 9.0, 0.1 * 3.0 / 9.0);
  EXPECT_NEAR(cex / pip, 2.0 / 9.0, 0.01 * 2.0 / 9.0);
  const double pd = p_of_t(t, mpi);
  EXPECT_EQ(xs(1, 120, mpi, pd, 1120, mp), xs(0, 120, mpi, pd, 1120, mp));
  // Review of Particle Physics totals at p_lab = 100 GeV/c: pp 38.5 mb, pbar p 41.8 mb.
  EXPECT_NEAR(xs(1, 1120, mp, 100.0, 1120, mp), 38.5, 0.1 * 38.5);
  EXPECT_NEAR(xs(1, -1120, mp, 100.0, 1120, mp), 41.8, 0.1 * 41.8);
  // K+ p total near 17.5 mb at 10 GeV/c, K- p near 21 mb.
  EXPECT_NEAR(xs(1, 130, sp(0.49367f), 10.0, 1120, mp), 17.3, 0.1 * 17.3);
  EXPECT_NEAR(xs(1, -130, sp(0.49367f), 10.0, 1120, mp), 20.9, 0.1 * 20.9);
}

// The formulas that no collision calls. crnndn opens at sqrt(s) = 2.015 GeV and saturates at
// 20 mb; rnfac is n!; funit is the series of Ein(x) / x, Ein(x) = int_0^x (1 - e^-t) / t dt,
// cut after its twelfth term (here checked against the integral by Simpson's rule); app, comp
// and sgr are the momentum, its components and the Delta Breit-Wigner, peaking at 1.23 GeV.
TEST(HadronCrossSections, UncalledFormulas) {
  EXPECT_EQ(crnndn(2.015 * 2.015), 0.0);
  EXPECT_GT(crnndn(2.02 * 2.02), 0.0);
  EXPECT_NEAR(crnndn(10.0 * 10.0), 20.0, 0.01);
  const double factorials[] = {1, 1, 1, 2, 6, 24, 120, 720, 5040, 40320};
  for (int n = -1; n <= 8; ++n) EXPECT_EQ(rnfac(n), factorials[n + 1]) << n;
  for (double x : {0.0, 0.3, 1.0, 2.0}) {
    double ein = 0.0;
    const int steps = 2000;
    const auto f = [](double t) { return t == 0.0 ? 1.0 : (1.0 - std::exp(-t)) / t; };
    for (int k = 0; k <= steps; ++k) {
      const double t = x * k / steps;
      ein += (k == 0 || k == steps ? 1.0 : k % 2 ? 4.0 : 2.0) * f(t);
    }
    ein *= x / (3.0 * steps);
    EXPECT_NEAR(funit(x), x == 0.0 ? 1.0 : ein / x, 1e-7) << x;
  }
  for (double t : {0.01, 0.5, 20.0}) {
    const double m = 0.938, p = app(t, m);
    EXPECT_NEAR(p * p + m * m, (t + m) * (t + m), 1e-12 * (t + m) * (t + m));
    double px, py, pz;
    comp(p, 0.6, 1.0, px, py, pz);
    EXPECT_NEAR(std::sqrt(px * px + py * py + pz * pz), p, 1e-12 * p);
    EXPECT_NEAR(pz, 0.6 * p, 1e-12 * p);
    EXPECT_NEAR(std::atan2(py, px), 1.0, 1e-12);
  }
  EXPECT_DOUBLE_EQ(sgr(std::sqrt(1.5129), 40.0, 0.0), 40.0);
  EXPECT_LT(sgr(1.1, 40.0, 0.0), 40.0);
  EXPECT_LT(sgr(1.4, 40.0, 0.0), 40.0);
}

}  // namespace
