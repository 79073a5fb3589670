// Whole histories of 150 MeV protons in water with nuclear reactions on and, for comparison,
// the same set-up with them switched off.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "transport/particle_tree.hpp"

namespace {

void histories(benchmark::State& state, int nucre) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 2, 2, 1));
    ready = true;
  }
  kv::beam_parameters.nucre = nucre;
  static int32_t n = 0;
  for (auto _ : state) {
    ++n;
    kv::gentre(n);
    benchmark::DoNotOptimize(kv::tree(3, 3));
  }
  state.SetItemsProcessed(state.iterations());
}

void protons_reactions_off(benchmark::State& state) { histories(state, 0); }
void protons_reactions_on(benchmark::State& state) { histories(state, 1); }
BENCHMARK(protons_reactions_off)->Unit(benchmark::kMicrosecond);
BENCHMARK(protons_reactions_on)->Unit(benchmark::kMicrosecond);

}  // namespace
