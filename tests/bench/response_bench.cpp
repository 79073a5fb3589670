// The microdosimetry model, the heaviest response model of the step rules, alone and as a
// dose-mean lineal-energy page fills along an ion track.
#include <benchmark/benchmark.h>

#include <vector>

#include "scoring/response/response_models.hpp"

namespace {

// One call: four bicubic interpolations and the two ionisation sums.
void BM_moca(benchmark::State& state) {
  const uint32_t z = uint32_t(state.range(0));
  const double d = double(state.range(1));
  kv::moca_record r;
  double e = 0.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kv::kv_moca(z, r, e, d));
    benchmark::DoNotOptimize(r.yD);
    e = e < 19.0 ? e * 1.01 : 0.3;
  }
}
BENCHMARK(BM_moca)->Args({1, 10})->Args({1, 500})->Args({6, 500})->Args({8, 1000});

// A moca_yd page of 1000 depth bins: a carbon ion slowing from 20 to 0.3 MeV per nucleon,
// one step per bin, each adding 10 yD dE with weight dE.
void BM_moca_yd_page(benchmark::State& state) {
  constexpr int bins = 1000;
  std::vector<double> sum(bins), weight(bins);
  kv::moca_record r;
  for (auto _ : state) {
    double e = 20.0;
    for (int b = 0; b < bins; ++b) {
      const double de = 12.0 * (e - 0.3) / (bins - b);
      kv::kv_moca(6, r, e, 500.0);
      sum[b] += 10.0 * r.yD * de;
      weight[b] += de;
      e -= de / 12.0;
    }
    benchmark::DoNotOptimize(sum.data());
  }
  state.SetItemsProcessed(state.iterations() * bins);
}
BENCHMARK(BM_moca_yd_page);

}  // namespace
