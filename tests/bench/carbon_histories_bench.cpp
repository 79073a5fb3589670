// Whole histories of 290 MeV/u carbon ions in the example's water phantom, scored on its
// depth-dose mesh, with nuclear reactions on: what a run of the example with a carbon beam costs
// per history, its set-up aside.
//
// The cost of a carbon history has a long tail: a reaction near the end of an ion's range can try
// thousands of impact parameters before one excites the target (c12_on_o16_4 and he4_on_o16_6 of
// reaction_events_bench), and a few such histories cost as much as a thousand others. Timing
// whichever histories an adaptive iteration count happens to reach would measure which of them
// those are, so the count is fixed: two iterations of 1000 histories run the first 2000 of the
// run, in the order and with the calls of a run of the example with this beam and NSTAT 2000
// (further repetitions go on with the histories after them).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../transport/phantom_run.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"

namespace {

constexpr int32_t block = 1000;  // histories per iteration

std::string example_file(const char* name) {
  std::ifstream in(std::filesystem::path(KV_SOURCE_DIR) / "examples/water_proton" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example's beam with the carbon ion in place of the proton.
const char* const carbon_beam =
    "JPART0    25\n"
    "HIPROJ    12 6\n"
    "TMAX0     290.0 0.0\n"
    "BEAMPOS   0.0 0.0 -10.0\n"
    "BEAMDIR   0.0 0.0\n"
    "BEAMSIGMA 0.0 0.0\n"
    "RNDSEED   89736501\n"
    "NSTAT     2000 0\n"
    "STRAGG    2\n"
    "MSCAT     2\n"
    "NUCRE     1\n";

void carbon_histories(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    phantom::set_up(carbon_beam, example_file("geo.dat"), -1, example_file("mat.dat"),
                    {{"detect.dat", example_file("detect.dat")}});
    ready = true;
  }
  static int32_t n = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < block; ++k) {
      ++n;
      kv::gentre(n);
      kv::kv_score_stack_f();
      kv::neutlo();
    }
    benchmark::DoNotOptimize(kv::tree(3, 3));
  }
  state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(carbon_histories)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
