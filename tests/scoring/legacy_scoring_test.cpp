// Fixed-column scoring: scripted steps and points through the scoring bridges into meshes,
// depth grids, cylinders, zones, planes, CT voxels and the trace file, checked against the
// geometry of each case.
#include "scoring/legacy/legacy_scoring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/body_records.hpp"
#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_fixture.hpp"
#include "keyword_fixture.hpp"
#include "media/media_tables.hpp"
#include "media/step_hook.hpp"
#include "media/straggling.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/run_blocks.hpp"
#include "run/workspace.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/spc_grid.hpp"
#include "support/test_support.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"

namespace {

namespace st = kv::score_type;
auto& tables = kv::detector_tables;
constexpr double pi = std::numbers::pi;

using vec = std::array<double, 3>;

// Eight zones over one large box, all of medium 1; zone numbers only select ZONE bins.
void world() {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, kvtest::card({-100, 100, -100, 100, -100, 100}), "test");
  for (int z = 1; z <= 8; ++z) kvtest::zone({1}, 1);
  kv::end_zones();
  kv::medium_tables.rhomed(1) = 1.0f;
}

struct LegacyScoring : testing::Test {
  void SetUp() override {
    world();
    tables.ndet = 0;
    tables.nplace = 0;
    kv::run_options.legacydet = 1;
    kv::working_particle.wp(8) = 1.0f;
    kv::primary_counts.iprim = 1;
    kv::projectile_az = {1.0f, 1.0f};
    kv::legacy_step = {};
    kv::close_trace_file();
  }
  void TearDown() override {
    kv::run_options.legacydet = 0;
    kv::close_trace_file();
  }

  // Appends a detector as the card reader leaves it: a box (or cylinder or plane) and bins.
  long add(const std::string& kind, vec lo, vec hi, std::array<int32_t, 3> nbins, int32_t type,
           int32_t particle = -1) {
    const long n = ++tables.ndet;
    for (long s = 1; s <= kv::idet_slots; ++s) tables.idet(s, n) = -1;
    for (long s = 1; s <= kv::det_slots; ++s) tables.det(s, n) = 0.0;
    tables.geotyp(n).fill(' ');
    std::copy(kind.begin(), kind.end(), tables.geotyp(n).begin());
    tables.detfile(n).fill(' ');
    const std::string file = (dir / "trace.csv").string();
    std::copy(file.begin(), file.end(), tables.detfile(n).begin());
    for (long a = 0; a < 3; ++a) {
      tables.det(a + 1, n) = lo[a];
      tables.det(a + 4, n) = hi[a];
      tables.idet(a + 1, n) = nbins[a];
    }
    tables.idet(4, n) = particle;
    tables.idet(5, n) = type;
    tables.idet(9, n) = 1;
    if (type == st::q) tables.det(10, n) = static_cast<double>(0.1f);
    return n;
  }
  // A differential axis on detector n.
  void differential(long n, int32_t variable, double lo, double hi, int32_t bins) {
    tables.det(7, n) = lo;
    tables.det(8, n) = hi;
    tables.idet(9, n) = bins;
    tables.idet(10, n) = variable;
  }
  // Counts the placeholders as the card reader does and clears the accumulators.
  void finish() {
    tables.nplace = 0;
    for (long n = 1; n <= tables.ndet; ++n) {
      kv::check_detector_scoring(n, "test");
      if (tables.idet(5, n) == st::none) {
        tables.idet(12, n) = tables.idet(13, n) = 0;
      } else {
        kv::idetmem(kv::idet_column(n), tables.nplace);
      }
      first[n] = tables.nplace - tables.idet(12, n) + 1;
    }
    kv::detector_bins.bin.assign(static_cast<size_t>(tables.nplace), 0.0);
  }
  // Element e (from 1) of detector n's placeholders.
  double bin(long n, long e) const {
    return kv::detector_bins.bin[static_cast<size_t>(first.at(n) + e - 2)];
  }

  // A straight step from a to b of kind jpart (a nucleons) at t MeV per nucleon losing de per
  // nucleon, handed to the bridges as the transport does.
  void step(int32_t jpart, vec a, vec b, double t, double de, double nucleons = 1.0,
            int32_t zone = 1, double length = -1.0) {
    const double d = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    for (long k = 1; k <= 3; ++k) {
      kv::gdatap.x(k) = a[k - 1];
      kv::gdatap.cx(k) = d > 0.0 ? (b[k - 1] - a[k - 1]) / d : (k == 3 ? 1.0 : 0.0);
      kv::step_direction.cxs(k) = kv::gdatap.cx(k);
    }
    kv::gdatap.nzonc = zone;
    kv::gdatap.nmed = kv::gzmed(zone);
    int32_t medium = kv::gdatap.nmed;
    kv::kv_score_prepare_f(medium, a[0], a[1], a[2], jpart);
    double len = length < 0.0 ? d : length, disp = d, u = 0.0, v = 0.0, w = 1.0;
    kv::kv_score_step_f(nucleons, de, t, len, disp, u, v, w);
  }
  void point(int32_t jpart, vec p, double e, int32_t zone = 1) {
    int32_t j = jpart, z = zone;
    kv::kv_score_point_f(p[0], p[1], p[2], e, j, z);
  }

  kvtest::temp_dir dir{"legacyscore"};
  std::map<long, long> first;  // first placeholder of each detector
};

TEST_F(LegacyScoring, BoxMeshSharesTheSegmentByTheLengthInsideEachBin) {
  // The direct case: ten 1 cm bins along x, a value of 10 over the whole mesh.
  const long n = add("MSH", {0, 0, 0}, {10, 1, 1}, {10, 1, 1}, st::energy);
  finish();
  for (int32_t crossing : {0, 1}) {
    kv::detector_bins.bin.assign(10, 0.0);
    kv::legacy_step.xs(1) = 0.0, kv::legacy_step.xs(2) = 0.5, kv::legacy_step.xs(3) = 0.5;
    kv::legacy_step.xe(1) = 10.0, kv::legacy_step.xe(2) = 0.5, kv::legacy_step.xe(3) = 0.5;
    kv::mshscrline({&tables.det(1, n), 10}, {&tables.idet(1, n), 13},
                   {kv::detector_bins.bin.data(), 10}, 10.0, crossing, 0);
    for (long e = 1; e <= 10; ++e) EXPECT_DOUBLE_EQ(bin(n, e), crossing ? 10.0 : 1.0) << e;
  }

  struct segment {
    const char* what;
    vec a, b;
    std::vector<double> expected;  // shares of 2 x 2 x 1 bins of 1 cm
  } cases[] = {
      {"oblique: 1/2, 1/4, 1/4", {0, 0.25, 0.5}, {2, 1.25, 0.5}, {0.5, 0.25, 0, 0.25}},
      {"misses the mesh", {0, 3, 0.5}, {2, 3, 0.5}, {0, 0, 0, 0}},
      {"no extent in y: its row", {0.5, 1.5, 0.5}, {1.5, 1.5, 0.5}, {0, 0, 0.5, 0.5}},
      {"half outside", {-1, 0.5, 0.5}, {1, 0.5, 0.5}, {0.5, 0, 0, 0}},
  };
  for (const segment& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const long m = add("MSH", {0, 0, 0}, {2, 2, 1}, {2, 2, 1}, st::energy);
    finish();
    step(2, c.a, c.b, 100.0, 4.0);
    for (long e = 1; e <= 4; ++e) EXPECT_NEAR(bin(m, e), 4.0 * c.expected[e - 1], 1e-12) << e;
  }

  // Dose: 8 MeV in one 8 cm3 bin of water-density matter is 1 MeV/g; in twice the density, half.
  for (float rho : {1.0f, 2.0f}) {
    SetUp();
    kv::medium_tables.rhomed(1) = rho;
    const long m = add("MSH", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, st::dose);
    finish();
    step(2, {1, 1, -1}, {1, 1, 3}, 100.0, 16.0);  // half the track inside
    EXPECT_NEAR(bin(m, 1), 1.0 / rho, 1e-12);
  }
}

// mshscrline1 takes its plane crossings from the uniform-grid tracer: along the ten 1 cm bins
// each gets its tenth, and for oblique segments in and out of a 3 x 4 x 5 mesh (a fixed set of
// pseudo-random ones) it fills every bin as the explicit-plane scorer does, in both modes.
TEST_F(LegacyScoring, UniformGridTracerScoresAsTheExplicitPlanes) {
  const long n = add("MSH", {-1, 0, 2}, {2, 4, 7}, {3, 4, 5}, st::energy);
  finish();
  const std::size_t size = 60;
  std::vector<double> a(size), b(size);
  kv::init_ran(5);
  for (int seg = 0; seg < 200; ++seg) {
    for (int e = 1; e <= 3; ++e) {
      const double lo[3] = {-2, -1, 1}, hi[3] = {3, 5, 8};
      kv::legacy_step.xs(e) = lo[e - 1] + (hi[e - 1] - lo[e - 1]) * kv::rndmd();
      kv::legacy_step.xe(e) = lo[e - 1] + (hi[e - 1] - lo[e - 1]) * kv::rndmd();
    }
    if (seg % 10 == 0) kv::legacy_step.xe(2) = kv::legacy_step.xs(2);  // no extent in y
    for (int32_t crossing : {0, 1}) {
      for (int32_t per_volume : {0, 1}) {
        std::fill(a.begin(), a.end(), 0.0);
        std::fill(b.begin(), b.end(), 0.0);
        kv::mshscrline({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {a.data(), size}, 3.0,
                       crossing, per_volume);
        kv::mshscrline1({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {b.data(), size}, 3.0,
                        crossing, per_volume);
        for (std::size_t e = 0; e < size; ++e)
          ASSERT_NEAR(a[e], b[e], 1e-12) << seg << " " << crossing << per_volume << " bin " << e;
      }
    }
  }
  SetUp();
  const long m = add("MSH", {0, 0, 0}, {10, 1, 1}, {10, 1, 1}, st::energy);
  finish();
  std::vector<double> c(10, 0.0);
  kv::legacy_step.xs(1) = 0.0, kv::legacy_step.xs(2) = 0.5, kv::legacy_step.xs(3) = 0.5;
  kv::legacy_step.xe(1) = 10.0, kv::legacy_step.xe(2) = 0.5, kv::legacy_step.xe(3) = 0.5;
  kv::mshscrline1({&tables.det(1, m), 10}, {&tables.idet(1, m), 13}, {c.data(), 10}, 10.0, 0, 0);
  for (double v : c) EXPECT_NEAR(v, 1.0, 1e-12);
}

// mshscrlinez slices by the depth grid: along z through planes at 0, 1, 3, 6 and 10 cm the four
// slices get 1, 2, 3 and 4 cm of a segment that carries 1 per cm, once each in crossing mode;
// a grid that does not span the detector's z range ends the run.
TEST_F(LegacyScoring, DepthGridLineScorerSlicesByTheGrid) {
  const long n = add("MSH", {0, 0, 0}, {1, 1, 10}, {1, 1, 4}, st::energy);
  finish();
  const double grid[5] = {0, 1, 3, 6, 10};
  for (int32_t crossing : {0, 1}) {
    std::vector<double> b(4, 0.0);
    kv::legacy_step.xs(1) = 0.5, kv::legacy_step.xs(2) = 0.5, kv::legacy_step.xs(3) = -1.0;
    kv::legacy_step.xe(1) = 0.5, kv::legacy_step.xe(2) = 0.5, kv::legacy_step.xe(3) = 11.0;
    kv::mshscrlinez({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {b.data(), 4}, {grid, 5},
                    12.0, crossing, 0);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(b[k], crossing ? 12.0 : grid[k + 1] - grid[k], 1e-12) << k << " " << crossing;
  }
  const double short_grid[5] = {0, 1, 3, 6, 9};
  std::vector<double> b(4, 0.0);
  EXPECT_EXIT((kv::kv_setup_logger("/dev/null", 3),
               kv::mshscrlinez({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {b.data(), 4},
                               {short_grid, 5}, 1.0, 0, 0)),
              testing::ExitedWithCode(70), "zgrid\\(idet\\(3\\)\\+1\\) .NE. det\\(6\\)");
}

// mshscrlineold walks a 2 x 2 x 4 mesh (1 cm columns and rows, 2 cm slices over z = 0 to 8)
// from face to face: each bin gets the value times the share of the segment inside it (divided
// by the 2 cm3 of a bin with per-volume), and in crossing mode the bin left at a column or row
// face and the slice entered at a depth plane count once. A segment that enters through a side
// face from below the mesh counts no depth plane it passed outside.
TEST_F(LegacyScoring, OldMeshLineScorerWalksFaceToFace) {
  const long n = add("MSH", {0, 0, 0}, {2, 2, 8}, {2, 2, 4}, st::energy);
  finish();
  struct piece {
    long i, j, k;
    double share;  // of the segment's length
    double crossings;
  };
  struct segment {
    const char* what;
    vec a, b;
    std::vector<piece> pieces;  // every other bin gets nothing
  } cases[] = {
      {"up the axis of column (1, 1)",
       {0.5, 0.5, -2},
       {0.5, 0.5, 10},
       {{1, 1, 1, 1 / 6.0, 1},
        {1, 1, 2, 1 / 6.0, 1},
        {1, 1, 3, 1 / 6.0, 1},
        {1, 1, 4, 1 / 6.0, 1}}},
      {"down column (2, 2) from above, ending in slice 1",
       {1.5, 1.5, 9},
       {1.5, 1.5, 1},
       {{2, 2, 1, 0.125, 1}, {2, 2, 2, 0.25, 1}, {2, 2, 3, 0.25, 1}, {2, 2, 4, 0.25, 1}}},
      {"oblique in x and z",
       {0, 0.5, 1},
       {2, 0.5, 5},
       {{1, 1, 1, 0.25, 0}, {1, 1, 2, 0.25, 2}, {2, 1, 2, 0.25, 0}, {2, 1, 3, 0.25, 1}}},
      {"from below the mesh in through the x face",
       {-1, 0.5, -1},
       {1, 0.5, 3},
       {{1, 1, 1, 0.25, 0}, {1, 1, 2, 0.25, 1}}},
      {"misses the mesh", {3, 0.5, 1}, {3, 1.5, 7}, {}},
  };
  const double value = 8.0;
  for (const segment& c : cases) {
    for (int32_t crossing : {0, 1}) {
      for (int32_t per_volume : {0, 1}) {
        SCOPED_TRACE(testing::Message()
                     << c.what << " crossing " << crossing << " per-volume " << per_volume);
        std::vector<double> expected(16, 0.0), b(16, 0.0);
        for (const piece& p : c.pieces)
          expected[p.i - 1 + 2 * (p.j - 1) + 4 * (p.k - 1)] =
              value * (crossing ? p.crossings : p.share) / (per_volume ? 2.0 : 1.0);
        for (int e = 1; e <= 3; ++e) {
          kv::legacy_step.xs(e) = c.a[e - 1];
          kv::legacy_step.xe(e) = c.b[e - 1];
        }
        kv::mshscrlineold({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {b.data(), 16}, value,
                          crossing, per_volume);
        for (std::size_t e = 0; e < 16; ++e) EXPECT_NEAR(b[e], expected[e], 1e-12) << "bin " << e;
      }
    }
  }

  // An extent below 1e-8 is replaced by +1e-9 whatever its sign. Along x from 0.25 to 1.25 in
  // slice 1 (x = 1 at three quarters), starting 2^-26 above the row face y = 1 and falling
  // 2^-25, the segment crosses the face halfway; starting 2^-29 above it and falling 2^-28, its
  // crossing moves beyond the end (2^-29 / 1e-9 > 1) and the whole segment stays in row 2.
  struct drift {
    double above, fall;
    std::array<double, 4> expected;  // bins (1, 1), (2, 1), (1, 2), (2, 2) of slice 1
  } drifts[] = {
      {0x1p-26, 0x1p-25, {1, 1, 2, 0}},
      {0x1p-29, 0x1p-28, {0, 0, 3, 1}},
  };
  for (const drift& c : drifts) {
    SCOPED_TRACE(c.fall);
    std::vector<double> b(16, 0.0);
    kv::legacy_step.xs(1) = 0.25, kv::legacy_step.xs(2) = 1.0 + c.above;
    kv::legacy_step.xe(1) = 1.25, kv::legacy_step.xe(2) = 1.0 + c.above - c.fall;
    kv::legacy_step.xs(3) = kv::legacy_step.xe(3) = 1.0;
    kv::mshscrlineold({&tables.det(1, n), 10}, {&tables.idet(1, n), 13}, {b.data(), 16}, 4.0, 0, 0);
    for (std::size_t e = 0; e < 16; ++e)
      EXPECT_NEAR(b[e], e < 4 ? c.expected[e] : 0.0, 1e-12) << "bin " << e;
  }
}

// For an ENERGY detector the last piece of each track-mode segment also goes to the first of
// two running totals, which the first call clears; other types and crossing mode leave them.
TEST_F(LegacyScoring, OldMeshLineScorerKeepsTheLastPieceOfEnergy) {
  const long energy = add("MSH", {0, 0, 0}, {2, 2, 8}, {2, 2, 4}, st::energy);
  const long fluence = add("MSH", {0, 0, 0}, {2, 2, 8}, {2, 2, 4}, st::fluence);
  finish();
  kv::old_line_totals.started = false;
  kv::old_line_totals.total(1) = 5.0, kv::old_line_totals.total(2) = 7.0;
  // Oblique: the last of its four quarters lies in bin (2, 1, 3).
  kv::legacy_step.xs(1) = 0, kv::legacy_step.xs(2) = 0.5, kv::legacy_step.xs(3) = 1;
  kv::legacy_step.xe(1) = 2, kv::legacy_step.xe(2) = 0.5, kv::legacy_step.xe(3) = 5;
  struct call {
    long n;
    int32_t crossing, per_volume;
    double total;  // total(1) after the call
  } calls[] = {
      {fluence, 0, 0, 0.0}, {energy, 0, 0, 2.0},  {energy, 0, 1, 3.0},
      {energy, 1, 0, 3.0},  {fluence, 0, 0, 3.0}, {energy, 0, 0, 5.0},
  };
  for (const call& c : calls) {
    std::vector<double> b(16, 0.0);
    kv::mshscrlineold({&tables.det(1, c.n), 10}, {&tables.idet(1, c.n), 13}, {b.data(), 16}, 8.0,
                      c.crossing, c.per_volume);
    EXPECT_NEAR(kv::old_line_totals.total(1), c.total, 1e-12) << c.n << c.crossing << c.per_volume;
    EXPECT_EQ(kv::old_line_totals.total(2), 0.0);
  }
}

TEST_F(LegacyScoring, CylinderRingsGetTheirChordShares) {
  const double y = 0.1;
  const double r1 = std::sqrt(1.0 - y * y), r2 = std::sqrt(4.0 - y * y);
  struct segment {
    const char* what;
    vec a, b;
    std::array<double, 3> track;  // shares of rings 1, 2, 3
    std::array<double, 3> crossings;
  } cases[] = {
      {"outward along x", {0.5, 0, 0}, {2.5, 0, 0}, {0.25, 0.5, 0.25}, {1, 1, 1}},
      {"through the axis: in and out again",
       {-2.5, y, 0},
       {2.5, y, 0},
       {2 * r1 / 5, 2 * (r2 - r1) / 5, 2 * (2.5 - r2) / 5},
       {1, 2, 2}},
      {"inward from outside", {4, 0, 0}, {1.5, 0, 0}, {0, 0.5 / 2.5, 1 / 2.5}, {0, 1, 1}},
      {"along the axis inside ring 2", {1.5, 0, -2}, {1.5, 0, 2}, {0, 0.5, 0}, {0, 1, 0}},
      {"along the axis outside", {4, 0, -2}, {4, 0, 2}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const segment& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const long e = add("CYL", {0, 0, -1}, {3, 7, 1}, {3, 1, 1}, st::energy);
    const long f = add("CYL", {0, 0, -1}, {3, 7, 1}, {3, 1, 1}, st::crossflu);
    finish();
    EXPECT_DOUBLE_EQ(tables.det(5, e), 2 * pi);  // an azimuth range beyond 2 pi is a full turn
    step(2, c.a, c.b, 100.0, 2.0);
    for (long ring = 1; ring <= 3; ++ring) {
      EXPECT_NEAR(bin(e, ring), 2.0 * c.track[ring - 1], 1e-9) << ring;
      EXPECT_DOUBLE_EQ(bin(f, ring), c.crossings[ring - 1]) << ring;
    }
  }

  // A segment crossing the sector boundary goes to the sector of its first point; a dose is
  // the energy over the ring's mass (one ring 1..2 cm, a quarter turn, 1 cm long: 3 pi/4 cm3).
  SetUp();
  const long s = add("CYL", {1, 0, 0}, {2, 2 * pi, 1}, {1, 4, 1}, st::dose);
  finish();
  step(2, {1.5, -0.5, 0.5}, {1.5, 0.5, 0.5}, 100.0, 3.0);
  EXPECT_NEAR(bin(s, 4), 3.0 / (3 * pi / 4), 1e-12);
  EXPECT_EQ(bin(s, 1), 0.0);
}

TEST_F(LegacyScoring, DepthGridCountsTheDepthPlanesAFragmentCrosses) {
  const double r = 15.0;
  struct segment {
    const char* what;
    double za, zb;
    int first_slice, last_slice;  // slices counted once each
  } cases[] = {
      {"through both faces", -1.0, 40.0, 1, 79},
      {"created in slice 1", 0.3, 40.0, 2, 79},
      {"created in slice 1, backwards", 0.3, -5.0, 0, -1},
      {"backwards through both faces", 40.0, -1.0, 1, 79},
  };
  for (const segment& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    kv::projectile_az = {12.0f, 6.0f};
    const long n = add("DMSHZ", {-1, -1, 0}, {1, 1, 30}, {1, 1, 1}, st::crossflu, 25);
    tables.idet(6, n) = 6;
    differential(n, kv::diff_variable::energy, 0.0, 500.0, 1);
    kv::tripgrid({&tables.zgrid(1, n), kv::max_depth_boundaries}, kv::det_column(n),
                 kv::idet_column(n), r);
    const long dd = add("MSHZ", {-1, -1, 0}, {1, 1, 30}, {1, 1, 1}, st::energy, 25);
    tables.idet(6, dd) = 6;
    kv::tripgrid({&tables.zgrid(1, dd), kv::max_depth_boundaries}, kv::det_column(dd),
                 kv::idet_column(dd), r);
    finish();
    ASSERT_EQ(tables.idet(3, n), 80);
    step(25, {0, 0, c.za}, {0, 0, c.zb}, 290.0, 10.0, 12.0);
    double track = 0.0;
    for (long k = 1; k <= 80; ++k) {
      const bool counted = k >= c.first_slice && k <= c.last_slice;
      EXPECT_EQ(bin(n, k), counted ? 1.0 : 0.0) << k;
      track += bin(dd, k);
      if (c.first_slice == 1 && k < 80) {
        // The energy shares are the slice thicknesses over the segment length.
        const double share =
            (tables.zgrid(k + 1, dd) - tables.zgrid(k, dd)) / std::fabs(c.zb - c.za);
        EXPECT_NEAR(bin(dd, k), 120.0 * share, 1e-9) << k;
      }
    }
    const double inside = std::fabs(std::clamp(c.zb, 0.0, 30.0) - std::clamp(c.za, 0.0, 30.0));
    if (c.first_slice <= c.last_slice) {
      EXPECT_NEAR(track, 120.0 * inside / std::fabs(c.zb - c.za), 1e-9);
    }
  }
}

TEST_F(LegacyScoring, ParticleSelectionTypeConditionsAndThresholds) {
  // The fluence of a straight track of 2 cm through one 8 cm3 bin is 0.25 cm-2.
  auto box = [&](int32_t type, int32_t particle = -1) {
    return add("MSH", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, type, particle);
  };
  const long neut = box(st::flu_neut), chr = box(st::flu_char);
  const long let1 = add("DMSH", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, st::fluence);
  const long let2 = add("DMSH", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, st::fluence);
  differential(let1, kv::diff_variable::let, 0.0, 100.0, 4);
  differential(let2, kv::diff_variable::let, 0.0, 100.0, 4);
  const long flu = box(st::fluence);
  const long q = box(st::q), q_energy = box(st::energy);
  tables.det(10, q_energy) = tables.det(10, q);
  const long helium = box(st::counter, 25);
  tables.idet(6, helium) = 2;
  const long alpha_only = box(st::counter, 25);
  tables.idet(6, alpha_only) = 2, tables.idet(7, alpha_only) = 4;
  const long protons = box(st::counter, 2);
  const long dletg = box(st::dletg);
  finish();

  step(1, {1, 1, 0}, {1, 1, 2}, 10.0, 0.0);  // neutron
  EXPECT_DOUBLE_EQ(bin(neut, 1), 0.25);
  EXPECT_EQ(bin(chr, 1), 0.0);
  EXPECT_EQ(bin(let1, 1) + bin(let2, 1), 0.0);  // a neutron has no LET bin
  EXPECT_DOUBLE_EQ(bin(flu, 1), 0.25);          // and the detector after them still scores

  // Q is z^2 / (rho Tmid) dE A (MeV per nucleon, g/cm3); nothing below 0.1 MeV per nucleon.
  step(2, {1, 1, 0}, {1, 1, 2}, 0.09, 0.01);
  EXPECT_EQ(bin(q, 1) + bin(q_energy, 1), 0.0);
  EXPECT_DOUBLE_EQ(bin(neut, 1), 0.25);
  EXPECT_DOUBLE_EQ(bin(chr, 1), 0.25);
  step(2, {1, 1, 0}, {1, 1, 2}, 2.0, 1.0);
  EXPECT_DOUBLE_EQ(bin(q, 1), 1.0 / 1.5);
  EXPECT_DOUBLE_EQ(bin(q_energy, 1), 1.0);
  EXPECT_DOUBLE_EQ(bin(chr, 1), 0.5);
  EXPECT_EQ(bin(protons, 1), 2.0);
  EXPECT_EQ(bin(helium, 1), 0.0);

  // Z = 2, any A: helium-3 and alpha; A = 4: alpha only. A carbon ion: 36/(Tmid) dE A.
  step(23, {1, 1, 0}, {1, 1, 2}, 50.0, 1.0, 3.0);
  step(24, {1, 1, 0}, {1, 1, 2}, 50.0, 1.0, 4.0);
  EXPECT_EQ(bin(helium, 1), 2.0);
  EXPECT_EQ(bin(alpha_only, 1), 1.0);
  EXPECT_EQ(bin(protons, 1), 2.0);

  // A step of no length has no LET-weighted energy.
  const double before = bin(dletg, 1);
  step(2, {1, 1, 1}, {1, 1, 1}, 5.0, 0.5, 1.0, 1, 0.0);
  EXPECT_EQ(bin(dletg, 1), before);
  EXPECT_TRUE(std::isfinite(bin(dletg, 1)));
}

TEST_F(LegacyScoring, DifferentialBinsOfEnergyAndTheirEdges) {
  const long e1 = add("DMSH", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, st::counter);
  differential(e1, kv::diff_variable::energy, 0.0, 20.0, 10);
  const long e2 = add("DMSH", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, st::counter);
  differential(e2, kv::diff_variable::energy, 1.0, 1000.0, -3);  // decades
  finish();
  struct row {
    int32_t jpart;
    double tmid;  // MeV per u at mid-step
    long linear;  // expected 0-based bin of e1, -1 none
    long decade;
  } rows[] = {
      {2, 3.0, 1, 0},      {2, 20.0, 9, 1},  // the upper bound lies in the last bin
      {2, 20.0001, -1, 1},                   // just above: dropped
      {4, 100.0, 7, 1},                      // a charged pion: 100 x 0.1498 = 14.98
      {5, 100.0, 7, 1},                      // a neutral pion: 14.48
      {2, 999.0, -1, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.tmid);
    std::fill(kv::detector_bins.bin.begin(), kv::detector_bins.bin.end(), 0.0);
    step(r.jpart, {0.5, 0.5, 0}, {0.5, 0.5, 1}, r.tmid + 0.25, 0.5);
    for (long k = 0; k < 10; ++k) EXPECT_EQ(bin(e1, k + 1), k == r.linear ? 1.0 : 0.0) << k;
    for (long k = 0; k < 3; ++k) EXPECT_EQ(bin(e2, k + 1), k == r.decade ? 1.0 : 0.0) << k;
  }
}

TEST_F(LegacyScoring, ZonePlaneAndWeightRules) {
  const long zone = add("ZONE", {}, {}, {5, 1, 1}, st::counter);
  tables.idet(11, zone) = 3;
  const long plane = add("PLANE", {0, 0, 1}, {0, 0, 2}, {1, 1, 1}, st::crossflu);
  const long energy = add("ZONE", {}, {}, {1, 1, 1}, st::energy);
  tables.idet(11, energy) = 1;
  finish();
  step(2, {0, 0, 0}, {0, 0, 0.5}, 10, 0.1, 1.0, 8);
  EXPECT_EQ(bin(zone, 1) + bin(zone, 2) + bin(zone, 3) + bin(zone, 4) + bin(zone, 5), 0.0);
  step(2, {0, 0, 0}, {0, 0, 0.5}, 10, 0.1, 1.0, 5);
  EXPECT_EQ(bin(zone, 3), 1.0);

  struct crossing {
    const char* what;
    double za, zb;
    double count;
  } planes[] = {
      {"from one side to the other", 0.5, 1.5, 1}, {"backwards", 1.5, 0.5, 1},
      {"starts on the plane", 1.0, 1.5, 1},        {"ends on the plane", 0.5, 1.0, 0},
      {"stays on one side", 0.2, 0.8, 0},
  };
  for (const crossing& c : planes) {
    SCOPED_TRACE(c.what);
    const double before = bin(plane, 1);
    step(2, {0.3, 0.2, c.za}, {0.3, 0.2, c.zb}, 10, 0.1);
    EXPECT_EQ(bin(plane, 1) - before, c.count);
  }

  // Every value carries the particle's weight.
  const double before = bin(energy, 1);
  kv::working_particle.wp(8) = 0.25f;
  step(2, {0, 0, 0}, {0, 0, 0.5}, 10, 2.0);
  EXPECT_DOUBLE_EQ(bin(energy, 1) - before, 0.5);
}

// A CT cube of 2 x 2 x 1 voxels of 1 cm from the origin inside a box of medium 1 (zone 2).
void ct_world() {
  kv::clear_geometry();
  kv::ct_header = {};
  kv::ct_header.ctdimx = 2, kv::ct_header.ctdimy = 2, kv::ct_header.ctdimz = 1;
  kv::ct_header.ctpxsize = 10, kv::ct_header.ctsldist = 10;
  kv::ct_header.ctloaded = 1;
  kv::geo_ct_placement.ctlenx = 2, kv::geo_ct_placement.ctleny = 2;
  kv::geo_ct_placement.ctlenz = 1;
  kv::store_vox_body("test");
  kv::store_body(kv::body::rpp, kvtest::card({-100, 100, -100, 100, -100, 100}), "test");
  kvtest::zone({1}, 1);
  kvtest::zone({2, -1}, 1);
  kv::end_zones();
  kv::geo_ct_placement.voxzone = 1;
}

TEST_F(LegacyScoring, VoxelsTakeTheWholeStepAtItsStart) {
  ct_world();
  const long v = add("VOXSCORE", {0, 0, 0}, {2, 2, 1}, {2, 2, 1}, st::dose);
  tables.det(9, v) = 1.0;
  const long small = add("VOXSCORE", {0, 0, 0}, {1, 2, 1}, {1, 2, 1}, st::energy);
  finish();
  step(2, {1.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, 10, 1.0, 1.0, 2);  // starts in voxel (2, 1, 1)
  EXPECT_EQ(bin(v, 2), 1.0);
  EXPECT_EQ(bin(v, 1), 0.0);
  step(2, {-0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, 10, 1.0, 1.0, 2);  // starts outside the cube
  EXPECT_EQ(bin(v, 1) + bin(v, 2) + bin(v, 3) + bin(v, 4), 1.0);
  // A voxel beyond the detector's own dimensions is skipped with a warning.
  testing::internal::CaptureStderr();
  step(2, {1.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, 10, 1.0, 1.0, 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VOXSCORE: voxel (2, 1, 1)"),
            std::string::npos);
  EXPECT_EQ(bin(small, 1) + bin(small, 2), 0.0);
  // A point in voxel (1, 2, 1).
  point(1, {0.5, 1.5, 0.5}, 3.0, 2);
  EXPECT_EQ(bin(v, 3), 3.0);
  kv::ct_header = {};
  world();
}

TEST_F(LegacyScoring, PointEventsFindTheirBins) {
  const long cyl = add("CYL", {0, 0, -1}, {2, 2 * pi, 1}, {2, 4, 1}, st::energy);
  const long msh = add("MSH", {0, 0, 0}, {2, 1, 1}, {2, 1, 1}, st::energy);
  const long dmsh = add("DMSH", {0, 0, 0}, {2, 1, 1}, {2, 1, 1}, st::energy);
  differential(dmsh, kv::diff_variable::energy, 0.0, 100.0, 2);
  const long plane = add("PLANE", {0, 0, 0}, {0, 0, 1}, {1, 1, 1}, st::energy);
  const long zone = add("ZONE", {}, {}, {2, 1, 1}, st::energy);
  tables.idet(11, zone) = 1;
  const long dose = add("MSH", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, st::dose);
  const long depth = add("MSHZ", {0, 0, 0}, {1, 1, 30}, {1, 1, 1}, st::energy);
  kv::tripgrid({&tables.zgrid(1, depth), kv::max_depth_boundaries}, kv::det_column(depth),
               kv::idet_column(depth), 15.0);
  finish();
  // Before any step nothing is scored.
  point(1, {0.5, 0.5, 0.5}, 7.0);
  EXPECT_EQ(bin(msh, 1), 0.0);
  step(2, {50, 50, 50}, {50, 50, 51}, 10, 0.1);  // prepares a step outside every detector

  point(1, {0.5, 0.5, 0.5}, 7.0, 2);
  EXPECT_EQ(bin(msh, 1), 7.0);
  EXPECT_EQ(bin(zone, 2), 7.0);
  EXPECT_EQ(bin(dmsh, 1) + bin(dmsh, 2) + bin(dmsh, 3) + bin(dmsh, 4), 0.0);
  EXPECT_EQ(bin(plane, 1), 0.0);
  EXPECT_DOUBLE_EQ(bin(dose, 1), 7.0 / 8.0);  // MeV per g: 8 cm3 of density 1
  // Mesh faces: the lower face is in bin 1, the upper face outside.
  point(1, {0.0, 0.5, 0.5}, 1.0);
  point(1, {2.0, 0.5, 0.5}, 100.0);
  EXPECT_EQ(bin(msh, 1), 8.0);
  EXPECT_EQ(bin(msh, 2), 0.0);
  // Cylinder sectors by azimuth from 0 to 2 pi, the lower half included.
  struct at {
    double x, y;
    long ring, sector;
  } points[] = {{0.5, 0.1, 1, 1}, {0.0, 0.5, 1, 2}, {-1.5, -0.1, 2, 3}, {0.1, -1.5, 2, 4}};
  for (const at& p : points) {
    SCOPED_TRACE(p.sector);
    const long e = p.ring + 2 * (p.sector - 1);
    const double before = bin(cyl, e);
    point(1, {p.x, p.y, 0.0}, 2.0);
    EXPECT_EQ(bin(cyl, e) - before, 2.0);
  }
  // A depth-grid mesh places a point in its slice: zgrid(2) = 0.75 cm, zgrid(3) = 1.5 cm.
  point(1, {0.5, 0.5, 1.0}, 5.0);
  EXPECT_EQ(bin(depth, 2), 5.0);
  point(1, {0.5, 0.5, 1.5}, 5.0);
  EXPECT_EQ(bin(depth, 3), 5.0);
}

// A history's tree with one block holding two fragments.
void fragments_in_tree(float weight) {
  using kv::itree;
  using kv::tree;
  for (int r = 1; r <= 8; ++r) {
    for (int w = 1; w <= kv::tree_int_words; ++w) itree(w, r) = 0;
    for (int w = 1; w <= kv::tree_real_words; ++w) tree(w, r) = 0.0f;
  }
  itree(3, 1) = 6;  // last used row
  itree(4, 1) = 1;  // one block from row 2
  itree(1, 2) = 25;
  itree(1, 3) = 25;
  itree(7, 3) = 1;
  const float rows[2][5] = {{0.5f, 0.5f, 0.5f, 12.0f, 6.0f}, {0.5f, 0.5f, 0.5f, 4.0f, 2.0f}};
  for (int f = 0; f < 2; ++f) {
    const int r = 5 + f;
    for (int w = 1; w <= 5; ++w) tree(w, r) = rows[f][w - 1];
    tree(7, r) = weight;
    tree(10, r) = 200.0f;  // MeV/c along z
  }
}

TEST_F(LegacyScoring, FragmentsAreJudgedByTheirOwnChargeAndCarryTheirWeight) {
  const long carbon = add("MSH", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, st::energy, 25);
  tables.idet(6, carbon) = 6;
  const long any = add("MSH", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, st::energy);
  finish();
  step(2, {50, 50, 50}, {50, 50, 51}, 10, 0.1);
  kv::projectile_az = {1.0f, 1.0f};  // the last transported particle was a proton
  fragments_in_tree(0.5f);
  kv::scorefrag();
  auto kinetic = [](int z, int a) {
    const double m = kv::kv_isotope_mass_mev_f(z, a);
    return static_cast<double>(static_cast<float>(std::sqrt(m * m + 200.0 * 200.0) - m));
  };
  EXPECT_NEAR(bin(carbon, 1), 0.5 * kinetic(6, 12), 1e-9);
  EXPECT_NEAR(bin(any, 1), 0.5 * (kinetic(6, 12) + kinetic(2, 4)), 1e-9);
  // Momentum and energy of a free particle: T = p^2 / (sqrt(p^2 + m^2) + m).
  const double m = kv::kv_isotope_mass_mev_f(6, 12);
  EXPECT_NEAR(kinetic(6, 12), 200.0 * 200.0 / (std::hypot(200.0, m) + m), 1e-4);
}

TEST_F(LegacyScoring, TraceRecordsSegmentsAndPointsPerNucleon) {
  const long trace = add("TRACE", {}, {}, {5, 6, 0}, st::none);
  finish();
  kv::primary_counts.iprim = 4;
  testing::internal::CaptureStdout();
  step(24, {0, 0, 0}, {0, 0, 1}, 50, 2, 4.0);
  kv::primary_counts.iprim = 5;
  step(24, {0, 0, 0}, {0, 0, 1.25}, 50, 2, 4.0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Creating trace file"), std::string::npos);
  fragments_in_tree(1.0f);
  kv::primary_counts.iprim = 6;
  kv::scorefrag();
  kv::close_trace_file();
  const std::string text = kvtest::read_file(dir / "trace.csv");
  const double m = kv::kv_isotope_mass_mev_f(2, 4);
  const double per_u = static_cast<float>(std::sqrt(m * m + 200.0 * 200.0) - m) / 4.0;
  char alpha[64];
  std::snprintf(alpha, sizeof alpha, "%12.3f,%12.3f\n", per_u, per_u);
  const std::string head = " #PRIM, XS, YS, ZS, XS2, YS2, ZS2, JPART, Z, A, E, DE\n";
  const std::string step5 =
      "           5,     0.00000,     0.00000,     0.00000,     0.00000,     0.00000,"
      "     1.25000, 24, 2., 4.,      50.000,       2.000\n";
  const std::string point_prefix =
      "           6,     0.50000,     0.50000,     0.50000,     0.50000,     0.50000,"
      "     0.50000,";
  ASSERT_EQ(text.substr(0, head.size() + step5.size()), head + step5);
  const auto lines = text.substr(head.size() + step5.size());
  EXPECT_EQ(lines.rfind(point_prefix, 0), 0u) << lines;
  EXPECT_NE(lines.find(std::string(" 2., 4.,") + alpha), std::string::npos) << lines;
  (void)trace;
}

TEST_F(LegacyScoring, ASecondTraceDetectorIsRefusedAtSetUp) {
  add("TRACE", {}, {}, {1, 2, 0}, st::none);
  add("TRACE", {}, {}, {1, 2, 0}, st::none);
  EXPECT_EXIT(finish(), testing::ExitedWithCode(78), "no more than one TRACE detector allowed.");
  tables.ndet = 0;
  add("MSH", {0, 0, 0}, {1, 1, 1}, {10000, 9000, 998}, st::energy);
  EXPECT_EXIT(finish(), testing::ExitedWithCode(78), "at most 20000 can be scored");
}

// The same proton track, scored once by a fixed-column MSH and once by a keyword mesh of the
// same bins, gives the same dose and fluence in every bin.
TEST_F(LegacyScoring, FixedColumnAndKeywordMeshesAgree) {
  kvtest::keyword_run kw;
  auto& ws = kw.load(
      "Geometry mesh\n Name d\n X -5 5 2\n Y -5 5 1\n Z 0 20 40\n"
      "Output\n Filename dd.bdo\n Geo d\n Quantity Dose\n Quantity Fluence\n");
  kv::workspace_slots.score_ws = &ws;
  const long dose = add("MSH", {-5, -5, 0}, {5, 5, 20}, {2, 1, 40}, st::dose);
  const long flu = add("MSH", {-5, -5, 0}, {5, 5, 20}, {2, 1, 40}, st::fluence);
  finish();
  // A 150 MeV proton slowing down along a slightly oblique line, in uneven steps.
  const vec u = {0.05 / std::sqrt(1.0025 + 0.0009), 0.03 / std::sqrt(1.0025 + 0.0009),
                 1.0 / std::sqrt(1.0025 + 0.0009)};
  vec p = {-0.2, 0.1, -0.5};
  double t = 150.0, inside = 0.0;  // MeV lost inside the mesh
  kv::working_particle.wp(8) = 0.75f;
  for (int k = 0; k < 120 && t > 1.0; ++k) {
    const double s = 0.11 + 0.07 * (k % 5);
    const double de = std::min(t, s * 6.0 * std::pow(150.0 / t, 0.7));
    const vec q = {p[0] + s * u[0], p[1] + s * u[1], p[2] + s * u[2]};
    const double z0 = std::clamp(p[2], 0.0, 20.0), z1 = std::clamp(q[2], 0.0, 20.0);
    inside += de * (z1 - z0) / (q[2] - p[2]);
    for (int form : {0, 1}) {
      kv::run_options.legacydet = form;
      step(2, p, q, t, de);
    }
    p = q;
    t -= de;
  }
  kv::workspace_slots.score_ws = nullptr;
  const auto& pd = *ws.estimators[0]->pages[0];
  const auto& pf = *ws.estimators[0]->pages[1];
  double total = 0.0;
  for (long e = 1; e <= 80; ++e) {
    EXPECT_NEAR(bin(dose, e), pd.data[e - 1], 1e-12 * (1.0 + pd.data[e - 1])) << e;
    EXPECT_NEAR(bin(flu, e), pf.data[e - 1], 1e-12 * (1.0 + pf.data[e - 1])) << e;
    total += bin(dose, e) * 25.0;  // MeV per g times the 25 g of one bin
  }
  EXPECT_NEAR(total, 0.75 * inside, 1e-9 * inside);  // the weighted energy lost inside
}

TEST(LegacyHelpers, PositronEmittersAlanineAndRoots) {
  int count = 0;
  for (int z = 1; z <= 30; ++z)
    for (int a = 1; a <= 80; ++a) count += kv::petiso(a, z);
  EXPECT_EQ(count, 47);
  EXPECT_TRUE(kv::petiso(11, 6) && kv::petiso(13, 7) && kv::petiso(15, 8) && kv::petiso(18, 9));
  EXPECT_FALSE(kv::petiso(12, 6) || kv::petiso(16, 8) || kv::petiso(10, 5));

  testing::internal::CaptureStdout();
  EXPECT_EQ(kv::realanine(1000.0, 2), 1.0);
  EXPECT_EQ(kv::realanine(0.05, 2), static_cast<double>(0.3f));
  EXPECT_EQ(kv::realanine(10.0, 1), 1.0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Hansen & Olsen"), std::string::npos);
  // The proton efficiency rises toward 1 with energy and meets it near 1 GeV.
  double previous = 0.0;
  for (double e : {0.2, 1.0, 5.0, 20.0}) {
    const double r = kv::realanine(e, 2);
    EXPECT_GT(r, previous) << e;
    previous = r;
  }
  for (double e : {20.0, 100.0, 500.0, 999.0}) EXPECT_NEAR(kv::realanine(e, 2), 1.0, 0.01) << e;

  // Ring equation of the segment (2, 0) -> (4, 0): a = 4, b = 8, c = 4; radius 3 at alpha 0.5.
  EXPECT_DOUBLE_EQ(kv::slvmax(4, 8, 4, 3), 0.5);
  EXPECT_DOUBLE_EQ(kv::slvmin2(4, 8, 4, 3), -2.5);
  EXPECT_DOUBLE_EQ(kv::slvmin(4, 8, 4, 3, 0.0), 0.5);
  EXPECT_EQ(kv::slvmin(4, 8, 4, 3, 0.6), 1e12);
  EXPECT_EQ(kv::slvmin(4, 8, 4, 1, 0.0), 1e12);  // radius 1 lies only behind the start
  EXPECT_EQ(kv::dmingz(0.3, -1.0), 0.3);
  EXPECT_EQ(kv::dmingz(-0.3, 0.2), 0.2);
  EXPECT_EQ(kv::dmingz(-0.3, -0.2), 0.0);

  // Deflections relative to the start direction (along +x here).
  kv::step_direction.cxs(1) = 1.0, kv::step_direction.cxs(2) = 0.0, kv::step_direction.cxs(3) = 0.0;
  double cx, cy, cz;
  kv::muldi3(0, 0, 0, cx, cy, cz);
  EXPECT_NEAR(cx, 1.0, 1e-12);
  kv::muldi3(0, 0, 5, cx, cy, cz);
  EXPECT_NEAR(cx, 1.0, 1e-12);
  kv::muldi3(1, 0, 1, cx, cy, cz);  // 45 degrees off the start direction
  EXPECT_NEAR(cx, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(std::hypot(cy, cz), std::sqrt(0.5), 1e-12);
}

// crosser, the plane test of the plane scorer on its own: a segment that ends off the plane
// and starts on it or beyond it crosses; one that ends on the plane, or stays on one side, does
// not; the normal's sign does not matter.
TEST(Crosser, SegmentsAgainstAPlane) {
  const double p[3] = {0.0, 0.0, 5.0};
  struct seg {
    double s[3], e[3];
    bool crosses;
  };
  const seg cases[] = {{{0, 0, 4}, {0, 0, 6}, true},    {{1, 2, 6}, {0, 0, 4}, true},
                       {{0, 0, 5}, {0, 0, 6}, true},    {{0, 0, 4}, {0, 0, 5}, false},
                       {{0, 0, 1}, {3, 1, 4.9}, false}, {{0, 0, 5.1}, {0, 0, 9}, false},
                       {{0, 0, 5}, {7, 7, 5}, false}};
  for (const double sign : {1.0, -1.0}) {
    const double n[3] = {0.0, 0.0, sign};
    for (const auto& c : cases)
      EXPECT_EQ(kv::crosser(p, n, c.s, c.e), c.crosses)
          << c.s[2] << " -> " << c.e[2] << " normal " << sign;
  }
}

}  // namespace
