// Annihilation diagrams of one, two and three sheets, and the planar (one-reggeon) diagram.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/string_model_helpers.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"

namespace kv {

// Declared ahead because annih hands over to both before their definitions.
void twoshe(int32_t& iret);
void threes(int32_t& iret);

namespace {

using namespace diagram;

// Signed flavours of one hadron. A zero slot holds no flavour, so match and draw_common skip it;
// meson_flavours reads a meson's pair from slots 1 and 2.
struct flavours {
  int32_t f[3];
};

flavours split(int32_t id) {
  flavours r;
  int32_t js, idx;
  flavor(id, r.f[0], r.f[1], r.f[2], js, idx);
  return r;
}

// Diquark code of two flavours, smaller digit first, as the hadron splits code them.
int32_t pair_code(int32_t a, int32_t b) {
  // Signs are dropped, so a pair and its antipair share one code: 2 and -1 give 1200.
  const int32_t x = std::abs(a), y = std::abs(b);
  return 1000 * std::min(x, y) + 100 * std::max(x, y);
}

// Index (0..2) of the first flavour of b whose magnitude equals |a|, -1 when none.
int match(int32_t a, const flavours& b) {
  for (int j = 0; j < 3; ++j)
    if (b.f[j] != 0 && std::abs(b.f[j]) == std::abs(a)) return j;
  return -1;
}

// The two flavours of h other than the one at index k.
void others(const flavours& h, int k, int32_t& x, int32_t& y) {
  const int i1 = k == 0 ? 1 : 0, i2 = k == 2 ? 1 : 2;
  x = h.f[i1];
  y = h.f[i2];
}

// Draws i = int(1 + 3r) until a's flavour i has a partner in b; -1 when there is none.
int draw_common(const flavours& a, const flavours& b) {
  bool any = false;
  // Looking for a partner first keeps the draw below from running to its cap on a pair that shares
  // nothing. Redrawing after a miss leaves the choice even among the flavours that have a partner.
  for (int i = 0; i < 3; ++i) any = any || (a.f[i] != 0 && match(a.f[i], b) >= 0);
  if (!any) return -1;
  for (int k = 0; k < sampler_cap; ++k) {
    // r = 0.5 gives int(2.5) - 1 = 1; the min keeps a draw of exactly 1 from giving index 3.
    const int i = std::min(2, static_cast<int>(1.0 + 3.0 * rndmd()) - 1);
    if (a.f[i] != 0 && match(a.f[i], b) >= 0) return i;
  }
  return -1;
}

// Quark (positive) and antiquark of a meson, with the flavour choice of the reaction choice
// for the flavour-diagonal mesons.
void meson_flavours(int32_t id, int32_t& q, int32_t& qbar) {
  int32_t a, b;
  const auto& fm = flavour_memory.words;
  const bool diagonal = is_mixed_flavour_meson(id);
  // The remembered pair counts only while word 1 names this very meson. Its two words may come in
  // either order, so the sign test below decides which is the quark.
  if (diagonal && fm(1) == id) {
    a = fm(3);
    b = fm(4);
  } else {
    const flavours f = split(id);
    a = f.f[1];
    b = f.f[2];
  }
  q = a > 0 ? a : b;
  qbar = a > 0 ? b : a;
}

// Chain ends of the planar diagram; false when the pair has no annihilable flavour.
bool planar_ends(int32_t ka, int32_t kb, bool anmode, int32_t& end1, int32_t& end2) {
  if (std::abs(ka) >= 1000 && !anmode) {
    const flavours a = split(ka), b = split(kb);
    const int i = draw_common(a, b);
    if (i < 0) return false;
    int32_t x, y;
    others(a, i, x, y);
    end1 = fort::sign(pair_code(x, y), ka);
    int32_t u, v;
    others(b, match(a.f[i], b), u, v);
    end2 = pair_code(u, v);
    return true;
  }
  if (std::abs(ka) >= 1000) {
    const flavours a = split(ka);
    const int32_t d12 = pair_code(a.f[0], a.f[1]), d23 = pair_code(a.f[1], a.f[2]),
                  d13 = pair_code(a.f[0], a.f[2]);
    // kb is split again until its diquark equals one of ka's three pairs; the flavour left on each
    // side becomes an end. For ka flavours 1, 1, 2 the pair codes are 1100, 1200 and 1200: a
    // diquark of 1100 leaves 2, one of 1200 leaves 1.
    for (int k = 0; k < sampler_cap; ++k) {
      int32_t q, d;
      flavob(kb, q, d);
      const int32_t ad = std::abs(d);
      if (ad != d12 && ad != d23 && ad != d13) continue;
      end1 = ad == d12 ? a.f[2] : (ad == d23 ? a.f[0] : a.f[1]);
      end2 = q;
      return true;
    }
    return false;
  }
  // Replaces the 1 that planar stored before this call. With 0 xcorr may turn a light chain into
  // one hadron; with 1 it fails there instead.
  chain_words.nosingle = ib(kb) != 0 ? 1 : 0;
  int32_t qa, qabar;
  meson_flavours(ka, qa, qabar);
  if (std::abs(kb) >= 1000) {
    const flavours b = split(kb);
    const bool baryon = kb > 0;
    // A baryon loses a quark to the meson's antiquark, an antibaryon an antiquark to its quark.
    // Meson 1, -2 on baryon 1, 1, 2 matches index 2, so end 1 is 1 and end 2 is 1100.
    int k = -1;
    for (int j = 0; j < 3 && k < 0; ++j)
      if (baryon ? b.f[j] == std::abs(qabar) : std::abs(b.f[j]) == qa) k = j;
    int32_t u, v;
    others(b, k < 0 ? 0 : k, u, v);
    end1 = k < 0 ? qa : (baryon ? qa : qabar);
    end2 = fort::sign(pair_code(u, v), kb);
    return true;
  }
  int32_t qb, qbbar;
  meson_flavours(kb, qb, qbbar);
  const bool first = std::abs(qabar) == qb, second = qa == std::abs(qbbar);
  if (!first && !second) return false;
  // A random number is drawn only when both annihilations are possible; the ends are then the
  // quark of one meson and the antiquark of the other.
  const bool take_first = first && (!second || rndmd() < 0.5);
  end1 = take_first ? qa : qabar;
  end2 = take_first ? qbbar : qb;
  return true;
}

}  // namespace

// Splits sigan by one random number into planar, twoshe and a remainder, which goes to threes or,
// with chains_mode set, to chains. ianmode is set first because planar reads it to choose its ends
// and its row mark.
void annih(int32_t& iret) {
  auto& st = qgsm_settings;
  annihilation_mode.ianmode = 1;
  const int32_t ka = st.idpair(1), kb = st.idpair(2);
  const flavours a = split(ka), b = split(kb);
  bool common = false, common_pair = false;
  for (int i = 0; i < 3; ++i) common = common || (a.f[i] != 0 && match(a.f[i], b) >= 0);
  const int index_pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& p : index_pairs)
    for (const auto& q : index_pairs)
      if (a.f[p[0]] != 0 && a.f[p[1]] != 0 && b.f[q[0]] != 0 && b.f[q[1]] != 0 &&
          pair_code(a.f[p[0]], a.f[p[1]]) == pair_code(b.f[q[0]], b.f[q[1]]))
        common_pair = true;
  const double s = st.scm;
  const auto& crosd = diagram_cross_sections.crosd;
  const bool low = st.ecm < st.e_switch;
  double sig1 = 0.0, sig2 = 0.0;
  // One sheet needs a shared flavour pair, two sheets only a shared flavour; a diagram that cannot
  // form keeps 0 and its share falls to the remainder. Above the switch energy, s = 100 gives sig1
  // = 300 / 1000 = 0.3 and sig2 = 1.
  if (common && common_pair) {
    sig1 = low ? crosd(4) : 300.0 * std::pow(s, -1.5);
    sig2 = low ? crosd(5) : 100.0 / s;
  } else if (common) {
    sig2 = low ? crosd(5) : 100.0 / s;
  }
  const double sigan = collision_words.sigan;
  const double r = rndmd();
  // With sig1 = 0.3, sig2 = 1 and sigan = 4, r up to 0.075 takes planar and r up to 0.325 takes
  // twoshe.
  if (r <= sig1 / sigan) return planar(iret);
  if (r <= (sig1 + sig2) / sigan) return twoshe(iret);
  if (st.chains_mode == 0) return threes(iret);
  const auto& cd = cylinder_distributions;
  const double r2 = rndmd();
  // The loop reads poagen as a cumulative table and takes the first count whose entry exceeds r2;
  // npomax covers a draw that no entry exceeds.
  int32_t n = cd.npomax;
  for (int32_t k = 1; k <= cd.npomax; ++k)
    if (cd.poagen(k) > r2) {
      n = k;
      break;
    }
  auto& pc = pomeron_config;
  pc.npom = n;
  for (int32_t i = 1; i <= n; ++i) {
    pc.nac(i) = pc.nbc(i) = 1;
    pc.idnac(i) = ka;
    pc.idnbc(i) = kb;
    pc.nac2(i) = pc.idnac2(i) = pc.nbc2(i) = pc.idnbc2(i) = 0;
  }
  chains(iret);
}

void planar(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  iret = 0;
  const int32_t n0 = pl.nptcl;
  const double saved_pcm = st.pcm;
  // xcorr reads this as its planar mode. It stays set on return; high_energy_passes clears it
  // before each dispatch.
  cascade_nuclei.qgsm_switch = 1;
  const bool anmode = annihilation_mode.ianmode == 1;
  const int32_t ka = st.idpair(1), kb = st.idpair(2);
  for (int32_t k = 1; k <= st.max_tries; ++k) {
    // Both ends get x = 1, no transverse momentum and no mass term, so with pcm at half of ecm the
    // chain is at rest with mass ecm: 3 GeV gives two ends of 1.5 GeV. Every exit has to restore
    // pcm.
    st.pcm = st.ecmhalf;
    chain_words.nosingle = 1;
    pl.nptcl = n0;
    int32_t end1, end2;
    // A pair without an annihilable flavour cannot make the diagram.
    if (!planar_ends(ka, kb, anmode, end1, end2)) break;
    chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
    int32_t nout, r;
    xcorr(end1, end2, 0, 0, 0, 0, 1.0, 1.0, -1.0, nout, r);
    if (r != 0) continue;
    if (nout == 2) {
      // Two hadrons equal to the incoming pair, in either order, are no annihilation. Their rows
      // vanish when nptcl is set back to n0.
      const int32_t i1 = pl.ident(pl.nptcl - 1), i2 = pl.ident(pl.nptcl);
      if ((i1 == ka && i2 == kb) || (i1 == kb && i2 == ka)) continue;
    }
    mark_rows(n0 + 1, pl.nptcl, anmode ? 15 : 2, 0);
    st.pcm = saved_pcm;
    return;
  }
  st.pcm = saved_pcm;
  pl.nptcl = n0;
  iret = 1;
}

// One shared flavour annihilates, and the two flavours left on each side are joined into two
// chains. Both chains must succeed within the same try.
void twoshe(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  auto& cw = chain_words;
  iret = 0;
  cw.nosingle = 0;
  const int32_t ka = st.idpair(1), kb = st.idpair(2);
  const double ma = st.amcoll(1), mb = st.amcoll(2), p = st.pcm;
  for (int32_t k = 1; k <= st.max_tries; ++k) {
    const flavours a = split(ka), b = split(kb);
    const int i = draw_common(a, b);
    if (i < 0) break;
    int32_t e1, e2, f1, f2;
    others(b, match(a.f[i], b), e1, e2);
    if (rndmd() < 0.5) std::swap(e1, e2);
    // The lookup in a itself finds the first flavour of that magnitude, which may not be i: for 1,
    // 1, 2 and i = 1 it drops index 0 and still leaves 1 and 2.
    others(a, match(a.f[i], a), f1, f2);
    if (rndmd() < 0.5) std::swap(f1, f2);
    double xe1, xe2, xf1, xf2;
    x2dist(xe1, xe2, e1, e2);
    x2dist(xf1, xf2, f1, f2);
    double pt1, pt2;
    gauspt(pt1, st.ptsig);
    double ph = twopi * rndmd();
    const double p1x = pt1 * std::cos(ph), p1y = pt1 * std::sin(ph);
    gauspt(pt2, st.ptsig);
    ph = twopi * rndmd();
    const double p2x = pt2 * std::cos(ph), p2y = pt2 * std::sin(ph);
    // Squared transverse mass shared by the two partons of a side. With fractions that sum to 1,
    // the parton energies then add up to the hadron's sqrt(p * p + ma * ma); fractions of 0.5 give
    // ma * ma / 4.
    const double mta = (4.0 * xf1 * xf2 * p * p + ma * ma) * ma * ma / (4.0 * (ma * ma + p * p));
    const double mtb = (4.0 * xe1 * xe2 * p * p + mb * mb) * mb * mb / (4.0 * (mb * mb + p * p));
    // xcorr adds the squared transverse momentum again, so it is taken off here. End 1 of both
    // chains comes from the first hadron, whose partons carry pt2.
    cw.amq2(1) = mta - pt2 * pt2;
    cw.amq2(2) = mtb - pt1 * pt1;
    const int32_t first = pl.nptcl + 1;
    int32_t n1, n2, r;
    xcorr(f1, e1, p2x, p2y, p1x, p1y, xf1, xe1, -1.0, n1, r);
    if (r != 0) continue;
    // The opposite transverse momenta cancel those of the first chain on each side.
    xcorr(f2, e2, -p2x, -p2y, -p1x, -p1y, xf2, xe2, -1.0, n2, r);
    if (r != 0) {
      // The first chain's rows go as well, since one chain alone would carry only part of the
      // event.
      pl.nptcl -= n1;
      continue;
    }
    if (mark_and_balance(first, 25)) return;
  }
  iret = 1;
}

void threes(int32_t& iret) {
  auto& st = qgsm_settings;
  auto& pl = pptcl_block;
  auto& cw = chain_words;
  auto& rw = root_work;
  iret = 0;
  cw.nosingle = 0;
  struct side_partons {
    int32_t q[3];
    double x[3], px[3], py[3], p2;
  };
  // Fractions, common transverse mass and transverse momenta of one side; false when the
  // energy balance found no root within the sampler cap.
  auto side = [&](int32_t id, double m, bool le, side_partons& s) {
    const flavours f = split(id);
    const int i = std::min(2, static_cast<int>(1.0 + 3.0 * rndmd()) - 1);
    s.q[0] = f.f[i];
    others(f, i, s.q[1], s.q[2]);
    const double r = rndmd();
    if (le ? r <= 0.5 : r < 0.5) std::swap(s.q[1], s.q[2]);
    bool found = false;
    for (int k = 0; k < sampler_cap && !found; ++k) {
      x3dist(s.x[0], s.x[1], s.x[2], s.q[0], s.q[1], s.q[2]);
      rw.nxi = 3;
      // These words must be filled before rzero runs on fmq2. A negative acc counts as no root,
      // and new fractions are drawn.
      for (int j = 0; j < 3; ++j) rw.xi2(j + 1) = s.x[j] * s.x[j];
      rw.amh2 = m * m;
      double acc;
      rzero(0.0, 15.0, s.p2, acc, 0.001, 200, fmq2);
      found = acc >= 0.0;
    }
    if (!found) return false;
    // The third parton collects the recoil of the other two, so it starts from 0: px of 0.3 and
    // -0.1 leave it -0.2.
    s.px[2] = s.py[2] = 0.0;
    for (int j = 0; j < 2; ++j) {
      double pt;
      gauspt(pt, st.ptsig);
      const double ph = twopi * rndmd();
      s.px[j] = pt * std::cos(ph);
      s.py[j] = pt * std::sin(ph);
      s.px[2] -= s.px[j];
      s.py[2] -= s.py[j];
    }
    return true;
  };
  for (int32_t k = 1; k <= st.max_tries; ++k) {
    side_partons a, b;
    if (!side(st.idpair(1), st.amcoll(1), true, a)) continue;
    if (!side(st.idpair(2), st.amcoll(2), false, b)) continue;
    const int32_t first = pl.nptcl + 1;
    bool ok = true;
    for (int j = 0; j < 3 && ok; ++j) {
      // xcorr reads amq2 on entry, so both words are renewed for every chain.
      cw.amq2(1) = a.p2 - a.px[j] * a.px[j] - a.py[j] * a.py[j];
      cw.amq2(2) = b.p2 - b.px[j] * b.px[j] - b.py[j] * b.py[j];
      int32_t n, r;
      xcorr(a.q[j], b.q[j], a.px[j], a.py[j], b.px[j], b.py[j], a.x[j], b.x[j], -1.0, n, r);
      ok = r == 0;
    }
    if (!ok) {
      // Drops the rows of all chains made in this try, not just those of the one that failed.
      pl.nptcl = first - 1;
      continue;
    }
    if (mark_and_balance(first, 35)) return;
  }
  iret = 1;
}

}  // namespace kv
