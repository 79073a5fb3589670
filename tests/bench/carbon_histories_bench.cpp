// Whole histories of 290 MeV/u carbon ions in water with nuclear reactions on.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "transport/particle_tree.hpp"

namespace {

void carbon_histories(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 25\nHIPROJ 12 6\n", 290.0, 2, 2, 1));
    ready = true;
  }
  static int32_t n = 0;
  for (auto _ : state) {
    ++n;
    kv::gentre(n);
    benchmark::DoNotOptimize(kv::tree(3, 3));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(carbon_histories)->Unit(benchmark::kMillisecond);

}  // namespace
