// Developer probe of the reaction generator's set-up: prints the interaction scalars that the
// set-up of one reaction gives for a projectile kind, a kinetic energy and a target element.
//
//   build/release/genprobe JPART T_MEV NUCLID [A Z]
//   build/release/genprobe cascade [EVENTS]
//
// The second form runs EVENTS cascades (10^4 by default) of p+12C at 200 MeV, n+16O at 100 MeV
// and pi+ +12C at 150 MeV, checks baryon number, charge and energy of every event, prints the mean
// of each energy term and the implied reaction cross section pi bmax^2 N / (N + sum ntrans), then
// runs the cases again without Delta formation to show the share the resonances carry.
//
// A and Z are the ion's mass number and charge for JPART 21 to 25. The run's set-up is done
// first: the generator parameters at their defaults, the isotope tables and the string model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "media/cross_sections.hpp"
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

// One probe case: JPART, kinetic energy (MeV), target element.
struct probe_case {
  const char* name;
  int jpart;
  float t_mev;
  int nuclid;
};

// Energy terms of one event (GeV): what came in, and where it went.
struct energy_terms {
  double in = 0.0;       // kinetic energy of the projectile, plus a meson projectile's mass
  double kinetic = 0.0;  // kinetic energies of the memorx particles
  double masses = 0.0;   // masses of the memorx mesons, and what a resonance holds above 0.94
  double excitation = 0.0;
  double recoil = 0.0;   // kinetic energy of the residues
  double binding = 0.0;  // eps per nucleon lost by each nucleus
  double out() const { return kinetic + masses + excitation + recoil + binding; }
};

// Tally of the balance of many events, counted with and without the residue recoil. The hole
// energy T_F - T_h booked as excitation already holds the recoil of the residue (the residue's
// nucleons carry its motion), so the second figure counts that recoil once.
struct balance_tally {
  long events = 0, off = 0, off_norecoil = 0;
  double rel = 0.0, rel_norecoil = 0.0;
  energy_terms sum;
  void add(const energy_terms& e) {
    ++events;
    const double lim = std::fmax(0.05 * e.in, 0.010);
    const double d = std::fabs(e.out() - e.in), d0 = std::fabs(e.out() - e.recoil - e.in);
    rel += d / e.in;
    rel_norecoil += d0 / e.in;
    if (d > lim) ++off;
    if (d0 > lim) ++off_norecoil;
    sum.in += e.in;
    sum.kinetic += e.kinetic;
    sum.masses += e.masses;
    sum.excitation += e.excitation;
    sum.recoil += e.recoil;
    sum.binding += e.binding;
  }
  bool passes() const { return off <= events / 100 && rel <= 0.01 * events; }
};

energy_terms event_energy(int32_t mv) {
  const auto& is = kv::interaction_scalars;
  const auto& m = kv::memorx;
  energy_terms e;
  e.in = is.t0 * (is.anucl(1) > 1.1 ? is.anucl(1) : 1.0);
  if (is.anucl(1) < 0.5) e.in += is.amproj;
  for (int n = 1; n <= mv; ++n) {
    e.kinetic += m.pme(8, n);
    if (m.ime(4, n) == 0)
      e.masses += m.pme(9, n);
    else if (m.ime(4, n) == 1)
      e.masses += m.pme(9, n) - kv::nucleon_mass_c;
  }
  for (int k = 1; k <= 2; ++k) {
    if (is.anucl(k) < 1.1) continue;
    e.binding += is.eps(k) * (is.anucl(k) - is.acas(k));
    if (is.acas(k) < 0.5) continue;
    const double mk = kv::nucleon_mass_c * is.acas(k);
    double p2 = 0.0;
    for (int a = 1; a <= 3; ++a) p2 += is.pcas(a, k) * is.pcas(a, k);
    e.excitation += is.ucas(k);
    e.recoil += std::sqrt(p2 + mk * mk) - mk;
  }
  return e;
}

// Runs one case; with resonances 0 the low-energy channels form no Delta (cmode5 0 and the
// one-pion final states keep their pion), which shows how much of the balance the resonances
// carry.
bool run_case(const probe_case& pc, long events, bool resonances, bool report_sigma) {
  auto& t = kv::secondary_particle_table;
  t.in_jpart = pc.jpart;
  t.in_t = pc.t_mev;
  t.in_nuclid = pc.nuclid;
  long nq_bad = 0, failed = 0;
  double sum_ntrans = 0.0, bmax = 0.0;
  balance_tally tally;
  for (long ev = 0; ev < events; ++ev) {
    kv::conorx();
    auto& is = kv::interaction_scalars;
    if (!resonances) {
      is.cmode5 = 0;
      kv::qgsm_event_flags.mode_switch = 0;
    }
    for (int k = 1; k <= 2; ++k)
      if (is.anucl(k) > 1.1)
        kv::ghelp(is.r0n(k), is.anucl(k), is.rnucl(k), is.c(k), is.d(k), is.tfermi0(k), is.rmax(k));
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
    sum_ntrans += ntrans;
    const auto& m = kv::memorx;
    int bsum = 0, qsum = 0;
    for (int n = 1; n <= mv; ++n) {
      bsum += m.ime(4, n);
      qsum += m.ime(1, n);
    }
    const double b0 = is.anucl(1) + is.anucl(2), q0 = is.znucl(1) + is.znucl(2);
    if (std::fabs(bsum + is.acas(1) + is.acas(2) - b0) > 1e-9 ||
        std::fabs(qsum + is.zcas(1) + is.zcas(2) - q0) > 1e-9)
      ++nq_bad;
    tally.add(event_energy(mv));
  }
  const long done = tally.events;
  const auto mean = [&](double x) { return done ? 1000.0 * x / done : 0.0; };
  std::printf("%-18s%s events %ld failed %ld  baryon/charge faults %ld\n", pc.name,
              resonances ? "" : " (no Delta)", done, failed, nq_bad);
  std::printf(
      "  mean MeV: in %.2f = kinetic %.2f + masses %.2f + excitation %.2f + recoil %.2f"
      " + eps lost %.2f (out %.2f)\n",
      mean(tally.sum.in), mean(tally.sum.kinetic), mean(tally.sum.masses),
      mean(tally.sum.excitation), mean(tally.sum.recoil), mean(tally.sum.binding),
      mean(tally.sum.out()));
  std::printf(
      "  energy outside 5%%/10 MeV %ld (%.2f%%)  mean |dE|/E %.4f;"
      "  recoil counted once: %ld (%.2f%%)  mean |dE|/E %.4f\n",
      tally.off, done ? 100.0 * tally.off / done : 0.0, done ? tally.rel / done : 0.0,
      tally.off_norecoil, done ? 100.0 * tally.off_norecoil / done : 0.0,
      done ? tally.rel_norecoil / done : 0.0);
  if (report_sigma) {
    const double sigma = 10.0 * 3.141592653589793 * bmax * bmax * done / (done + sum_ntrans);
    std::printf("  sigma_R %.1f mb", sigma);
    // The media layer's inelastic cross section of the same pair, from its built-in tables.
    float sigtot = 0.0f, sigin = 0.0f;
    const int32_t jpart = pc.jpart, element = pc.nuclid;
    kv::microd(jpart, pc.t_mev, element, sigtot, sigin);
    std::printf(" (media layer %.0f mb)", double(sigin));
    std::printf("\n");
  }
  return nq_bad == 0 && failed == 0 && tally.passes();
}

int run_cascades(long events) {
  const probe_case cases[] = {{"p+12C 200 MeV", 2, 200.0f, 6},
                              {"n+16O 100 MeV", 1, 100.0f, 8},
                              {"pi+ +12C 150 MeV", 4, 150.0f, 6}};
  int bad = 0;
  for (const auto& pc : cases)
    if (!run_case(pc, events, true, true)) bad = 1;
  // The same cases once more without Delta formation, to show the term the resonances carry.
  for (const auto& pc : cases) run_case(pc, events, false, false);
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
