// Cost of one intranuclear cascade (set-up of the interaction, initial state, event loop,
// residues) for p+12C at 200 MeV and pi+ +12C at 150 MeV.
#include <benchmark/benchmark.h>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace {

void BM_Cascade(benchmark::State& state) {
  static const bool once = [] {
    kv::inlevr();
    kv::initis();
    kv::initam();
    return true;
  }();
  (void)once;
  kv::init_ran(1);
  auto& t = kv::secondary_particle_table;
  t.in_jpart = static_cast<int32_t>(state.range(0));
  t.in_t = static_cast<float>(state.range(1));
  t.in_nuclid = 6;
  long particles = 0;
  for (auto _ : state) {
    kv::conorx();
    auto& is = kv::interaction_scalars;
    for (int k = 1; k <= 2; ++k)
      if (is.anucl(k) > 1.1)
        kv::ghelp(is.r0n(k), is.anucl(k), is.rnucl(k), is.c(k), is.d(k), is.tfermi0(k), is.rmax(k));
    kv::qgsm_event_flags.event_abort = 0;
    int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
    kv::cascan(ntrans, kv::sp(0.2f), kv::sp(1.3f), mv, ircas, iret);
    particles += mv;
    benchmark::DoNotOptimize(is.ucas(2));
  }
  state.counters["particles"] =
      benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}
// JPART and kinetic energy (MeV): proton 200, pi+ 150.
BENCHMARK(BM_Cascade)->Args({2, 200})->Args({4, 150})->Unit(benchmark::kMicrosecond);

}  // namespace
