// Benchmarks of the de-excitation driver and the multifragmentation set-up.
#include <benchmark/benchmark.h>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_driver.hpp"
#include "deexcitation/multifragmentation.hpp"
#include "deexcitation/residue_stages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"

namespace {

void set_up() {
  kv::inlevr();
  kv::copy_deex_settings();
  kv::init_ran(7);
  kv::secondary_particle_table.nspt2 = 400;
  kv::secondary_particle_table.nsnu2 = 51;
}

// One de-excitation of Fe-56 at 100 MeV, filed into the event tables.
void BM_DeexFe56At100MeV(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    int32_t kstart = 1, nstart = 2, iret = 0;
    kv::deex(100.0f, 56.0f, 26.0f, 0.0f, 0.0f, 0.0f, kstart, nstart, iret);
    benchmark::DoNotOptimize(kstart);
  }
}
BENCHMARK(BM_DeexFe56At100MeV);

// The multifragmentation set-up of Au-197 at 5 MeV per nucleon: partition sums and the
// grand-canonical solution.
void BM_MultifragmentationSetUpAu197(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    float t = 0, m = 0, kappa = 0, mu = 0, nu = 0;
    kv::framik(197.0f, 79.0f, 5.0f, 2.0f, 16.0f, t, m);
    kv::fragte(197.0f, 79.0f, 5.0f, kappa, 16.0f, t, mu, nu, m);
    benchmark::DoNotOptimize(t);
  }
  state.SetLabel("framik + fragte");
}
BENCHMARK(BM_MultifragmentationSetUpAu197)->Unit(benchmark::kMillisecond);

}  // namespace
