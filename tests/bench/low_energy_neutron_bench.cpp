// Cost of following 2 MeV source neutrons in a 30 cm water sphere down to the thermal cut-off.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "transport/neutrons/low_energy_transport.hpp"

namespace {

const char* const sphere_geo =
    "    0    0          water sphere in vacuum\n"
    "  RPP    1    -100.0     100.0    -100.0     100.0    -100.0     200.0\n"
    "  SPH    2       0.0       0.0      40.0      30.0\n"
    "  END\n"
    "  001    2     +1     -2\n"
    "  002    1     +2\n"
    "  END\n"
    "    1    2\n"
    " 1000    1\n";

void BM_WaterSphereSources(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 200.0, 0, 0), sphere_geo);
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
