// The shared clipping and crossing kernel under the two direction rules its callers use.
#include "geometry/grid_kernel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct clip_case {
  const char* name;
  kv::kv_vect3 p0, d;
  double min_step;
  bool hit;
  double amin, amax;  // when hit
  kv::kv_vect3 d_after;
};

// Unit box; every segment crosses z = 0 at a = 0.25 and z = 1 at a = 0.5.
const clip_case clip_cases[] = {
    {"zero component, start inside", {0.5, 0.5, -1}, {0, 0, 4}, 0.0, true, 0.25, 0.5, {0, 0, 4}},
    {"zero component, start outside", {1.5, 0.5, -1}, {0, 0, 4}, 0.0, false, 0, 0, {0, 0, 4}},
    {"zero component, start on a face", {1, 0.5, -1}, {0, 0, 4}, 0.0, true, 0.25, 0.5, {0, 0, 4}},
    {"forced zero, start inside",
     {0.5, 0.5, -1},
     {0, 0, 4},
     1e-9,
     true,
     0.25,
     0.5,
     {1e-9, 1e-9, 4}},
    {"forced zero, start outside", {1.5, 0.5, -1}, {0, 0, 4}, 1e-9, false, 0, 0, {1e-9, 1e-9, 4}},
    // On the upper x face a forced +0 leaves the box at once, a forced -0 stays in it.
    {"forced +0 on the upper face", {1, 0.5, -1}, {0, 0, 4}, 1e-9, false, 0, 0, {1e-9, 1e-9, 4}},
    {"forced -0 on the upper face",
     {1, 0.5, -1},
     {-0.0, 0, 4},
     1e-9,
     true,
     0.25,
     0.5,
     {-1e-9, 1e-9, 4}},
    {"small components keep their sign",
     {0.5, 0.5, -1},
     {-5e-10, 5e-10, 4},
     1e-8,
     true,
     0.25,
     0.5,
     {-1e-8, 1e-8, 4}},
    {"ends before the box", {0.5, 0.5, -1}, {0, 0, 0.5}, 0.0, false, 0, 0, {0, 0, 0.5}},
};

TEST(GridKernel, ClipFollowsTheCallersDirectionRule) {
  for (const clip_case& c : clip_cases) {
    SCOPED_TRACE(c.name);
    kv::kv_vect3 d = c.d;
    double amin = -1, amax = -1;
    ASSERT_EQ(kv::clip_to_box(c.p0, d, {0, 0, 0}, {1, 1, 1}, c.min_step, amin, amax), c.hit);
    EXPECT_EQ(d.x, c.d_after.x);
    EXPECT_EQ(d.y, c.d_after.y);
    EXPECT_EQ(std::signbit(d.x), std::signbit(c.d_after.x));
    if (!c.hit) continue;
    EXPECT_DOUBLE_EQ(amin, c.amin);
    EXPECT_DOUBLE_EQ(amax, c.amax);
  }
}

// The axis lists share the room they are given, in axis order; near-equal crossings merge.
TEST(GridKernel, AxisListsShareTheirRoomAndNearDuplicatesMerge) {
  double ax[4], ay[4], az[4], alpha[16];
  double* const lists[3] = {ax, ay, az};
  const int64_t planes[3] = {4, 3, 3};  // x = 0 1 2 3, y = 0 1 2, z = 0 0.5 1
  int64_t naxis[3], na = 0;
  kv::kv_vect3 d = {4, 2, 1};
  ASSERT_TRUE(kv::siddon_uniform({-0.5, -0.5, -0.25}, d, {0, 0, 0}, {3, 2, 1}, planes, {0.0, 1e-10},
                                 3, lists, naxis, alpha, na));
  // Entry at a = 0.25 (y = 0 and z = 0 together), exit at a = 0.875 (x = 3). The x planes
  // 1, 2, 3 fill the room, so y = 1 and z = 0.5 (both at a = 0.75) are not listed.
  EXPECT_EQ(naxis[0], 3);
  EXPECT_EQ(naxis[1] + naxis[2], 0);
  const double want[] = {0.25, 0.375, 0.625, 0.875};  // the exit and x = 3 merge into one
  ASSERT_EQ(na, 4);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(alpha[i], want[i]) << i;
}

}  // namespace
