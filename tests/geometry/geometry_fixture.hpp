// Builds small geometries for the geometry tests and walks rays through them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "geometry/body_records.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"

namespace kvtest {

inline kv::body_card card(std::initializer_list<double> values,
                          std::initializer_list<int32_t> faces = {}) {
  kv::body_card c;
  int i = 1;
  for (double v : values) c.u[i++] = v;
  i = 1;
  for (int32_t f : faces) c.face[i++] = f;
  return c;
}

// A zone from signed body numbers; 0 in the list means "OR" before the next entry.
inline void zone(std::initializer_list<int32_t> entries, int32_t medium = 1) {
  kv::begin_zone();
  bool or_op = false;
  for (int32_t e : entries) {
    if (e == 0) {
      or_op = true;
      continue;
    }
    kv::add_zone_entry(or_op, e, "test");
    or_op = false;
  }
  auto& g = kv::geometry_bodies_zones;
  g.zonedb(g.zoneda(g.numzon) + 1) = medium;
}

struct crossing {
  int32_t zone;  // zone entered
  double dist;   // cm travelled before entering it
};

// Starts at p along u and follows the zone boundaries until the ray leaves every zone.
inline std::vector<crossing> walk(const double (&p)[3], const double (&u)[3], int limit = 50) {
  std::vector<crossing> out;
  double x = p[0], y = p[1], z = p[2], a = u[0], b = u[1], c = u[2];
  int32_t zn = 0;
  kv::gzone(x, y, z, a, b, c, zn);
  kv::gnextz(zn);
  out.push_back({zn, 0.0});
  while (zn != 0 && limit-- > 0) {
    double d = 0.0;
    kv::gcurzl(zn, d);
    if (d == 0.0) break;
    for (int i = 1; i <= 3; ++i) kv::gdatap.x(i) += d * kv::gdatap.cx(i);
    kv::gnextz(zn);
    out.push_back({zn, d});
  }
  return out;
}

}  // namespace kvtest
