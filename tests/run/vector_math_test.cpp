/*
 * Checks vector, angle, matrix, interpolation and search routines against values worked out by
 * hand and against geometric identities. Directions travel in two forms, as Cartesian vectors and
 * as triples of cos(theta), sin(phi) and cos(phi), and several tests convert from one to the other
 * to compare results. The tests share nothing but the comparison helper, so their order does not
 * matter. Input that a routine refuses ends the process, so those calls are made as death tests in
 * a child process.
 */
#include "run/vector_math.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "run/directions.hpp"

namespace {

// The length of want sets how many components are compared, so got must hold at least that many. A
// mismatch does not end the loop, so one run shows each wrong component by its index.
void expect_vec(const double* got, std::initializer_list<double> want, double tol = 1e-14) {
  int i = 0;
  for (double w : want) {
    EXPECT_NEAR(got[i], w, tol) << "component " << i;
    ++i;
  }
}

TEST(VectorMath, VectorOperationsAllowAliasing) {
  double a[3] = {1, 2, 3}, b[3] = {-2, 0.5, 4};
  double c[3];
  // This is a + 2 b: 1 - 4 = -3, 2 + 1 = 3, 3 + 8 = 11.
  kv::kv_vect_axpy(a, b, c, 2.0);
  expect_vec(c, {-3, 3, 11});
  kv::kv_vect_sub(a, b, c);
  expect_vec(c, {3, 1.5, -1});
  EXPECT_DOUBLE_EQ(kv::kv_vect_dot(a, b), 11.0);
  // The products must be taken before a is overwritten: with a[0] already 6.5, the second
  // component would be 3 * (-2) - 6.5 * 4 = -32 instead of -10.
  kv::kv_vect_cross(a, b, a);  // output over an input
  expect_vec(a, {6.5, -10, 4.5});
  double u[3] = {3, 0, 4};
  kv::kv_vect_norm(u);
  expect_vec(u, {0.6, 0, 0.8});
  double s[4];
  const double one[3] = {1, 1, 1}, v[3] = {2, 4, 6};
  // The dot product is 12, so v is divided by 12 and the fourth slot becomes 1. With a dot product
  // of 0 nothing is divided: v passes through, and the fourth slot and the return value are 0.
  EXPECT_EQ(kv::kv_vect_scale_by_dot(one, v, s), 1);
  expect_vec(s, {1.0 / 6, 1.0 / 3, 0.5, 1});
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(kv::kv_vect_scale_by_dot(zero, v, s), 0);
  expect_vec(s, {2, 4, 6, 0});

  double z[3] = {0, 0, 0};
  EXPECT_EXIT(kv::kv_vect_norm(z), testing::ExitedWithCode(70),
              "kv_vect_norm\\(\\) division by zero");
  EXPECT_EXIT(kv::kv_vect_norm2(z, c), testing::ExitedWithCode(70),
              "kv_vect_norm2\\(\\) division by zero");
}

TEST(VectorMath, VectorToAngles) {
  // The result is 0 for a zero vector, 1 for one along z and 2 otherwise. For (3, 4, 0) the length
  // is 5, cos(theta) = 0, sin(phi) = 4/5 and cos(phi) = 3/5. On the axis the azimuth is undefined
  // and is reported as sin 0, cos 1.
  struct Case {
    double v[3];
    int result;
    double angles[3], len;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, {0, 0, 1}, 0},
      {{0, 0, -2}, 1, {-1, 0, 1}, 2},
      {{0, 0, 5}, 1, {1, 0, 1}, 5},
      {{3, 4, 0}, 2, {0, 0.8, 0.6}, 5},
      {{-1, 0, 1}, 2, {M_SQRT1_2, 0, -1}, M_SQRT2},
  };
  for (const Case& c : cases) {
    double ang[3], len;
    EXPECT_EQ(kv::_vect_to_angles(c.v, ang, len), c.result);
    expect_vec(ang, {c.angles[0], c.angles[1], c.angles[2]});
    EXPECT_NEAR(len, c.len, 1e-14);
    EXPECT_EQ(kv::_vect_to_angles_v({c.v[0], c.v[1], c.v[2]}, ang), c.result);
  }
  double theta, phi;
  const double w[3] = {0, -1, 0};
  EXPECT_EQ(kv::_angles_of_vector(w, theta, phi), 1);
  EXPECT_DOUBLE_EQ(theta, M_PI / 2);
  // The azimuth is signed: -y gives -pi/2, not 3 pi/2.
  EXPECT_DOUBLE_EQ(phi, -M_PI / 2);
}

TEST(VectorMath, DeflectionKeepsTheAngleToTheOldDirection) {
  // Turning a direction by the polar angle theta' gives a direction at exactly theta' from it.
  for (double ct : {0.9, 0.1, -0.7, 1.0, -1.0}) {
    for (double phi : {0.3, 2.0, -2.5}) {
      for (double dct : {1.0, 0.99, 0.2, -0.5}) {
        // With ct at 1 or -1 the direction lies on the z axis, where phi has no effect on the
        // vector; the angle must come out right there too.
        double dir[3] = {ct, std::sin(phi), std::cos(phi)};
        const double defl[3] = {dct, std::sin(1.1), std::cos(1.1)};
        double before[3], after[3];
        kv::_angles_to_dir(dir, before);
        kv::_rotate_direction_inplace(dir, defl);
        kv::_angles_to_dir(dir, after);
        EXPECT_NEAR(kv::kv_vect_dot(before, after), dct, 1e-12) << ct << " " << phi << " " << dct;
        // Sine and cosine of the azimuth are stored separately, so rounding could pull them off
        // the unit circle over repeated rotations.
        EXPECT_NEAR(dir[1] * dir[1] + dir[2] * dir[2], 1.0, 1e-12);
        if (dct == 1.0 && std::fabs(ct) < 1.0) expect_vec(before, {after[0], after[1], after[2]});
      }
    }
  }
  // A deflection that lands on the axis.
  double dir[3] = {0, 1, 0};
  const double back[3] = {0, 0, 1};  // theta' = 90 degrees towards -z
  // The new sin(theta) is 0 here, so the azimuth cannot be found by dividing by it; the result
  // must be the plain pair 0 and 1.
  kv::_rotate_direction_inplace(dir, back);
  expect_vec(dir, {-1, 0, 1});
}

TEST(VectorMath, RotateByVectorAndDirectionRoundTrip) {
  double x, y, z;
  // The first vector is given in a frame whose z axis is the second one, and the result has unit
  // length: (0, 0, 3) becomes (1, 2, 2) / 3.
  kv::_rotate_direction_by_vect(0, 0, 3, 1, 2, 2, x, y, z);  // along the reference itself
  expect_vec(std::array<double, 3>{x, y, z}.data(), {1.0 / 3, 2.0 / 3, 2.0 / 3});
  kv::_rotate_direction_by_vect(0, 0, 0, 0, -4, 0, x, y, z);  // zero vector counts as +z
  expect_vec(std::array<double, 3>{x, y, z}.data(), {0, -1, 0});
  kv::_rotate_direction_by_vect(1, 2, 2, 0, 0, 7, x, y, z);  // reference +z: the vector itself
  expect_vec(std::array<double, 3>{x, y, z}.data(), {1.0 / 3, 2.0 / 3, 2.0 / 3});
  kv::_rotate_direction_by_vect(0, 0, -1, 0, 0, 1, x, y, z);
  expect_vec(std::array<double, 3>{x, y, z}.data(), {0, 0, -1});

  const double u[3] = {0.36, 0.48, 0.8};
  double ang[3] = {9, 9, 9}, back[3];
  kv::_dir_to_angles(u, ang);
  kv::_angles_to_dir(ang, back);
  expect_vec(back, {0.36, 0.48, 0.8});
  const double zero[3] = {0, 0, 0};
  kv::_dir_to_angles(zero, ang);  // unchanged
  expect_vec(back, {0.36, 0.48, 0.8});

  double v[3] = {1, 2, 0};
  // A positive angle turns +y towards +x here, and +x towards +z in the call about y, so both go
  // against the right-hand rule.
  kv::_rotate_z_c(v, M_PI / 2);
  expect_vec(v, {2, -1, 0});
  kv::_rotate_y_c(v, M_PI / 2);
  expect_vec(v, {0, -1, 2});
}

TEST(VectorMath, BeamFrameTransform) {
  const double origin[3] = {0, 0, 0};
  double m[16];
  const double along_z[3] = {0, 0, 2};
  // The matrix is stored row by row, and the direction need not have unit length.
  kv::kv_mat4_from_pos_dir(origin, along_z, m);
  expect_vec(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const double along_x[3] = {1, 0, 0};
  kv::kv_mat4_from_pos_dir(origin, along_x, m);
  expect_vec(m, {0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1});  // e1 = -y, e2 = -z

  const double p[3] = {1, -2, 3}, dir[3] = {1, 2, -2};
  kv::kv_mat4_from_pos_dir(p, dir, m);
  // Columns of R are an orthonormal frame whose third axis is the direction.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double dot = 0;
      for (int i = 0; i < 3; ++i) dot += m[4 * i + a] * m[4 * i + b];
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-14);
    }
  expect_vec(std::array<double, 3>{m[2], m[6], m[10]}.data(), {1.0 / 3, 2.0 / 3, -2.0 / 3});
  // The fourth column holds the position projected on the frame axes: p . dir = 1 - 4 - 6 = -9,
  // divided by the length 3 gives -3.
  EXPECT_NEAR(m[11], kv::kv_vect_dot(p, dir) / 3, 1e-14);

  // The eight-slot layout keeps the position in slots 0 to 2 and the direction in 4 to 6; the
  // six-slot one packs them together, but its output uses the wide layout again.
  const double ray[8] = {1, 1, 1, 0, 0, 0, 1, 0};
  const double ray2[6] = {1, 1, 1, 0, 0, 1};
  double out[8], out2[8], pt[3];
  kv::kv_mat4_apply_ray(ray, out, m);
  kv::kv_mat4_apply_ray2(ray2, out2, m);
  kv::kv_mat4_apply_point(ray, pt, m);
  for (int i = 0; i < 3; ++i) {
    // The fourth column is subtracted from a point, while a direction is rotated without any
    // shift.
    EXPECT_DOUBLE_EQ(out[i], m[4 * i] + m[4 * i + 1] + m[4 * i + 2] - m[4 * i + 3]);
    EXPECT_DOUBLE_EQ(out[4 + i], m[4 * i + 2]);
    EXPECT_DOUBLE_EQ(out2[i], out[i]);
    EXPECT_DOUBLE_EQ(out2[4 + i], out[4 + i]);
    EXPECT_DOUBLE_EQ(pt[i], out[i]);
  }

  double inv[16], prod[16];
  // An assertion, since inv would hold no usable values after a failure.
  ASSERT_EQ(kv::kv_mat4_invert(m, inv), 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Column j of the inverse, sent through m, gives column j of the product, which must be the
      // identity.
      const double col[4] = {inv[j], inv[4 + j], inv[8 + j], inv[12 + j]};
      double r[4];
      kv::kv_mat4_apply_vec4(col, r, m);
      prod[4 * i + j] = r[i];
    }
  expect_vec(prod, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-13);
  // The second row is twice the first, so no inverse exists.
  const double singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1};
  EXPECT_EQ(kv::kv_mat4_invert(singular, inv), 0);
}

TEST(VectorMath, Interpolation) {
  const double xs[] = {1, 2, 4, 8}, ys[] = {10, 20, 0, 40};
  struct Case {
    int mode;
    double x, y;
  };
  // Outside the table, mode 1 holds the end value and mode 0 gives 0. Mode 2 below and mode 7
  // above extend the end segment: 10 - 0.5 * 10 = 5 and 40 + 2 * 10 = 60.
  const Case cases[] = {
      {1, 0.5, 10}, {0, 0.5, 0},  {2, 0.5, 5}, {1, 9, 40}, {0, 9, 0},  {7, 10, 60},
      {1, 1, 10},   {1, 1.5, 15}, {1, 2, 20},  {1, 3, 10}, {1, 6, 20}, {1, 8, 40},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(kv::kv_interpolate(xs, ys, 4, c.mode, c.x), c.y) << c.mode << " " << c.x;
    const float xf[] = {1, 2, 4, 8}, yf[] = {10, 20, 0, 40};
    EXPECT_FLOAT_EQ(kv::kv_interpolatef(xf, yf, 4, c.mode, static_cast<float>(c.x)),
                    static_cast<float>(c.y));
  }
  const double one_x[] = {3}, one_y[] = {7};
  EXPECT_EQ(kv::kv_interpolate(one_x, one_y, 1, 1, 3.0), 7.0);
  // One point has no slope to extend, so its value is returned.
  EXPECT_EQ(kv::kv_interpolate(one_x, one_y, 1, 2, 5.0), 7.0);
  EXPECT_EXIT(kv::kv_interpolate(xs, ys, 4, 255, 0.0), testing::ExitedWithCode(70),
              "kv_interpolate: lower bound exceeded");
  EXPECT_EXIT(kv::kv_interpolate(xs, ys, 4, 255, 8.5), testing::ExitedWithCode(70),
              "kv_interpolate: upper bound exceeded");
}

TEST(VectorMath, Searches) {
  const double v[] = {0, 1, 2, 3};
  struct Case {
    double x;
    int segment, lower, locate;
  };
  // For x = 2, segment is 1 because a point belongs to the segment it closes, lower is 2 as the
  // first point not below x, and locate is 3 as the count of points not above x. Segment stays
  // within 0 to 2 and lower within 0 to 3, while locate may reach 4.
  const Case cases[] = {
      {-1, 0, 0, 0},  {0, 0, 0, 1}, {0.5, 0, 1, 1}, {1, 0, 1, 2},
      {1.5, 1, 2, 2}, {2, 1, 2, 3}, {3, 2, 3, 3},   {7, 2, 3, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::kv_bsearch(v, 4, c.x), c.segment) << c.x;
    const float vf[] = {0, 1, 2, 3};
    EXPECT_EQ(kv::kv_bsearchf(vf, 4, static_cast<float>(c.x)), c.segment) << c.x;
    EXPECT_EQ(kv::kv_bsearch_lower(v, 4, c.x), c.lower) << c.x;
    EXPECT_EQ(kv::kv_locate(v, 4, c.x), c.locate) << c.x;
  }
  const double falling[] = {9, 7, 5, 3, 1};
  EXPECT_EQ(kv::kv_locate(falling, 5, 6.0), 2);
  // In a falling table the points above x are counted, so a point equal to x is left out, unlike
  // in a rising table.
  EXPECT_EQ(kv::kv_locate(falling, 5, 1.0), 4);
  EXPECT_EQ(kv::kv_locate(falling, 5, 0.0), 5);
  const double single[] = {4};
  // One point forms no segment, so -1 comes back, which must not be used as an index.
  EXPECT_EQ(kv::kv_bsearch(single, 1, 4.0), -1);
  EXPECT_EQ(kv::kv_bsearch_lower(single, 1, 9.0), 0);
  // Tables of one point or none: no search reads beyond them.
  EXPECT_EQ(kv::kv_locate(single, 1, 4.0), 1);
  EXPECT_EQ(kv::kv_locate(single, 1, 5.0), 1);
  EXPECT_EQ(kv::kv_locate(single, 0, 4.0), 0);
  EXPECT_EQ(kv::kv_bsearch(single, 0, 4.0), -1);
  EXPECT_EQ(kv::kv_bsearch_lower(single, 0, 4.0), 0);
}

}  // namespace
