// Random rays through every body type, checked against inside tests written from the card values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "geometry_fixture.hpp"

namespace {

using namespace kvtest;
using vec = std::array<double, 3>;

double dot(const vec& a, const vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec sub(const vec& a, const vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec at(const kv::body_card& c, int i) { return {c.u[i], c.u[i + 1], c.u[i + 2]}; }
// Coordinate of d along the edge e, 0 at the start and 1 at its end.
double along(const vec& d, const vec& e) { return dot(d, e) / dot(e, e); }
bool open01(double t) { return t > 0.0 && t < 1.0; }

using inside_fn = std::function<bool(const kv::body_card&, const vec&)>;

struct body_kind {
  const char* name;
  int type;
  kv::body_card body;
  inside_fn inside;
};

bool in_box(const kv::body_card& c, const vec& p) {
  const vec d = sub(p, at(c, 1));
  return open01(along(d, at(c, 4))) && open01(along(d, at(c, 7))) && open01(along(d, at(c, 10)));
}

// Side lengths and radii along the axis H from V: radius r(t) at axial fraction t.
bool in_round(const kv::body_card& c, const vec& p, double r0, double r1) {
  const vec d = sub(p, at(c, 1)), h = at(c, 4);
  const double t = along(d, h);
  if (!open01(t)) return false;
  const double r = r0 + t * (r1 - r0);
  return dot(d, d) - t * t * dot(h, h) < r * r;
}

// The eight corners of a BOX card as an ARB card with its six faces.
kv::body_card box_as_arb(const kv::body_card& b) {
  kv::body_card c;
  const int bits[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int v = 0; v < 8; ++v)
    for (int a = 0; a < 3; ++a)
      c.u[3 * v + 1 + a] =
          b.u[1 + a] + bits[v][0] * b.u[4 + a] + bits[v][1] * b.u[7 + a] + bits[v][2] * b.u[10 + a];
  const int32_t faces[6] = {1234, 5678, 1265, 4378, 1485, 2376};
  for (int f = 0; f < 6; ++f) c.face[f + 1] = faces[f];
  return c;
}

TEST(BodyCrossCheck, RandomRaysAgreeWithInsideTestsFromTheCards) {
  const kv::body_card tilted_box = card({0.5, -1, 0.3, 2, 2, 0, -1.5, 1.5, 0, 0, 0, 3});
  const body_kind kinds[] = {
      {"SPH", kv::body::sph, card({0.5, -0.5, 1, 3}),
       [](const kv::body_card& c, const vec& p) {
         const vec d = sub(p, at(c, 1));
         return dot(d, d) < c.u[4] * c.u[4];
       }},
      {"RPP", kv::body::rpp, card({-2, 3, -1, 1.5, -3, 2}),
       [](const kv::body_card& c, const vec& p) {
         for (int a = 0; a < 3; ++a)
           if (!(p[a] > c.u[2 * a + 1] && p[a] < c.u[2 * a + 2])) return false;
         return true;
       }},
      {"BOX", kv::body::box, tilted_box, in_box},
      {"ARB", kv::body::arb, box_as_arb(tilted_box),
       [tilted_box](const kv::body_card&, const vec& p) { return in_box(tilted_box, p); }},
      {"WED", kv::body::wed, card({-1, 0.5, -2, 0, 0, 4, 3, 3, 0, -2, 2, 0}),
       [](const kv::body_card& c, const vec& p) {
         // H is orthogonal to R1 and R2: split d into the triangle's plane and the height.
         const vec d = sub(p, at(c, 1)), r1 = at(c, 7), r2 = at(c, 10);
         if (!open01(along(d, at(c, 4)))) return false;
         const double a11 = dot(r1, r1), a12 = dot(r1, r2), a22 = dot(r2, r2);
         const double b1 = dot(d, r1), b2 = dot(d, r2), det = a11 * a22 - a12 * a12;
         const double s = (b1 * a22 - b2 * a12) / det, t = (a11 * b2 - a12 * b1) / det;
         return s > 0 && t > 0 && s + t < 1;
       }},
      {"RCC", kv::body::rcc, card({1, -1, -2, 2, 3, 4, 1.5}),
       [](const kv::body_card& c, const vec& p) { return in_round(c, p, c.u[7], c.u[7]); }},
      {"TRC", kv::body::trc, card({-1, 1, -3, -1, 2, 5, 3, 1}),
       [](const kv::body_card& c, const vec& p) { return in_round(c, p, c.u[7], c.u[8]); }},
      {"TRC pointed", kv::body::trc, card({0, 0, -3, 0, 0, 6, 2.5, 0}),
       [](const kv::body_card& c, const vec& p) { return in_round(c, p, c.u[7], c.u[8]); }},
      {"REC", kv::body::rec, card({0, 0, -2, 0, 0, 5, 2, 2, 0, -1, 1, 0}),
       [](const kv::body_card& c, const vec& p) {
         const vec d = sub(p, at(c, 1));
         const double a = along(d, at(c, 7)), b = along(d, at(c, 10));
         return open01(along(d, at(c, 4))) && a * a + b * b < 1;
       }},
      {"ELL", kv::body::ell, card({0.5, 0, 0, 2, 2, 0, -1, 1, 0, 0, 0, 1.5}),
       [](const kv::body_card& c, const vec& p) {
         const vec d = sub(p, at(c, 1));
         double s = 0;
         for (int i : {4, 7, 10}) s += std::pow(along(d, at(c, i)), 2);
         return s < 1;
       }},
  };
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> start(-10, 10), target(-3, 3);
  for (const body_kind& k : kinds) {
    SCOPED_TRACE(k.name);
    kv::clear_geometry();
    kv::store_body(kv::body::rpp, card({-50, 50, -50, 50, -50, 50}), "test");
    kv::store_body(k.type, k.body, "test");
    zone({2});
    zone({1, -2});
    // Rays from anywhere around the body towards a point near it, so that most of them meet it.
    for (int ray = 0; ray < 100; ++ray) {
      const double p[3] = {start(rng), start(rng), start(rng)};
      double u[3] = {target(rng) - p[0], target(rng) - p[1], target(rng) - p[2]};
      const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (double& c : u) c /= len;
      const auto w = walk(p, u);
      ASSERT_GE(w.size(), 2u);
      ASSERT_EQ(w.back().zone, 0);
      auto point = [&](double t) { return vec{p[0] + t * u[0], p[1] + t * u[1], p[2] + t * u[2]}; };
      // Every crossing inside the world changes the zone and the side of the body.
      double t = 0;
      for (size_t i = 1; i + 1 < w.size(); ++i) {
        t += w[i].dist;
        EXPECT_NE(w[i].zone, w[i - 1].zone) << "ray " << ray << " crossing at " << t;
        EXPECT_NE(k.inside(k.body, point(t - 1e-7)), k.inside(k.body, point(t + 1e-7)))
            << "ray " << ray << " crossing at " << t;
      }
      // Samples between the crossings lie on the side the walk reports.
      t = 0;
      for (size_t i = 0; i + 1 < w.size(); ++i) {
        const double end = t + w[i + 1].dist;
        for (double s = t + 1e-5; s < end - 1e-5 && s < 25; s += 0.01)
          ASSERT_EQ(k.inside(k.body, point(s)), w[i].zone == 1) << "ray " << ray << " at " << s;
        t = end;
      }
    }
  }
}

}  // namespace
