// Elementary collisions of the cascade through collhh, in the generator's settings.
#include <benchmark/benchmark.h>

#include <cmath>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/random.hpp"

namespace {

// Sets the generator's global switches, computes the pair's cross sections once, then times collhh
// alone on a projectile along z and a target at rest. The two benchmarks differ only in particle
// codes and momentum.
void collisions(benchmark::State& state, int k1, int k2, double plab) {
  kv::setcon();
  kv::setdky(0);
  kv::init_ran(12345);
  // Widening the float keeps its single-precision value, about 4.4000001, which a plain double 4.4
  // would not give.
  kv::qgsm_settings.e_switch = static_cast<double>(4.4f);
  kv::qgsm_settings.cm_output = 0;
  kv::qgsm_run_mode.run_mode = 1;
  kv::qgsm_event_flags.mode_switch = 1;
  kv::cascade_pair_tables.elastic_switch = 1;
  const double m1 = kv::amassf(k1), m2 = kv::amassf(k2);
  double st, sa, se;
  // Kinds 1, 3 and 0 fill st, sa and se, which collhh takes as inputs.
  kv::crosec(1, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, st, 0);
  kv::crosec(3, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, sa, 0);
  kv::crosec(0, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, se, 0);
  long products = 0;
  for (auto _ : state) {
    kv::collhh(k1, m1, 0.0, 0.0, plab, k2, m2, 0.0, 0.0, 0.0, st, sa, se);
    products += kv::pptcl_block.nptcl;
  }
  benchmark::DoNotOptimize(products);
  state.SetItemsProcessed(state.iterations());
}

// Proton on proton at 1.5 GeV/c; pi+ on proton at the Delta(1232) peak (sqrt(s) = 1.23 GeV).
void pp_1_5(benchmark::State& state) { collisions(state, 1120, 1120, 1.5); }
void piplus_p_delta_peak(benchmark::State& state) {
  const double w2 = static_cast<double>(1.5129f), m1 = kv::amassf(120), m2 = kv::amassf(1120);
  // Projectile energy for a target at rest, from s = m1² + m2² + 2·e1·m2. With masses 0.13957 and
  // 0.93828 GeV, e1 is about 0.327 GeV and the momentum about 0.295 GeV/c.
  const double e1 = (w2 - m1 * m1 - m2 * m2) / (2.0 * m2);
  collisions(state, 120, 1120, std::sqrt(e1 * e1 - m1 * m1));
}
BENCHMARK(pp_1_5);
BENCHMARK(piplus_p_delta_peak);

}  // namespace
