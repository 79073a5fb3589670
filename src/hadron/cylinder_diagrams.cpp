// Cylinder diagrams: one cut cylinder with two chains, and the undeveloped cylinder.
#include <cmath>
#include <cstdlib>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/string_fragmentation.hpp"
#include "hadron/string_model_helpers.hpp"
#include "hadron/string_model_words.hpp"
#include "run/constants.hpp"

namespace kv {

namespace {

using namespace diagram;

double fraction(int32_t id, int32_t q) { return xdist(qgsm_settings.xdist_min, ib(id), is(id), q); }

// Pairing of the partons: true for the crossed pairing (quark of A with partner of B).
bool crossed_pairing(int32_t ida, int32_t idb, int32_t q1, int32_t p1, int32_t q2) {
  // The signs of the parton codes decide. For ib(idb) above 0 the pairing is crossed when p1 is a
  // positive diquark or a negative single parton. With ib 0 on both sides, q1 = 1 and q2 = 2 have
  // a positive product and cross, while q1 = 1 and q2 = -2 pair directly.
  const int32_t bb = ib(idb), ba = ib(ida);
  if (bb > 0) return is_diquark(p1) ? p1 > 0 : p1 < 0;
  if (bb == 0) return ba == 0 ? q1 * q2 > 0 : false;
  if (ba < 0) return true;
  if (is_diquark(p1)) return false;
  return p1 > 0;
}

// Invariant mass squared of two massless partons.
double pair_mass2(const double (&a)[3], const double (&b)[3]) {
  const double ea = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double eb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const double px = a[0] + b[0], py = a[1] + b[1], pz = a[2] + b[2];
  return (ea + eb) * (ea + eb) - px * px - py * py - pz * pz;
}

}  // namespace

// Each attempt splits both hadrons into two partons, draws fractions and transverse momenta, and
// builds two chains with xcorr. iret stays 0 only when mark_and_balance accepts the rows; it is 1
// when the energy is too low or the attempts run out. The loop makes max_tries - 1 attempts, so
// max_tries must be at least 2.
void cylin(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  auto& cw = chain_words;
  cw.nosingle = 1;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.3f) || st.max_tries <= 1) {
    iret = 1;
    return;
  }
  iret = 0;
  const int32_t ida = st.idpair(1), idb = st.idpair(2);
  for (int32_t k = 1; k <= st.max_tries - 1; ++k) {
    cw.amq2(1) = cw.amq2(2) = 0.0;
    int32_t q1, p1, q2, p2;
    flavob(ida, q1, p1);
    flavob(idb, q2, p2);
    const double x1 = fraction(ida, q1), x2 = fraction(idb, q2);
    if (ib(ida) == 0 && ib(idb) == 0) cw.nosingle = 0;
    double pt[2][2];
    for (int s = 0; s < 2; ++s) {
      const double phi = twopi * rndmd();
      double t;
      gauspt(t, st.ptsig);
      pt[s][0] = t * std::cos(phi);
      pt[s][1] = t * std::sin(phi);
      const double m = st.amcoll(s + 1), x = s == 0 ? x1 : x2, p2c = st.pcm * st.pcm;
      // At x = 0.5 the first term reduces to m^2 / 4, so the result is m^2 / 4 - t^2, which turns
      // negative once t exceeds m / 2.
      cw.amq2(s + 1) =
          ((4.0 * x * (1.0 - x) * p2c + m * m) * m * m) / (4.0 * (m * m + p2c)) - t * t;
    }
    const bool crossed = crossed_pairing(ida, idb, q1, p1, q2);
    const int32_t first = pl.nptcl + 1;
    int32_t n1, n2, r;
    // The two partons of a hadron carry opposite transverse momenta and fractions x and 1 - x, so
    // in either pairing the transverse momenta of the two chains cancel.
    if (crossed)
      xcorr(q1, p2, pt[0][0], pt[0][1], -pt[1][0], -pt[1][1], x1, 1.0 - x2, -1.0, n1, r);
    else
      xcorr(q1, q2, pt[0][0], pt[0][1], pt[1][0], pt[1][1], x1, x2, -1.0, n1, r);
    if (r != 0) continue;
    if (crossed)
      xcorr(p1, q2, -pt[0][0], -pt[0][1], pt[1][0], pt[1][1], 1.0 - x1, x2, -1.0, n2, r);
    else
      xcorr(p1, p2, -pt[0][0], -pt[0][1], -pt[1][0], -pt[1][1], 1.0 - x1, 1.0 - x2, -1.0, n2, r);
    if (r != 0) {
      // Lowers the row count by both counts xcorr returned, before new partons are drawn.
      pl.nptcl -= n1 + n2;
      continue;
    }
    if (mark_and_balance(first, 7)) return;
  }
  iret = 1;
}

// Here one parton pair becomes a single hadron and the other pair a string or cluster recoiling
// against it. An attempt that misses a mass or momentum condition is dropped and all partons are
// drawn afresh, up to max_tries times.
void uncyli(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.3f) || st.max_tries <= 0) {
    iret = 1;
    return;
  }
  const int32_t ida = st.idpair(1), idb = st.idpair(2);
  const double s = st.scm;
  for (int32_t k = 1; k <= st.max_tries; ++k) {
    iret = 0;
    int32_t spin = 0;
    int32_t q1, p1, q2, p2;
    flavob(ida, q1, p1);
    flavob(idb, q2, p2);
    // Removing this draw would shift the random sequence for everything after it.
    rndmd();  // drawn and not used
    const double xb = fraction(idb, q2), xa = fraction(ida, q1);
    double t1[2], t2[2];
    for (double* t : {t1, t2}) {
      double pt;
      gauspt(pt, st.ptsig);
      const double phi = twopi * rndmd();
      t[0] = pt * std::cos(phi);
      t[1] = pt * std::sin(phi);
    }
    const double pcm = st.pcm;
    const double mq1[3] = {t1[0], t1[1], xa * pcm}, mp1[3] = {-t1[0], -t1[1], (1.0 - xa) * pcm};
    // Hadron 2 runs along negative z, so its partons take negative shares of pcm.
    const double mq2[3] = {t2[0], t2[1], -xb * pcm}, mp2[3] = {-t2[0], -t2[1], -(1.0 - xb) * pcm};
    const bool crossed = crossed_pairing(ida, idb, q1, p1, q2);
    // Candidates: (a of A, b of B) for the hadron; the string is the other two.
    struct cand {
      int32_t a, b;
      const double (*pa)[3];
      const double (*pb)[3];
    };
    const cand c1 = crossed ? cand{q1, p2, &mq1, &mp2} : cand{q1, q2, &mq1, &mq2};
    const cand c2 = crossed ? cand{p1, q2, &mp1, &mq2} : cand{p1, p2, &mp1, &mp2};
    // A pair is light enough to become one hadron when its invariant mass is at most 0.2 GeV above
    // the mass of the hadron made of its flavours.
    auto light = [&](const cand& c) {
      const double m = amass(idpars(c.a, c.b, spin, 1));
      return pair_mass2(*c.pa, *c.pb) <= std::pow(m + sp(0.2f), 2);
    };
    bool first_light = light(c1);
    bool use_first = first_light;
    if (!first_light) {
      // The first pair is preferred and the second is tried only when the first is too heavy. Two
      // diquarks in the second pair cannot make a single hadron, so that attempt ends here.
      if (!crossed && is_diquark(p1) && is_diquark(p2)) continue;
      if (!light(c2)) continue;
    }
    const cand& h = use_first ? c1 : c2;
    const cand& sc = use_first ? c2 : c1;
    const int32_t hid = idpars(h.a, h.b, 0, 0);
    const double mh = amass(hid);
    int32_t e1 = sc.a, e2 = sc.b;
    double thr, thr2;
    if (!crossed && use_first && is_diquark(p1)) {
      const int32_t f = rndmd() > 0.5 ? 2 : 1;
      // A string with diquark ends must break into two hadrons, so its threshold adds the masses
      // of both ends joined to a new flavour f of 1 or 2. Each f takes the sign of its end: e1 > 0
      // uses f, e1 < 0 uses -f.
      const int32_t f1 = e1 > 0 ? f : -f, f2 = e2 > 0 ? f : -f;
      const double cm = string_params.cluster_margin;
      thr = amass(idpars(e1, f1, 0, 2)) + amass(idpars(e2, f2, 0, 2)) + cm;
      thr2 = amass(idpars(e1, f1, 0, 1)) + amass(idpars(e2, f2, 0, 1)) + cm;
    } else {
      spin = 1;
      const double d = (std::abs(e1) == 3 || std::abs(e2) == 3) ? sp(0.3f) : sp(0.2f);
      thr = amass(idpars(e1, e2, 1, 2)) + d;
      thr2 = amass(idpars(e1, e2, 1, 1)) + string_params.cluster_margin;
    }
    spin = 1;
    const double(&sa)[3] = *sc.pa;
    const double(&sb)[3] = *sc.pb;
    const double ws2 = pair_mass2(sa, sb);
    // thr is the least mass at which the remaining pair is accepted at all; thr2 further down only
    // chooses between string and cluster.
    if (!(ws2 > thr * thr)) continue;
    const double ws = std::sqrt(ws2);
    if (!(mh + ws < st.ecm)) continue;
    const double qs2 = two_body_p2(s, ws2, mh * mh);
    const double ptx = sa[0] + sb[0], pty = sa[1] + sb[1], pzs = sa[2] + sb[2];
    // The massless partons' longitudinal momentum no longer fits once the pair has mass ws and the
    // hadron mass mh. The transverse part is kept and the longitudinal part recomputed from the
    // two-body momentum: qs2 = 1 with ptx = 0.6 and pty = 0 leaves 0.8, with the sign of pzs. A
    // transverse part larger than qs2 allows ends the attempt.
    const double pl2 = qs2 - ptx * ptx - pty * pty;
    if (pl2 < 0.0) continue;
    const double plz = std::copysign(std::sqrt(pl2), pzs);
    const double es = std::sqrt(ws2 + qs2);
    const double v[3] = {ptx / es, pty / es, plz / es};
    // Taken before any product is written, so that the rows from here to nptcl are those of this
    // string or cluster.
    const int32_t first = pl.nptcl + 1;
    const bool as_string = ws > thr2;
    if (as_string)
      string(e1, e2, ws);
    else
      clustr(e1, e2, ws);
    if (collision_words.ierrcol != 0) continue;
    if (!as_string) tifill(first, pl.nptcl, ws, e1, e2);
    const double ea = std::sqrt(sa[0] * sa[0] + sa[1] * sa[1] + sa[2] * sa[2]);
    // The products are turned and moved using the velocity v of the whole system and the momentum
    // of its first parton, whose energy ea is that of a massless particle.
    orient_rows(first, pl.nptcl, v, sa, ea, as_string);
    mark_rows(first, pl.nptcl, 3, 0);
    // Opposite to the momentum behind v, so the hadron and the string or cluster balance in the
    // collision's centre-of-mass frame.
    const double ph[3] = {-ptx, -pty, -plz};
    if (append_hadron(hid, mh, ph, 3, 0) == 0) {
      // No row for the hadron: the attempt fails and leaves the list as found.
      pl.nptcl = first - 1;
      continue;
    }
    return;
  }
  iret = 1;
}

}  // namespace kv
