// Developer probe of the reaction generator's set-up: prints the interaction scalars that the
// set-up of one reaction gives for a projectile kind, a kinetic energy and a target element.
//
//   build/release/genprobe JPART T_MEV NUCLID [A Z]
//   build/release/genprobe cascade [EVENTS]
//
// The second form runs EVENTS cascades (10^4 by default) of p+12C at 200 MeV, n+16O at 100 MeV
// and pi+ +12C at 150 MeV, checks baryon number, charge and energy of every event and prints the
// implied reaction cross section pi bmax^2 N / (N + sum ntrans).
//
// A and Z are the ion's mass number and charge for JPART 21 to 25. The run's set-up is done
// first: the generator parameters at their defaults, the isotope tables and the string model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace {

void pair(const char* name, const kv::farray<double, 2>& v) {
  std::printf("%-8s %14.7g %14.7g\n", name, v(1), v(2));
}

// One probe case: JPART, kinetic energy (MeV), target element, the media layer's value (mb).
struct probe_case {
  const char* name;
  int jpart;
  float t_mev;
  int nuclid;
  double media_mb;
};

int run_cascades(long events) {
  const probe_case cases[] = {{"p+12C 200 MeV", 1, 200.0f, 6, 210.0},
                              {"n+16O 100 MeV", 2, 100.0f, 8, 0.0},
                              {"pi+ +12C 150 MeV", 3, 150.0f, 6, 0.0}};
  int bad = 0;
  for (const auto& pc : cases) {
    auto& t = kv::secondary_particle_table;
    t.in_jpart = pc.jpart;
    t.in_t = pc.t_mev;
    t.in_nuclid = pc.nuclid;
    long nq_bad = 0, e_bad = 0, done = 0, failed = 0;
    double sum_rel = 0.0, sum_ntrans = 0.0, bmax = 0.0;
    for (long ev = 0; ev < events; ++ev) {
      kv::conorx();
      auto& is = kv::interaction_scalars;
      for (int k = 1; k <= 2; ++k)
        if (is.anucl(k) > 1.1)
          kv::ghelp(is.r0n(k), is.anucl(k), is.rnucl(k), is.c(k), is.d(k), is.tfermi0(k),
                    is.rmax(k));
      kv::memorx.pme.fill(0.0);
      kv::memorx.ime.fill(0);
      kv::idpme_block.idpme.fill(0);
      kv::qgsm_event_flags.event_abort = 0;
      int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
      kv::cascan(ntrans, static_cast<double>(0.2f), static_cast<double>(1.3f), mv, ircas, iret);
      const double rm1 = is.anucl(1) <= 1.1 ? 0.0 : is.rmax(1);
      bmax = rm1 + is.rmax(2) + 1.3 + 1.0 / (5.06 * std::sqrt((1.88 + is.t0) * is.t0));
      if (iret != 0 || kv::qgsm_event_flags.event_abort != 0) {
        ++failed;
        continue;
      }
      ++done;
      sum_ntrans += ntrans;
      const auto& m = kv::memorx;
      int bsum = 0, qsum = 0;
      double ekin = 0.0;
      for (int n = 1; n <= mv; ++n) {
        bsum += m.ime(4, n);
        qsum += m.ime(1, n);
        ekin += m.pme(8, n);
        if (m.ime(4, n) == 0) ekin += m.pme(9, n);
      }
      const double b0 = is.anucl(1) + is.anucl(2), q0 = is.znucl(1) + is.znucl(2);
      if (std::fabs(bsum + is.acas(1) + is.acas(2) - b0) > 1e-9 ||
          std::fabs(qsum + is.zcas(1) + is.zcas(2) - q0) > 1e-9)
        ++nq_bad;
      double e_in = is.t0 * (is.anucl(1) > 0.5 ? std::fmax(1.0, is.anucl(1)) : 1.0);
      if (is.anucl(1) < 0.5) e_in += is.amproj;
      double e_out = ekin;
      for (int k = 1; k <= 2; ++k) {
        if (is.acas(k) < 0.5) continue;
        const double mk = 0.94 * is.acas(k);
        double p2 = 0.0;
        for (int a = 1; a <= 3; ++a) p2 += is.pcas(a, k) * is.pcas(a, k);
        e_out += is.ucas(k) + std::sqrt(p2 + mk * mk) - mk;
      }
      const double lost =
          (is.anucl(1) > 1.1 ? is.anucl(1) - is.acas(1) : 0.0) + (is.anucl(2) - is.acas(2));
      (void)lost;
      for (int k = 1; k <= 2; ++k) {
        if (is.anucl(k) < 1.1) continue;
        e_out += is.eps(k) * ((is.anucl(k) > 1.1 ? is.anucl(k) : 0.0) - is.acas(k));
      }
      if (is.anucl(1) <= 1.1 && is.anucl(1) > 0.5) e_out -= is.eps(2) * 0.0;
      const double diff = std::fabs(e_out - e_in);
      sum_rel += diff / e_in;
      if (diff > std::fmax(0.05 * e_in, 0.010)) ++e_bad;
    }
    const double sigma = 10.0 * 3.141592653589793 * bmax * bmax * done / (done + sum_ntrans);
    std::printf(
        "%-18s events %ld failed %ld  baryon/charge faults %ld  energy outside 5%%/10 MeV %ld"
        "  mean |dE|/E %.4f  sigma_R %.1f mb",
        pc.name, done, failed, nq_bad, e_bad, done ? sum_rel / done : 0.0, sigma);
    if (pc.media_mb > 0.0) std::printf(" (media layer %.0f mb)", pc.media_mb);
    std::printf("\n");
    if (nq_bad != 0 || e_bad > done / 100 || failed != 0) bad = 1;
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cascade") == 0) {
    kv::inlevr();
    kv::initis();
    kv::initam();
    kv::init_ran(1);
    return run_cascades(argc >= 3 ? std::atol(argv[2]) : 10000);
  }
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
