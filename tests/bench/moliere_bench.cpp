// The polar angle of Moliere's single-precision cosines of small angles (kept arc cosines near 1)
// against the C library's, and the Moliere B of a range of b.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "media/straggling.hpp"
#include "run/random.hpp"

namespace {

constexpr int batch = 1024;

std::vector<float> uniforms() {
  kv::init_ran(4711);
  std::vector<float> v(batch);
  for (float& x : v) x = kv::grn();
  return v;
}

std::vector<float> small_angle_cosines() {
  std::vector<float> v = uniforms();
  for (float& x : v) x = std::cos(0.05f * x);
  return v;
}

template <double (*F)(float)>
void run_batch(benchmark::State& state, const std::vector<float>& xs) {
  for (auto _ : state) {
    double sum = 0.0;
    for (float x : xs) sum += F(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

double library_acos(float x) { return std::acos(double(x)); }

double kept_acos(float x) { return kv::moliere_polar_angle(x); }

void BM_moliere_polar_angle(benchmark::State& state) {
  run_batch<kept_acos>(state, small_angle_cosines());
}
BENCHMARK(BM_moliere_polar_angle);
void BM_library_acos(benchmark::State& state) {
  run_batch<library_acos>(state, small_angle_cosines());
}
BENCHMARK(BM_library_acos);

// Solving B - ln B = b, b from 2 to 22 as the pieces of a proton step give it.
void BM_moliere_expansion_b(benchmark::State& state) {
  std::vector<float> bs = uniforms();
  for (float& b : bs) b = 2.0f + 20.0f * b;
  for (auto _ : state) {
    float sum = 0.0f;
    for (float b : bs) {
      float bb = 0.0f;
      kv::moliere_expansion_b(b, bb);
      sum += bb;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_moliere_expansion_b);

}  // namespace
