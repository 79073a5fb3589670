// Cost of whole nuclear reactions (genorx with de-excitation) for p+1H at 10 GeV and 12C+16O at
// 400 MeV/u, the run's generator set-up done once; the same through the dispatch (react, with
// the inverse kinematics of 12C on hydrogen and the closure of energy and momentum), and the
// closure alone on one 12C+16O event whose tables are put back before each closure.
#include <benchmark/benchmark.h>

#include "reaction/generator_entry.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"

namespace {

void set_up(int jpart, float t, int nuclid, float a, float z) {
  static const bool once = [] {
    kv::inlevr();
    kv::initis();
    kv::initam();
    return true;
  }();
  (void)once;
  kv::init_ran(1);
  auto& s = kv::secondary_particle_table;
  s.nspt1 = 6;
  s.nspt2 = 400;
  s.nsnu1 = 10;
  s.nsnu2 = 51;
  s.in_dir(1) = 1.0f;
  s.in_dir(2) = 0.0f;
  s.in_dir(3) = 1.0f;
  s.in_jpart = jpart;
  s.in_t = t;
  s.in_nuclid = nuclid;
  kv::projectile_az.aproj = a;
  kv::projectile_az.zproj = z;
  kv::debug_switches.genprint = 0;
}

void reactions(benchmark::State& state, int jpart, float t, int nuclid, float a, float z) {
  set_up(jpart, t, nuclid, a, z);
  for (auto _ : state) {
    kv::qgsm_event_flags.event_abort = 0;
    int32_t iret = 0;
    kv::genorx(iret);
    benchmark::DoNotOptimize(kv::secondary_particle_table.spt(4, 1));
  }
  state.SetItemsProcessed(state.iterations());
}

void p_on_hydrogen_10gev(benchmark::State& state) { reactions(state, 2, 10000.0f, 1, 0, 0); }
void c12_on_o16_400(benchmark::State& state) { reactions(state, 25, 400.0f, 8, 12, 6); }
// Near the end of a carbon ion's range: the cascade tries thousands of impact parameters before
// one excites the target, which makes these rare reactions a large part of a carbon run. Their
// cost differs much from one reaction to the next, so the count is fixed: every build times the
// same reactions from the same seed.
void c12_on_o16_4(benchmark::State& state) { reactions(state, 25, 3.84f, 8, 12, 6); }
void he4_on_o16_6(benchmark::State& state) { reactions(state, 25, 5.75f, 8, 4, 2); }
BENCHMARK(p_on_hydrogen_10gev)->Unit(benchmark::kMicrosecond);
BENCHMARK(c12_on_o16_400)->Unit(benchmark::kMicrosecond);
BENCHMARK(c12_on_o16_4)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(he4_on_o16_6)->Iterations(10)->Unit(benchmark::kMillisecond);

void dispatched(benchmark::State& state, int jpart, float t, int nuclid, float a, float z) {
  set_up(jpart, t, nuclid, a, z);
  auto& s = kv::secondary_particle_table;
  for (auto _ : state) {
    s.in_jpart = jpart;
    s.in_t = t;
    s.in_nuclid = nuclid;
    int32_t failed = 0;
    kv::react(failed);
    benchmark::DoNotOptimize(s.spt(4, 1));
  }
  state.SetItemsProcessed(state.iterations());
}

void c12_on_o16_400_react(benchmark::State& state) { dispatched(state, 25, 400.0f, 8, 12, 6); }
void c12_on_h_400_react(benchmark::State& state) { dispatched(state, 25, 400.0f, 1, 12, 6); }
BENCHMARK(c12_on_o16_400_react)->Unit(benchmark::kMicrosecond);
BENCHMARK(c12_on_h_400_react)->Unit(benchmark::kMicrosecond);

void closure_of_c12_on_o16_400(benchmark::State& state) {
  set_up(25, 400.0f, 8, 12, 6);
  auto& s = kv::secondary_particle_table;
  int32_t failed = 0;
  kv::react(failed);
  const auto spt = s.spt;
  const auto snu = s.snu;
  // 5 MeV more than the closed event carries: the closure has work to do each time.
  double before[4];
  kv::reaction_state_before(before);
  before[0] += 5.0;
  for (auto _ : state) {
    s.spt = spt;
    s.snu = snu;
    kv::close_reaction(before);
    benchmark::DoNotOptimize(s.spt(4, 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(closure_of_c12_on_o16_400)->Unit(benchmark::kMicrosecond);

}  // namespace
