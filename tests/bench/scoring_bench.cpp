// Cost of one step scored by the keyword engine: a 1-D depth-dose mesh and a 100^3 dose mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/scoring_engine.hpp"

namespace {

kv::workspace_scorer* load(const std::string& text) {
  char dir[] = "/tmp/kvbenchXXXXXX";
  if (!mkdtemp(dir)) std::abort();
  kv::paths p;
  p.workdir = std::string(dir) + "/";
  p.detect = p.workdir + "detect.dat";
  std::FILE* f = std::fopen(p.detect.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  kv::options o;
  kv::workspace_scorer* ws = nullptr;
  kv::kv_message_set_level(0);
  kv::kv_score_workspace_init(ws);
  kv::kv_score_setup(p, o, *ws);
  kv::kv_score_setup_finalize(*ws);
  std::remove(p.detect.c_str());
  return ws;
}

// A 1 mm step of a proton along z, at a depth that moves through the mesh.
void run_steps(benchmark::State& state, kv::workspace_scorer& ws) {
  kv::particle_record p{};
  kv::kv_particle_init(2, 0, 0, p);
  p.weight = 1.0;
  kv::score_step s{};
  s.cz = 1.0, s.length = 0.1, s.e0 = 100.0, s.de = 0.07, s.e1 = 99.93, s.rho = 1.0;
  s.medium = 1, s.zone = 1, s.csys = 1;
  double z = 0.0;
  for (auto _ : state) {
    s.x0 = s.x1 = 0.013;
    s.y0 = s.y1 = -0.021;
    s.z0 = z, s.z1 = z + 0.1;
    benchmark::DoNotOptimize(kv::map_geo_step(ws, s, p));
    z += 0.1;
    if (z > 9.8) {
      z = 0.0;
      kv::kv_score_journal_clear();  // one history ends
    }
  }
  kv::kv_score_journal_clear();
}

void depth_dose_1d(benchmark::State& state) {
  static kv::workspace_scorer* ws = load(
      "Geometry mesh\n Name d\n X -5 5 1\n Y -5 5 1\n Z 0 10 100\n"
      "Output\n Filename dd.bdo\n Geo d\n Quantity Dose\n");
  run_steps(state, *ws);
}

void dose_mesh_100_cubed(benchmark::State& state) {
  static kv::workspace_scorer* ws = load(
      "Geometry mesh\n Name d\n X -5 5 100\n Y -5 5 100\n Z 0 10 100\n"
      "Output\n Filename d3.bdo\n Geo d\n Quantity Dose\n");
  run_steps(state, *ws);
}

BENCHMARK(depth_dose_1d);
BENCHMARK(dose_mesh_100_cubed);

}  // namespace
