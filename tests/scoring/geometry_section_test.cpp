// Geometry sections: every type read and finished, bins, inverse volumes, axis units, maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/ct_volume.hpp"
#include "geometry/geometry_fixture.hpp"
#include "keyword_fixture.hpp"
#include "media/media_tables.hpp"

namespace {

using kvtest::keyword_run;
using kvtest::units;
const double pi = 3.141592653589793;

// The text is read and finished in one load call, after which each geometry is looked up by name
// and compared with a row of expected values. Only geometries named by an Output's Geo line count
// as used, so each one except "unused" gets an Output.
TEST(ScoringGeometry, EveryTypeIsReadAndFinished) {
  keyword_run r;
  r.load(R"(geometry MESH
  Name m
  X 0 1 10
  Y 0 1 10
  Z 0 1 10
Geometry cyl       ! three rings, four sectors, one slice
  Name c
  R 0 3 3
  Y 0 1 4
  Z 0 1 1
Geometry Zone
  name z
  Zone [03 : 09]   # decimal, not octal
  Volume 2
Geometry zone
  Name z1
  Zone 010
Geometry plane
  Name p
  Point 1 2 5
  Vector 0 0 2
Geometry dddspc
  Name d
  X 0 2 2
  Y 0 2 1
  Z 0 4 4
Geometry all
  Name a
  Volume 8
  Orientation 30 45
Geometry sphsurf
  Name s
Geometry cylsurf
  Name cs
Geometry none
  Name n
Geometry mesh
  Name unused
  Quantity stray     # ends the section and is ignored, and so is the line after it
  X 0 1 3
Output ! the value of an Output line is not used
  Filename o.bdo
  Geo m
  Quantity Dose
)" + [] {
    std::string outs;
    // Geometry m has its Output in the text above and "unused" is left out on purpose, which makes
    // 1 + 9 = 10 estimators for 11 geometries.
    for (const char* g : {"c", "z", "z1", "p", "d", "a", "s", "cs", "n"})
      outs += std::string("Output\n  Filename ") + g + ".bdo\n  Geo " + g + "\n  Quantity Dose\n";
    return outs;
  }());

  // The length of inverse_volumes is also the expected nvol, so an empty list means that no volume
  // is stored.
  struct row {
    const char* name;
    int type;
    int nbin[3];
    uint64_t elements;
    std::vector<double> inverse_volumes;
    const char* axis_units;
    bool tracer;
  };
  // Worked values: m has bins of 0.1 cm a side, so 1 / 0.001 = 1000. The rings of c have the
  // volume pi (r2² - r1²) / 4 per sector, giving pi/4, 3 pi/4 and 5 pi/4. The bins of d are 1 x 2
  // x 1, so 1 / 2 = 0.5. Zones 3 to 9 of z make 7 elements.
  const row rows[] = {
      {"m", 1, {10, 10, 10}, 1000, {1000.0}, "cm;cm;cm", true},
      {"c", 2, {3, 4, 1}, 12, {4 / pi, 4 / (3 * pi), 4 / (5 * pi)}, "cm;rad;cm", true},
      {"z", 3, {1, 1, 1}, 7, {0.5}, "", false},
      {"z1", 3, {1, 1, 1}, 1, {0.0}, "", false},
      {"p", 4, {1, 1, 1}, 1, {}, "cm;cm;cm", false},
      {"d", 6, {2, 1, 4}, 8, {0.5}, "", true},
      {"a", 7, {1, 1, 1}, 1, {0.125}, "cm^3", false},
      {"s", 8, {1, 1, 1}, 1, {}, "", false},
      {"cs", 9, {1, 1, 1}, 1, {}, "cm^2", false},
      {"n", 0, {1, 1, 1}, 1, {}, "", false},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const kv::score_geometry& g = r.geo(w.name);
    EXPECT_EQ(g.type, w.type);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(g.nbin[a], w.nbin[a]);
    EXPECT_EQ(g.data_elements, w.elements);
    ASSERT_EQ(g.nvol, w.inverse_volumes.size());
    // The tolerance is relative, so the expected 0.0 of z1 has to be met exactly.
    for (size_t i = 0; i < w.inverse_volumes.size(); ++i)
      EXPECT_NEAR(g.inverse_volumes[i], w.inverse_volumes[i], 1e-12 * w.inverse_volumes[i]);
    EXPECT_EQ(units(g.axis_unit, ";"), w.axis_units);
    EXPECT_EQ(g.tracer != nullptr, w.tracer);
    EXPECT_EQ(g.used, 1);
    EXPECT_EQ(g.scoring_frame, 1);
  }
  EXPECT_EQ(r.geo("unused").used, 0);
  // An X line taken after the stray Quantity would have left 3 bins here.
  EXPECT_EQ(r.geo("unused").nbin[0], 1);
  EXPECT_EQ(r.ws->nestimators, 10u);
  EXPECT_EQ(r.ws->ngeometries, 11u);

  const kv::score_geometry& c = r.geo("c");
  // The Y range of c was entered as 0 to 1, but the finished axis covers a full turn, split into 4
  // sectors of pi / 2.
  EXPECT_DOUBLE_EQ(c.stop[1], 2 * pi);
  EXPECT_DOUBLE_EQ(c.binw[1], pi / 2);
  double v = 0;
  // The ring index runs fastest: 5 = 1 * 3 + 2. Only three volumes are stored for the 12 elements,
  // because the sectors share them.
  kv::kv_score_geometry_get_volume(c, 5, v);  // ring 2 of the second sector
  EXPECT_DOUBLE_EQ(v, c.inverse_volumes[2]);
  // v still holds the ring volume from the call before, so a zero here shows that the call
  // overwrites it when a geometry has no volumes.
  kv::kv_score_geometry_get_volume(r.geo("p"), 0, v);
  EXPECT_EQ(v, 0.0);
  kv::kv_score_geometry_get_volume(r.geo("m"), 999, v);
  EXPECT_DOUBLE_EQ(v, 1000.0);

  const kv::score_geometry& p = r.geo("p");
  // The point times the vector as entered: 5 * 2 = 10. A vector scaled to unit length would give
  // 5.
  EXPECT_DOUBLE_EQ(p.plane_d, 10.0);
  const kv::score_geometry& z1 = r.geo("z1");
  EXPECT_EQ(z1.zone_range[0], 10);  // decimal, not octal
  EXPECT_EQ(z1.zone_range[1], 10);
  EXPECT_DOUBLE_EQ(r.geo("a").theta, 30.0);
  EXPECT_DOUBLE_EQ(r.geo("a").phi, 45.0);

  // The used zone geometry without a Volume is named once; the one with a Volume is not.
  const std::string warn = "Geometry 'z1' has no Volume";
  const size_t at = r.err.find(warn);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warn, at + 1), std::string::npos);
  EXPECT_EQ(r.err.find("Geometry 'z' has"), std::string::npos);
}

TEST(ScoringGeometry, MapPagesHoldZoneMediumAndDensityOfEachBinCentre) {
  // Zone 1: the box x in [0, 5], z in [0, 5] (medium 1); zone 2: the rest of the world box.
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, kvtest::card({-50, 50, -50, 50, -50, 50}), "test");
  kv::store_body(kv::body::rpp, kvtest::card({0, 5, -5, 5, 0, 5}), "test");
  // Bodies are referred to by the order they were stored in, and a minus sign means outside that
  // body.
  kvtest::zone({2}, 1);
  kvtest::zone({1, -2}, 2);
  kv::end_zones();
  kv::medium_tables.rhomed(1) = 1.0f;
  kv::medium_tables.rhomed(2) = 0.25f;

  keyword_run r;
  // The mesh has its bin centres at (2, 0, 2.5) and (2, 0, 7.5), one inside the small box and one
  // above it. The cylinder's Output comes first, so it is estimator 0.
  r.load(R"(Geometry mesh
  Name m
  X 1 3 1
  Y -1 1 1
  Z 0 10 2
Geometry cyl
  Name c
  R 0 5 2
  Y 0 1 4
  Z 0 10 2
Output
  Filename cylmap.bdo
  Geo c
  Quantity zone
Output
  Filename map.bdo
  Geo m
  Quantity zone
  Quantity material
  Quantity nmedium
  Quantity rho
  Quantity dose
)");
  // Ring sectors centred at azimuth 45 and 315 degrees lie at positive x, in the box.
  const kv::score_page& cyl = *r.ws->estimators[0]->pages[0];
  ASSERT_EQ(cyl.page_length, 16u);
  for (int bin = 0; bin < 16; ++bin) {
    // Undoes bin = ring + 2 * (sector + 4 * slice); bin 11 is ring 1, sector 1, slice 1.
    const int sector = bin / 2 % 4, slice = bin / 8;
    const bool in_box = slice == 0 && (sector == 0 || sector == 3);
    EXPECT_EQ(cyl.data[bin], in_box ? 1.0 : 2.0) << bin;
  }
  const kv::score_estimator& e = *r.ws->estimators[1];
  // One row per Quantity line in file order, one column per z bin. The dose page is no map and
  // stays zero, as nothing is transported.
  const double want[5][2] = {{1, 2}, {1, 2}, {1, 2}, {1.0, 0.25}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(e.pages[i]->page_length, 2u);
    EXPECT_DOUBLE_EQ(e.pages[i]->data[0], want[i][0]);
    EXPECT_DOUBLE_EQ(e.pages[i]->data[1], want[i][1]);
    EXPECT_EQ(e.pages[i]->norm_class, i < 4 ? 0 : 2);
  }
  kv::clear_geometry();
}

TEST(ScoringGeometry, VoxelGeometryTakesTheCtGridAndPlacement) {
  kv::clear_geometry();
  kv::geo_ct_placement.ctlenx = 4.0;
  kv::geo_ct_placement.ctleny = 3.0;
  kv::geo_ct_placement.ctlenz = 1.0;
  kv::geo_ct_placement.icntx = 2.0;
  kv::geo_ct_placement.icnty = 1.5;
  kv::geo_ct_placement.icntz = 0.5;
  // The grid must agree with the placement lengths in cm: 4 x 10 mm, 3 x 10 mm and 2 x 5 mm give
  // 4, 3 and 1.
  kv::ct_header.ctdimx = 4;
  kv::ct_header.ctdimy = 3;
  kv::ct_header.ctdimz = 2;
  kv::ct_header.ctpxsize = 10.0;  // mm
  kv::ct_header.ctsldist = 5.0;
  kv::ct_header.ctloaded = 1;
  kv::ct_arrays.cthu.assign(24, 0);
  // Each voxel gets its own CT number, from -1000 to 1300, so that a mixed-up index order can show
  // in the density page.
  for (int n = 0; n < 24; ++n) kv::ct_arrays.cthu[n] = static_cast<int16_t>(-1000 + 100 * n);
  kv::store_body(kv::body::rpp, kvtest::card({-50, 50, -50, 50, -50, 50}), "test");
  kv::store_vox_body("test");
  kvtest::zone({1, -2}, 1);  // the CT body is in zone 2
  kvtest::zone({2}, 1);
  kv::end_zones();

  keyword_run r;
  r.load(
      "Geometry voxel\n  Name ct\nOutput\n  Filename ct.bdo\n  Geo ct\n  Quantity dose\n"
      "  Quantity rho\n  Quantity zone\n");
  const kv::score_geometry& g = r.geo("ct");
  EXPECT_EQ(g.scoring_frame, 3);
  EXPECT_EQ(g.zone_range[0], 2);
  EXPECT_EQ(g.zone_range[1], 2);
  EXPECT_EQ(g.data_elements, 24u);
  const double stop[3] = {4, 3, 1};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g.start[a], 0.0);
    EXPECT_EQ(g.stop[a], stop[a]);
  }
  EXPECT_DOUBLE_EQ(g.inverse_volumes[0], 1.0 / 0.5);
  EXPECT_EQ(units(g.axis_unit, ";"), "cm;cm;cm");
  EXPECT_EQ(kv::voxel_record, &g);
  EXPECT_NE(g.tracer, nullptr);
  EXPECT_NE(r.out.find("Voxel body found in zone number: 2 out of 2 zones"), std::string::npos);
  // The inverse transform undoes the placement.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += g.transform[i][k] * g.inverse_transform[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << i << j;
    }
  EXPECT_EQ(g.transform[3][3], 1.0);

  // Each voxel centre, taken back to the world, holds the density of its own CT value.
  const kv::score_estimator& e = *r.ws->estimators[0];
  for (int n = 0; n < 24; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(e.pages[1]->data[n], static_cast<double>(kv::hu2rho(kv::ct_arrays.cthu[n])));
    EXPECT_EQ(e.pages[2]->data[n], 2.0);
  }
  kv::ct_header = {};
  kv::ct_arrays.cthu.clear();
  // The pointer refers to a geometry in the workspace that r frees at the end of this test, so it
  // must not outlive it.
  kv::voxel_record = nullptr;
  kv::clear_geometry();
}

}  // namespace
