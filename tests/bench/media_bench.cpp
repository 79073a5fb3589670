// Cross-section lookups of the step loop, the per-ion rebuild of the heavy-ion row and the
// set-up of that row from the kept tables.
#include <benchmark/benchmark.h>

#include "../media/eloss_water.hpp"
#include "media/cross_sections.hpp"
#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "run/beam_parameters.hpp"
#include "transport/generator_parameters.hpp"

namespace {

using namespace kv;

// Water and soft tissue of four elements, as a typical patient geometry holds.
void set_up_media() {
  inlevr();
  auto& mt = medium_tables;
  mt = {};
  mt.nummed = 2;
  const float water[][2] = {{1, 6.69e-5f}, {8, 3.34e-5f}};
  const float tissue[][2] = {{1, 6.3e-5f}, {6, 1.5e-5f}, {7, 1.9e-6f}, {8, 2.5e-5f}};
  mt.nelemd(2, 1) = 2;
  for (int k = 0; k < 2; ++k) {
    mt.elmix(1, k + 1, 1) = water[k][0];
    mt.elmix(2, k + 1, 1) = water[k][1];
  }
  mt.nelemd(2, 2) = 4;
  for (int k = 0; k < 4; ++k) {
    mt.elmix(1, k + 1, 2) = tissue[k][0];
    mt.elmix(2, k + 1, 2) = tissue[k][1];
  }
  calmac(0);
}

void BM_macros_proton(benchmark::State& state) {
  set_up_media();
  int32_t jpart = 2, m = 2;
  float t = 1.0f, s = 0;
  for (auto _ : state) {
    t = t > 250.0f ? 1.0f : t + 0.37f;
    macros(jpart, t, m, s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_macros_proton);

void BM_microd_carbon_ion(benchmark::State& state) {
  set_up_media();
  projectile_az = {12.0f, 6.0f};
  int32_t jpart = 25, id = 8;
  float t = 12.0f, st = 0, si = 0;
  for (auto _ : state) {
    t = t > 12 * 430.0f ? 12.0f : t + 7.3f;
    microd(jpart, t, id, st, si);
    benchmark::DoNotOptimize(si);
  }
}
BENCHMARK(BM_microd_carbon_ion);

void BM_calmhi_rebuild(benchmark::State& state) {
  set_up_media();
  projectile_az = {12.0f, 6.0f};
  for (auto _ : state) calmhi(0);
}
BENCHMARK(BM_calmhi_rebuild);

// The heavy-ion tables for a carbon history's alternating fragments: built once per ion, then
// taken from the kept ones.
void BM_ion_tables_kept(benchmark::State& state) {
  elosstest::make_water();
  inlevr();
  calmac(0);
  roptpr(0);
  allions(0);
  constexpr projectile_az_block fragments[] = {{12, 6}, {11, 6}, {10, 5}, {11, 5}, {7, 3}, {9, 4}};
  std::size_t k = 0;
  for (auto _ : state) {
    projectile_az = fragments[k];
    k = (k + 1) % std::size(fragments);
    set_up_ion_tables();
  }
  benchmark::DoNotOptimize(ranmac.ranmac(100, 13, 1));
}
BENCHMARK(BM_ion_tables_kept);

}  // namespace
