// Cross sections of a mix of hadron pairs, as the cascade asks for them per candidate collision.
#include <benchmark/benchmark.h>

#include <cmath>

#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"

namespace {

// Times crosec over a fixed grid: every pair in the table, at 16 momenta and for kinds 0 to 3,
// with the second particle at rest. The results are summed so that each call contributes to a
// value the compiler must keep.
struct pair {
  int k1;
  double m1;
  int k2;
  double m2;
};
constexpr pair pairs[] = {{1120, 0.93828, 1120, 0.93828},  {1220, 0.93957, 1120, 0.93828},
                          {120, 0.13957, 1120, 0.93828},   {-120, 0.13957, 1220, 0.93957},
                          {130, 0.49367, 1120, 0.93828},   {-130, 0.49367, 1120, 0.93828},
                          {-1120, 0.93828, 1120, 0.93828}, {110, 0.13496, 1220, 0.93957},
                          {1121, 1.232, 1220, 0.93957},    {2130, 1.1156, 1120, 0.93828}};

void crosec_mix(benchmark::State& state) {
  kv::setcon();
  double momenta[16];
  for (int i = 0; i < 16; ++i) momenta[i] = 0.2 * std::pow(1.6, i);  // 0.2 .. 230 GeV/c
  double sum = 0;
  for (auto _ : state) {
    for (const pair& q : pairs)
      for (double p : momenta)
        for (int kind = 0; kind <= 3; ++kind) {
          double s;
          // The 0.1 is a transverse component, so the total momentum at the lowest point is about
          // 0.224, not 0.2.
          kv::crosec(kind, q.k1, q.k2, 0.1, 0, p, q.m1, 0, 0, 0, q.m2, s, 0);
          sum += s;
        }
    benchmark::DoNotOptimize(sum);
  }
  // One iteration makes 10 × 16 × 4 = 640 calls; these factors must follow the table, the momenta
  // and the kinds.
  state.SetItemsProcessed(state.iterations() * 10 * 16 * 4);
}
BENCHMARK(crosec_mix);

}  // namespace
