// Double diffraction: two light systems, two heavy systems or two leading hadrons with two
// central chains.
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
#include "hadron/string_model_helpers.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"

namespace kv {

// Declared ahead because doubdi, which is defined first, calls all three.
void doublo(int32_t& iret);
void doubsm(int32_t& iret);
void douby(int32_t& iret);

namespace {

using namespace diagram;

constexpr double heavy_margin = 0.6299999803304672;  // GeV above the two masses

// nout has to be filled on failure too: when a second chain fails, the callers subtract both
// counts from nptcl.
bool run_chain(int32_t f1, int32_t f2, double px1, double py1, double px2, double py2, double x1,
               double x2, double zsign, int32_t& nout) {
  int32_t iret;
  xcorr(f1, f2, px1, py1, px2, py2, x1, x2, zsign, nout, iret);
  return iret == 0;
}

// An empty range returns before the transformations, and both of them get the same velocity and
// rows.
void boost_rows(const double (&b)[3], int32_t f, int32_t l) {
  if (l < f) return;
  vec3 v;
  for (int i = 1; i <= 3; ++i) v(i) = b[i - 1];
  lortr(v, f, l, 1);
  lorco(v, f, l, 1);
}

// Two chains of one excited hadron at rest in its system (side 1 or 2); false when the tries
// are used up.
bool heavy_system(int side, double mass, const double (&beta)[3], int32_t& counter) {
  auto& pl = pptcl_block;
  const auto& st = qgsm_settings;
  const int32_t id = st.idpair(side);
  for (;;) {
    // The count is raised before the test and kept by the caller, so it also limits the tries over
    // repeated calls.
    if (st.max_tries <= ++counter) return false;
    const int32_t f = sea_flavour();
    int32_t q, p;
    flavob(id, q, p);
    const double x = valence_fraction(id, q, p);
    double z1, z2;
    xdist2(z1, z2);
    // The chains are made in the rest frame of the system, with half its mass as the momentum per
    // side. The value stays in the shared settings on every return, so doublo puts the collision
    // value back.
    qgsm_settings.pcm = mass / 2.0;
    // True when p is a positive diquark or a negative single flavour; q is then joined to -f and p
    // to f. For p = -2 the second chain holds -2 and f. In all branches f carries z1 and -f
    // carries 1 - z1.
    const bool quark_first = (is_diquark(p) && p >= 1) || (!is_diquark(p) && p < 0);
    int32_t a1, a2, b1, b2;
    double xa1, xa2, xb1, xb2;
    // Side 1 puts the valence partons at the first ends of the chains and side 2 at the second
    // ends, so the two systems are mirror images.
    if (side == 1) {
      a1 = q, a2 = quark_first ? -f : f, xa1 = x, xa2 = quark_first ? 1.0 - z1 : z1;
      b1 = p, b2 = quark_first ? f : -f, xb1 = 1.0 - x, xb2 = quark_first ? z1 : 1.0 - z1;
    } else {
      a1 = quark_first ? -f : f, a2 = q, xa1 = quark_first ? 1.0 - z1 : z1, xa2 = x;
      b1 = quark_first ? f : -f, b2 = p, xb1 = quark_first ? z1 : 1.0 - z1, xb2 = 1.0 - x;
    }
    const int32_t first = pl.nptcl + 1;
    int32_t na, nb;
    if (!run_chain(a1, a2, 0, 0, 0, 0, xa1, xa2, -1.0, na)) continue;
    if (!run_chain(b1, b2, 0, 0, 0, 0, xb1, xb2, -1.0, nb)) {
      pl.nptcl -= na + nb;
      continue;
    }
    // Boosted only when both chains exist, from rest to the velocity beta drawn by the caller.
    boost_rows(beta, first, pl.nptcl);
    return true;
  }
}

// Mass suppression of a light system of mass m below its resonance threshold; true rejects.
bool suppressed(int32_t q, int32_t p, double m, double de, int32_t id) {
  const int32_t h = idpars(q, p, 1, 1);
  const double mth = ib(h) != 0 ? sp(1.4f) : (is(h) != 0 ? sp(1.3f) : sp(1.1f));
  if (m >= mth) return false;
  const double a = (m - mth) * (m - mth) / sp(0.03f);
  const double wgt = a >= 30.0 ? 9.357622968840175e-14 : std::exp(-a);
  if (de > 1.0 || ib(id) != 0) return rndmd() > wgt;
  return false;
}

}  // namespace

// Up to ecmdd only the light-system diagram is used; above it the other two are equally likely,
// and only then is a random number drawn here.
void doubdi(int32_t& iret) {
  if (qgsm_settings.ecm <= qgsm_settings.ecmdd)
    doubsm(iret);
  else if (rndmd() > 0.5)
    douby(iret);
  else
    doublo(iret);
}

// Draws two heavy masses and their opposite directions, builds each system from two chains, then
// marks and balances the rows. Running out of tries at any stage leads to the common exit, which
// restores the list length and pcm.
void doublo(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  interaction_scalars.idifmode = 1;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + heavy_margin) {
    iret = 1;
    return;
  }
  chain_words.nosingle = 0;
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  const int32_t start = pl.nptcl;
  const double p0 = st.pcm;
  const double s = st.scm;
  // c limits the kinematic draws and is reset before the first system is built. d counts the tries
  // of the second system and is never reset, so repeated balancing failures still end the call.
  int32_t c = 0, d = 0;
  for (;;) {
    ++c;
    iret = 0;
    st.pcm = p0;
    const double sigma = diffraction_pt_width(s);
    if (st.max_tries <= c) break;
    double m1, m2, beta1[3], beta2[3];
    bool accepted = false;
    while (!accepted) {
      double xmax = 1.0, x1, x2, pt;
      xsdis(x1, std::pow(st.amcoll(1) + sp(0.3f), 2) / s, xmax);
      gauspt(pt, sigma);
      // Drawn before x2 although it is used only on acceptance; moving it would change the
      // sequence of random numbers.
      const double uphi = rndmd();
      xmax = 1.0;
      xsdis(x2, std::pow(st.amcoll(2) + sp(0.3f), 2) / s, xmax);
      // The energies add to 2 * pcm and the longitudinal momenta cancel. With pcm = 5, x1 = 0.1
      // and x2 = 0.2, e1 = 4.5 and pz1 = -3.5 give m1 = sqrt(8) = 2.83, while e2 = 5.5 and pz2 =
      // 3.5 give m2 = sqrt(18) = 4.24.
      const double e1 = st.pcm * (x1 + 1.0 - x2), pz1 = st.pcm * (x1 - (1.0 - x2));
      const double e2 = st.pcm * (x2 + 1.0 - x1), pz2 = st.pcm * ((1.0 - x1) - x2);
      m1 = std::sqrt(std::max(0.0, e1 * e1 - pz1 * pz1));
      m2 = std::sqrt(std::max(0.0, e2 * e2 - pz2 * pz2));
      const double q2 = two_body_p2(s, m1 * m1, m2 * m2);
      // A system whose velocity would reach c is rejected with the other unphysical draws.
      if (m1 + m2 < st.ecm && q2 - pt * pt >= 0.0 && q2 < e1 * e1 && q2 < e2 * e2) {
        const double pl_ = std::sqrt(q2 - pt * pt), phi = twopi * uphi;
        const double tx = pt * std::cos(phi), ty = pt * std::sin(phi);
        beta1[0] = tx / e1, beta1[1] = ty / e1, beta1[2] = -pl_ / e1;
        beta2[0] = -tx / e2, beta2[1] = -ty / e2, beta2[2] = pl_ / e2;
        accepted = true;
      } else if (st.max_tries <= ++c) {
        break;
      }
    }
    if (!accepted) break;
    c = 0;
    // The second system is tried only after the first succeeded. Both leave pcm at half a mass, so
    // it is reset below before the rows are balanced.
    if (!heavy_system(1, m1, beta1, c) || !heavy_system(2, m2, beta2, d)) break;
    st.pcm = p0;
    if (mark_and_balance(start + 1, 11)) return;
  }
  // The rows of a system built before the tries ran out are removed with the attempt.
  pl.nptcl = start;
  st.pcm = p0;
  iret = 1;
}

// Turns each hadron into one light chain, with opposite transverse kicks qt. c counts every draw
// and is kept across new splits, so the outer loop ends as well. Past the energy check, both
// returns put the saved ptsig back.
void doubsm(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.46f)) {
    iret = 1;
    return;
  }
  const double saved_ptsig = st.ptsig;
  st.ptsig = sp(0.3f);
  const double de = st.ecm - st.amcoll(1) - st.amcoll(2);
  chain_words.nosingle = 1;
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  const double s = st.scm;
  int32_t c = 0;
  const int32_t ida = st.idpair(1), idb = st.idpair(2);
  for (;;) {  // a new split
    iret = 0;
    int32_t q1, p1, q2, p2;
    flavob(ida, q1, p1);
    const double x1 = valence_fraction(ida, q1, p1);
    flavob(idb, q2, p2);
    const double x2 = valence_fraction(idb, q2, p2);
    bool resplit = false;
    while (!resplit) {  // a new draw
      double qt;
      gauspt(qt, exchange_pt_width);
      if (st.max_tries <= ++c) {
        st.ptsig = saved_ptsig;
        iret = 1;
        return;
      }
      const double phq = twopi * rndmd();
      const double qx = qt * std::cos(phq), qy = qt * std::sin(phq);
      double pa, pb;
      gauspt(pa, st.ptsig);
      double ph = twopi * rndmd();
      const double pax = pa * std::cos(ph), pay = pa * std::sin(ph);
      gauspt(pb, st.ptsig);
      ph = twopi * rndmd();
      const double pbx = pb * std::cos(ph), pby = pb * std::sin(ph);
      auto len = [](double a, double b, double z) { return std::sqrt(a * a + b * b + z * z); };
      const double pcm = st.pcm;
      const double ea = len(pax, pay, x1 * pcm) + len(qx - pax, qy - pay, (1.0 - x1) * pcm);
      const double eb = len(pbx, pby, x2 * pcm) + len(-qx - pbx, -qy - pby, (1.0 - x2) * pcm);
      // The two ends together carry momentum pcm along z and qt across, so what remains of the
      // squared energy is the squared mass. It can fall below the threshold, hence the test before
      // the square root.
      const double m1sq = ea * ea - pcm * pcm - qx * qx - qy * qy;
      const double m2sq = eb * eb - pcm * pcm - qx * qx - qy * qy;
      const double m0a = amass(idpars(q1, p1, 1, 2)), m0b = amass(idpars(q2, p2, 1, 2));
      if (m1sq < std::pow(m0a + sp(0.22f), 2)) continue;
      const double m1 = std::sqrt(m1sq);
      if (suppressed(q1, p1, m1, de, ida)) continue;
      if (m2sq < std::pow(m0b + sp(0.22f), 2)) continue;
      const double m2 = std::sqrt(m2sq);
      if (suppressed(q2, p2, m2, de, idb)) continue;
      // Besides the sum of the masses, the kick has to fit: qt may not exceed the momentum the two
      // systems can have at this energy.
      if (m1 + m2 >= st.ecm || two_body_p2(s, m1sq, m2sq) - qt * qt < 0.0) continue;
      const int32_t first = pl.nptcl + 1;
      int32_t n1, n2;
      if (!run_chain(q1, p1, pax, pay, qx - pax, qy - pay, x1, 1.0 - x1, 1.0, n1)) continue;
      // Both ends of a system move the same way, so zsign is 1 here; the negative fractions send
      // the second system against the first.
      if (!run_chain(q2, p2, pbx, pby, -qx - pbx, -qy - pby, -x2, -(1.0 - x2), 1.0, n2)) {
        pl.nptcl -= n1 + n2;
        continue;
      }
      // One hadron from each chain with the incoming identities is no diffraction but the initial
      // pair again, so the rows are dropped and new flavours drawn.
      if (n1 + n2 == 2 && pl.ident(pl.nptcl - 1) == ida && pl.ident(pl.nptcl) == idb) {
        pl.nptcl = first - 1;
        resplit = true;
        continue;
      }
      int32_t ires;
      rescal(first, pl.nptcl, collision_psum(), ires);
      if (ires == 0) {
        st.ptsig = saved_ptsig;
        mark_rows(first, pl.nptcl, 11, 0);
        return;
      }
      // Rows that cannot be balanced are removed before the new split, so the next first starts at
      // the same place.
      pl.nptcl = first - 1;
      resplit = true;
    }
  }
}

// Both hadrons survive as leading particles and give up a fraction x of their momentum, from which
// two central chains are made. Each chain takes one piece from either side.
void douby(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  iret = 0;
  interaction_scalars.iseamode = 1;
  interaction_scalars.idifmode = 0;
  const int32_t start = pl.nptcl;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + heavy_margin) {
    iret = 1;
    return;
  }
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  chain_words.nosingle = 0;
  const double s = st.scm;
  const double sigma = diffraction_pt_width(s);
  // x and ptx, pty are what one hadron gives up; the numbered members split them in two, so x1 +
  // x2 = x and likewise for each transverse component.
  struct side_pieces {
    double x, x1, x2, ptx, pty, px1, px2, py1, py2;
  };
  auto pieces = [&](double m) {
    side_pieces p;
    const double xmin = std::pow(m + sp(0.3f), 2) / s;
    double xmax = 1.0;
    xsdis(p.x, xmin, xmax);
    // The first piece lies between xmin and x, and the second gets the rest. For m = 0.94, s =
    // 100, x = 0.2 and a random 0.5, xmin is 0.0154, x1 is 0.1077 and x2 is 0.0923.
    p.x1 = xmin + rndmd() * (p.x - xmin);
    p.x2 = p.x - p.x1;
    double pt;
    gauspt(pt, sigma);
    const double phi = twopi * rndmd();
    p.ptx = pt * std::cos(phi);
    p.pty = pt * std::sin(phi);
    p.px1 = rndmd() * p.ptx;
    p.px2 = p.ptx - p.px1;
    p.py1 = rndmd() * p.pty;
    p.py2 = p.pty - p.py1;
    return p;
  };
  for (int32_t k = 1; k <= st.max_tries - 1; ++k) {
    const side_pieces a = pieces(st.amcoll(1));
    const side_pieces b = pieces(st.amcoll(2));
    const double pcm = st.pcm;
    auto mass = [&](double ax, double ay, double az, double bx, double by, double bz) {
      const double e =
          std::sqrt(ax * ax + ay * ay + az * az) + std::sqrt(bx * bx + by * by + bz * bz);
      const double px = ax + bx, py = ay + by, pz = az + bz;
      return std::sqrt(std::max(0.0, e * e - px * px - py * py - pz * pz));
    };
    // Pairs the first piece of a with the second of b, and the next line the reverse; the
    // run_chain calls below must use the same pairing for these masses to apply.
    const double m1 = mass(a.px1, a.py1, a.x1 * pcm, b.px2, b.py2, -b.x2 * pcm);
    const double m2 = mass(a.px2, a.py2, a.x2 * pcm, b.px1, b.py1, -b.x1 * pcm);
    // Written as a negated comparison, so a mass that is not a number is rejected as well.
    if (!(m1 + m2 + 2.0 < st.ecm)) continue;
    // The chains get f1, -f2 and -f1, f2, so the sea flavours cancel over the whole event.
    const int32_t f1 = sea_flavour(), f2 = sea_flavour();
    // The chains are built from their parton momenta in the collision frame already; they are
    // not boosted a second time.
    int32_t n1, n2;
    if (!run_chain(f1, -f2, a.px1, a.py1, b.px2, b.py2, a.x1, b.x2, -1.0, n1)) continue;
    if (!run_chain(-f1, f2, a.px2, a.py2, b.px1, b.py1, a.x2, b.x1, -1.0, n2)) {
      pl.nptcl -= n1 + n2;
      continue;
    }
    // Room for two rows is checked up front because the results of the two append_hadron calls are
    // not examined.
    if (pl.nptcl + 2 > max_products) {
      unit_print(st.prunit, recio::format("(//10X,'...STOP IN DOUBY ..ENERGY TOO LOW SCM=',E11.4"
                                          "/10X,'..OR NPTCL TOO HIGH NPTCL=',I5)",
                                          st.scm, pl.nptcl));
      // No room for the leading hadrons: the attempt fails and leaves the list as found.
      pl.nptcl = start;
      iret = 1;
      return;
    }
    mark_rows(start + 1, pl.nptcl, 11, 0);
    // Each leading hadron keeps 1 - x of its momentum and the opposite of the transverse part
    // given away, so every side still sums to its incoming momentum.
    const double pa[3] = {-a.ptx, -a.pty, (1.0 - a.x) * pcm};
    const double pb[3] = {-b.ptx, -b.pty, -(1.0 - b.x) * pcm};
    append_hadron(st.idpair(1), st.amcoll(1), pa, 11, collision_words.iordtag(1));
    append_hadron(st.idpair(2), st.amcoll(2), pb, 11, collision_words.iordtag(2));
    int32_t ires;
    rescal(start + 1, pl.nptcl, collision_psum(), ires);
    if (ires == 0) return;
    pl.nptcl = start;
  }
  iret = 1;
}

}  // namespace kv
