// Developer probe of the reaction generator's set-up: prints the interaction scalars that the
// set-up of one reaction gives for a projectile kind, a kinetic energy and a target element.
//
//   build/release/genprobe JPART T_MEV NUCLID [A Z]
//   build/release/genprobe cascade [EVENTS]
//   build/release/genprobe reaction [EVENTS]
//   build/release/genprobe balance [EVENTS] [SYSTEM...]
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
// The fourth form runs EVENTS reactions (2000 by default) per system through the transport's
// dispatch (react: inverse kinematics of ions on hydrogen, the generator, the boost back) and
// compares, event by event, the total energy before (projectile kinetic energy and mass, target
// mass) with the total after as the transport files it (every product's kinetic energy and
// mass, a residue's kinetic energy from its momentum as the filing computes it, its excitation
// left unfiled), all masses the transport's own. It prints the mean and spread of the
// difference and the share of events outside +-10 MeV, and the mean difference of each stage:
// the cascade (in its own terms, with the generator's masses and binding), pre-equilibrium
// emission and de-excitation of the target's and of the projectile's residue (each in the frame
// it is given, with the transport's masses), the boost back from the inverse-kinematics frame
// (what the difference gains from the frame to the laboratory), and the rest (turning, kinds and
// filing). React closes every reaction last, in the laboratory and with the
// transport's masses: the stages are those before the closure, whose correction (mean and
// spread) and the events it had to leave as they were are shown apart, and the mean, spread and
// share outside +-10 MeV are shown both as filed and before the closure. Photons and unfiled
// excitation are shown apart. SYSTEM names
// select systems by their label's start ("12C+1H"); the exit status is 1 when a system's mean
// as filed lies outside +-2 MeV, more than 2 % of its events outside +-10 MeV or any event
// outside +-0.1 MeV.
//
// A and Z are the ion's mass number and charge for JPART 21 to 25. The run's set-up is done
// first: the generator parameters at their defaults, the isotope tables and the string model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "media/cross_sections.hpp"
#include "media/stopping_power.hpp"
#include "reaction/cascade.hpp"
#include "reaction/event_products.hpp"
#include "reaction/generator_entry.hpp"
#include "reaction/hadron_table.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"
#include "transport/tree/filing.hpp"

// The particle database (its header's particle record clashes with the generator's).
namespace kv {
constexpr std::int32_t no_kind = 0x8000;
std::int32_t kv_particle_jpart(int z, int a);
std::int32_t kv_particle_a(int jpart, int a);
std::int32_t kv_particle_z(int jpart, int z);
double kv_particle_mass_mev(int jpart, int z, int a);
}  // namespace kv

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
      e.masses += m.pme(9, n) - kv::nucleon_mass_rounded_gev_widened;
  }
  for (int k = 1; k <= 2; ++k) {
    if (is.anucl(k) < 1.1) continue;
    e.binding += is.eps(k) * (is.anucl(k) - is.acas(k));
    if (is.acas(k) < 0.5) continue;
    const double mk = kv::nucleon_mass_rounded_gev_widened * is.acas(k);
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
    if (kv::is_ion(rc.jpart)) {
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

// --- Energy balance through the dispatch ------------------------------------------------------

// The transport's mass (MeV) of a nucleus or particle of mass number a and charge z.
double transport_mass(int a, int z) {
  if (a == 0) return 0.0;
  const int jp = kv::kv_particle_jpart(z, a);
  return kv::kv_particle_mass_mev(jp == kv::no_kind ? kv::kind_heavy_ion : jp, z, a);
}

// Mass number and charge of transport kinds 1..24 (0 for leptons and photons).
void kind_az(int jp, int& a, int& z) {
  a = 0;
  z = 0;
  if (jp < 1 || jp > 24 || (jp >= 12 && jp <= 20)) return;
  a = kv::kv_particle_a(jp, 0);
  z = kv::kv_particle_z(jp, 0);
}

// What one event's filed products carry (MeV).
struct carried {
  double total = 0.0;       // kinetic energies, masses and unfiled excitation, transport masses
  double photons = 0.0;     // photons' energy (in total)
  double excitation = 0.0;  // excitation of residues left unfiled (in total)
};

carried filed_energy() {
  const kv::reaction_energy r = kv::reaction_energy_after();
  return {r.total, r.photons, r.excitation};
}

// Stage terms of one event (MeV, after less before).
struct stage_terms {
  double cascade = 0.0, handover = 0.0, preco_target = 0.0, preco_projectile = 0.0,
         deex_target = 0.0, deex_projectile = 0.0, boost = 0.0, rest = 0.0;
};
stage_terms stages;
double cascade_ucas[2] = {0.0, 0.0};  // GeV, the residues' excitation as the cascade left it
double cascade_motion = 0.0;          // MeV, kinetic energy of the cascade's products and residues

// Kinetic energy (MeV) of the first mv memorx entries and of the residues (with the transport's
// masses), which the generator may change before it hands the residues on.
// Kinetic energy (MeV) of residue k from its momentum with the transport's mass.
double residue_motion(int k) {
  const auto& is = kv::interaction_scalars;
  if (is.acas(k) < 0.5) return 0.0;
  const double m = transport_mass(static_cast<int>(std::lround(is.acas(k))),
                                  static_cast<int>(std::lround(is.zcas(k))));
  double p2 = 0.0;
  for (int a = 1; a <= 3; ++a) p2 += 1e6 * is.pcas(a, k) * is.pcas(a, k);
  return std::sqrt(p2 + m * m) - m;
}
double motion_energy(int32_t mv) {
  double e = 0.0;
  for (int32_t n = 1; n <= mv; ++n) e += 1000.0 * kv::memorx.pme(8, n);
  for (int k = 1; k <= 2; ++k) e += residue_motion(k);
  return e;
}
double projectile_residue_motion = 0.0;  // MeV, residue_motion(1) as the target's residue left
double cascade_pz = 0.0;  // MeV/c, momentum along the projectile after the cascade less before
double energy_in = 0.0;   // MeV, the event's energy before, transport masses, generator frame
int residue_calls = 0;    // residues handed to pre-equilibrium in this event (target first)
bool projectile_residue() {
  // genorx runs the target's residue first, then the projectile's.
  return residue_calls == 2;
}

// Transport mass (MeV) of memorx entry n: its kind's mass, a coalesced fragment's nuclear
// mass, or the generator's mass for what the transport has no kind of.
double memorx_mass(int32_t n) {
  const int a = kv::memorx.ime(4, n), z = kv::memorx.ime(1, n);
  const int32_t idp = kv::idpme_block.idpme(n);
  if (idp == 0) return transport_mass(a, z);
  int32_t jp = 0;
  kv::idpjpr(idp, jp, 0.0f);
  if (jp >= 1 && jp <= 11) return kv::kv_particle_mass_mev(jp, 0, 0);
  if (jp == 12) return 0.0;
  return 1000.0 * kv::memorx.pme(9, n);
}

// Cascade stage in its own terms: the energy in against what it hands on (particles, residue
// excitation and recoil, and the binding eps of each nucleon lost). The hand-over term is what
// the same event carries with the transport's masses (residues' recoil from their momenta)
// beyond the cascade's own balance: where its binding and rounded masses meet real masses.
void balanced_cascade(int32_t& ntrans, const double& rcore, const double& bext, int32_t& mv,
                      int32_t& ircas, int32_t& iret) {
  kv::cascan(ntrans, rcore, bext, mv, ircas, iret);
  last_mv = mv;
  const energy_terms e = event_energy(mv);
  stages.cascade += 1000.0 * (e.out() - e.in);
  const auto& is = kv::interaction_scalars;
  double out = 0.0;
  for (int32_t n = 1; n <= mv; ++n) out += 1000.0 * kv::memorx.pme(8, n) + memorx_mass(n);
  for (int k = 1; k <= 2; ++k) {
    if (is.acas(k) < 0.5) continue;
    const double m = transport_mass(static_cast<int>(std::lround(is.acas(k))),
                                    static_cast<int>(std::lround(is.zcas(k))));
    double p2 = 0.0;
    for (int a = 1; a <= 3; ++a) p2 += 1e6 * is.pcas(a, k) * is.pcas(a, k);
    out += std::sqrt(p2 + m * m) + 1000.0 * is.ucas(k);
  }
  const double in = is.inverse_flag == 1
                        ? energy_in
                        : energy_in + transport_mass(static_cast<int>(std::lround(is.anucl(2))),
                                                     static_cast<int>(std::lround(is.znucl(2))));
  stages.handover += out - in - 1000.0 * (e.out() - e.in);
  for (int k = 1; k <= 2; ++k) cascade_ucas[k - 1] = is.ucas(k);
  cascade_motion = motion_energy(mv);
  double pz = 0.0;
  for (int32_t n = 1; n <= mv; ++n) pz += kv::memorx.pme(6, n);
  for (int k = 1; k <= 2; ++k) pz += is.pcas(3, k);
  const double t0 = is.t0, m0 = is.anucl(1) < 0.5 ? is.amproj : 0.94;
  cascade_pz += 1000.0 * (pz - std::fmax(1.0, is.anucl(1)) * std::sqrt(t0 * (t0 + 2.0 * m0)));
}

// Total energy (MeV) of memorx entries first..last-1 with the transport's masses.
double memorx_energy(int32_t first, int32_t last) {
  double e = 0.0;
  for (int32_t n = first; n < last; ++n) {
    const int a = kv::memorx.ime(4, n), z = kv::memorx.ime(1, n);
    const double m = a > 0 ? transport_mass(a, z) : 1000.0 * kv::memorx.pme(9, n);
    e += 1000.0 * kv::memorx.pme(8, n) + m;
  }
  return e;
}

double nucleus_energy(double a, double z, double u_mev, double p_mev) {
  const double m =
      transport_mass(static_cast<int>(std::lround(a)), static_cast<int>(std::lround(z)));
  return std::sqrt(p_mev * p_mev + m * m) + u_mev;
}

void balanced_preco(float& u, float& a, float& z, float& px, float& py, float& pz,
                    const float& alev, const float& a8, const float& r0, int32_t& knext,
                    const int32_t& n, const float& p, const float& h, const float& pzc,
                    int32_t& kstart) {
  ++residue_calls;
  // The generator books the residues' excitation against their ground states before handing
  // them on: part of the hand-over.
  // So do the target's recoil and what the products' motion pays of binding the excitation could
  // not pay.
  if (residue_calls == 1) {
    for (int k = 1; k <= 2; ++k)
      stages.handover += 1000.0 * (kv::interaction_scalars.ucas(k) - cascade_ucas[k - 1]);
    stages.handover += motion_energy(last_mv) - cascade_motion;
    projectile_residue_motion = residue_motion(1);
  }
  // The projectile's residue is handed over just before its own turn.
  if (residue_calls == 2) stages.handover += residue_motion(1) - projectile_residue_motion;
  const double p0 = 1000.0 * std::sqrt(double(px) * px + double(py) * py + double(pz) * pz);
  const double before = a >= 1.0f ? nucleus_energy(a, z, 1000.0 * u, p0) : 0.0;
  const int32_t first = knext;
  kv::preco(u, a, z, px, py, pz, alev, a8, r0, knext, n, p, h, pzc, kstart);
  const auto& r = kv::interaction_scalars.res_uaz;
  const double p1 = 1000.0 * std::sqrt(double(px) * px + double(py) * py + double(pz) * pz);
  const double after =
      memorx_energy(first, knext) + (r(2) >= 1.0f ? nucleus_energy(r(2), r(3), r(1), p1) : 0.0);
  (projectile_residue() ? stages.preco_projectile : stages.preco_target) += after - before;
}

void balanced_deex(const float& u, const float& a, const float& z, const float& px, const float& py,
                   const float& pz, int32_t& kstart, int32_t& nstart, int32_t& iret) {
  const double p0 = std::sqrt(double(px) * px + double(py) * py + double(pz) * pz);
  const double before = a >= 1.0f ? nucleus_energy(a, z, u, p0) : 0.0;
  const int32_t k0 = kstart, n0 = nstart;
  kv::deex(u, a, z, px, py, pz, kstart, nstart, iret);
  const auto& t = kv::secondary_particle_table;
  double after = 0.0;
  for (int32_t i = k0; i < kstart && i <= t.nspt2; ++i) {
    int32_t jp = 0;
    kv::typart(static_cast<int32_t>(t.spt(5, i)), t.spt(6, i), jp);
    int ka = 0, kz = 0;
    kind_az(jp, ka, kz);
    after += t.spt(4, i) + (ka > 0 ? transport_mass(ka, kz) : double(t.spt(6, i)));
  }
  for (int32_t j = n0; j < nstart && j <= t.nsnu2; ++j) {
    if (!(t.snu(1, j) >= 1.0f)) continue;
    const double p =
        std::sqrt(double(t.snu(5, j)) * t.snu(5, j) + double(t.snu(6, j)) * t.snu(6, j) +
                  double(t.snu(7, j)) * t.snu(7, j));
    after += nucleus_energy(t.snu(1, j), t.snu(2, j), t.snu(3, j), p);
  }
  (projectile_residue() ? stages.deex_projectile : stages.deex_target) += after - before;
}

// The generator as the dispatch calls it; keeps the balance of an inverse-kinematics event in
// the frame it is generated in, with the transport's masses of the boost back.
double frame_momentum = 0.0;  // MeV/c, the same of the momentum along the proton's direction
double frame_balance = 0.0;   // MeV, energy balance of the event in its generator frame
void framed_generator(int32_t& failed) {
  const auto& t = kv::secondary_particle_table;
  if (kv::interaction_scalars.inverse_flag == 1) {
    // The proton moving onto the ion at rest.
    const int a = static_cast<int>(std::lround(kv::projectile_az.aproj));
    const int z = static_cast<int>(std::lround(kv::projectile_az.zproj));
    energy_in = t.in_t + transport_mass(1, 1) + transport_mass(a, z);
  }
  kv::genorx(failed);
  if (kv::interaction_scalars.inverse_flag != 1) return;
  frame_balance = filed_energy().total - energy_in;
  // Momentum along the proton's direction, with the masses of the boost.
  const double ux = t.in_dir(3), uy = t.in_dir(2), uz = t.in_dir(1);
  double pl = 0.0;
  for (int32_t i = 1; i <= t.nspt2 && static_cast<int>(t.spt(5, i)) > 0; ++i) {
    const int jp = static_cast<int>(t.spt(5, i));
    const double tk = t.spt(4, i), m = kv::product_mass_mev(jp), p = std::sqrt(tk * (tk + 2.0 * m));
    const double ct = t.spt(1, i), st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
    pl += p * (st * t.spt(3, i) * ux + st * t.spt(2, i) * uy + ct * uz);
  }
  for (int32_t j = 2; j <= t.nsnu2 && t.snu(4, j) > 0.0f; ++j)
    pl += t.snu(5, j) * ux + t.snu(6, j) * uy + t.snu(7, j) * uz;
  const double mp = transport_mass(1, 1);
  frame_momentum = pl - std::sqrt(double(t.in_t) * (t.in_t + 2.0 * mp));
}

// The closure as react runs it last; keeps what the products carried before it.
carried pre_closure;
void probed_closure(const double (&before)[4]) {
  pre_closure = filed_energy();
  kv::close_reaction(before);
}

struct balance_system {
  std::string name;
  int jpart;
  float t_mev;  // MeV per nucleon for an ion
  int nuclid;
  int a, z;  // the projectile's A and Z
};

struct running {
  long n = 0, outside = 0;
  double sum = 0.0, sum2 = 0.0, largest = 0.0;
  void add(double d) {
    ++n;
    sum += d;
    sum2 += d * d;
    largest = std::fmax(largest, std::fabs(d));
    if (std::fabs(d) > 10.0) ++outside;
  }
  double mean() const { return n ? sum / n : 0.0; }
  double spread() const {
    return n > 1 ? std::sqrt(std::fmax(0.0, (sum2 - sum * sum / n) / (n - 1))) : 0.0;
  }
};

bool run_balance(const balance_system& bs, long events) {
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  running diff, diff_pre, closure;
  stage_terms sum;
  double photons = 0.0, excitation = 0.0, frame_e = 0.0, frame_p = 0.0;
  long failed = 0;
  const int64_t unclosable0 = kv::reaction_closure.unclosable;
  const double a_proj = bs.jpart == kv::kind_heavy_ion ? bs.a : kv::nucleon_count(bs.jpart);
  for (long ev = 0; ev < events; ++ev) {
    t.in_dir(1) = 1.0f;
    t.in_dir(2) = 0.0f;
    t.in_dir(3) = 1.0f;
    t.in_jpart = bs.jpart;
    t.in_t = bs.t_mev;
    t.in_weight = 1.0f;
    t.in_kstate = 2;
    t.in_nuclid = bs.nuclid;
    kv::projectile_az.aproj = static_cast<float>(bs.a);
    kv::projectile_az.zproj = static_cast<float>(bs.z);
    stages = stage_terms{};
    residue_calls = 0;
    frame_balance = 0.0;
    cascade_ucas[0] = cascade_ucas[1] = 0.0;
    {
      // The target at rest: its A and Z are known once the generator has set up the event, so
      // the cascade hook takes them from there; here the projectile's part.
      const double mp0 =
          bs.a > 0 ? transport_mass(bs.a, bs.z) : kv::kv_particle_mass_mev(bs.jpart, 0, 0);
      energy_in = a_proj * bs.t_mev + mp0;
    }
    int32_t bad = 0;
    kv::react(bad);
    if (bad != 0 || kv::qgsm_event_flags.event_abort != 0) {
      ++failed;
      continue;
    }
    const auto& is = kv::interaction_scalars;
    const bool inverse = is.inverse_flag == 1;
    // The target the generator was given: a proton for an ion on hydrogen.
    const int ta = inverse ? 1 : static_cast<int>(std::lround(is.anucl(2)));
    const int tz = inverse ? 1 : static_cast<int>(std::lround(is.znucl(2)));
    const double tk = a_proj * bs.t_mev;
    const double mp =
        bs.a > 0 ? transport_mass(bs.a, bs.z) : kv::kv_particle_mass_mev(bs.jpart, 0, 0);
    const double before = tk + mp + transport_mass(ta, tz);
    const carried c = filed_energy();
    const double d = c.total - before;
    diff.add(d);
    // The stages before the closure, and the closure's own correction.
    const double d_pre = pre_closure.total - before;
    diff_pre.add(d_pre);
    closure.add(kv::reaction_closure.correction);
    if (std::getenv("GENPROBE_VERBOSE") != nullptr &&
        std::fabs(d) >
            (std::getenv("GENPROBE_LIMIT") ? std::atof(std::getenv("GENPROBE_LIMIT")) : 100.0)) {
      std::printf("  event %ld: %.1f MeV (iframe %d); spt", ev, d, is.iframe);
      for (int32_t i = 1; i <= t.nspt2 && static_cast<int>(t.spt(5, i)) > 0; ++i)
        std::printf(" %d:%.1f", static_cast<int>(t.spt(5, i)), t.spt(4, i));
      std::printf("; snu");
      for (int32_t j = 2; j <= t.nsnu2 && t.snu(4, j) > 0.0f; ++j)
        std::printf(" (%g %g %g %g | %g %g %g)", t.snu(1, j), t.snu(2, j), t.snu(3, j), t.snu(4, j),
                    t.snu(5, j), t.snu(6, j), t.snu(7, j));
      std::printf("\n");
    }
    if (inverse) stages.boost = d_pre - frame_balance;
    if (inverse) {
      frame_e += frame_balance;
      frame_p += frame_momentum;
    }
    stages.rest = d_pre - stages.cascade - stages.handover - stages.preco_target -
                  stages.preco_projectile - stages.deex_target - stages.deex_projectile -
                  stages.boost;
    sum.cascade += stages.cascade;
    sum.handover += stages.handover;
    sum.preco_target += stages.preco_target;
    sum.preco_projectile += stages.preco_projectile;
    sum.deex_target += stages.deex_target;
    sum.deex_projectile += stages.deex_projectile;
    sum.boost += stages.boost;
    sum.rest += stages.rest;
    photons += pre_closure.photons;
    excitation += pre_closure.excitation;
  }
  const long n = diff.n;
  const auto m = [&](double x) { return n ? x / n : 0.0; };
  const double share = n ? 100.0 * diff.outside / n : 0.0;
  // The closure leaves each event within the single precision of the products table.
  const bool ok =
      failed * 10 < events && std::fabs(diff.mean()) <= 2.0 && share < 2.0 && diff.largest <= 0.1;
  const double share_pre = n ? 100.0 * diff_pre.outside / n : 0.0;
  std::printf(
      "%-22s %6ld %4ld %9.3f %7.3f %6.2f | %7.2f %6.2f %6.2f | %7.2f %7.2f %6.2f %6.2f %6.2f"
      " %6.2f %6.2f %6.2f | %7.2f %6.2f %4ld | %5.2f %5.2f %s\n",
      bs.name.c_str(), n, failed, diff.mean(), diff.spread(), share, diff_pre.mean(),
      diff_pre.spread(), share_pre, m(sum.cascade), m(sum.handover), m(sum.preco_target),
      m(sum.deex_target), m(sum.preco_projectile), m(sum.deex_projectile), m(sum.boost),
      m(sum.rest), closure.mean(), closure.spread(),
      static_cast<long>(kv::reaction_closure.unclosable - unclosable0), m(photons), m(excitation),
      ok ? "ok" : "FAIL");
  std::printf("%-22s cascade momentum along the projectile %.2f MeV/c\n", "", m(cascade_pz));
  cascade_pz = 0.0;
  if (frame_e != 0.0 || frame_p != 0.0)
    std::printf(
        "%-22s inverse frame: energy %.2f MeV, momentum along the "
        "proton %.2f MeV/c\n",
        "", m(frame_e), m(frame_p));
  return ok;
}

std::vector<balance_system> balance_systems() {
  std::vector<balance_system> v;
  struct projectile {
    const char* name;
    int jpart, a, z;
  };
  const projectile projectiles[] = {
      {"p", 2, 1, 1}, {"n", 1, 1, 0}, {"4He", 24, 4, 2}, {"12C", 25, 12, 6}, {"16O", 25, 16, 8}};
  struct target {
    const char* name;
    int nuclid;
  };
  const target targets[] = {{"1H", 1}, {"12C", 6}, {"16O", 8}, {"40Ca", 20}};
  const int energies[] = {100, 200, 400};
  for (const auto& p : projectiles)
    for (const auto& tg : targets)
      for (const int e : energies)
        v.push_back({std::string(p.name) + "+" + tg.name + " " + std::to_string(e) +
                         (p.a > 1 ? " MeV/u" : " MeV"),
                     p.jpart, float(e), tg.nuclid, p.a, p.z});
  v.push_back({"pi++12C 150 MeV", 4, 150.0f, 6, 0, 1});
  v.push_back({"pi-+12C 150 MeV", 3, 150.0f, 6, 0, -1});
  v.push_back({"p+208Pb 200 MeV", 2, 200.0f, 82, 1, 1});
  return v;
}

int run_balances(long events, int nselect, char** select) {
  kv::kv_setup_logger("genprobe_balance.log", 1);
  kv::debug_switches.genprint = 0;
  kv::generator_stages = kv::generator_stages_block{};
  kv::generator_stages.cascade = balanced_cascade;
  kv::generator_stages.preequilibrium = balanced_preco;
  kv::generator_stages.deexcitation = balanced_deex;
  kv::reaction_generator.generate = framed_generator;
  kv::reaction_closure.close = probed_closure;
  std::printf(
      "MeV per reaction, after less before: as filed (mean, spread, %% of events outside +-10 "
      "MeV), and before the closure. Stages before the closure: the cascade in its own terms; "
      "the hand-over of its products and residues to the transport's masses; pre-equilibrium "
      "and de-excitation of the target's (T) and the projectile's (P) residue; the boost back "
      "from the inverse-kinematics frame; the rest (turning, kinds and filing). The closure: its "
      "mean and spread of the energy it gives, and the events it left as they were (open). "
      "Carried: photons, unfiled excitation U*\n");
  std::printf(
      "%-22s %6s %4s %9s %7s %6s | %7s %6s %6s | %7s %7s %6s %6s %6s %6s %6s %6s | %7s %6s %4s |"
      " %5s %5s\n",
      "system", "events", "fail", "mean", "spread", "%>10", "pre", "spread", "%>10", "cascade",
      "handovr", "preT", "deexT", "preP", "deexP", "boost", "rest", "closure", "spread", "open",
      "gamma", "U*");
  int bad = 0;
  for (const auto& bs : balance_systems()) {
    bool chosen = nselect == 0;
    for (int i = 0; i < nselect; ++i)
      if (bs.name.rfind(select[i], 0) == 0) chosen = true;
    if (chosen && !run_balance(bs, events)) bad = 1;
  }
  kv::reaction_closure.close = kv::close_reaction;
  kv::kv_close_logger();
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
  if (argc >= 2 && std::strcmp(argv[1], "reaction") == 0) {
    kv::inlevr();
    kv::initis();
    kv::initam();
    kv::init_ran(1);
    return run_whole_reactions(argc >= 3 ? std::atol(argv[2]) : 10000);
  }
  if (argc >= 2 && std::strcmp(argv[1], "balance") == 0) {
    kv::inlevr();
    kv::initis();
    kv::initam();
    kv::init_ran(1);
    const long events = argc >= 3 ? std::atol(argv[2]) : 2000;
    return run_balances(events, argc > 3 ? argc - 3 : 0, argv + 3);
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
