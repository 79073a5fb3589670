// Zone lookup and boundary distance in a geometry of 20 bodies, and the grid tracers (run from a
// Release build).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "geometry/body_records.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/grid_tracers.hpp"
#include "geometry/siddon.hpp"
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

// A diagonal segment through a 100 x 100 x 100 grid of equally spaced planes.
void siddon_uniform(benchmark::State& state) {
  static double ax[303], alpha[305];
  double x0 = -1, y0 = 3.7, z0 = 2.2, u = 101, v = 90, w = 95;
  double lo = 0, hi = 100;
  int32_t n = 101, nmax = 305, nax, nay, naz, na;
  for (auto _ : state) {
    const int32_t hit = kv::siddon(x0, u, y0, v, z0, w, lo, hi, lo, hi, lo, hi, n, n, n, nmax, nax,
                                   ax, nay, ax + 101, naz, ax + 202, na, alpha);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(alpha[na - 1]);
  }
}
BENCHMARK(siddon_uniform);

// The same segment through the planes given as lists.
void siddon_listed(benchmark::State& state) {
  static double p[101], ax[101], ay[101], az[101], alpha[305];
  for (int i = 0; i < 101; ++i) p[i] = i;
  double x0 = -1, y0 = 3.7, z0 = 2.2, u = 101, v = 90, w = 95;
  int32_t n = 101, nmax = 305, nax, nay, naz, na;
  for (auto _ : state) {
    const int32_t hit = kv::siddonxyz(x0, u, y0, v, z0, w, n, p, n, p, n, p, nmax, nax, ax, nay, ay,
                                      naz, az, na, alpha);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(alpha[na - 1]);
  }
}
BENCHMARK(siddon_listed);

// A 40 x 40 x 40 keyword mesh, a 20-ring cylinder and one short step across several bins each.
struct scorer_grid {
  kv::score_geometry geo{};
  explicit scorer_grid(int type) {
    geo.type = type;
    geo.tracer = static_cast<kv::mesh_tracer*>(std::calloc(1, sizeof(kv::mesh_tracer)));
    for (int a = 0; a < 3; ++a) {
      geo.start[a] = type == kv::score_geo::cylinder && a == 0 ? 0.0 : -10.0;
      geo.stop[a] = 10.0;
      geo.nbin[a] = type == kv::score_geo::cylinder ? (a == 1 ? 1 : 20) : 40;
    }
    geo.uniform = 1;
    kv::_msh_tracer_setup(geo);
  }
  ~scorer_grid() { kv::_msh_tracer_free(geo.tracer); }
};

kv::score_step bench_step() {
  kv::score_step s{};
  s.x0 = -3.1, s.y0 = 1.3, s.z0 = -2.7, s.x1 = 1.9, s.y1 = 4.2, s.z1 = 2.4;
  return s;
}

template <int32_t (*tracer)(const kv::score_geometry&, const kv::score_step&), int type>
void grid_tracer(benchmark::State& state) {
  scorer_grid g(type);
  const kv::score_step s = bench_step();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tracer(g.geo, s));
    benchmark::DoNotOptimize(g.geo.tracer->npiece);
  }
}
BENCHMARK(grid_tracer<kv::kv_jacobs_msh, kv::score_geo::mesh>)->Name("jacobs_msh");

// A step of 1.2 mm along a depth-dose mesh of 300 slices of 1 mm, one bin across in x and y.
void jacobs_msh_depth_dose(benchmark::State& state) {
  kv::score_geometry geo{};
  geo.type = kv::score_geo::mesh;
  geo.tracer = static_cast<kv::mesh_tracer*>(std::calloc(1, sizeof(kv::mesh_tracer)));
  const double lo[3] = {-1.0, -1.0, 0.0}, hi[3] = {1.0, 1.0, 30.0};
  const int32_t n[3] = {1, 1, 300};
  for (int a = 0; a < 3; ++a) geo.start[a] = lo[a], geo.stop[a] = hi[a], geo.nbin[a] = n[a];
  geo.uniform = 1;
  kv::_msh_tracer_setup(geo);
  kv::score_step s{};
  s.x0 = 0.01, s.y0 = -0.02, s.z0 = 12.34, s.x1 = 0.012, s.y1 = -0.019, s.z1 = 12.46;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kv::kv_jacobs_msh(geo, s));
    benchmark::DoNotOptimize(geo.tracer->npiece);
  }
  kv::_msh_tracer_free(geo.tracer);
}
BENCHMARK(jacobs_msh_depth_dose);
BENCHMARK(grid_tracer<kv::kv_siddon_msh, kv::score_geo::dddspc>)->Name("siddon_msh");
BENCHMARK(grid_tracer<kv::kv_jacobs_cyl, kv::score_geo::cylinder>)->Name("jacobs_cyl");

}  // namespace
