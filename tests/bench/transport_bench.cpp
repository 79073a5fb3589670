// Whole histories of 150 MeV protons in water with Vavilov straggling and Moliere scattering,
// no nuclear reactions, scored into nothing.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "transport/particle_tree.hpp"

namespace {

void proton_histories(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 2, 2));
    ready = true;
  }
  int32_t n = 0;
  for (auto _ : state) {
    ++n;
    kv::gentre(n);
    benchmark::DoNotOptimize(kv::tree(3, 3));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(proton_histories)->Unit(benchmark::kMicrosecond);

}  // namespace
