// Whole histories of 150 MeV protons in water with Vavilov straggling and Moliere scattering,
// without nuclear interactions (NUCRE 0) and with them, the reaction generator replaced by one
// that leaves only the target, so that the cost of the interaction plumbing shows.
#include <benchmark/benchmark.h>

#include "../transport/phantom_run.hpp"
#include "../transport/target_only_generator.hpp"
#include "run/beam_parameters.hpp"
#include "transport/particle_tree.hpp"
#include "transport/tree/history.hpp"

namespace {

void proton_histories(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 2, 2));
    nuclear_test::use_target_only_events();
    ready = true;
  }
  kv::beam_parameters.nucre = static_cast<int32_t>(state.range(0));
  static int32_t n = 0;
  for (auto _ : state) {
    ++n;
    kv::gentre(n);
    benchmark::DoNotOptimize(kv::tree(3, 3));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(proton_histories)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
