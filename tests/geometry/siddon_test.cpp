// Siddon tracing through listed and equally spaced grid planes, and its list helpers.
#include "geometry/siddon.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One segment from p0 to p0 + d, traced by both the listed and the equally spaced version, so the
// two must agree on the same answers.
struct grid_case {
  const char* name;
  double p0[3], d[3];
  int32_t hit;
  // Fractions of d in rising order, from the entry or the segment's start to the exit or its end.
  // Along x from -1 with length 5, plane x lies at (x + 1) / 5, which gives 0.2 to 0.8. Planes of
  // two axes met at one point count once.
  std::vector<double> alpha;  // merged crossing list when hit
};

// Planes x = 0 1 2 3, y = 0 1 2, z = 0 0.5 1.
const grid_case cases[] = {
    {"along x on a y plane", {-1, 1, 0.25}, {5, 0, 0}, 1, {0.2, 0.4, 0.6, 0.8}},
    {"along z on an x and a y plane", {2, 2, -1}, {0, 0, 4}, 1, {0.25, 0.375, 0.5}},
    {"starts on a plane", {1, 0.5, 0.75}, {1, 0, 0}, 1, {0, 1}},
    {"two axes cross together", {0.5, 0.5, 0.1}, {1, 1, 0}, 1, {0, 0.5, 1}},
    {"beside the grid, parallel", {-1, 3, 0.5}, {5, 0, 0}, 0, {}},
    {"ends before the grid", {-3, 0.5, 0.5}, {1, 0, 0}, 0, {}},
};

TEST(Siddon, ListedPlanesIncludingAxisParallelSegments) {
  double xp[] = {0, 1, 2, 3}, yp[] = {0, 1, 2}, zp[] = {0, 0.5, 1};
  // Room for all 4 + 3 + 3 planes and the two ends of the segment.
  int32_t nxp = 4, nyp = 3, nzp = 3, nmax = 12;
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    double x0 = c.p0[0], y0 = c.p0[1], z0 = c.p0[2], u = c.d[0], v = c.d[1], w = c.d[2];
    double ax[4], ay[3], az[3], alpha[12];
    // The -1 marks the counts as unset, so that a miss can be seen to leave na alone.
    int32_t nax = -1, nay = -1, naz = -1, na = -1;
    const int32_t hit = kv::siddonxyz(x0, u, y0, v, z0, w, nxp, xp, nyp, yp, nzp, zp, nmax, nax, ax,
                                      nay, ay, naz, az, na, alpha);
    ASSERT_EQ(hit, c.hit);
    if (hit == 0) {
      EXPECT_EQ(na, -1);  // untouched
      continue;
    }
    // Checked before the loop, which would otherwise read past the end of the expected list.
    ASSERT_EQ(na, static_cast<int32_t>(c.alpha.size()));
    for (int32_t i = 0; i < na; ++i) EXPECT_NEAR(alpha[i], c.alpha[i], 1e-12) << i;
  }
}

TEST(Siddon, EquallySpacedPlanesMatchTheListedOnes) {
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    double x0 = c.p0[0], y0 = c.p0[1], z0 = c.p0[2], u = c.d[0], v = c.d[1], w = c.d[2];
    // Each axis is given by its first plane, last plane and plane count: 3 planes from 0 to 1 in z
    // are the listed 0, 0.5, 1.
    double lo = 0, x1 = 3, y1 = 2, z1 = 1;
    int32_t nx = 4, ny = 3, nz = 3, nmax = 12;
    double ax[12], ay[12], az[12], alpha[12];
    int32_t nax = 0, nay = 0, naz = 0, na = -1;
    const int32_t hit = kv::siddon(x0, u, y0, v, z0, w, lo, x1, lo, y1, lo, z1, nx, ny, nz, nmax,
                                   nax, ax, nay, ay, naz, az, na, alpha);
    ASSERT_EQ(hit, c.hit);
    if (hit == 0) continue;
    ASSERT_EQ(na, static_cast<int32_t>(c.alpha.size()));
    for (int32_t i = 0; i < na; ++i) EXPECT_NEAR(alpha[i], c.alpha[i], 1e-12) << i;
  }
}

// The plane z = 1 is listed twice, and the segment from z = 0.5 to 1.5 passes it. Listed planes
// must rise strictly; otherwise the process ends with status 70, hence the child process.
TEST(Siddon, RepeatedZPlaneEndsTheRun) {
  double xp[] = {0, 1}, yp[] = {0, 1}, zp[] = {0, 1, 1, 2};
  int32_t nxp = 2, nyp = 2, nzp = 4, nmax = 10, nax, nay, naz, na;
  double x0 = 0.5, y0 = 0.5, z0 = 0.5, u = 0, v = 0, w = 1, ax[2], ay[2], az[4], alpha[10];
  EXPECT_EXIT(kv::siddonxyz(x0, u, y0, v, z0, w, nxp, xp, nyp, yp, nzp, zp, nmax, nax, ax, nay, ay,
                            naz, az, na, alpha),
              testing::ExitedWithCode(70), "Array zp\\(1:nz\\) is not increasing");
}

TEST(Siddon, ListHelpers) {
  double x[] = {0, 1, 2, 3, 4};
  int32_t n = 5, il = 0, iu = 0;
  // Expected indices count from 1. A value on an entry gives that index twice, one between entries
  // gives its neighbours (2.5 lies between the 3rd and 4th), and one beyond either end gives the
  // end index twice.
  struct {
    double value;
    int32_t il, iu;
  } searches[] = {{2, 3, 3}, {-1, 1, 1}, {9, 5, 5}, {2.5, 3, 4}, {0.5, 1, 2}};
  for (auto s : searches) {
    kv::binarysearch(n, x, s.value, il, iu);
    EXPECT_EQ(il, s.il) << s.value;
    EXPECT_EQ(iu, s.iu) << s.value;
  }
  // a1 has six slots for three values because merge2 puts the merged list into it and raises c1 to
  // 6.
  double a1[6] = {0.1, 0.5, 0.9}, a2[] = {0.5, 0.7, 1.0};
  int32_t cap = 6, c1 = 3, c2 = 3, m = 0;
  kv::merge2(cap, c1, a1, c2, a2);
  ASSERT_EQ(c1, 6);
  // Drops the second 0.5 in place and returns the new length in m; c1 stays at 6, so callers must
  // go on with m.
  kv::uniq(c1, a1, m);
  const double want[] = {0.1, 0.5, 0.7, 0.9, 1.0};
  ASSERT_EQ(m, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a1[i], want[i]) << i;
  EXPECT_EQ(kv::increase(m, a1), 1);
  EXPECT_EQ(kv::increase(c1, a1), 0);  // the tail left behind by uniq repeats 1.0
}

}  // namespace
