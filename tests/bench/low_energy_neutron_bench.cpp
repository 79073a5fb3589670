// Cost of following 2 MeV source neutrons in a 30 cm water sphere down to the thermal cut-off.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "transport/neutrons/low_energy_transport.hpp"

namespace {

void BM_WaterSphereSources(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 200.0, 0, 0), phantom::sphere_geo_dat);
    ready = true;
  }
  // Down to the top of the thermal group.
  kv::beam_parameters.neutrlcut = 2.15e-7f;
  auto& nt = kv::low_energy_neutron.neut;
  constexpr int per_iteration = 10000;
  for (auto _ : state) {
    for (int i = 0; i < per_iteration; ++i) {
      nt.fill(0.0f);
      nt(3) = 40.0f, nt(4) = 1.0f, nt(6) = 1.0f, nt(7) = 2.0f, nt(8) = 1.0f, nt(9) = 2.0f;
      int32_t status;
      kv::loent(status);
      benchmark::DoNotOptimize(status);
    }
  }
  state.SetItemsProcessed(state.iterations() * per_iteration);
}
BENCHMARK(BM_WaterSphereSources)->Unit(benchmark::kMillisecond);

}  // namespace
