// Cost of one intranuclear cascade (set-up of the interaction, initial state, event loop,
// residues) for p+12C at 200 MeV and pi+ +12C at 150 MeV, and for slow light ions on oxygen (the
// fragments of a carbon beam near the end of their range), whose nucleon-nucleon collisions are
// nearly all blocked and whose reaction is given up when no attempt excites the target.
#include <benchmark/benchmark.h>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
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
  t.in_nuclid = static_cast<int32_t>(state.range(2));
  // The ion of kind 25 is 12C; kinds 22 and 24 are 3H and 4He.
  kv::projectile_az.aproj = t.in_jpart == 25 ? 12.0f : t.in_jpart == 24 ? 4.0f : 3.0f;
  kv::projectile_az.zproj = t.in_jpart == 25 ? 6.0f : t.in_jpart == 24 ? 2.0f : 1.0f;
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
// JPART, kinetic energy (MeV, per nucleon for an ion) and target charge: proton 200 and pi+ 150
// on carbon; 3H at 8, 4He at 7 and 12C at 8 MeV per nucleon on oxygen.
BENCHMARK(BM_Cascade)
    ->Args({2, 200, 6})
    ->Args({4, 150, 6})
    ->Args({22, 8, 8})
    ->Args({24, 7, 8})
    ->Args({25, 8, 8})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
