// Cost of one step scored by the keyword engine (a 1-D depth-dose mesh and a 100^3 dose mesh)
// and by a fixed-column MSH depth-dose detector of the same bins; the pieces of a long step
// handed over one by one or together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/geometry_blocks.hpp"
#include "media/media_tables.hpp"
#include "media/step_hook.hpp"
#include "media/straggling.hpp"
#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/run_blocks.hpp"
#include "run/workspace.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_scoring.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"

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

// The 1-D depth-dose mesh through the bridges, as the transport hands over a step: the
// preparation with its particle record and the step call with its direction turn.
void depth_dose_1d_bridges(benchmark::State& state) {
  static kv::workspace_scorer* ws = load(
      "Geometry mesh\n Name d\n X -5 5 1\n Y -5 5 1\n Z 0 10 100\n"
      "Output\n Filename dd.bdo\n Geo d\n Quantity Dose\n");
  kv::workspace_slots.score_ws = ws;
  kv::run_options.legacydet = 0;
  kv::working_particle.wp(8) = 1.0f;
  kv::step_direction.cxs(3) = 1.0;
  kv::gdatap.cx(3) = 1.0;
  kv::gdatap.nzonc = 0;
  int32_t medium = 1000, jpart = 2;  // the local density lookup is the geometry's cost
  double x = 0.013, y = -0.021, z = 0.0;
  double a = 1.0, de = 0.07, e = 100.0, len = 0.1, disp = 0.1, u = 0.0, v = 0.0, w = 1.0;
  for (auto _ : state) {
    kv::gdatap.x(1) = x, kv::gdatap.x(2) = y, kv::gdatap.x(3) = z;
    kv::kv_score_prepare_f(medium, x, y, z, jpart);
    kv::kv_score_step_f(a, de, e, len, disp, u, v, w);
    z += 0.1;
    if (z > 9.8) {
      z = 0.0;
      kv::kv_score_journal_clear();
    }
  }
  kv::kv_score_journal_clear();
  kv::workspace_slots.score_ws = nullptr;
}

// The 200 scattered pieces of a proton's step of 16 cm on the 1 mm depth-dose mesh of the
// example, handed over one call per piece (range(0) = 0) or all together (1).
void depth_dose_pieces(benchmark::State& state) {
  static kv::workspace_scorer* ws = load(
      "Geometry mesh\n Name d\n X -1 1 1\n Y -1 1 1\n Z 0 30 300\n"
      "Output\n Filename dd.bdo\n Geo d\n Quantity Dose\n");
  kv::workspace_slots.score_ws = ws;
  kv::run_options.legacydet = 0;
  kv::working_particle.wp(8) = 1.0f;
  kv::step_direction.cxs(1) = 0.0, kv::step_direction.cxs(2) = 0.0;
  kv::step_direction.cxs(3) = 1.0;
  kv::gdatap.cx(3) = 1.0;
  kv::gdatap.nzonc = 0;
  std::vector<kv::step_piece> pieces;
  uint64_t seed = 5;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  };
  double t = 150.0, d = 0.0, px = 0.0, py = 0.0;
  for (int k = 0; k < 200; ++k) {
    const double len = 0.08;
    d += len;
    px += 1e-3 * uniform(), py += 1e-3 * uniform();
    pieces.push_back({1.0, 0.7, t, len, d, {px, py, d}});
    t -= 0.7;
  }
  const bool together = state.range(0) == 1;
  int32_t medium = 1000, jpart = 2;
  for (auto _ : state) {
    double x = 0.0, y = 0.0, z = 0.0;
    kv::gdatap.x(1) = x, kv::gdatap.x(2) = y, kv::gdatap.x(3) = z;
    kv::kv_score_prepare_f(medium, x, y, z, jpart);
    if (together) {
      kv::kv_score_pieces_f(pieces.data(), static_cast<int32_t>(pieces.size()));
    } else {
      for (kv::step_piece p : pieces)
        kv::kv_score_step_f(p.n, p.de, p.t, p.len, p.d, p.p.x, p.p.y, p.p.z);
    }
    kv::kv_score_journal_clear();
  }
  kv::workspace_slots.score_ws = nullptr;
}

// The same 1 mm steps into a fixed-column MSH DOSE detector of 1 x 1 x 100 bins, from the
// step's preparation to its scoring.
void depth_dose_1d_fixed_column(benchmark::State& state) {
  auto& t = kv::detector_tables;
  t.ndet = 1;
  for (long s = 1; s <= kv::idet_slots; ++s) t.idet(s, 1) = -1;
  const double box[6] = {-5, -5, 0, 5, 5, 10};
  for (long s = 1; s <= 6; ++s) t.det(s, 1) = box[s - 1];
  t.det(7, 1) = t.det(8, 1) = t.det(9, 1) = t.det(10, 1) = 0.0;
  t.geotyp(1).fill(' ');
  t.geotyp(1)[0] = 'M', t.geotyp(1)[1] = 'S', t.geotyp(1)[2] = 'H';
  t.idet(1, 1) = 1, t.idet(2, 1) = 1, t.idet(3, 1) = 100;
  t.idet(5, 1) = kv::score_type::dose;
  t.idet(9, 1) = 1;
  t.nplace = 0;
  kv::idetmem(kv::idet_column(1), t.nplace);
  kv::detector_bins.bin.assign(static_cast<size_t>(t.nplace), 0.0);
  kv::working_particle.wp(8) = 1.0f;
  kv::step_direction.cxs(3) = 1.0;
  kv::medium_tables.rhomed(1) = 1.0f;
  kv::gdatap.nmed = 1000;  // the local density lookup is the geometry's cost, not the scorer's
  int32_t medium = 1, jpart = 2;
  double x = 0.013, y = -0.021, z = 0.0;
  double a = 1.0, de = 0.07, e = 100.0, len = 0.1, disp = 0.1, u = 0.0, v = 0.0, w = 1.0;
  kv::run_options.legacydet = 1;
  for (auto _ : state) {
    kv::kv_score_prepare_f(medium, x, y, z, jpart);
    kv::kv_score_step_f(a, de, e, len, disp, u, v, w);
    z += 0.1;
    if (z > 9.8) z = 0.0;
  }
  benchmark::DoNotOptimize(kv::detector_bins.bin.data());
  kv::run_options.legacydet = 0;
}

BENCHMARK(depth_dose_1d);
BENCHMARK(depth_dose_1d_bridges);
BENCHMARK(depth_dose_pieces)->Arg(0)->Arg(1);
BENCHMARK(depth_dose_1d_fixed_column);
BENCHMARK(dose_mesh_100_cubed);

}  // namespace
