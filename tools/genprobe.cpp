// Developer probe of the reaction generator's set-up: prints the interaction scalars that the
// set-up of one reaction gives for a projectile kind, a kinetic energy and a target element.
//
//   build/release/genprobe JPART T_MEV NUCLID [A Z]
//   build/release/genprobe cascade [EVENTS]
//   build/release/genprobe reaction [EVENTS]
//
// The second form runs EVENTS cascades (10^4 by default) of p+12C at 200 MeV, n+16O at 100 MeV,
// pi+ and pi- +12C at 150 MeV and p+208Pb at 200 MeV, checks baryon number, charge and energy of
// every event, prints the mean of each energy term and the implied reaction cross section pi bmax^2
// N / (N + sum ntrans), then runs the cases again without Delta formation to show the share the
// resonances carry.
//
// The third form runs EVENTS whole reactions (genorx with de-excitation; 10^4 by default) of
// p+1H at 1 and 10 GeV, p+12C at 1 GeV and 12C+16O at 400 MeV/u. Per event it compares the
// baryon number and charge of spt plus the residues of snu with the initial ones; what the
// mapping of the generator's codes to transport kinds drops (hyperons that leave as nucleons,
// dropped resonances and K short/long, unknown fragments) is counted from the codes themselves,
// and an event passes when the difference is exactly that. On hydrogen it also checks energy and
// momentum within 10 MeV. It counts the GENORX DIAGNOSTIC lines of the log and the share of
// string collisions whose conservation flag was raised.
//
// A and Z are the ion's mass number and charge for JPART 21 to 25. The run's set-up is done
// first: the generator parameters at their defaults, the isotope tables and the string model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "media/cross_sections.hpp"
#include "reaction/cascade.hpp"
#include "reaction/event_products.hpp"
#include "reaction/generator_entry.hpp"
#include "reaction/hadron_table.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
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
  double a_target = 0.0;  // a fixed target isotope (nuclid its charge), else the element's mix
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

// Tally of the balance of many events.
struct balance_tally {
  long events = 0, off = 0, off10 = 0;
  double rel = 0.0;
  energy_terms sum;
  void add(const energy_terms& e) {
    ++events;
    const double lim = std::fmax(0.05 * e.in, 0.010);
    const double d = std::fabs(e.out() - e.in);
    rel += d / e.in;
    if (d > lim) ++off;
    if (d > 0.010) ++off10;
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
    if (pc.a_target > 0.0) {
      is.anucl(2) = pc.a_target;
      is.znucl(2) = pc.nuclid;
    }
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
      "  energy outside 5%%/10 MeV %ld (%.2f%%)  outside 10 MeV %ld (%.2f%%)  mean |dE|/E %.4f\n",
      tally.off, done ? 100.0 * tally.off / done : 0.0, tally.off10,
      done ? 100.0 * tally.off10 / done : 0.0, done ? tally.rel / done : 0.0);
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
                              {"pi+ +12C 150 MeV", 4, 150.0f, 6},
                              {"pi- +12C 150 MeV", 3, 150.0f, 6},
                              {"p+208Pb 200 MeV", 2, 200.0f, 82, 208.0}};
  int bad = 0;
  for (const auto& pc : cases)
    if (!run_case(pc, events, true, true)) bad = 1;
  // The same cases once more without Delta formation, to show the term the resonances carry.
  for (const auto& pc : cases) run_case(pc, events, false, false);
  return bad;
}

// --- Whole reactions ------------------------------------------------------------------------

// Charge, baryon number and mass (MeV) of each transport kind 1..24, the charges and baryon
// numbers taken from the identity codes that map to each kind one to one.
struct kind_numbers {
  int q[25] = {}, b[25] = {};
  double m[25] = {};
  double mgen[25] = {};  // MeV, the generator's rounded masses, which its kinetic energies use
};

kind_numbers transport_kinds() {
  kind_numbers k;
  const int q[11] = {0, 1, -1, 1, 0, 0, -1, -1, 1, 0, 0};
  const int b[11] = {1, 1, 0, 0, 0, -1, -1, 0, 0, 0, 0};
  const double m[11] = {939.565, 938.272, 139.570, 139.570, 134.977, 938.272,
                        938.272, 493.677, 493.677, 497.611, 497.611};
  for (int j = 1; j <= 11; ++j) {
    k.q[j] = q[j - 1];
    k.b[j] = b[j - 1];
    k.m[j] = m[j - 1];
  }
  // Photon and leptons: their codes carry their charge.
  for (int row = 57; row <= kv::hadron_kinds; ++row) {
    int32_t jp = 0;
    const int32_t code = kv::identp[row - 1];
    kv::idpjpr(code, jp, 100.0f);
    if (jp >= 12 && jp <= 20) k.q[jp] = static_cast<int>(std::lround(kv::charge(code)));
  }
  // Electron, muon and neutrino masses (MeV) by charge: 0.511, 105.66, 0.
  for (int jp = 12; jp <= 20; ++jp) k.m[jp] = 0.0;
  for (int jp = 1; jp <= 24; ++jp) {
    float code = 0, mass = 0;
    kv::spt_kind(jp, code, mass);
    k.mgen[jp] = jp >= 12 && jp <= 20 ? 0.0 : mass;
  }
  const int az[4][2] = {{2, 1}, {3, 1}, {3, 2}, {4, 2}};
  const double mf[4] = {1875.613, 2808.921, 2808.391, 3727.379};
  for (int f = 0; f < 4; ++f) {
    k.b[21 + f] = az[f][0];
    k.q[21 + f] = az[f][1];
    k.m[21 + f] = mf[f];
  }
  return k;
}

struct loss {
  int b = 0, q = 0;
};

// The cascade as genorx runs it, keeping the count of its memorx entries (entries past it may
// hold what an earlier event or an absorbed particle left).
int32_t last_mv = 0;
void counted_cascade(int32_t& ntrans, const double& rcore, const double& bext, int32_t& mv,
                     int32_t& ircas, int32_t& iret) {
  kv::cascan(ntrans, rcore, bext, mv, ircas, iret);
  last_mv = mv;
}

// What the mapping to transport kinds drops from one code (baryon number, charge).
loss code_loss(int32_t code, const kind_numbers& k) {
  int32_t jp = 0;
  kv::idpjpr(code, jp, 100.0f);
  const int q = static_cast<int>(std::lround(kv::charge(code))), b = kv::ib(code);
  return {b - (jp >= 1 && jp <= 24 ? k.b[jp] : 0), q - (jp >= 1 && jp <= 24 ? k.q[jp] : 0)};
}

struct reaction_case {
  const char* name;
  int jpart;
  float t_mev;  // MeV, or MeV per nucleon for an ion
  int nuclid;
  float a, z;  // the ion's A and Z
  bool hydrogen;
};

long count_lines(const char* file, const char* text) {
  std::ifstream in(file);
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

bool run_reactions(const reaction_case& rc, long events, const kind_numbers& k) {
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  t.in_dir(1) = 1.0f;
  t.in_dir(2) = 0.0f;
  t.in_dir(3) = 1.0f;
  t.in_jpart = rc.jpart;
  t.in_t = rc.t_mev;
  t.in_nuclid = rc.nuclid;
  kv::projectile_az.aproj = rc.a;
  kv::projectile_az.zproj = rc.z;
  long bad = 0, lossy = 0, failed = 0, off_p = 0;
  long targets_h2 = 0;
  double worst = 0.0, worst_spt = 0.0;
  for (long ev = 0; ev < events; ++ev) {
    kv::qgsm_event_flags.event_abort = 0;
    kv::cascade_work.conservation_failed = 0;
    int32_t iret = 0;
    last_mv = 0;
    kv::genorx(iret);
    if (iret != 0) {
      ++failed;
      continue;
    }
    const auto& is = kv::interaction_scalars;
    if (rc.hydrogen && is.anucl(2) > 1.5) ++targets_h2;
    // Initial baryon number and charge.
    int b0, q0;
    if (rc.jpart >= 21) {
      b0 = static_cast<int>(rc.a > 0 ? rc.a : k.b[rc.jpart]);
      q0 = static_cast<int>(rc.a > 0 ? rc.z : k.q[rc.jpart]);
    } else {
      b0 = k.b[rc.jpart];
      q0 = k.q[rc.jpart];
    }
    b0 += static_cast<int>(std::lround(is.anucl(2)));
    q0 += static_cast<int>(std::lround(is.znucl(2)));
    int b = 0, q = 0;
    double e = 0, px = 0, py = 0, pz = 0;
    for (int32_t j = 1; j <= t.nspt2 && t.spt(6, j) != 0.0f; ++j) {
      const int jp = static_cast<int>(t.spt(5, j));
      if (jp < 1 || jp > 24) continue;
      b += k.b[jp];
      q += k.q[jp];
      const double m = k.m[jp], tk = t.spt(4, j);
      const double p = std::sqrt(tk * (tk + 2.0 * m));
      const double ct = t.spt(1, j), st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
      e += tk + m;
      px += p * st * t.spt(3, j);
      py += p * st * t.spt(2, j);
      pz += p * ct;
    }
    for (int32_t j = 2; j <= t.nsnu2 && t.snu(4, j) > 0.0f; ++j) {
      b += static_cast<int>(std::lround(t.snu(1, j)));
      q += static_cast<int>(std::lround(t.snu(2, j)));
    }
    // The mapping losses, from the codes before the mapping.
    loss l;
    if (rc.hydrogen) {
      const auto& pl = kv::pptcl_block;
      for (int i = 1; i <= pl.nptcl; ++i) {
        if (pl.idcay(i) != 0) continue;
        const loss c = code_loss(pl.ident(i), k);
        l.b += c.b;
        l.q += c.q;
      }
    } else {
      for (int e2 = 1; e2 <= last_mv; ++e2) {
        const int32_t idp = kv::idpme_block.idpme(e2);
        if (idp != 0) {
          const loss c = code_loss(idp, k);
          l.b += c.b;
          l.q += c.q;
        }
      }
    }
    if (l.b != 0 || l.q != 0) ++lossy;
    if (b + l.b != b0 || q + l.q != q0) {
      ++bad;
      if (std::getenv("GENPROBE_VERBOSE") != nullptr) {
        std::printf("  event %ld: B %d + %d vs %d, Q %d + %d vs %d; codes", ev, b, l.b, b0, q, l.q,
                    q0);
        for (int e2 = 1; e2 <= last_mv; ++e2) std::printf(" %d", kv::idpme_block.idpme(e2));
        std::printf("\n");
      }
    }
    if (rc.hydrogen) {
      // The decayed list of the collision, in the laboratory, against the projectile (mass 0.94
      // GeV as the hadron-nucleon path gives it) and the target proton at rest.
      const auto& pl = kv::pptcl_block;
      double le = 0.0, lp[3] = {0, 0, 0};
      for (int i = 1; i <= pl.nptcl; ++i) {
        if (pl.idcay(i) != 0) continue;
        le += pl.pptcl(4, i);
        for (int a = 0; a < 3; ++a) lp[a] += pl.pptcl(a + 1, i);
      }
      const double mn = static_cast<double>(0.94f), tg = rc.t_mev / 1000.0;
      const double p0 = std::sqrt(tg * (tg + 2.0 * mn)), e0 = tg + 2.0 * mn;
      const double d = std::fmax(std::fabs(le - e0), std::sqrt(lp[0] * lp[0] + lp[1] * lp[1] +
                                                               (lp[2] - p0) * (lp[2] - p0)));
      worst = std::fmax(worst, d);
      if (d > 0.01) ++off_p;
      // The same balance from spt, where each kind takes the transport's mass: a pi0 made with
      // the generator's 0.14 GeV leaves about 5 MeV short.
      const double sp0 = std::sqrt(rc.t_mev * (rc.t_mev + 2.0 * k.m[rc.jpart]));
      const double se0 = rc.t_mev + k.m[rc.jpart] + k.m[2];
      const double sd =
          std::fmax(std::fabs(e - se0), std::sqrt(px * px + py * py + (pz - sp0) * (pz - sp0)));
      worst_spt = std::fmax(worst_spt, sd);
    }
  }
  std::printf("%-22s events %ld failed %ld  with mapping losses %ld  baryon/charge faults %ld",
              rc.name, events, failed, lossy, bad);
  if (rc.hydrogen)
    std::printf(
        "\n    list E/p off by > 10 MeV %ld (worst %.3f MeV); spt with transport masses"
        " worst %.2f MeV; on 2H %ld",
        off_p, 1000.0 * worst, worst_spt, targets_h2);
  std::printf("\n");
  return bad == 0 && failed == 0 && off_p == 0;
}

int run_whole_reactions(long events) {
  const char* log = "genprobe_reaction.log";
  kv::kv_setup_logger(log, 1);
  kv::debug_switches.genprint = 0;
  kv::generator_stages = kv::generator_stages_block{};
  kv::generator_stages.cascade = counted_cascade;
  const kind_numbers k = transport_kinds();
  const reaction_case cases[] = {{"p+1H 1 GeV", 2, 1000.0f, 1, 0, 0, true},
                                 {"p+1H 10 GeV", 2, 10000.0f, 1, 0, 0, true},
                                 {"p+12C 1 GeV", 2, 1000.0f, 6, 0, 0, false},
                                 {"12C+16O 400 MeV/u", 25, 400.0f, 8, 12, 6, false}};
  int bad = 0;
  for (const auto& rc : cases)
    if (!run_reactions(rc, events, k)) bad = 1;
  kv::kv_close_logger();
  const long diag = count_lines(log, "GENORX DIAGNOSTIC");
  std::printf("GENORX DIAGNOSTIC lines in %s: %ld\n", log, diag);
  const auto& h = kv::heinen_tally;
  const double share = h.checked > 0 ? double(h.failed) / double(h.checked) : 0.0;
  std::printf(
      "string collisions of the cascades checked %lld, conservation flag raised %lld "
      "(%.4f %%)\n",
      static_cast<long long>(h.checked), static_cast<long long>(h.failed), 100.0 * share);
  return bad != 0 || diag != 0 || share > 0.001;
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
  if (argc >= 2 && std::strcmp(argv[1], "reaction") == 0) {
    kv::inlevr();
    kv::initis();
    kv::initam();
    kv::init_ran(1);
    return run_whole_reactions(argc >= 3 ? std::atol(argv[2]) : 10000);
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
