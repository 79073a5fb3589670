// Rays through every body type: entry and exit distances, zone sequences, surface rules.
#include "geometry/body_tracking.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/bodies.hpp"
#include "geometry_fixture.hpp"

namespace {

using namespace kvtest;

// One straight ray through one body. The direction u must have unit length, because entry and
// chord are compared with path lengths in cm: entry runs from p to the surface, chord from there
// to the exit. The start p has to lie outside the body but inside the world box.
struct ray_case {
  const char* name;
  int type;
  kv::body_card body;
  double p[3], u[3];
  double entry, chord;  // cm, analytic
};

// Component of a unit vector along the x-y diagonal: 0.5 + 0.5 = 1, so a path along {s2, s2, 0} is
// still measured in cm.
const double s2 = std::sqrt(0.5);

// Body 1 is the world box, body 2 the body under test: zone 1 = body 2, zone 2 = world - body.
TEST(BodyRays, EntryAndChordOfEveryBodyType) {
  // The distances follow from the cards by hand. WED: at y = 0.5 the sloping face x + y = 2 is met
  // at x = 1.5. TRC across: halfway up, the radius is (2 + 1) / 2 = 1.5, so entry is 4 - 1.5 = 2.5
  // and the chord 3. TRC from beyond the apex: the radius 2 - z/10 equals 1.1 at z = 9, hence 40 -
  // 9 = 31; the ray first crosses the cone's mirror image above the apex at z = 31, which must not
  // count as an entry.
  const ray_case cases[] = {
      {"SPH", kv::body::sph, card({0, 0, 0, 2}), {-5, 0, 0}, {1, 0, 0}, 3, 4},
      {"SPH off-centre",
       kv::body::sph,
       card({0, 0, 0, 2}),
       {-5, 1, 0},
       {1, 0, 0},
       5 - std::sqrt(3.0),
       2 * std::sqrt(3.0)},
      {"RPP", kv::body::rpp, card({0, 1, 0, 2, 0, 3}), {0.5, 1, -2}, {0, 0, 1}, 2, 3},
      {"BOX",
       kv::body::box,
       card({0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}),
       {1, 1.5, -1},
       {0, 0, 1},
       1,
       4},
      {"BOX rotated",
       kv::body::box,
       card({0, 0, 0, 1, 1, 0, -1, 1, 0, 0, 0, 1}),
       {-2, 1, 0.5},
       {1, 0, 0},
       1,
       2},
      {"WED",
       kv::body::wed,
       card({0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 2, 0}),
       {-1, 0.5, 1},
       {1, 0, 0},
       1,
       1.5},
      {"ARB cube",
       kv::body::arb,
       card({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
            {1234, 5678, 1265, 4378, 1485, 2376}),
       {0.25, -3, 0.5},
       {0, 1, 0},
       3,
       1},
      {"RCC across", kv::body::rcc, card({0, 0, 0, 0, 0, 10, 1}), {-3, 0, 5}, {1, 0, 0}, 2, 2},
      {"RCC along axis",
       kv::body::rcc,
       card({0, 0, 0, 0, 0, 10, 1}),
       {0.5, 0, -2},
       {0, 0, 1},
       2,
       10},
      {"RCC tilted",
       kv::body::rcc,
       card({0, 0, 0, 4, 4, 0, 1}),
       {0, -3, 0},
       {0, 1, 0},
       3,
       std::sqrt(2.0)},
      {"REC",
       kv::body::rec,
       card({0, 0, 0, 0, 0, 4, 2, 0, 0, 0, 1, 0}),
       {-5, 0, 2},
       {1, 0, 0},
       3,
       4},
      {"TRC from beyond the apex",
       kv::body::trc,
       card({0, 0, 0, 0, 0, 10, 2, 1}),
       {1.1, 0, 40},
       {0, 0, -1},
       31,
       9},
      {"TRC across", kv::body::trc, card({0, 0, 0, 0, 0, 10, 2, 1}), {-4, 0, 5}, {1, 0, 0}, 2.5, 3},
      {"TRC pointed", kv::body::trc, card({0, 0, 0, 0, 0, 10, 2, 0}), {0, 0, -3}, {0, 0, 1}, 3, 10},
      {"ELL",
       kv::body::ell,
       card({0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1}),
       {-5, 0, 0},
       {1, 0, 0},
       2,
       6},
      {"ELL rotated",
       kv::body::ell,
       card({1, 1, 0, 2, 2, 0, -1, 1, 0, 0, 0, 1}),
       {-4, -4, 0},
       {s2, s2, 0},
       5 * std::sqrt(2.0) - std::sqrt(8.0),
       2 * std::sqrt(8.0)},
  };
  for (const ray_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first makes the world body 1 and the tested body 2 again in each case; the signed
    // numbers in the two zone cards rely on that.
    kv::clear_geometry();
    kv::store_body(kv::body::rpp, card({-50, 50, -50, 50, -50, 50}), "test");
    kv::store_body(c.type, c.body, "test");
    zone({2});
    zone({1, -2});
    const auto w = walk(c.p, c.u);
    // The four entries are the start in the world, the entry, the exit and the step out of the
    // last zone. ASSERT ends the test on another count, since the lines below index w unchecked.
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].zone, 2);
    EXPECT_EQ(w[1].zone, 1);
    EXPECT_EQ(w[2].zone, 2);
    EXPECT_EQ(w[3].zone, 0);
    EXPECT_NEAR(w[1].dist, c.entry, 1e-9);
    // walk stores the length of each step, not the distance from the start, so this entry is the
    // chord itself.
    EXPECT_NEAR(w[2].dist, c.chord, 1e-9);
  }
}

// One zone made of two separate spheres has to be entered and left twice, with the world zone
// between them.
TEST(BodyRays, UnionZoneTracesTheTermOfThePoint) {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, card({-50, 50, -50, 50, -50, 50}), "test");
  kv::store_body(kv::body::sph, card({-3, 0, 0, 1}), "test");
  kv::store_body(kv::body::sph, card({3, 0, 0, 1}), "test");
  zone({2, 0, 3});
  zone({1, -2, -3});
  const auto w = walk({-10, 0, 0}, {1, 0, 0});
  const int32_t zones[] = {2, 1, 2, 1, 2, 0};
  // Along x from -10 the walls lie at -4, -2, 2, 4 and 50, which gives steps of 6, 2, 4, 2 and 46.
  const double dists[] = {0, 6, 2, 4, 2, 46};
  ASSERT_EQ(w.size(), 6u);
  for (size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].zone, zones[i]) << i;
    EXPECT_NEAR(w[i].dist, dists[i], 1e-9) << i;
  }
  double x = 3, y = 0, z = 0, a = 1, b = 0, c = 0;
  int32_t zn = 0;
  kv::gzone(x, y, z, a, b, c, zn);
  EXPECT_EQ(zn, 1);
  // The centre of the second sphere satisfies only the second OR term of zone 1, and the lookup
  // leaves that term's number in the shared block.
  EXPECT_EQ(kv::gdatap.nterm, 2);
}

TEST(BodyRays, ZoneCardsAndLookupOrder) {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, card({0, 2, 0, 1, 0, 1}), "test");
  kv::store_body(kv::body::rpp, card({1, 3, 0, 1, 0, 1}), "test");
  zone({1, 2});
  zone({2});  // overlaps zone 1 in 1 < x < 2
  zone({1, 0, 2});
  zone({0, 1, 0, 2});  // a leading OR: its first term is empty and holds everywhere
  const auto& g = kv::geometry_bodies_zones;
  // A zone record starts with the number of stored entries, where each OR takes one entry as a 0.
  // The third word is 1 for a zone without OR and 0 for one with it, and the entries follow from
  // the fourth word on.
  EXPECT_EQ(g.zonedb(g.zoneda(1)), 2);
  EXPECT_EQ(g.zonedb(g.zoneda(1) + 2), 1);
  EXPECT_EQ(g.zonedb(g.zoneda(3)), 3);
  EXPECT_EQ(g.zonedb(g.zoneda(3) + 2), 0);
  EXPECT_EQ(g.zonedb(g.zoneda(4)), 4);
  EXPECT_EQ(g.zonedb(g.zoneda(4) + 2), 0);
  const int32_t leading[] = {0, 1, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.zonedb(g.zoneda(4) + 3 + i), leading[i]) << i;
  // The lowest zone number that holds the point wins. At 1.5 zones 1 to 4 all match and 1 is
  // returned; at 0.5 only body 1 holds the point, so zone 3 is the first match; at 4 both bodies
  // are missed and only the empty term of zone 4 applies.
  struct {
    double x;
    int32_t zone;
  } probes[] = {{0.5, 3}, {1.5, 1}, {2.5, 2}, {4, 4}};
  for (const auto& p : probes) {
    double x = p.x, y = 0.5, z = 0.5, a = 0, b = 0, c = 1;
    int32_t zn = -1;
    kv::gzone(x, y, z, a, b, c, zn);
    EXPECT_EQ(zn, p.zone) << p.x;
  }
}

TEST(BodyRays, SurfaceToleranceAndMinimumStep) {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, card({0, 1, 0, 1, 0, 1}), "test");
  kv::store_body(kv::body::rpp, card({1, 2, 0, 1, 0, 1}), "test");
  zone({1});
  zone({2});
  // Writes position and direction straight into the shared particle state, because the calls below
  // take only a zone or body number and read the ray from there.
  auto at = [](double x, double u) {
    kv::gdatap.x(1) = x;
    kv::gdatap.x(2) = 0.5;
    kv::gdatap.x(3) = 0.5;
    kv::gdatap.cx(1) = u;
    kv::gdatap.cx(2) = 0;
    kv::gdatap.cx(3) = 0;
    kv::gdatap.pinsfl = 10;
  };
  int32_t b1 = 1, b2 = 2, zn = 0;
  // On the common face: the zone the particle heads into.
  at(1.0, 1.0);
  kv::gnextz(zn);
  EXPECT_EQ(zn, 2);
  at(1.0, -1.0);
  kv::gnextz(zn);
  EXPECT_EQ(zn, 1);
  // On the x-max plane of body 1 moving out: not inside; moving in: the far plane, code -1.
  at(1.0, 1.0);
  kv::gtbody(b1);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(1, 1), -1);
  at(1.0, -1.0);
  kv::gtbody(b1);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(1, 1), 1);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(3, 1), -1);
  // Heading towards -x from x = 1, the exit is the plane x = 0, a full box width away.
  EXPECT_NEAR(kv::body_ray_cache.btrzlt(1), 1.0, 1e-12);
  // Just in front of a face: the entry distance is the minimum step.
  at(1.0 - 1e-6, 1.0);
  kv::gtoutb(b2);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(1, 2), 1);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(3, 2), 1);
  // The face is 1e-6 cm ahead, yet the result is exactly the minimum step and not the true gap.
  EXPECT_DOUBLE_EQ(kv::body_ray_cache.btrzlt(2), kv::default_min_step);
  // A boundary closer than the minimum step is reported at the minimum step.
  at(1.0 - 1e-6, 1.0);
  int32_t z1 = 1;
  double d = 0;
  kv::gcurzl(z1, d);
  EXPECT_DOUBLE_EQ(d, kv::default_min_step);
  // Moving along the common face: the first body claims the point.
  kv::gdatap.x(1) = 1.0;
  kv::gdatap.cx(1) = 0;
  kv::gdatap.cx(2) = 1;
  kv::gnextz(zn);
  EXPECT_EQ(zn, 1);
  EXPECT_EQ(kv::body_ray_cache.jflsuf(1, 2), -1);
}

TEST(BodyRays, SurfaceFunctionAndRecordLayout) {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, card({0, 1, 0, 2, 0, 3}), "test");
  kv::store_body(kv::body::sph, card({0, 0, 0, 2}), "test");
  kv::store_body(kv::body::trc, card({0, 0, 0, 0, 0, 5, 2, 0}), "test");
  const auto& g = kv::geometry_bodies_zones;
  // The number of surfaces, then three values for each plane: axis, coordinate and sign. The sign
  // is 1 on the lower plane and -1 on the upper, so that sign * (x - coordinate) is positive
  // inside.
  const double rpp[] = {6, 1, 0, 1, 1, 1, -1, 2, 0, 1, 2, 2, -1, 3, 0, 1, 3, 3, -1};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(g.bodydb(g.bodyda(1) + i), rpp[i]) << i;
  // Skips the surface count and the surface kind, so k points at the first parameter of the first
  // surface.
  int32_t kind = 1, k = g.bodyda(1) + 2;
  double x = 0.5, y = 0, z = 0;
  EXPECT_DOUBLE_EQ(kv::gssign(kind, k, x, y, z), 0.5);
  x = -1;
  EXPECT_DOUBLE_EQ(kv::gssign(kind, k, x, y, z), -1);
  kind = 5;
  k = g.bodyda(2) + 2;
  x = 1;
  // For the sphere the function is 1 - r^2/R^2, positive inside and negative outside: 1 - 1/4 =
  // 0.75 here and 1 - 16/4 = -3 at x = 4.
  EXPECT_DOUBLE_EQ(kv::gssign(kind, k, x, y, z), 0.75);
  x = 4;
  EXPECT_DOUBLE_EQ(kv::gssign(kind, k, x, y, z), -3);
  const int32_t trc = g.bodyda(3) + 13 + 6;  // cone after the placement and the two planes
  EXPECT_EQ(g.bodydb(trc), 8);
  EXPECT_DOUBLE_EQ(g.bodydb(trc + 1), 5);
  // The radius falls from 2 to 0 over a height of 5, which puts the apex at 5; the next value is
  // the squared ratio of height to radius, (5/2)^2.
  EXPECT_DOUBLE_EQ(g.bodydb(trc + 2), 25.0 / 4.0);
}

}  // namespace
