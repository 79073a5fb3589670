// Small-mass diffraction, triple-reggeon and triple-pomeron diagrams.
#include <cmath>
#include <cstdlib>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/collision_kinematics.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/string_fragmentation.hpp"
#include "hadron/string_model_helpers.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"

namespace kv {

namespace {

using namespace diagram;

// The format in text must take a real value first and an integer second, because scm and nptcl are
// passed in that order. Callers print before they cut the list back, so the count shown is the one
// at the failure.
void full_list_message(const char* text) {
  unit_print(qgsm_settings.prunit, recio::format(text, qgsm_settings.scm, pptcl_block.nptcl));
}

// Fragments an excited system of ends f1, f2 and mass m at rest by string or cluster and turns
// it into the CM frame; false when the fragmentation failed.
bool excited_system(int32_t f1, int32_t f2, double m, double thr2, const double (&v)[3],
                    const double (&q)[3], double e) {
  auto& pl = pptcl_block;
  // Fragmentation appends its rows after nptcl, so the first new row is noted before the call;
  // tifill and orient_rows then work on this system's rows and leave earlier ones alone.
  const int32_t first = pl.nptcl + 1;
  const bool as_string = m > thr2;
  if (as_string)
    string(f1, f2, m);
  else
    clustr(f1, f2, m);
  if (collision_words.ierrcol != 0) return false;
  if (!as_string) tifill(first, pl.nptcl, m, f1, f2);
  orient_rows(first, pl.nptcl, v, q, e, as_string);
  return true;
}

}  // namespace

// One colliding hadron, picked with equal chance, becomes a string or cluster of mass mm while the
// other recoils whole. iret starts at 1 for the threshold return and is 0 on return only once both
// are in the list. c starts at 1 and is raised before each draw, so max_tries = 1 fails without
// testing a mass.
void difsma(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  const auto& cw = collision_words;
  iret = 1;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.21f)) return;
  const double saved_ptsig = st.ptsig;
  const double d = st.ecm - st.amcoll(1) - st.amcoll(2);
  const double s = st.scm;
  int32_t c = 1;
  while (c <= st.max_tries) {
    iret = 0;
    // ptsig is shared state that the gauspt call below reads, so every return after this point has
    // to put saved_ptsig back.
    st.ptsig = sp(0.3f);
    const bool excite_a = rndmd() > 0.5;
    const int ex = excite_a ? 1 : 2, sg = excite_a ? 2 : 1;
    const int32_t idx = st.idpair(ex);
    const double sigma = excite_a ? 1.0 : -1.0;
    const double m = st.amcoll(sg);
    int32_t f1, f2;
    flavob(idx, f1, f2);
    const double x = valence_fraction(idx, f1, f2);
    const double m0 = amass(idpars(f1, f2, 1, 2));
    const int32_t h1 = idpars(f1, f2, 1, 1);
    const double m1 = amass(h1);
    // The smallest accepted system mass is m0 plus this margin, which is larger when either end
    // has flavour code 3.
    const double delta = (std::abs(f1) == 3 || std::abs(f2) == 3) ? sp(0.3f) : sp(0.2f);
    const double mu = ib(h1) != 0 ? sp(1.4f) : (is(h1) != 0 ? sp(1.3f) : sp(1.1f));
    bool new_attempt = false;
    // Redraws the transverse momenta while the flavour split, its fraction x and the thresholds
    // derived from them stay fixed; new_attempt leaves the loop when the split itself has to be
    // drawn again.
    for (;;) {
      const int32_t cp = c + 1;
      double t1;
      gauspt(t1, st.ptsig);
      if (cp > st.max_tries) {
        st.ptsig = saved_ptsig;
        iret = 1;
        return;
      }
      double ph = twopi * rndmd();
      const double t1x = t1 * std::cos(ph), t1y = t1 * std::sin(ph);
      double t2;
      gauspt(t2, exchange_pt_width);
      ph = twopi * rndmd();
      const double t2x = t2 * std::cos(ph), t2y = t2 * std::sin(ph);
      const double pcm = st.pcm;
      // The first end carries t2 - t1 and the second t1, so the system's transverse momentum is
      // exactly t2, which the recoiling hadron cancels with -t2.
      const double ax = t2x - t1x, ay = t2y - t1y;
      const double e1 = std::sqrt(x * pcm * x * pcm + ax * ax + ay * ay);
      const double e2 = std::sqrt((1.0 - x) * pcm * (1.0 - x) * pcm + t1 * t1);
      // The ends count as massless, so without transverse momentum e1 + e2 equals pcm and the mass
      // is zero. With pcm = 5, x = 0.5, t1 = 0 and t2 = 1 the energies are 2.693 and 2.5, which
      // gives mm2 = 26.96 - 25 - 1 = 0.96 and a mass near 0.98.
      const double mm2 = (e1 + e2) * (e1 + e2) - pcm * pcm - t2 * t2;
      if (mm2 < (m0 + delta) * (m0 + delta)) {
        // A system that is too light costs two tries and a new split, since m0 depends on the
        // flavours; the rejections further down cost one try and keep the split.
        c = cp + 1;
        new_attempt = true;
        break;
      }
      const double mm = std::sqrt(mm2);
      c = cp;
      if (m + mm >= st.ecm) continue;
      if (mm < mu) {
        // Below mu the draw survives with a Gaussian probability: mm = 1.0 against mu = 1.1 gives
        // a = 0.33 and a weight of about 0.72. From a = 30 on the weight is held at exp(-30). With
        // d at most 1 and ib zero the draw is kept without using a random number.
        const double a = (mm - mu) * (mm - mu) / sp(0.03f);
        const double wgt = a >= 30.0 ? 9.357622968840175e-14 : std::exp(-a);
        if ((d > 1.0 || ib(idx) != 0) && rndmd() > wgt) continue;
      }
      const double p2 = two_body_p2(s, mm2, m * m);
      const double pz2 = p2 - t2 * t2;
      // p2 is the whole squared momentum of the two-body state, so a t2 above it leaves no real
      // longitudinal part.
      if (pz2 < 0.0) continue;
      const double pz = std::sqrt(pz2);
      const double es = std::sqrt(p2 + mm2);
      // Velocity of the system in the CM frame, momentum over total energy; sigma points it along
      // +z when hadron 1 is the excited one.
      const double v[3] = {t2x / es, t2y / es, sigma * pz / es};
      const double q[3] = {ax, ay, sigma * x * pcm};
      const int32_t first = pl.nptcl + 1;
      if (!excited_system(f1, f2, mm, m1 + string_params.cluster_margin, v, q, e1) ||
          cw.ierrcol != 0) {
        c = c + 1;
        new_attempt = true;
        break;
      }
      // Marked before the single hadron is appended, so the fragments take the tag of the hadron
      // they come from and the single hadron keeps its own.
      mark_rows(first, pl.nptcl, 6, collision_words.iordtag(ex));
      const double ps[3] = {-t2x, -t2y, -sigma * pz};
      if (append_hadron(st.idpair(sg), m, ps, 6, collision_words.iordtag(sg)) == 0) {
        full_list_message(
            "(//10X,'....STOP IN DIFSMA..ENRGY TOO LOW SCM=',E11.4/10X,"
            "'..OR NPTCL TOO HIGH NPTCL=',I5)");
        // No row for the single hadron: the call fails and leaves the list as found.
        pl.nptcl = first - 1;
        st.ptsig = saved_ptsig;
        iret = 1;
        return;
      }
      st.ptsig = saved_ptsig;
      iret = 0;
      return;
    }
    if (!new_attempt) break;
  }
  st.ptsig = saved_ptsig;
  iret = 1;
}

// One constituent of each hadron joins into a single hadron h, and the two left over become the
// ends e1 and e2 of an excited system that recoils against it. Every rejected try starts again
// from new flavour splits, and iret is 1 only if the energy is too low or all tries fail.
void regtri(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.3f) || st.max_tries < 1) {
    iret = 1;
    return;
  }
  const int32_t ida = st.idpair(1), idb = st.idpair(2);
  const double s = st.scm, pcm = st.pcm;
  for (int32_t k = 1; k <= st.max_tries; ++k) {
    iret = 0;
    int32_t a1, a2, b1, b2;
    flavob(ida, a1, a2);
    flavob(idb, b1, b2);
    const double u = rndmd();
    const double xb = valence_fraction(idb, b1, b2);
    const double xa = valence_fraction(ida, a1, a2);
    double ta[2], tb[2];
    for (double* t : {ta, tb}) {
      const double phi = twopi * rndmd();
      double pt;
      gauspt(pt, st.ptsig);
      t[0] = pt * std::cos(phi);
      t[1] = pt * std::sin(phi);
    }
    const int32_t bb = ib(idb);
    // Decides which constituents may pair. Uncrossed, a1 goes with b2 or a2 with b1; crossed, a1
    // goes with b1 or a2 with b2. When ib(idb) is zero the pairing is never crossed.
    const bool crossed = (bb > 0 && ((a2 < 0 && is_diquark(a2)) || (a2 > 0 && !is_diquark(a2)))) ||
                         (bb < 0 && a2 < 0 && !is_diquark(a2));
    int32_t hq1, hq2, e1, e2;
    double xa_, xb_, sa = 1.0, sb = 1.0;  // signs of tA and tB carried by the string ends
    bool dqdq = false;
    if (!crossed) {
      if (u >= 0.5) {
        // The second constituent of a hadron carries the opposite transverse momentum of the
        // first, hence sa = -1 whenever e1 is a2 and sb = -1 whenever e2 is b2.
        hq1 = a1, hq2 = b2, e1 = a2, xa_ = 1.0, sa = -1.0, e2 = b1, xb_ = xb, sb = 1.0;
      } else {
        hq1 = a2, hq2 = b1, e1 = a1, xa_ = xa, sa = 1.0, e2 = b2, xb_ = 1.0, sb = -1.0;
      }
    } else if (!is_diquark(a2)) {
      if (u >= 0.5) {
        hq1 = a1, hq2 = b1, e1 = a2, xa_ = 1.0 - xa, sa = -1.0, e2 = b2, xb_ = 1.0, sb = -1.0;
      } else {
        hq1 = a2, hq2 = b2, e1 = a1, xa_ = 1.0, sa = 1.0, e2 = b1, xb_ = xb, sb = 1.0;
      }
    } else {
      dqdq = true;
      // With a diquark in a2 only a1 and b1 may form the hadron, so u is not used and a fresh
      // random number decides which end takes the full momentum.
      hq1 = a1, hq2 = b1, e1 = a2, e2 = b2, sa = -1.0, sb = -1.0;
      if (rndmd() > 0.5)
        xa_ = 1.0 - xa, xb_ = 1.0;
      else
        xa_ = 1.0, xb_ = 1.0 - xb;
    }
    const int32_t h = idpars(hq1, hq2, 0, 0);
    double thr = 0.0, thr2 = 0.0;
    if (dqdq) {
      const int32_t q = rndmd() > 0.5 ? 2 : 1;
      // q1 takes the sign of a2 and q2 the opposite one, so the added pair is neutral in flavour.
      // The two hadrons it would complete set the lowest mass thr and the string threshold thr2.
      const int32_t q1 = a2 < 0 ? -q : q, q2 = -q1;
      const int32_t h1 = idpars(a2, q1, 0, 2), h2 = idpars(a2, q1, 0, 1);
      const int32_t h3 = idpars(b2, q2, 0, 2), h4 = idpars(b2, q2, 0, 1);
      thr = amass(h1) + amass(h3) + string_params.cluster_margin;
      thr2 = amass(h2) + amass(h4) + string_params.cluster_margin;
    }
    const double mh = amass(h);
    const double t1x = sa * ta[0], t1y = sa * ta[1], t2x = sb * tb[0], t2y = sb * tb[1];
    const double en1 = std::sqrt(xa_ * pcm * xa_ * pcm + t1x * t1x + t1y * t1y);
    const double en2 = std::sqrt(xb_ * pcm * xb_ * pcm + t2x * t2x + t2y * t2y);
    const double pzs = (xa_ - xb_) * pcm;
    const double tx = t1x + t2x, ty = t1y + t2y;
    // With pcm = 5, xa_ = 1, xb_ = 0.5 and no transverse momentum the energies add to 7.5 and pzs
    // is 2.5, so mm2 = 56.25 - 6.25 = 50 and the mass is about 7.07.
    const double mm2 = (en1 + en2) * (en1 + en2) - pzs * pzs - tx * tx - ty * ty;
    if (!dqdq) {
      const double d = (std::abs(e1) == 3 || std::abs(e2) == 3) ? sp(0.3f) : sp(0.2f);
      thr = amass(idpars(e1, e2, 1, 2)) + d;
    }
    if (mm2 <= thr * thr) continue;
    const double mm = std::sqrt(mm2);
    if (mh + mm >= st.ecm) continue;
    const double p2 = two_body_p2(s, mm2, mh * mh);
    const double pz2 = p2 - tx * tx - ty * ty;
    if (pz2 < 0.0) continue;
    // The size of pz comes from two-body kinematics, but its direction follows the net
    // longitudinal momentum of the two ends.
    const double pz = std::copysign(std::sqrt(pz2), pzs);
    const double es = std::sqrt(mm2 + p2);
    const double v[3] = {tx / es, ty / es, pz / es};
    if (!dqdq) thr2 = amass(idpars(e1, e2, 1, 1)) + string_params.cluster_margin;
    const double q[3] = {t1x, t1y, xa_ * pcm};
    const int32_t first = pl.nptcl + 1;
    if (!excited_system(e1, e2, mm, thr2, v, q, en1)) continue;
    mark_rows(first, pl.nptcl, 10, 0);
    const double ph[3] = {-tx, -ty, -pz};
    if (append_hadron(h, mh, ph, 10, 0) == 0) {
      // No row for the single hadron: the attempt fails and leaves the list as found.
      pl.nptcl = first - 1;
      continue;
    }
    return;
  }
  iret = 1;
}

namespace {

// The excited hadron's mass mm and the single hadron's momentum q (squared CM momentum p2) of
// high-mass diffraction, drawn with the tries left after c; false when none fits.
bool draw_excited_mass(int32_t c, double ex_e, double saved_pcm, double xmin, double width,
                       double m, double sigma, double& mm, double& p2, double (&q)[3]) {
  const auto& st = qgsm_settings;
  const double s = st.scm;
  // c is a copy, so draws made here do not use up the caller's budget; a larger c on entry only
  // leaves fewer of them.
  for (int32_t c1 = c + 1; c1 < st.max_tries; ++c1) {
    double x, xmax = 1.0;
    xsdis(x, xmin, xmax);
    double pt;
    gauspt(pt, width);
    const double phi = twopi * rndmd();
    // At x = 0 the mass is that of the unexcited hadron, and it grows with x. For a mass of 1,
    // saved_pcm = 5 and x = 0.1, ea = 5.599 and pa = 4.5, so mm2 = 31.35 - 20.25 = 11.1 and mm is
    // about 3.33.
    const double ea = ex_e + x * saved_pcm, pa = (1.0 - x) * saved_pcm;
    const double mm2 = ea * ea - pa * pa;
    mm = std::sqrt(mm2);
    if (mm + m >= st.ecm) continue;
    p2 = two_body_p2(s, mm2, m * m);
    const double pz2 = p2 - pt * pt;
    if (pz2 < 0.0) continue;
    q[0] = pt * std::cos(phi);
    q[1] = pt * std::sin(phi);
    q[2] = -sigma * std::sqrt(pz2);
    return true;
  }
  return false;
}

// The excited hadron idx of mass mm as two chains of its constituents and a sea pair, boosted
// with v; each try counts in c. false when the tries ran out.
bool make_two_chains(int32_t idx, bool excite_a, double mm, const vec3& v, int32_t& c) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  for (;;) {
    // Counted before the test and through the reference, so tries spent here stay spent when
    // diftri restarts.
    if (++c >= st.max_tries) return false;
    const int32_t f = sea_flavour();
    int32_t h1, h2;
    flavob(idx, h1, h2);
    const double x = valence_fraction(idx, h1, h2);
    double y1, y2;
    xdist2(y1, y2);
    int32_t c1a, c1b, c2a, c2b;
    double c1x, c1y, c2x, c2y;
    // The sign of the sea flavour is chosen so that each chain joins a quark or antidiquark to an
    // antiquark or diquark: h2 = 2 is paired with -f and h1 with f. Flavour f has the fraction y1
    // in both branches.
    if ((h2 > 0 && !is_diquark(h2)) || (h2 < 0 && is_diquark(h2))) {
      c1a = h1, c1b = f, c1x = x, c1y = y1;
      c2a = h2, c2b = -f, c2x = 1.0 - x, c2y = 1.0 - y1;
    } else {
      c1a = h1, c1b = -f, c1x = x, c1y = 1.0 - y1;
      c2a = h2, c2b = f, c2x = 1.0 - x, c2y = y1;
    }
    // For an excited second hadron the valence partons become the second ends; the fractions must
    // be swapped along with the flavours.
    if (!excite_a) {
      std::swap(c1a, c1b);
      std::swap(c1x, c1y);
      std::swap(c2a, c2b);
      std::swap(c2x, c2y);
    }
    const int32_t first = pl.nptcl + 1;
    // The chains are built in the rest frame of the excited hadron, where each side has half of
    // mm. The caller has to restore pcm afterwards.
    st.pcm = mm / 2.0;
    int32_t n1, n2, r;
    xcorr(c1a, c1b, 0, 0, 0, 0, c1x, c1y, -1.0, n1, r);
    if (r != 0) continue;
    xcorr(c2a, c2b, 0, 0, 0, 0, c2x, c2y, -1.0, n2, r);
    if (r != 0) {
      // Takes back the rows of both chains, since the first one is useless without its partner.
      pl.nptcl -= n1 + n2;
      continue;
    }
    lortr(v, first, pl.nptcl, 1);
    lorco(v, first, pl.nptcl, 1);
    return true;
  }
}

}  // namespace

// High-mass diffraction: draw_excited_mass fixes the kinematics, make_two_chains fills the excited
// side, and the other hadron is appended and balanced by rescal. The three must run in this order,
// because the boost and the single hadron both use the drawn q.
void diftri(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  auto& cw = chain_words;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.3f)) {
    iret = 1;
    return;
  }
  const double saved_pcm = st.pcm;
  const int32_t n0 = pl.nptcl;
  cw.nosingle = 0;
  cw.amq2(1) = cw.amq2(2) = 0.0;
  const double s = st.scm;
  int32_t c = 0;
  // Each restart after a failed rescale uses up one try of the budget, so that a pair that
  // cannot balance ends the call.
  for (int32_t restart = 0; restart < st.max_tries; ++restart) {
    pl.nptcl = n0;
    iret = 0;
    st.pcm = saved_pcm;
    const bool excite_a = rndmd() > 0.5;
    const int ex = excite_a ? 1 : 2, sg = excite_a ? 2 : 1;
    const double mx = st.amcoll(ex), m = st.amcoll(sg);
    const double sigma = excite_a ? 1.0 : -1.0;
    const double ex_e = std::sqrt(mx * mx + saved_pcm * saved_pcm);
    const double width = diffraction_pt_width(s);
    // Lower end of the x range: a mass of 0.94 at s = 100 gives 1.09 squared over 100, about
    // 0.0119.
    const double xmin = std::pow(mx + sp(0.15f), 2) / s;
    double mm = 0.0, p2 = 0.0, q[3] = {0, 0, 0};
    const bool found = draw_excited_mass(c, ex_e, saved_pcm, xmin, width, m, sigma, mm, p2, q);
    if (!found) break;
    const double es = std::sqrt(mm * mm + p2);
    vec3 v;
    // The excited hadron moves against the single one, whose momentum is q, hence the minus sign.
    for (int i = 1; i <= 3; ++i) v(i) = -q[i - 1] / es;
    const bool made = make_two_chains(st.idpair(ex), excite_a, mm, v, c);
    // Restored before made is tested, so that both outcomes leave the collision's own momentum in
    // pcm.
    st.pcm = saved_pcm;
    if (!made) break;
    mark_rows(n0 + 1, pl.nptcl, 1, 0);
    const double qs[3] = {q[0], q[1], q[2]};
    const int32_t n = append_hadron(st.idpair(sg), m, qs, 1, collision_words.iordtag(sg));
    if (n == 0) {
      full_list_message(
          "(//10X,'...STOP IN DIFTRI..ENERGY TOO LOW SCM=',E11.4/10X,"
          "'..OR NPTCL TOO HIGH NPTCL=',I5)");
      // No row for the single hadron: the call fails and leaves the list as found.
      pl.nptcl = n0;
      iret = 1;
      return;
    }
    int32_t ires;
    // n is the row of the single hadron just appended, so the range covers the chains and that
    // hadron but no row from before the call.
    rescal(n0 + 1, n, collision_psum(), ires);
    if (ires == 0) return;
  }
  pl.nptcl = n0;
  st.pcm = saved_pcm;
  iret = 1;
}

}  // namespace kv
