// Zone lookup and boundary distance in a geometry of 20 bodies (run from a Release build).
#include <benchmark/benchmark.h>

#include "geometry/body_records.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"

namespace {

kv::body_card card(std::initializer_list<double> values) {
  kv::body_card c;
  int i = 1;
  for (double v : values) c.u[i++] = v;
  return c;
}

// A world box holding 19 slabs and cylinders along z; one zone per body and the rest.
void build() {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, card({-50, 50, -50, 50, -1, 100}), "bench");
  for (int i = 0; i < 19; ++i) {
    if (i % 2 == 0)
      kv::store_body(kv::body::rpp, card({-10, 10, -10, 10, 5.0 * i, 5.0 * i + 4}), "bench");
    else
      kv::store_body(kv::body::rcc, card({0, 0, 5.0 * i, 0, 0, 4, 8}), "bench");
  }
  for (int b = 2; b <= 20; ++b) {
    kv::begin_zone();
    kv::add_zone_entry(false, b, "bench");
  }
  kv::begin_zone();
  kv::add_zone_entry(false, 1, "bench");
  for (int b = 2; b <= 20; ++b) kv::add_zone_entry(false, -b, "bench");
  kv::end_zones();
  auto& g = kv::geometry_bodies_zones;
  for (int z = 1; z <= g.numzon; ++z) g.zonedb(g.zoneda(z) + 1) = 1;
}

void zone_lookup(benchmark::State& state) {
  build();
  double x = 1, y = 2, z = 47.5, u = 0, v = 0, w = 1;
  int32_t zone = 0;
  for (auto _ : state) {
    z = z > 90 ? 0.5 : z + 0.37;
    kv::gzone(x, y, z, u, v, w, zone);
    benchmark::DoNotOptimize(zone);
  }
}
BENCHMARK(zone_lookup);

void boundary_distance(benchmark::State& state) {
  build();
  double x = 1, y = 2, z = 4.5, u = 0, v = 0, w = 1;
  int32_t zone = 0;
  kv::gzone(x, y, z, u, v, w, zone);  // between the slabs: the zone with 20 entries
  double d = 0;
  for (auto _ : state) {
    kv::gcurzl(zone, d);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(boundary_distance);

}  // namespace
