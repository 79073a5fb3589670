// Scripted steps and points through the keyword scoring engine, checked against analytic values.
#include "scoring/keyword/scoring_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/geometry_blocks.hpp"
#include "keyword_fixture.hpp"
#include "media/step_hook.hpp"
#include "media/straggling.hpp"
#include "run/directions.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"

namespace {

using kvtest::keyword_run;

// A file needs one Geometry section; estimators without Geo score everywhere.
const std::string any_geometry = "Geometry mesh\n Name unused\n X 0 1 1\n Y 0 1 1\n Z 0 1 1\n";

kv::particle_record proton(double weight = 1.0) {
  kv::particle_record p{};
  kv::kv_particle_init(2, 0, 0, p);
  p.weight = weight;
  return p;
}

kv::particle_record neutron() {
  kv::particle_record p{};
  kv::kv_particle_init(1, 0, 0, p);
  p.weight = 1.0;
  return p;
}

// A straight step from a to b losing de, in water-like matter of density rho.
kv::score_step step(const double (&a)[3], const double (&b)[3], double e0, double de,
                    double rho = 1.0) {
  kv::score_step s{};
  s.x0 = a[0], s.y0 = a[1], s.z0 = a[2];
  s.x1 = b[0], s.y1 = b[1], s.z1 = b[2];
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  s.length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  s.cx = d[0] / s.length, s.cy = d[1] / s.length, s.cz = d[2] / s.length;
  s.e0 = e0, s.e1 = e0 - de, s.de = de, s.rho = rho;
  s.medium = 1, s.zone = 1, s.csys = 1;
  return s;
}

const kv::score_page& page(const kv::workspace_scorer& ws, int est, int p) {
  return *ws.estimators[est]->pages[p];
}

TEST(ScoringEngine, StraightTrackThroughCubicCentimetreBinsGivesUnitFluenceAndDepositDose) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry mesh\n Name m\n X 0 1 1\n Y 0 1 1\n Z 0 3 3\n"
      "Output\n Filename f.bdo\n Geo m\n Quantity Fluence\n Quantity Dose\n Quantity Energy\n");
  // 5 cm of track, 3 of them inside the mesh (one per 1 cm3 bin), losing 5 MeV evenly.
  EXPECT_EQ(kv::map_geo_step(ws, step({0.5, 0.5, -1.0}, {0.5, 0.5, 4.0}, 100.0, 5.0), proton()), 9);
  for (uint64_t b = 0; b < 3; ++b) {
    EXPECT_NEAR(page(ws, 0, 0).data[b], 1.0, 1e-12) << b;  // cm-2: path length / volume
    EXPECT_NEAR(page(ws, 0, 1).data[b], 1.0, 1e-12) << b;  // MeV/g: 1 MeV in 1 g of water
    EXPECT_NEAR(page(ws, 0, 2).data[b], 1.0, 1e-12) << b;  // MeV
  }
  // The particle's statistical weight multiplies what it scores.
  kv::map_geo_step(ws, step({0.5, 0.5, -1.0}, {0.5, 0.5, 4.0}, 100.0, 5.0), proton(0.5));
  EXPECT_NEAR(page(ws, 0, 1).data[1], 1.5, 1e-12);
  // A step beside the mesh scores nothing.
  EXPECT_EQ(kv::map_geo_step(ws, step({2.0, 0.5, 0.5}, {3.0, 0.5, 0.5}, 10.0, 1.0), proton()), 0);
}

TEST(ScoringEngine, CylinderRingsShareAChordByTheirLengths) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry cyl\n Name c\n R 0 2 2\n Z 0 1 1\nOutput\n Filename c.bdo\n Geo c\n"
      " Quantity Energy\n Quantity Fluence\n");
  // Along x through the axis from -3 to 3: 2 cm in the inner ring, 2 cm in the outer one.
  kv::map_geo_step(ws, step({-3.0, 0.0, 0.5}, {3.0, 0.0, 0.5}, 50.0, 6.0), proton());
  EXPECT_NEAR(page(ws, 0, 0).data[0], 2.0, 1e-9);
  EXPECT_NEAR(page(ws, 0, 0).data[1], 2.0, 1e-9);
  // Fluence: chord length / ring volume, pi r^2 h for the inner ring, 3 pi for the outer one.
  EXPECT_NEAR(page(ws, 0, 1).data[0], 2.0 / M_PI, 1e-9);
  EXPECT_NEAR(page(ws, 0, 1).data[1], 2.0 / (3.0 * M_PI), 1e-9);
}

TEST(ScoringEngine, PlaneCountsStrictCrossingsOnlyAndRecordsWhere) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry plane\n Name p\n Point 0 0 5\n Vector 0 0 1\nOutput\n Filename p.bdo\n"
      " Geo p\n Quantity Count\n");
  struct crossing {
    double a[3], b[3];
    int scored;
  };
  const crossing cases[] = {{{0, 0, 4}, {1, 0, 6}, 1},  // crosses at (0.5, 0, 5)
                            {{0, 0, 4}, {0, 0, 5}, 0},  // ends on the plane
                            {{0, 0, 6}, {0, 0, 7}, 0},  // stays on one side
                            {{0, 0, 7}, {0, 0, 2}, 1}};
  double expected = 0.0;
  for (const auto& c : cases) {
    EXPECT_EQ(kv::map_geo_step(ws, step(c.a, c.b, 10.0, 0.1), proton()), c.scored);
    expected += c.scored;
    if (&c == &cases[0]) {
      const auto& g = *ws.estimators[0]->geometry;
      EXPECT_NEAR(g.crossing_point[0], 0.5, 1e-12);
      EXPECT_NEAR(g.crossing_point[2], 5.0, 1e-12);
    }
  }
  EXPECT_EQ(page(ws, 0, 0).data[0], expected);
}

TEST(ScoringEngine, LogarithmicEnergyAxisBinsByDecadeAndExcludesTheUpperBound) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry mesh\n Name m\n X -10 10 1\n Y -10 10 1\n Z -10 10 1\n"
      "Output\n Filename d.bdo\n Geo m\n Quantity Fluence\n Diff1 1 100 2 log\n Diff1type E\n");
  const kv::score_page& p = page(ws, 0, 0);
  struct energy_case {
    double e;
    int bin;  // -1: nowhere
  };
  const energy_case cases[] = {{1.0, 0}, {9.99, 0}, {10.0, 1}, {99.9, 1}, {100.0, -1}, {0.5, -1}};
  double sums[2] = {0, 0};
  for (const auto& c : cases) {
    kv::score_step s = step({0, 0, 0}, {0, 0, 1}, c.e, 0.0);  // mean energy c.e
    kv::map_geo_step(ws, s, proton());
    if (c.bin >= 0) sums[c.bin] += 1.0 / 8000.0;
    EXPECT_NEAR(p.data[0], sums[0], 1e-15) << c.e;
    EXPECT_NEAR(p.data[1], sums[1], 1e-15) << c.e;
  }
}

TEST(ScoringEngine, PointsAreBinnedByTheirOwnEnergy) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry mesh\n Name m\n X -1 1 1\n Y -1 1 1\n Z -1 1 1\nOutput\n Filename e.bdo\n"
      " Geo m\n Quantity Energy\n Diff1 1 100 2 log\n Diff1type E\n");
  kv::score_point pt{0, 0, 0, 50.0, 0, 0, 1, 1.0, 1, 1, 1};
  EXPECT_EQ(kv::map_geo_point(ws, pt, neutron()), 1);
  EXPECT_EQ(page(ws, 0, 0).data[0], 0.0);
  EXPECT_EQ(page(ws, 0, 0).data[1], 50.0);
  // On the upper face of the mesh the point is outside.
  kv::score_point face{1.0, 0, 0, 5.0, 0, 0, 1, 1.0, 1, 1, 1};
  EXPECT_EQ(kv::map_geo_point(ws, face, neutron()), 0);
}

TEST(ScoringEngine, MaxCountAllowsOneMoreAccumulationAndFiltersSelectParticles) {
  keyword_run r;
  auto& ws = r.load(any_geometry +
                    "Filter\n Name protons\n Z == 1\nSettings\n Name five\n MaxCount 5\n"
                    "Output\n Filename c.bdo\n Quantity Count five\n Quantity Count protons\n");
  for (int i = 0; i < 10; ++i) {
    kv::map_geo_step(ws, step({0, 0, 0}, {0, 0, 1}, 10.0, 1.0), proton());
    kv::map_geo_step(ws, step({0, 0, 0}, {0, 0, 1}, 10.0, 0.0), neutron());
  }
  EXPECT_EQ(page(ws, 0, 0).data[0], 6.0);   // MaxCount 5: six accumulations
  EXPECT_EQ(page(ws, 0, 1).data[0], 10.0);  // the neutrons are filtered out
}

TEST(ScoringEngine, RestartedHistoryTakesItsContributionsBack) {
  keyword_run r;
  auto& ws = r.load(any_geometry + "Output\n Filename c.bdo\n Quantity Energy\n Quantity Count\n");
  kv::map_geo_step(ws, step({0, 0, 0}, {0, 0, 1}, 10.0, 0.3), proton());
  kv::kv_score_journal_clear();  // a complete history
  const double kept = page(ws, 0, 0).data[0];
  for (int i = 0; i < 100; ++i)
    kv::map_geo_step(ws, step({0, 0, 0}, {0, 0, 1}, 10.0, 0.1), proton());
  kv::kv_score_history_restart_f();
  EXPECT_EQ(page(ws, 0, 0).data[0], kept);  // exactly, not within rounding
  EXPECT_EQ(page(ws, 0, 1).data[0], 1.0);
  EXPECT_EQ(page(ws, 0, 1).event_counter, 1u);
}

TEST(ScoringEngine, BridgesChainThePiecesOfAStepAndKeepNeutralsStraight) {
  keyword_run r;
  auto& ws = r.load(
      "Geometry mesh\n Name m\n X -1 1 1\n Y -1 1 1\n Z 0 4 4\n"
      "Output\n Filename b.bdo\n Geo m\n Quantity Energy\n");
  kv::workspace_slots.score_ws = &ws;
  kv::gdatap.x(1) = 0.0, kv::gdatap.x(2) = 0.0, kv::gdatap.x(3) = 0.0;
  kv::gdatap.cx(1) = 0.0, kv::gdatap.cx(2) = 0.0, kv::gdatap.cx(3) = 1.0;
  kv::step_direction.cxs(1) = 0.0, kv::step_direction.cxs(2) = 0.0, kv::step_direction.cxs(3) = 1.0;
  kv::working_particle.wp(8) = 1.0f;
  int32_t vacuum = 1000, jpart = 2;
  double x = 0, y = 0, z = 0;
  kv::kv_score_prepare_f(vacuum, x, y, z, jpart);
  // Two pieces: 1.5 cm then on to 3.5 cm from the prepared start, 1 MeV each.
  double a = 1.0, de = 1.0, t = 100.0, len = 1.5, d = 1.5, u = 0.0, v = 0.0, w = 1.0;
  kv::kv_score_step_f(a, de, t, len, d, u, v, w);
  len = 2.0, d = 3.5, t = 99.0;
  kv::kv_score_step_f(a, de, t, len, d, u, v, w);
  const double* e = page(ws, 0, 0).data;
  // Vacuum steps still deposit energy: 1/1.5 cm per cm in the first piece, 1/2 in the second.
  EXPECT_NEAR(e[0], 1.0 / 1.5, 1e-12);
  EXPECT_NEAR(e[1], 0.5 / 1.5 + 0.5 / 2.0, 1e-12);
  EXPECT_NEAR(e[2], 0.5, 1e-12);
  EXPECT_NEAR(e[3], 0.25, 1e-12);
  // A neutron goes straight along the prepared direction, whatever the displacement says.
  jpart = 1;
  kv::kv_score_prepare_f(vacuum, x, y, z, jpart);
  len = 3.5, d = 3.5, u = 1.0, w = 0.0;
  kv::kv_score_step_f(a, de, t, len, d, u, v, w);
  EXPECT_NEAR(e[3], 0.25 + 0.5 / 3.5, 1e-12);
  kv::workspace_slots.score_ws = nullptr;
}

// The pieces of a step handed over together score what the same pieces score one call at a
// time, to the bit: more pieces than one group of directions, a tilted start direction, a
// proton (turned pieces) and a neutron (straight on).
TEST(ScoringEngine, PiecesHandedOverTogetherScoreAsOneByOne) {
  const std::string detect =
      "Geometry mesh\n Name m\n X -1 1 5\n Y -1 1 5\n Z 0 4 40\n"
      "Output\n Filename b.bdo\n Geo m\n Quantity Energy\n Quantity Fluence\n";
  std::vector<kv::step_piece> pieces;
  uint64_t seed = 777;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  };
  double d = 0.0, t = 100.0;
  for (int k = 0; k < 150; ++k) {
    const double len = 0.02 + 0.01 * uniform();
    d += len;
    pieces.push_back(
        {1.0, 0.3 + 0.1 * uniform(), t, len, d, {0.01 * uniform(), 0.01 * uniform(), d}});
    t -= 0.4;
  }
  for (const int32_t jpart : {2, 1}) {
    keyword_run one, together;
    for (keyword_run* r : {&one, &together}) {
      auto& ws = r->load(detect);
      kv::workspace_slots.score_ws = &ws;
      kv::gdatap.x(1) = 0.1, kv::gdatap.x(2) = -0.05, kv::gdatap.x(3) = 0.2;
      kv::gdatap.cx(1) = 0.0, kv::gdatap.cx(2) = 0.0, kv::gdatap.cx(3) = 1.0;
      kv::step_direction.cxs(1) = 0.06, kv::step_direction.cxs(2) = -0.08;
      kv::step_direction.cxs(3) = std::sqrt(1.0 - 0.01);
      kv::working_particle.wp(8) = 1.0f;
      int32_t medium = 1000, j = jpart;
      double x = 0.1, y = -0.05, z = 0.2;
      kv::kv_score_prepare_f(medium, x, y, z, j);
      if (r == &together) {
        kv::kv_score_pieces_f(pieces.data(), static_cast<int32_t>(pieces.size()));
      } else {
        for (kv::step_piece p : pieces)
          kv::kv_score_step_f(p.n, p.de, p.t, p.len, p.d, p.p.x, p.p.y, p.p.z);
      }
      kv::workspace_slots.score_ws = nullptr;
    }
    for (int q = 0; q < 2; ++q) {
      const kv::score_page &a = page(*one.ws, 0, q), &b = page(*together.ws, 0, q);
      ASSERT_EQ(a.page_length, b.page_length);
      double sum = 0.0;
      for (uint64_t i = 0; i < a.page_length; ++i) {
        EXPECT_EQ(std::bit_cast<uint64_t>(a.data[i]), std::bit_cast<uint64_t>(b.data[i]))
            << jpart << " " << q << " " << i;
        sum += a.data[i];
      }
      EXPECT_GT(sum, 0.0) << jpart << " " << q;
      EXPECT_EQ(a.event_counter, b.event_counter) << jpart << " " << q;
    }
  }
}

TEST(ScoringEngine, PieceDirectionsMatchTheGeneralRotationToTheBitAndKeepTheirAngle) {
  const double refs[][3] = {{0, 0, 1},          {0, 0, -1},        {1, 0, 0},
                            {0.6, 0, 0.8},      {0.36, 0.48, 0.8}, {-0.2, 0.1, -0.97},
                            {1e-5, -2e-5, 1.0}, {0, 0, 0},         {3, -4, 12}};
  std::vector<std::array<double, 3>> pieces = {
      {0, 0, 0},           {0, 0, 1.5},         {0, 0, -2},       {1, 0, 0},
      {0, 1, 0},           {1e-5, -2e-5, 0.07}, {-0.3, 0.2, 0.9}, {1e-160, 0, 0},
      {1e-300, 0, 1e-300}, {2e-3, 1e-3, -1e-4}};
  // A sweep of displacements like those of scattered pieces (a deterministic sequence).
  uint64_t seed = 12345;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  };
  for (int k = 0; k < 300; ++k)
    pieces.push_back({1e-2 * uniform(), 1e-2 * uniform(), 0.1 + uniform()});
  // Each reference serves many pieces in a row and then changes, as in a run.
  for (const auto& r : refs) {
    for (const auto& p : pieces) {
      double x, y, z, gx, gy, gz;
      kv::_piece_direction(p[0], p[1], p[2], r, x, y, z);
      kv::_rotate_direction_by_vect(p[0], p[1], p[2], r[0], r[1], r[2], gx, gy, gz);
      ASSERT_EQ(x, gx) << p[0] << " " << p[1] << " " << p[2] << " about " << r[0] << " " << r[1];
      ASSERT_EQ(y, gy);
      ASSERT_EQ(z, gz);
      // A rotation keeps lengths and the angle between the piece and its reference axis.
      const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      const double pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      // Close to the axis (but not on it) a sine taken from its cosine keeps only a few digits,
      // so the invariants are checked on the other references.
      const double sin2 = 1.0 - (r[2] / std::max(rl, 1e-300)) * (r[2] / std::max(rl, 1e-300));
      if (rl == 0.0 || pl < 1e-100 || (sin2 > 0.0 && sin2 < 1e-4)) continue;
      EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-12);
      EXPECT_NEAR((x * r[0] + y * r[1] + z * r[2]) / rl, p[2] / pl, 1e-9);
    }
  }
}

// Directions formed four at a time equal those formed one by one, to the bit, for every lane a
// special piece (zero, along either axis direction, tiny, turned onto the axis) can fall in.
TEST(ScoringEngine, PieceDirectionsTogetherMatchOneByOne) {
  const double refs[][3] = {{0, 0, 1},          {0, 0, -1},         {1, 0, 0}, {0.6, 0, 0.8},
                            {-0.2, 0.1, -0.97}, {1e-5, -2e-5, 1.0}, {0, 0, 0}};
  std::vector<kv::step_piece> pieces;
  auto add = [&pieces](double x, double y, double z) {
    pieces.push_back({1, 0, 0, 0, 0, {x, y, z}});
  };
  add(0, 0, 0), add(0, 0, 1.5), add(0, 0, -2), add(1, 0, 0), add(0, 1, 0), add(-0.6, 0, -0.8);
  add(1e-160, 0, 0), add(1e-300, 0, 1e-300), add(-0.0, -0.0, 0.0), add(2e-3, 1e-3, -1e-4);
  uint64_t seed = 99;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  };
  for (int k = 0; k < 40; ++k) add(1e-2 * uniform(), 1e-2 * uniform(), 0.1 + uniform());
  for (const auto& r : refs)
    for (size_t shift = 0; shift < 4; ++shift) {
      const auto* first = pieces.data() + shift;
      const int32_t n = static_cast<int32_t>(pieces.size() - shift);
      std::vector<std::array<double, 3>> got(pieces.size());
      kv::_piece_directions(first, n, r, reinterpret_cast<double(*)[3]>(got.data()));
      for (int32_t i = 0; i < n; ++i) {
        double x, y, z;
        kv::_piece_direction(first[i].p.x, first[i].p.y, first[i].p.z, r, x, y, z);
        const double want[3] = {x, y, z};
        for (int a = 0; a < 3; ++a)
          ASSERT_EQ(std::bit_cast<uint64_t>(got[i][a]), std::bit_cast<uint64_t>(want[a]))
              << "piece " << i + shift << " axis " << a << " about " << r[0] << " " << r[1] << " "
              << r[2];
      }
    }
}

TEST(ScoringEngine, FragmentsLeftInTheTreeDepositTheirKineticEnergy) {
  keyword_run r;
  auto& ws = r.load(any_geometry + "Output\n Filename f.bdo\n Quantity Energy\n Quantity Count\n");
  kv::workspace_slots.score_ws = &ws;
  auto& t = kv::tree;
  auto& it = kv::itree;
  it(3, 1) = 4, it(4, 1) = 1, it(7, 3) = 0;  // one block at row 2, fragment at row 5
  it(1, 5) = 0, it(2, 5) = 1, it(5, 5) = 1;
  t(4, 5) = 4.0f, t(5, 5) = 2.0f, t(7, 5) = 1.0f;     // an alpha particle
  t(8, 5) = 0.0f, t(9, 5) = 0.0f, t(10, 5) = 200.0f;  // MeV/c
  it(3, 1) = 5;
  kv::kv_score_stack_f();
  kv::particle_record alpha{};
  kv::kv_particle_init_za(2, 4, alpha);
  const double m = alpha.amass;
  EXPECT_NEAR(page(ws, 0, 0).data[0], std::sqrt(200.0 * 200.0 + m * m) - m, 1e-9);
  EXPECT_EQ(page(ws, 0, 1).data[0], 1.0);
  it(3, 1) = 0, it(4, 1) = 0;
  kv::workspace_slots.score_ws = nullptr;
}

// The two printers of the bridges: a particle state with its angles in degrees, and the rows
// of a tree up to the first whose branch word is negative, at the widths in use.
TEST(ScoringPrinters, ParticleStateAndTreeRows) {
  kv::particle_state st{1.0, -2.0, 0.5, 100.0, 0.0, 1.0, 0.0, 2};
  testing::internal::CaptureStdout();
  kv::_print_particle_state(st);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " x,y,z      :  1.0000 -2.0000  0.5000 [cm]\n"
            " ct,sf,cf   :  0.0000  1.0000  0.0000\n"
            " theta, phi : 90.0000 90.0000 deg\n"
            " c.system   : 2 \n");
  auto t = std::make_unique<kv::particle_tree_block>();
  t->itree_width = 2;
  t->tree_width = 3;
  t->tree_rows = 10;
  t->itree(1, 1) = 4;
  t->tree(1, 1) = 1.5f;
  t->itree(1, 2) = 25;
  t->itree(2, 2) = -1;
  t->tree(3, 2) = -0.25f;
  t->itree(1, 3) = 7;  // after the end marker: not listed
  testing::internal::CaptureStdout();
  kv::_print_tree_rows(*t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Idx  I1   I2   T1      T2      T3      \n" + std::string(35, '-') +
                "\n"
                "1    4    0    1.500   0.000   0.000   \n"
                "2    25   -1   0.000   0.000   -0.250  \n");
}

// Detectors whose bins or files pass 2 GiB are announced once at set-up with both sizes.
TEST(ScoringSize, LargeDetectorsAreAnnouncedWithMemoryAndFileSize) {
  constexpr double gib = 1024.0 * 1024 * 1024;
  const struct {
    double memory, file;  // bytes
    const char* warning;  // empty: no line
  } rows[] = {
      {8.0e9, 8.0e9, "The detectors need 7.5 GiB of memory and write 7.5 GiB of output files"},
      {3.0 * gib, 0.5 * gib, "need 3.0 GiB of memory and write 0.5 GiB"},
      {1.0 * gib, 2.5 * gib, "need 1.0 GiB of memory and write 2.5 GiB"},
      {2.0 * gib, 2.0 * gib, ""},
      {16.0 * 3e6, 8.0 * 3e6, ""},
  };
  for (const auto& r : rows) {
    testing::internal::CaptureStderr();
    kv::report_scoring_size(r.memory, r.file);
    const std::string err = testing::internal::GetCapturedStderr();
    if (*r.warning == '\0')
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err.find(r.warning), std::string::npos) << err;
  }
}

// A keyword mesh of 3 * 10^8 bins needs 2.2 GiB for its dose page: the finalizer says so.
TEST(ScoringSize, LargeKeywordMeshIsAnnouncedAtSetUp) {
  const std::string err = kvtest::in_child([] {
    kvtest::keyword_run r;
    r.load(
        "Geometry mesh\n  Name m\n  X 0 1 1000\n  Y 0 1 1000\n  Z 0 1 300\nOutput\n"
        "  Filename m.bdo\n  Geo m\n  Quantity Dose\n");
    return r.err;
  });
  EXPECT_NE(err.find("The detectors need 2.2 GiB of memory and write 2.2 GiB of output files"),
            std::string::npos)
      << err;
}

}  // namespace
