// Timing of the string model: one proton-proton collision at 200 GeV/c through the driver, and
// the fragmentation of one 20 GeV u-ud string alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/string_fragmentation.hpp"
#include "run/random.hpp"

namespace {

using namespace kv;

// Runs at each entry of a benchmark function, which the library may call several times to settle
// its iteration count. The fixed seed gives each of these calls the same random sequence.
void set_up() {
  setcon();
  setdky(0);
  init_ran(5);
  qgsm_settings.cm_output = 1;
  qgsm_run_mode.run_mode = 1;
  cascade_pair_tables.elastic_switch = 0;
}

void BM_pp_200(benchmark::State& state) {
  set_up();
  const double m = amassf(1120), p = 200.0;
  double tot, el, an;
  // The first argument selects the cross section. All three are computed once, ahead of the loop,
  // because beam and target stay the same; note that collhh takes them in the order tot, an, el.
  crosec(1, 1120, 1120, 0.0, 0.0, p, m, 0.0, 0.0, 0.0, m, tot, 0);
  crosec(0, 1120, 1120, 0.0, 0.0, p, m, 0.0, 0.0, 0.0, m, el, 0);
  crosec(3, 1120, 1120, 0.0, 0.0, p, m, 0.0, 0.0, 0.0, m, an, 0);
  for (auto _ : state) {
    collhh(1120, m, 0.0, 0.0, p, 1120, m, 0.0, 0.0, 0.0, tot, an, el);
    benchmark::DoNotOptimize(pptcl_block.nptcl);
  }
}
BENCHMARK(BM_pp_200);

void BM_string_20GeV(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    // Puts the count back to 0 so that each iteration starts from an empty product list.
    pptcl_block.nptcl = 0;
    string(1, 1200, 20.0);
    benchmark::DoNotOptimize(pptcl_block.nptcl);
  }
}
BENCHMARK(BM_string_20GeV);

}  // namespace
