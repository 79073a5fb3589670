// collide: runs N collisions of one hadron pair through collhh and prints the balance of
// charge, baryon number, strangeness, energy and momentum per event and in total, with the
// reaction-type frequencies beside their shares of the candidates' cross section sigevt, origin
// counts and multiplicities.
//
// usage: collide CODE1 CODE2 PLAB N [SEED [cm|lab [decay]]]
//   PLAB: momentum of hadron 1 (GeV/c) along +z on hadron 2 at rest; cm keeps the products in
//   the centre-of-mass frame, lab returns them to the input frame; decay decays the products.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "hadron/collision_entry.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "run/random.hpp"

using namespace kv;

namespace {

int rounded(double x) { return static_cast<int>(std::lround(x)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: collide CODE1 CODE2 PLAB N [SEED [cm|lab [decay]]]\n");
    return 64;
  }
  const int32_t k1 = std::atoi(argv[1]), k2 = std::atoi(argv[2]);
  const double plab = std::atof(argv[3]);
  const long n = std::atol(argv[4]);
  const int seed = argc > 5 ? std::atoi(argv[5]) : 1;
  const bool cm = argc > 6 && std::strcmp(argv[6], "cm") == 0;
  const bool with_decay = argc > 7 && std::strcmp(argv[7], "decay") == 0;

  setcon();
  setdky(0);
  init_ran(seed);
  // The settings of the generator's hadron-nucleon collisions.
  qgsm_settings.e_switch = static_cast<double>(4.4f);
  qgsm_settings.cm_output = cm ? 1 : 0;
  qgsm_settings.nodcay = 0;
  qgsm_run_mode.run_mode = 1;
  qgsm_event_flags.mode_switch = 1;
  cascade_pair_tables.elastic_switch = 1;

  const double m1 = amassf(k1), m2 = amassf(k2);
  const double e1 = std::sqrt(plab * plab + m1 * m1);
  double sig[4];
  for (int kind : {0, 1, 3})
    crosec(kind, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, sig[kind], 0);
  // Initial four-momentum and quantum numbers in the frame of the products.
  const double etot = cm ? std::sqrt(m1 * m1 + m2 * m2 + 2.0 * e1 * m2) : e1 + m2;
  const double pztot = cm ? 0.0 : plab;
  const int q0 = rounded(charge(k1) + charge(k2)), b0 = ib(k1) + ib(k2), s0 = is(k1) + is(k2);
  std::printf(
      "pair %d %d  plab %.4f GeV/c  sqrt(s) %.4f GeV  sigtot %.3f sigel %.3f sigan %.3f mb\n", k1,
      k2, plab, std::sqrt(m1 * m1 + m2 * m2 + 2.0 * e1 * m2), sig[1], sig[0], sig[3]);

  std::map<int, long> types, origins;
  std::map<int, double> shares;  // mb, candidate cross section per type (high-energy route)
  double sigevt = 0.0;
  long failed = 0, aborted = 0, produced = 0, charged = 0, good = 0;
  long bad_q = 0, bad_b = 0, bad_s = 0;
  double worst_e = 0.0, worst_p = 0.0, worst_shell = 0.0;
  for (long ev = 1; ev <= n; ++ev) {
    qgsm_event_flags.event_abort = 0;
    collhh(k1, m1, 0.0, 0.0, plab, k2, m2, 0.0, 0.0, 0.0, sig[1], sig[3], sig[0]);
    auto& pl = pptcl_block;
    if (qgsm_event_flags.event_abort == 1) {
      ++aborted;
      continue;
    }
    if (collision_words.ierrcol == 1 || pl.nptcl == 0) {
      ++failed;
      continue;
    }
    // The candidates are the same for every event of one pair and momentum; keep the last set.
    const auto& cl = candidate_list;
    shares.clear();
    sigevt = cl.sigevt;
    for (int32_t k = 1; k <= cl.nsigs; ++k) shares[cl.isigs(2, k) % 10000] += cl.sigs(k);
    int type = 0;
    for (int t = 1; t <= n_reaction_types; ++t)
      if (qgsm_settings.reaction_on(t) == 1) ++types[type = t];
    for (int32_t i = 1; i <= pl.nptcl; ++i) ++origins[pl.iorig(i)];
    if (with_decay) {
      for (int32_t i = 1; i <= pl.nptcl; ++i) {
        int32_t idabs;
        if (pl.idcay(i) == 0) decay(i, idabs);
      }
    }
    int q = 0, b = 0, s = 0, mult = 0, ch = 0;
    double e = 0.0, px = 0.0, py = 0.0, pz = 0.0, shell = 0.0;
    for (int32_t i = 1; i <= pl.nptcl; ++i) {
      if (pl.idcay(i) != 0) continue;
      const int32_t id = pl.ident(i);
      const int qi = rounded(charge(id));
      q += qi;
      b += ib(id);
      s += is(id);
      ++mult;
      if (qi != 0) ++ch;
      px += pl.pptcl(1, i);
      py += pl.pptcl(2, i);
      pz += pl.pptcl(3, i);
      e += pl.pptcl(4, i);
      const double m = pl.pptcl(5, i);
      const double p2 = pl.pptcl(1, i) * pl.pptcl(1, i) + pl.pptcl(2, i) * pl.pptcl(2, i) +
                        pl.pptcl(3, i) * pl.pptcl(3, i);
      shell = std::fmax(shell, std::fabs(pl.pptcl(4, i) * pl.pptcl(4, i) - p2 - m * m));
    }
    const double de = std::fabs(e - etot) / etot;
    const double dp = std::sqrt(px * px + py * py + (pz - pztot) * (pz - pztot)) / etot;
    std::printf(
        "event %6ld  type %2d  n %3d  dQ %2d dB %2d dS %2d  dE/E %.2e dP/E %.2e  shell %.2e\n", ev,
        type, mult, q - q0, b - b0, s - s0, de, dp, shell);
    bad_q += q != q0;
    bad_b += b != b0;
    bad_s += s != s0;
    worst_e = std::fmax(worst_e, de);
    worst_p = std::fmax(worst_p, dp);
    worst_shell = std::fmax(worst_shell, shell);
    produced += mult;
    charged += ch;
    ++good;
  }
  std::printf("events %ld  failed calls %ld  event aborts %ld\n", n, failed, aborted);
  std::printf("imbalanced events: charge %ld  baryon number %ld  strangeness %ld\n", bad_q, bad_b,
              bad_s);
  std::printf("largest dE/E %.3e  dP/E %.3e  |E2-p2-m2| %.3e GeV2\n", worst_e, worst_p,
              worst_shell);
  // Frequency of each type with its binomial standard error, beside its share of sigevt.
  for (int t = 1; t <= n_reaction_types; ++t) {
    const long c = types.count(t) ? types[t] : 0;
    const double share = sigevt > 0.0 && shares.count(t) ? shares[t] / sigevt : 0.0;
    if (c == 0 && share == 0.0) continue;
    const double f = good ? double(c) / good : 0.0;
    const double se = good ? std::sqrt(share * (1.0 - share) / good) : 0.0;
    std::printf("reaction type %2d  %8ld  %.4f  share of sigevt %.4f  se %.4f\n", t, c, f, share,
                se);
  }
  if (sigevt > 0.0) std::printf("sigevt %.4f mb\n", sigevt);
  for (const auto& [o, c] : origins) std::printf("iorig %4d  %8ld\n", o, c);
  if (good)
    std::printf("mean multiplicity %.4f  charged %.4f\n", double(produced) / good,
                double(charged) / good);
  return 0;
}
