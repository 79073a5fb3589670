// Cost of the random-number draws of the step loop and of a state save and restore.
#include <benchmark/benchmark.h>

#include "run/random.hpp"

namespace {

void BM_Grn(benchmark::State& state) {
  kv::init_ran(12345);
  for (auto _ : state) benchmark::DoNotOptimize(kv::grn());
}
BENCHMARK(BM_Grn);

void BM_Ranshi512(benchmark::State& state) {
  kv::init_ran(12345);
  float v[512];
  for (auto _ : state) {
    kv::ranshi(512, v);
    benchmark::DoNotOptimize(v[511]);
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Ranshi512);

void BM_SaveRestore(benchmark::State& state) {
  kv::init_ran(12345);
  kv::ranshi_save_area area;
  for (auto _ : state) {
    kv::ranout(area);
    kv::ranin(area);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SaveRestore);

}  // namespace
