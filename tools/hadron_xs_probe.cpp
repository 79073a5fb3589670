// Prints the hadron cross sections of crosec (kinds 0 elastic, 1 total, 2 charge exchange,
// 3 annihilation, mb) for p p, n p, pi+ p, pi- p, K+ p, K- p and pbar p against the laboratory
// momentum of the first hadron on the second at rest, one line per pair and momentum:
//   pair plab_GeV_c elastic total cex annihilation
// Built with the tests (target hadron_xs_probe); tools/compare_hadron_xs.py compares its output
// with the measured points of ../shared/data/hadron-nucleon/.
#include <cmath>
#include <cstdio>

#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"

int main() {
  kv::setcon();
  struct pair {
    const char* name;
    int k1;
    double m1;
    int k2;
    double m2;
  };
  const pair pairs[] = {
      {"pp", 1120, 0.93828, 1120, 0.93828},    {"np", 1220, 0.93957, 1120, 0.93828},
      {"pipp", 120, 0.13957, 1120, 0.93828},   {"pimp", -120, 0.13957, 1120, 0.93828},
      {"kpp", 130, 0.49367, 1120, 0.93828},    {"kmp", -130, 0.49367, 1120, 0.93828},
      {"pbarp", -1120, 0.93828, 1120, 0.93828}};
  for (const pair& q : pairs)
    for (double lp = std::log(0.1); lp <= std::log(400.0) + 1e-9;
         lp += std::log(400.0 / 0.1) / 320) {
      const double p = std::exp(lp);
      double s[4];
      for (int kind = 0; kind <= 3; ++kind)
        kv::crosec(kind, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2, s[kind], 0);
      std::printf("%-6s %10.4f %10.4f %10.4f %10.4f %10.4f\n", q.name, p, s[0], s[1], s[2], s[3]);
    }
  return 0;
}
