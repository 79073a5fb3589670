/*
 * Chooses which reaction a colliding pair undergoes. parcro turns the pair's momenta into
 * laboratory variables and has crodia fill diagram_cross_sections. From these and the total and
 * elastic cross sections, sigin lists the open reactions in candidate_list, and reactl, or reacth
 * when chains are on, draws one and leaves only its switch set. sigin reads the same switches as
 * permissions, so they have to be set again before its next call. typre is a separate route that
 * draws straight from the diagram cross sections.
 */
#include "hadron/reaction_choice.hpp"

#include <cmath>
#include <cstdlib>

#include "hadron/collision_words.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

// Entry t - 1 is the title of reaction type t, so type 4, the elastic one, sits at index 3.
const char* const agh1h2[11] = {
    "TRIPLE POMERON VERTEX DIFRACTION DIAGRAM", "PLANAR (ONE REGGEON) DIAGRAM            ",
    "UNDEVELOPED CYLINDER DIAGRAM            ", "ELASTIC SCATTERING DIAGRAM              ",
    "ANNIHILATION DIAGRAM                    ", "SMALL MASS DIFRACTION DIAGRAM           ",
    "MULTI POMERON SCATTER.(CYLINDER) DIAGRAM", "TWO PARTICLE REACTION                   ",
    "MULTI POMERON SCATTER.(CHAINS  ) DIAGRAM", "TRIPLE REGGEON VERTEX DIAGRAM           ",
    "DOUBLE DIFRACTION DIAGRAM               "};

namespace {

// Widens a float constant with its single-precision rounding kept; writing 0.33 in place of
// w(0.33f) would shift the results slightly.
constexpr double w(float v) { return static_cast<double>(v); }

// Coefficients of the high-energy partial cross sections (entries 4, 5, 7, 9 unused).
constexpr float sigpar[11] = {0.375f, 49.0f,  12.26f, 1.0f,  1.0f, 0.325f,
                              1.0f,   3.787f, 1.0f,   12.0f, 0.33f};

// Cumulative distribution (1 + 3.5 n^2) exp(-n a), n = 1 .. npomax, normalised to 1.
void cylinder_distribution(farray<double, npomax_capacity>& d, double a) {
  const int32_t nmax = cylinder_distributions.npomax;
  double sum = 0.0;
  for (int32_t n = 1; n <= nmax; ++n) {
    sum += (1.0 + w(3.5f) * n * n) * std::exp(-n * a);
    d(n) = sum;
  }
  // The last entry becomes exactly 1, so a search with a random number below 1 finds a bin.
  for (int32_t n = 1; n <= nmax; ++n) d(n) /= sum;
}

// One draw of reactl/reacth (steps 2 to 4); false when the list is empty or weighs nothing.
bool draw_candidate(const char* stop_format, int32_t& type, int32_t& k1, int32_t& k2) {
  auto& cl = candidate_list;
  auto& sw = qgsm_settings.reaction_on;
  cl.sigch = 0.0;
  // The switches are cleared before the list is checked, so a failed draw leaves no reaction
  // selected.
  for (int i = 1; i <= n_reaction_types; ++i) sw(i) = 0;
  double total = 0.0;
  for (int32_t j = 1; j <= cl.nsigs; ++j) total += cl.sigs(j);
  if (cl.nsigs < 1 || total == 0.0) {
    unit_print(qgsm_settings.prunit, recio::format(stop_format, cl.sigch));
    return false;
  }
  const double r = rndmd();
  int32_t pick = cl.nsigs;
  double running = 0.0;
  for (int32_t j = 1; j <= cl.nsigs; ++j) {
    running += cl.sigs(j);
    // The strict comparison passes over candidates of zero weight. With weights 10 and 30 and r =
    // 0.3 the first share, 0.25, is too small and the second candidate is taken.
    if (running / total > r) {
      pick = j;
      break;
    }
  }
  cl.sigch = cl.sigs(pick);
  // Undoes the packing of sigfih: the codes are stored without sign, and conj tells which of them
  // gets its minus back.
  const int32_t conj = cl.isigs(2, pick) / 10000;
  k1 = cl.isigs(1, pick) % 10000;
  if (conj == 2 || conj == 4) k1 = -k1;
  k2 = (cl.isigs(1, pick) / 10000) % 10000;
  if (conj == 3 || conj == 4) k2 = -k2;
  type = cl.isigs(2, pick) % 10000;
  sw(type) = 1;
  return true;
}

// An elastic draw is repeated while an inelastic collision is asked; after max_tries repeats
// (the other candidates may weigh nothing) the choice ends with no switch on.
bool elastic_redraw_wanted(int32_t type, int32_t& redraws) {
  // A lone elastic candidate is accepted even when an inelastic collision is wanted, since another
  // draw could only return it again.
  if (cascade_pair_tables.elastic_switch != 0 || type != 4 || candidate_list.nsigs <= 1)
    return false;
  if (++redraws > qgsm_settings.max_tries) {
    for (int i = 1; i <= n_reaction_types; ++i) qgsm_settings.reaction_on(i) = 0;
    return false;
  }
  return true;
}

}  // namespace

// Appends one candidate, packing codes and type into two integers: codes 120 and 1120 with type 7
// and iconj 2 become 11200120 and 20007. The codes must be non-negative and below 10000 to unpack
// correctly. When the list is full the candidate is dropped and sigevt does not change.
void sigfih(const double& sig, const int32_t& k1, const int32_t& k2, const int32_t& itype,
            const int32_t& iconj) {
  auto& cl = candidate_list;
  if (cl.nsigs >= max_candidates) return;
  ++cl.nsigs;
  cl.sigs(cl.nsigs) = sig;
  cl.isigs(1, cl.nsigs) = 10000 * k2 + k1;
  cl.isigs(2, cl.nsigs) = itype + 10000 * iconj;
  cl.sigevt += sig;
}

// Rebuilds the candidate list for the pair in idpair. Below e_switch it takes diagram cross
// sections from crosd, so parcro must have run for the same pair; above it, simple energy laws
// scaled by c or by the elastic cross section are used. It also switches off reactions the pair
// cannot undergo and prepares the distributions for the number of pomerons.
void sigin() {
  auto& st = qgsm_settings;
  auto& sw = st.reaction_on;
  auto& cl = candidate_list;
  const auto& dc = diagram_cross_sections;
  double c[12];
  for (int i = 1; i <= 11; ++i) c[i] = w(sigpar[i - 1]);
  // Separate from the switches: a reaction that is possible but switched off still has its cross
  // section counted in u, so that type 7, which takes the remainder, does not absorb it.
  int32_t possible[12];
  for (int i = 1; i <= 11; ++i) possible[i] = 1;
  cl.nsigs = 0;
  cl.sigevt = 0.0;
  double u = 0.0;
  flavour_memory.words(1) = -1;
  int32_t f1[3], f2[3], js, index;
  const int32_t k1 = st.idpair(1), k2 = st.idpair(2);
  flavor(k1, f1[0], f1[1], f1[2], js, index);
  flavor(k2, f2[0], f2[1], f2[2], js, index);
  if (flavour_memory.words(1) == -1) flavour_memory.words(1) = -2;
  const int32_t b1 = ib(k1), b2 = ib(k2);
  const bool mesons = b1 == 0 && b2 == 0;
  auto impossible = [&](int t) {
    possible[t] = 0;
    sw(t) = 0;
  };
  if (b1 == 1 && b2 == 1) {
    impossible(2);
    impossible(5);
  } else {
    // Looks for a quark of one hadron that meets its antiquark in the other. The test against 0
    // matters because two empty flavour slots would otherwise match.
    bool match = false;
    for (int i = mesons ? 1 : 0; i < 3; ++i)
      for (int j = mesons ? 1 : 0; j < 3; ++j)
        if (f1[i] != 0 && f1[i] == -f2[j]) match = true;
    if (!match || (b1 == -1 && b2 == -1)) impossible(2);
    // Annihilation stays open only for an antibaryon as the first hadron and a baryon as the
    // second.
    if (!(b1 == -1 && b2 == 1)) {
      impossible(5);
      if (mesons)
        for (int t : {1, 3, 8, 10, 11}) impossible(t);
    } else {
      impossible(8);
    }
  }
  // The low-energy route drops types 3 and 11 and turns the chains off, so reactl draws by itself.
  // With a baryon present type 7 goes too; without one, less than 0.38 GeV above the two masses
  // leaves elastic scattering as the only candidate.
  const bool low = st.ecm < st.e_switch;
  if (low) {
    impossible(3);
    impossible(11);
    st.chains_mode = 0;
    if (b1 == 1 || b2 == 1) {
      sw(7) = 0;
      impossible(8);
      impossible(10);
    } else if (st.ecm - st.amcoll(1) - st.amcoll(2) < w(0.38f)) {
      sw(7) = 0;
      for (int t : {1, 2, 6, 8, 10}) impossible(t);
    }
  }
  // 1 neither code negative, 2 the first, 3 the second, 4 both.
  const int32_t conj = k1 >= 0 ? (k2 >= 0 ? 1 : 3) : (k2 >= 0 ? 2 : 4);
  if (mesons) st.chains_mode = 0;
  if (b1 == 0) {
    c[2] = w(0.4f) * 49.0;
    c[3] = w(0.33f) * w(12.26f);
    c[8] = w(0.33f) * w(3.787f);
    c[10] = w(0.33f) * 12.0;
  }
  const bool with_baryon = b1 != 0 || b2 != 0;
  const bool bbar = b1 * b2 == -1;
  const double s = st.scm, rs = std::sqrt(s), sigel = cascade_pair_tables.sig_pair_el;
  const int32_t a1 = std::abs(k1), a2 = std::abs(k2);
  // Lists a reaction that is switched on; otherwise adds its cross section to u if it is possible.
  // Type 2 at low energy with a baryon is counted in u even when no quark pair matches.
  auto offer = [&](int type, double sigma) {
    if (sw(type) != 0)
      sigfih(sigma, a1, a2, type, conj);
    else if (possible[type] != 0 || (type == 2 && low && with_baryon))
      u += sigma;
  };
  if (st.ecm < 30.0) offer(8, low ? dc.crosd(1) : c[8] / s);
  if (st.ecm < 30.0) offer(2, low && with_baryon ? (bbar ? dc.crosd(3) : dc.crosd(4)) : c[2] / rs);
  offer(4, sigel);
  if (st.ecm <= 30.0) offer(5, collision_words.sigan);
  // Outside baryon-antibaryon pairs difrat splits crosd(2) between types 1 and 6: with difrat =
  // 0.75 and crosd(2) = 4, type 1 gets 3 and type 6 gets 1.
  offer(1, low ? (bbar ? dc.crosd(2) : dc.crosd(2) * dc.difrat) : c[1] * sigel);
  offer(10, low ? dc.crosd(3) : c[10] / rs);
  offer(11, c[11] * sigel);
  offer(6, low && with_baryon ? (bbar ? dc.crosd(1) : (1.0 - dc.difrat) * dc.crosd(2))
                              : (mesons ? w(1.9f) : 1.0) * c[6] * sigel);
  if (st.ecm <= 30.0) offer(3, c[3] / rs);
  bool annihilation = false;
  for (int32_t j = 1; j <= cl.nsigs; ++j)
    if (cl.isigs(2, j) % 10000 == 5) annihilation = true;
  auto& cd = cylinder_distributions;
  // poagen is refreshed only when annihilation is on the list; otherwise it keeps its earlier
  // contents.
  if (annihilation) cylinder_distribution(cd.poagen, w(2.35f) - w(0.25f) * std::log(st.ecm));
  // A smaller apom favours more pomerons. At 20 GeV it is 2.731 - 0.45 * 2.996 = 1.383, which
  // gives n = 1 and n = 2 the weights 1.13 and 0.94 before normalisation.
  cd.apom = st.ecm < 30.0 ? w(2.731f) - w(0.45f) * std::log(st.ecm)
                          : w(2.84f) - w(0.215f) * std::log(st.ecm);
  cylinder_distribution(cd.pomgen, cd.apom);
  // Has to come last, because it takes what the others leave of the total: 40 mb in all, 25 listed
  // and 5 in u leave 10. The floor at 0 covers a sum that exceeds the total.
  if (sw(7) != 0)
    sigfih(std::fmax(cascade_pair_tables.sig_pair_tot - cl.sigevt - u, 0.0), a1, a2, 7, conj);
}

// Draws from the list that sigin built, after clearing the pomeron count and the annihilation mode
// of the previous collision. Without chains no pomeron number is drawn, so npom stays 0 even for
// type 7.
void reactl() {
  int32_t redraws = 0;
  for (;;) {
    candidate_list.sigch = 0.0;
    pomeron_config.npom = 0;
    annihilation_mode.ianmode = 0;
    if (qgsm_settings.chains_mode != 0) {
      reacth();
      return;
    }
    int32_t type, k1, k2;
    if (!draw_candidate("(/10X,38H..STOP IN REACTL.. CHECK YOUR INPUT...,7HSIGEVT=,E11.4/)", type,
                        k1, k2))
      return;
    if (!elastic_redraw_wanted(type, redraws)) return;
  }
}

// Same draw as reactl, but a type 7 result also gets its number of pomerons from pomgen, which
// sigin must have filled.
void reacth() {
  int32_t redraws = 0;
  for (;;) {
    int32_t type, k1, k2;
    if (!draw_candidate("(//10X,28H...CHECK YOUR INPUT..SIGEVT=,E11.4)", type, k1, k2)) return;
    if (type == 7) {
      auto& pc = pomeron_config;
      const auto& cd = cylinder_distributions;
      const double r2 = rndmd();
      pc.npom = cd.npomax;
      for (int32_t n = 1; n <= cd.npomax; ++n)
        if (cd.pomgen(n) > r2) {
          pc.npom = n;
          break;
        }
      // Each pomeron joins the two colliding hadrons themselves, signs included, and its second
      // pair of slots is emptied. Entries above npom are not touched.
      for (int32_t i = 1; i <= pc.npom; ++i) {
        pc.nac(i) = 1;
        pc.idnac(i) = k1;
        pc.nbc(i) = 1;
        pc.idnbc(i) = k2;
        pc.nac2(i) = pc.idnac2(i) = pc.nbc2(i) = pc.idnbc2(i) = 0;
      }
    }
    if (!elastic_redraw_wanted(type, redraws)) return;
  }
}

// Replaces the real pair by a reference particle on a nucleon at rest with the same s, then calls
// crodia. A meson-meson pair only prints a message, and the previous kinematics and cross sections
// stay in place.
void parcro(const int32_t& itot, farray<int32_t, 5>& idiag, const int32_t& ireac,
            const int32_t& ik1, const int32_t& ik2, const double& px1, const double& py1,
            const double& pz1, const double& am1, const double& px2, const double& py2,
            const double& pz2, const double& am2) {
  int32_t b1 = ib(ik1), b2 = ib(ik2);
  if (b1 == 0 && b2 == 0) {
    unit_print(qgsm_settings.prunit,
               recio::format("(10X,'YOU CAN HADRON-NUCLEON CROSS SECTION TREAT'/,"
                             "' COLLIDING PARTICLES ARE ',I6,' AND ',I6)",
                             ik1, ik2));
    return;
  }
  const bool nuc1 = is_nucleon_code(ik1), nuc2 = is_nucleon_code(ik2);
  int32_t f = ik1, g = ik2;
  // Puts the nucleon second, or the meson first when it meets an antibaryon. Only codes and baryon
  // numbers are swapped; the momenta can stay, as s is symmetric in the two particles.
  if ((nuc1 && !nuc2) || (b1 == 1 && b2 != 1) || (b1 == -1 && b2 == 0)) {
    std::swap(f, g);
    std::swap(b1, b2);
  }
  smark(f, g);
  const bool strange = is(f) != 0;
  const double r = b1 == 0 ? (strange ? w(kaon_mass_497_gev_single) : w(pion_mass_139_gev_single))
                           : (strange ? w(lambda_mass_gev_single) : w(nucleon_mass_939_gev_single));
  const double e1 = std::sqrt(px1 * px1 + py1 * py1 + pz1 * pz1 + am1 * am1);
  const double e2 = std::sqrt(px2 * px2 + py2 * py2 + pz2 * pz2 + am2 * am2);
  const double s =
      am1 * am1 + am2 * am2 + 2.0 * e1 * e2 - 2.0 * (px1 * px2 + py1 * py2 + pz1 * pz2);
  auto& pk = pairkin;
  // Beam kinetic energy from s = r^2 + m^2 + 2 m (T + r). At or below threshold this gives 0 or
  // less, so 0.02 GeV is the floor, and plab below follows from the raised value.
  pk.tlab =
      std::fmax((s - r * r - w(nucleon_mass_939_gev_single) * w(nucleon_mass_939_gev_single)) /
                        w(two_nucleon_mass_939_gev_single) -
                    r,
                w(0.02f));
  pk.plab = std::sqrt((2.0 * r + pk.tlab) * pk.tlab);
  pk.wabove = std::sqrt(std::fabs(s)) - r - w(nucleon_mass_939_gev_single);
  // itot = 0 asks for all five entries; any other value asks for the single one named by ireac,
  // with entry 1 standing in for numbers outside 2 to 5.
  idiag.fill(0);
  if (itot != 0) {
    if (ireac >= 2 && ireac <= 5)
      idiag(ireac) = ireac;
    else
      idiag(1) = 1;
  } else {
    for (int k = 1; k <= 5; ++k) idiag(k) = k;
  }
  crodia(pk, itot, idiag, f);
}

// Fills crosd for the pair class and kinematics that parcro prepared. The total and elastic cross
// sections must be current, since their difference a is the inelastic part that the entries share.
void crodia(const pairkin_block& pk, const int32_t& itot, const farray<int32_t, 5>& idiag,
            const int32_t& kfirst) {
  auto& dc = diagram_cross_sections;
  auto& cr = dc.crosd;
  const double p = pk.plab, wa = pk.wabove, t = pk.tlab;
  const double a = cascade_pair_tables.sig_pair_tot - cascade_pair_tables.sig_pair_el;
  const double sigan = collision_words.sigan;
  cr.fill(0.0);
  dc.difrat = p < w(1.5f) ? 0.0 : (p >= 4.0 ? w(0.75f) : 0.5);
  // With neither an inelastic nor an annihilation part the entries stay 0, though difrat is
  // already set.
  if (a < w(1e-4f) && sigan < w(1e-4f)) return;
  const auto& pc = pair_class;
  auto set = [&](int k) { return idiag(k) != 0; };
  if (pc.ityp == 5) {
    if (t >= w(1e-4f)) {
      if (set(1)) cr(1) = cross(p, 1, 6);
      if (set(2)) cr(2) = cross(p, 2, 6);
      if (set(3)) cr(3) = a - sigan - cr(1) - cr(2);
    }
    if (set(4)) cr(4) = cross(p, 3, 6);
    if (set(5)) cr(5) = cross(p, 4, 6);
  } else {
    const bool strange = is(kfirst) != 0;
    double g = 1.0;
    int32_t j = 0;
    // Set when no single table fits the pair; tables 1 and 2 are then averaged.
    bool averaged = false;
    if (strange && pc.ibfst == 2) {
      j = 5;
      const int32_t as = std::abs(pc.issum);
      g = as <= 1 ? 0.81 : (as == 2 ? 0.66 : 0.53);
    } else if (strange && pc.ibfst <= 1) {
      j = (pc.ityp == 2 || pc.ityp == 4) ? 4 : 3;
    } else if (pc.ibfst <= 1) {
      if (pc.ityp == 1)
        j = 1;
      else if (pc.ityp == 2)
        j = 2;
      else
        averaged = true;
    } else {
      j = 5;
    }
    const double phi = std::abs(kfirst) == 331 ? 0.62 : 1.0;
    auto d = [&](int id) {
      if (averaged) return 0.5 * (cross(p, id, 1) + cross(p, id, 2)) * phi;
      return cross(p, id, j);
    };
    for (int k : {1, 3, 4})
      if (set(k)) cr(k) = g * d(k);
    if (set(2) && wa >= w(0.3f)) cr(2) = g * d(2);
    // Entry 5 is the inelastic remainder, so it has to follow the other four.
    if (set(5) && (!averaged || wa >= w(0.3f))) cr(5) = a - cr(1) - cr(2) - cr(3) - cr(4);
  }
  // Rescales a full set so that it sums to a. With a = 20 and entries 6, 4, 5, 10 the remainder is
  // -5 and counts as 0; the factor 20 / 25 turns them into 4.8, 3.2, 4, 8 and 0.
  if (itot == 0) {
    const double d5 = std::fmax(cr(5), 0.0);
    const double e = cr(1) + cr(2) + cr(3) + cr(4) + d5;
    const double f = e > w(1e-5f) ? a / e : 0.0;
    for (int k = 1; k <= 4; ++k) cr(k) *= f;
    cr(5) = d5 * f;
  }
}

// Returns iel = 1 for elastic scattering, one of j1 to j4 for a diagram, or all zeros for the
// cylinder. An abort also returns zeros, so event_abort has to be checked before they are read.
// stot and sel may be changed for the caller.
void typre(const int32_t& l1, const double& am1, const int32_t& l2, const double& am2,
           const double& w_cm, int32_t& iel, int32_t& j1, int32_t& j2, int32_t& j3, int32_t& j4,
           double& stot, double& sel) {
  iel = j1 = j2 = j3 = j4 = 0;
  double inel = stot - sel;
  const auto& cr = diagram_cross_sections.crosd;
  double xb = cr(1), xd = cr(2), xu = cr(3), xp = cr(4), xc = cr(5);
  vector_meson_fraction.cmix_data = w(0.75f);
  if (l1 <= 36 && l2 >= 37 && w_cm - am1 - am2 <= w(0.3f)) {
    xd = xc = xu = 0.0;
    const int32_t s1 = isle(l1), s2 = isle(l2);
    if (qgsm_event_flags.event_abort == 1) return;
    const int32_t q = iqle(l1) + iqle(l2);
    if (s1 == 0 && s2 == 0 && q >= 0 && q <= 2) {
      // The strange and eta channels are taken out of xb, and the total shrinks by the same
      // amount: xb = 10 with sig_assoc = 3 leaves 7 and lowers stot by 3.
      const double xb2 = std::fmax(xb - cascade_pair_tables.sig_assoc, 0.0);
      stot = stot - xb + xb2;
      inel = inel - xb + xb2;
      xb = xb2;
    }
    sel = stot - xb - xp;
  } else if (w_cm <= 3.0 && is_le_nucleon(l2) && is_le_delta(l1)) {
    const int32_t q = iqle(l1) + iqle(l2);
    // Two nucleons can only carry charge 0 to 2, so a delta-nucleon pair of charge -1 or 3 cannot
    // be absorbed into them and keeps the table values.
    if (q != -1 && q != 3) {
      xb = crndnn(w_cm * w_cm, q);
      xd = xc = xu = xp = 0.0;
      sel = stot - xb;
      // Absorption is then the whole inelastic part, so that no other channel is drawn.
      inel = xb;
    }
  }
  (void)xc;
  // Drawn before the switch is tested, so the number of random calls up to here does not depend on
  // it.
  const double r = rndmd();
  if (cascade_pair_tables.elastic_switch != 0 && r <= sel / stot) {
    iel = 1;
    return;
  }
  const int32_t s1 = isle(l1), s2 = isle(l2);
  if (qgsm_event_flags.event_abort == 1) return;
  if (s1 == 0 && s2 == 0 && (l1 <= 36 || l2 <= 36)) vector_meson_fraction.cmix_data = w(0.5f);
  // Also protects the divisions by inel below; elastic scattering is then returned even if the
  // switch asks for an inelastic collision.
  if (inel <= w(0.001f)) {
    iel = 1;
    return;
  }
  // Exactly one selector is set; above all four shares the cylinder is chosen.
  const double r2 = rndmd();
  // With inel = 20 and xb, xp, xd, xu = 4, 5, 3, 2 the limits are 0.2, 0.45, 0.6 and 0.7, so r2 =
  // 0.5 sets j1.
  if (r2 <= xb / inel)
    j4 = 1;
  else if (r2 <= (xb + xp) / inel)
    j3 = 1;
  else if (r2 <= (xb + xp + xd) / inel)
    j1 = 1;
  else if (r2 <= (xb + xp + xd + xu) / inel)
    j2 = 1;
}

// Turns six reaction types off both in p and in the shared switches; types 2, 4, 6, 7 and 9 keep
// their values in each.
void ghgh00(farray<int32_t, n_reaction_types>& p) {
  for (int t : {1, 3, 5, 8, 10, 11}) {
    p(t) = 0;
    qgsm_settings.reaction_on(t) = 0;
  }
}

}  // namespace kv
