// Vavilov draws over the whole domain of the fits; and one straggled and scattered step of a 100
// MeV proton through water (Vavilov energy loss, Moliere angle), trial and real run with the
// generator state restored in between, whole or cut short by an interaction point.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../media/eloss_water.hpp"
#include "media/media_setup.hpp"
#include "media/straggling.hpp"
#include "media/vavilov_fits.hpp"
#include "run/beam_parameters.hpp"
#include "run/random.hpp"

namespace {

// vavinv at 1024 points spread over kappa 0.01 .. 10, b 0 .. 1 and u 0 .. 0.99999, in turn.
void vavilov_draw(benchmark::State& state) {
  constexpr int points = 1024;
  double kappa[points], b[points], u[points];
  for (int i = 0; i < points; ++i) {
    kappa[i] = 0.01 * std::pow(1000.0, (i % 37 + 0.5) / 37.0);
    b[i] = (i % 11 + 0.5) / 11.0;
    u[i] = 0.99999 * (i % 101 + 0.5) / 101.0;
  }
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kv::vavinv(kappa[i], b[i], u[i]));
    i = (i + 1) % points;
  }
}
BENCHMARK(vavilov_draw);

void straggled_step(benchmark::State& state) {
  elosstest::make_water();
  kv::projectile_az = {1.0f, 1.0f};
  kv::roptpr(0);
  kv::beam_parameters.deltae = 0.03f;
  kv::beam_parameters.demin = 0.025f;
  kv::beam_parameters.stragg = static_cast<int32_t>(state.range(0));
  kv::beam_parameters.mscat = static_cast<int32_t>(state.range(1));
  kv::init_ran(4711);
  kv::local_density.rhocur = 1.0f;
  kv::step_direction.cxs(3) = 1.0;
  int32_t jpart = 2, medium = 1, trial = 0, real = 1;
  double t = 100.0, s = 1.0, tcut = 0.1;
  kv::ranshi_save_area area;
  for (auto _ : state) {
    kv::prepstr(jpart, t, medium);
    kv::ranout(area);
    kv::stragl(tcut, s, trial);
    kv::muldi1();
    kv::ranin(area);
    kv::stragl(tcut, s, real);
    benchmark::DoNotOptimize(kv::muldi2());
  }
}
BENCHMARK(straggled_step)->Args({2, 2})->Args({1, 1});

// The same step when an interaction point cuts the real run at the fraction range(2)/100 of the
// trial's distance: the real run takes the trial's pieces up to there (range(3) = 1) or is run
// again after restoring the generator (0).
void interrupted_step(benchmark::State& state) {
  elosstest::make_water();
  kv::projectile_az = {1.0f, 1.0f};
  kv::roptpr(0);
  kv::beam_parameters.deltae = 0.03f;
  kv::beam_parameters.demin = 0.025f;
  kv::beam_parameters.stragg = 2;
  kv::beam_parameters.mscat = 2;
  kv::init_ran(4711);
  kv::local_density.rhocur = 1.0f;
  kv::step_direction.cxs(3) = 1.0;
  const bool reuse = state.range(1) == 1;
  int32_t jpart = 2, medium = 1, trial = 0, real = 1;
  double t = 100.0, s = 7.0, tcut = 0.1;
  const double cut = s * double(state.range(0)) / 100.0;
  kv::ranshi_save_area area;
  for (auto _ : state) {
    kv::prepstr(jpart, t, medium);
    kv::ranout(area);
    kv::stragl(tcut, s, trial);
    kv::muldi1();
    if (!reuse || !kv::stragl_reuse(tcut, cut, area)) {
      kv::ranin(area);
      kv::stragl(tcut, cut, real);
    }
    benchmark::DoNotOptimize(kv::muldi2());
  }
}
BENCHMARK(interrupted_step)->Args({50, 1})->Args({50, 0})->Args({90, 1})->Args({90, 0});

}  // namespace
