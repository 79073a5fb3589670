// Grid tracers against a brute-force sampling of random segments, and the cylinder rings.
#include "geometry/grid_tracers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>

namespace {

struct grid {
  kv::mesh_tracer tracer{};
  kv::score_geometry geo{};
  grid(int type, double r0, double r1, double z0, double z1, int nr, int nz, int ny = 1,
       double y0 = 0, double y1 = 1) {
    geo.type = type;
    geo.start[0] = r0;
    geo.stop[0] = r1;
    geo.start[1] = y0;
    geo.stop[1] = y1;
    geo.start[2] = z0;
    geo.stop[2] = z1;
    geo.nbin[0] = nr;
    geo.nbin[1] = ny;
    geo.nbin[2] = nz;
    geo.uniform = 1;
    geo.tracer = &tracer;
    kv::_msh_tracer_setup(geo);
  }
  ~grid() {
    auto* t = static_cast<kv::mesh_tracer*>(std::malloc(sizeof(kv::mesh_tracer)));
    *t = tracer;
    kv::_msh_tracer_free(t);
  }
};

kv::score_step segment(double x0, double y0, double z0, double x1, double y1, double z1) {
  kv::score_step s{};
  s.x0 = x0, s.y0 = y0, s.z0 = z0, s.x1 = x1, s.y1 = y1, s.z1 = z1;
  return s;
}

TEST(GridTracers, CylinderChordThroughRingsCountsEveryRing) {
  grid g(kv::score_geo::cylinder, 0, 5, -1, 1, 5, 1);
  ASSERT_EQ(kv::kv_jacobs_cyl(g.geo, segment(-6, 2.5, 0, 6, 2.5, 0)), 1);
  std::map<uint64_t, double> len;
  for (uint64_t i = 0; i < g.tracer.npiece; ++i) len[g.tracer.ibin[i]] += 12 * g.tracer.frac[i];
  EXPECT_NEAR(len[2], 2 * std::sqrt(9 - 6.25), 1e-6);
  EXPECT_NEAR(len[3], 2 * (std::sqrt(16 - 6.25) - std::sqrt(9 - 6.25)), 1e-6);
  EXPECT_NEAR(len[4], 2 * (std::sqrt(25 - 6.25) - std::sqrt(16 - 6.25)), 1e-6);
  EXPECT_EQ(len.count(0) + len.count(1), 0u);
}

// A step of no length on a cylinder mesh (a stopping particle's last deposit) falls whole into
// the bin of its point (none in the hole); it used to step past the start by 1e-9 / 0 and
// never finish.
TEST(GridTracers, CylinderStepWithoutLengthScoresAtItsPoint) {
  grid g(kv::score_geo::cylinder, 0.5, 2.5, 0, 2, 4, 2);
  struct cse {
    double x, y, z, shift;  // point, and the step's length along x (cm)
    int32_t hit;
    uint64_t bin;
  };
  const cse cases[] = {
      {1.6, 0.0, 1.5, 0.0, 1, 2 + 4 * 1},
      {0.0, -0.7, 0.2, 0.0, 1, 0},
      {1.6, 0.0, 1.5, 1e-300, 1, 2 + 4 * 1},
      {-2.0, 1.0, 0.9, 1e-40, 1, 3 + 4 * 0},
      {0.3, 0.0, 0.5, 0.0, 0, 0},  // in the hole
  };
  for (const cse& c : cases) {
    const auto s = segment(c.x, c.y, c.z, c.x + c.shift, c.y, c.z);
    ASSERT_EQ(kv::kv_jacobs_cyl(g.geo, s), c.hit) << c.x << " " << c.y;
    if (c.hit == 0) continue;
    ASSERT_EQ(g.tracer.npiece, 1u) << c.x << " " << c.y;
    EXPECT_EQ(g.tracer.ibin[0], c.bin) << c.x << " " << c.y;
    EXPECT_EQ(g.tracer.frac[0], 1.0) << c.x << " " << c.y;
  }
}

// Both mesh tracers and the cylinder tracer, with equally spaced or listed z planes, match a
// fine sampling of random segments; so does the Jacobs mesh tracer on a depth-dose mesh whose x
// and y axes have one bin each (their walls are the box's).
TEST(GridTracers, MatchBruteForceOnRandomSegments) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.5, 3.5);
  grid mesh(kv::score_geo::mesh, 0, 2, 0, 3, 4, 3, 5, 0, 2.5);
  grid cyl(kv::score_geo::cylinder, 0.5, 2.5, 0, 2, 4, 2);
  grid depth(kv::score_geo::mesh, 0, 2, 0, 3, 1, 6, 1, 0, 2.5);
  // The same grids with listed, unequal z planes.
  double zlist[] = {0, 0.4, 1.9, 2.5, 3};
  grid mesh_listed(kv::score_geo::mesh, 0, 2, 0, 3, 4, 4, 5, 0, 2.5);
  grid cyl_listed(kv::score_geo::cylinder, 0.5, 2.5, 0, 3, 4, 4);
  for (grid* g : {&mesh_listed, &cyl_listed}) {
    g->geo.uniform = 0;
    g->geo.zplanes = zlist;
    g->geo.nzplanes = 5;
  }
  auto z_bin = [&](const grid& g, double z) -> long {
    if (g.geo.uniform)
      return static_cast<long>(std::floor((z - g.geo.start[2]) / g.tracer.binw[2]));
    if (z < zlist[0]) return -1;
    long k = 0;
    while (k < 5 && zlist[k] <= z) ++k;
    return k - 1;  // 4 above the last plane, outside the 4 slices
  };
  const int samples = 20000;
  for (int n = 0; n < 40; ++n) {
    const auto s = segment(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng));
    for (int which = 0; which < 6; ++which) {
      grid* grids[6] = {&mesh, &mesh, &cyl, &mesh_listed, &cyl_listed, &depth};
      grid& g = *grids[which];
      const bool cylinder = which == 2 || which == 4;
      const int32_t hit = which == 1 ? kv::kv_siddon_msh(g.geo, s)
                          : cylinder ? kv::kv_jacobs_cyl(g.geo, s)
                                     : kv::kv_jacobs_msh(g.geo, s);
      std::map<uint64_t, double> got, want;
      if (hit)
        for (uint64_t i = 0; i < g.tracer.npiece; ++i) got[g.tracer.ibin[i]] += g.tracer.frac[i];
      for (int k = 0; k < samples; ++k) {
        const double a = (k + 0.5) / samples;
        const double p[3] = {s.x0 + a * (s.x1 - s.x0), s.y0 + a * (s.y1 - s.y0),
                             s.z0 + a * (s.z1 - s.z0)};
        long idx[3];
        const int32_t* nb = g.geo.nbin;
        if (cylinder) {
          idx[0] = static_cast<long>(std::floor((std::hypot(p[0], p[1]) - 0.5) / 0.5));
          idx[2] = z_bin(g, p[2]);
          if (idx[0] < 0 || idx[0] >= 4 || idx[2] < 0 || idx[2] >= nb[2]) continue;
          want[idx[0] + 4 * idx[2]] += 1.0 / samples;
          continue;
        }
        bool in = true;
        for (int ax = 0; ax < 3; ++ax) {
          idx[ax] =
              ax == 2
                  ? z_bin(g, p[2])
                  : static_cast<long>(std::floor((p[ax] - g.geo.start[ax]) / g.tracer.binw[ax]));
          in = in && idx[ax] >= 0 && idx[ax] < nb[ax];
        }
        if (in) want[idx[0] + nb[0] * (idx[1] + nb[1] * idx[2])] += 1.0 / samples;
      }
      for (const auto& [bin, f] : want)
        EXPECT_NEAR(got[bin], f, 3.0 / samples) << which << " " << bin;
      for (const auto& [bin, f] : got)
        EXPECT_NEAR(want[bin], f, 3.0 / samples) << which << " " << bin;
    }
  }
}

// Every tracer's pieces, to the bit, on segments that start on walls, run along planes, are
// shorter than the smallest step or lie outside, as well as random ones: bins, fractions and
// results hashed per grid. The hashes are the tracers' own output (before their clip and first
// bin were decided by comparisons instead of divisions): a regression guard that scored
// quantities stay byte-identical.
TEST(GridTracers, SamePiecesToTheBit) {
  grid depth(kv::score_geo::mesh, -1, 1, 0, 30, 1, 300, 1, -1, 1);
  grid mesh(kv::score_geo::mesh, 0, 2, 0, 3, 4, 3, 5, 0, 2.5);
  grid cyl(kv::score_geo::cylinder, 0.5, 2.5, 0, 2, 4, 2);
  grid signed_zero(kv::score_geo::mesh, -0.0, 1, -0.0, 2, 1, 4, 1, -0.0, 1);
  double zlist[] = {0, 0.4, 1.9, 2.5, 3};
  grid listed(kv::score_geo::mesh, 0, 2, 0, 3, 4, 4, 5, 0, 2.5);
  listed.geo.uniform = 0;
  listed.geo.zplanes = zlist;
  listed.geo.nzplanes = 5;
  struct cse {
    grid* g;
    int kind;  // 0 Jacobs mesh, 1 Siddon mesh, 2 cylinder
    uint64_t hash;
  };
  const cse cases[] = {
      {&depth, 0, 0x6c723d28877536a1ull},       {&mesh, 0, 0xb0fe30ad781c7c8cull},
      {&mesh, 1, 0x95b402bb878eabb7ull},        {&cyl, 2, 0xd524f97c19e05406ull},
      {&signed_zero, 0, 0xad18c0fed8596009ull}, {&listed, 0, 0x088ba5ee0ad6c10dull},
  };
  // Coordinates on a lattice of 1/8 (walls and planes are hit exactly), scaled down now and then
  // to steps below the tracers' smallest delta.
  std::mt19937 rng(11);
  auto coord = [&] { return (static_cast<int>(rng() % 57) - 16) / 8.0; };
  for (const cse& c : cases) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t w) {
      for (int s = 0; s < 8; ++s) {
        h ^= (w >> (8 * s)) & 255u;
        h *= 1099511628211ull;
      }
    };
    for (int n = 0; n < 4000; ++n) {
      double p[6];
      for (double& v : p) v = coord();
      if (n % 5 == 1) p[3] = p[0], p[4] = p[1];  // along z
      if (n % 7 == 2) p[5] = p[2];               // across z
      if (n % 11 == 3)
        for (int a = 0; a < 3; ++a) p[3 + a] = p[a] + (p[3 + a] - p[a]) * 1e-10;
      if (n % 13 == 4)
        for (int a = 0; a < 3; ++a) p[3 + a] = p[a] + (p[3 + a] - p[a]) / 64.0;
      const auto s = segment(p[0], p[1], p[2], p[3], p[4], p[5]);
      kv::score_geometry& geo = c.g->geo;
      const int32_t hit = c.kind == 0   ? kv::kv_jacobs_msh(geo, s)
                          : c.kind == 1 ? kv::kv_siddon_msh(geo, s)
                                        : kv::kv_jacobs_cyl(geo, s);
      mix(static_cast<uint64_t>(hit));
      mix(c.g->tracer.npiece);
      for (uint64_t i = 0; i < c.g->tracer.npiece; ++i) {
        mix(c.g->tracer.ibin[i]);
        mix(std::bit_cast<uint64_t>(c.g->tracer.frac[i]));
      }
    }
    EXPECT_EQ(h, c.hash) << "case " << (&c - cases);
  }
}

}  // namespace
