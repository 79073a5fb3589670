// Developer probe of the reaction generator's set-up: prints the interaction scalars that the
// set-up of one reaction gives for a projectile kind, a kinetic energy and a target element.
//
//   build/release/genprobe JPART T_MEV NUCLID [A Z]
//
// A and Z are the ion's mass number and charge for JPART 21 to 25. The run's set-up is done
// first: the generator parameters at their defaults, the isotope tables and the string model.
#include <cstdio>
#include <cstdlib>

#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/interaction_scalars.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace {

void pair(const char* name, const kv::farray<double, 2>& v) {
  std::printf("%-8s %14.7g %14.7g\n", name, v(1), v(2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: %s JPART T_MEV NUCLID [A Z]\n", argv[0]);
    return 64;
  }
  kv::inlevr();
  kv::initis();
  kv::initam();
  auto& t = kv::secondary_particle_table;
  t.in_jpart = std::atoi(argv[1]);
  t.in_t = static_cast<float>(std::atof(argv[2]));
  t.in_nuclid = std::atoi(argv[3]);
  if (argc == 6) {
    kv::projectile_az.aproj = static_cast<float>(std::atof(argv[4]));
    kv::projectile_az.zproj = static_cast<float>(std::atof(argv[5]));
  }
  kv::conorx();
  const auto& is = kv::interaction_scalars;
  std::printf("%-8s %14s %14s\n", "", "projectile", "target");
  pair("anucl", is.anucl);
  pair("znucl", is.znucl);
  pair("eps", is.eps);
  pair("c", is.c);
  pair("d", is.d);
  pair("r0n", is.r0n);
  pair("rmax", is.rmax);
  std::printf("t0 %.7g GeV  vpi %.7g GeV  strproj %g  amproj %.7g GeV\n", is.t0, is.vpi, is.strproj,
              is.amproj);
  std::printf("cmode1..5 %d %d %d %d %d  iframe %d  rscale %g  irxyz %d\n", is.cmode1, is.cmode2,
              is.cmode3, is.cmode4, is.cmode5, is.iframe, is.rscale, is.irxyz);
  return 0;
}
