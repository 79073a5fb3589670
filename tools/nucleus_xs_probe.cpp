// Prints the media layer's total and inelastic cross sections (microd, mb) for the queries on
// standard input, one per line:
//   JPART T_MEV NUCLID [A Z]
// (T the whole projectile's kinetic energy; A and Z the ion of JPART 25), answering each with
//   JPART T_MEV NUCLID sigma_tot sigma_inel
// Built with the tests (target nucleus_xs_probe); tools/compare_nucleus_xs.py writes the queries
// and compares the answers with ../shared/data/hadron-nucleus-reaction/.
#include <cstdio>

#include "media/cross_sections.hpp"
#include "media/media_setup.hpp"
#include "run/beam_parameters.hpp"
#include "transport/generator_parameters.hpp"

int main() {
  kv::inlevr();
  kv::beam_parameters.apcorr = 0;
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    int jpart = 0, id = 0;
    float t = 0, a = 12, z = 6;
    const int n = std::sscanf(line, "%d %f %d %f %f", &jpart, &t, &id, &a, &z);
    if (n != 3 && n != 5) {
      std::fprintf(stderr, "nucleus_xs_probe: cannot read query '%s'\n", line);
      return 65;
    }
    kv::projectile_az = {a, z};
    float st = 0, si = 0;
    kv::microd(jpart, t, id, st, si);
    std::printf("%d %.6g %d %.6g %.6g\n", jpart, t, id, st, si);
  }
  return 0;
}
