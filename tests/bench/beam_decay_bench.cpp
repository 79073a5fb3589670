// Cost of sampling one primary (Gaussian spot and divergence along a tilted beam) and of one
// decay (a positive kaon at rest and in flight).
#include <benchmark/benchmark.h>

#include <cmath>

#include "run/particles.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "run/vector_math.hpp"
#include "run/workspace.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/beam/beam_setup.hpp"
#include "transport/capacities.hpp"
#include "transport/decay/decays.hpp"
#include "transport/particle_tree.hpp"

namespace {

// Both benchmarks do their set-up before the loop, so only the sampling or decay call is timed. A
// fixed seed gives each run the same starting point in the random sequence. The first samples from
// a workspace it owns, the second works on the global particle tree.
void BM_SamplePrimary(benchmark::State& state) {
  kv::kv_workspace ws{};
  kv::kv_beam_workspace_init(ws);
  kv::beam_spot& s = *ws.beam->beam_spot0;
  kv::kv_particle_init(2, 0, 0, *s.particle);
  s.t = 150.0;
  s.dt = 1.5;
  s.shape = kv::shape_gaussian;
  s.size[0] = s.size[1] = 0.5;
  s.divergence[0] = s.divergence[1] = 0.003;
  s.divergence_on = 1;
  s.theta = 0.3;
  const double angles[3] = {std::cos(s.theta), 0.0, 1.0};
  double dir[3];
  kv::_angles_to_dir(angles, dir);
  const double origin[3] = {0.0, 0.0, 0.0};
  kv::kv_mat4_from_pos_dir(origin, dir, s.transform);
  kv::init_ran(12345);
  kv::particle_state p;
  kv::beam_spot spot;
  for (auto _ : state) {
    kv::_beam_sample_primary(*ws.beam, p, spot);
    benchmark::DoNotOptimize(p.x);
  }
  kv::kv_beam_workspace_free(ws.beam);
}
BENCHMARK(BM_SamplePrimary);

void BM_KaonDecay(benchmark::State& state) {
  kv::dimar();
  kv::init_ran(12345);
  kv::tree_control.line2 = 3;
  kv::itree(1, 4) = 9;
  // The argument picks this code and also fills entry 7: 0 gives 6 for the kaon at rest, 500 gives
  // 5 for the one in flight.
  kv::itree(7, 4) = state.range(0) > 0 ? 5 : 6;
  // Entries 4 and 5 have squares adding up to 1 (0.36 + 0.64), like the sine and cosine of one
  // angle; with entry 6 the three are not a unit vector.
  kv::tree(4, 4) = 0.6f;
  kv::tree(5, 4) = 0.8f;
  kv::tree(6, 4) = 0.6f;
  kv::tree(7, 4) = static_cast<float>(state.range(0));
  for (auto _ : state) {
    kv::decay1();
    benchmark::DoNotOptimize(kv::secondary_particle_table.spt(4, 1));
  }
}
BENCHMARK(BM_KaonDecay)->Arg(0)->Arg(500);

}  // namespace
