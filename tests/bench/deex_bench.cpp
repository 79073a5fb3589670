// De-excitation producers: Fermi break-up of O-16 and evaporation of Sn-120.
#include <benchmark/benchmark.h>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/evaporation.hpp"
#include "deexcitation/fermi_breakup.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"
#include "transport/generator_parameters.hpp"

namespace {

void set_up() {
  kv::inlevr();
  kv::copy_deex_settings();
  kv::init_ran(1);
}

void BM_RazvalOxygen16At30MeV(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    float u = 0.03f, a = 16, z = 8;
    kv::vec3f p = {0, 0, 0};
    int32_t k = 1;
    kv::razval(u, a, z, p, k);
    benchmark::DoNotOptimize(kv::sptu_list.sptu(7, 1));
  }
}
BENCHMARK(BM_RazvalOxygen16At30MeV);

// Carbon-12 at 20 MeV, the commonest break-up of carbon beams, with the data set of excited
// levels (2) and of ground states (1): the partitions come from the kept enumeration.
void BM_RazvalCarbon12At20MeV(benchmark::State& state) {
  set_up();
  kv::level_parameters.parlev(32) = static_cast<float>(state.range(0));
  for (auto _ : state) {
    float u = 0.02f, a = 12, z = 6;
    kv::vec3f p = {0, 0, 0.5f};
    int32_t k = 1;
    kv::razval(u, a, z, p, k);
    benchmark::DoNotOptimize(kv::sptu_list.sptu(7, 1));
  }
}
BENCHMARK(BM_RazvalCarbon12At20MeV)->Arg(2)->Arg(1);

void BM_EvanucTin120At100MeV(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    kv::sptu_list.sptu.fill(0.0f);
    float u = 0.1f, a = 120, z = 50, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    kv::evanuc(u, a, z, px, py, pz, k);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_EvanucTin120At100MeV);

}  // namespace
