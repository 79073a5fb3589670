// Multi-chain events: valence and sea chains of several cut cylinders.
#include <cmath>
#include <cstdlib>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/string_model_helpers.hpp"
#include "hadron/string_model_words.hpp"

namespace kv {

namespace {

using namespace diagram;

// Splits the hadron of one side into valence quark and partner (s = 1 side A, 2 side B).
void split_side(int s, int32_t id, bool anmode) {
  auto& c = qgsm_sea_chains;
  int32_t q, p;
  flavob(id, q, p);
  // On side A a meson's strange constituent is moved to the partner slot, so slot 1 holds the
  // other one.
  if (s == 1 && ib(id) == 0 && std::abs(q) == 3) std::swap(q, p);
  c.iflval(s, 1) = q;
  c.iflval(s, 2) = 0;
  c.iflval(s, 3) = p;
  if (anmode) {
    int32_t f1, f2, f3, js, idx;
    flavor(p, f1, f2, f3, js, idx);
    // flavor returns its constituents in a set order; the swap makes it equally likely for either
    // to land in slot 2 or slot 3.
    if (rndmd() < 0.5) std::swap(f1, f2);
    c.iflval(s, 2) = f1;
    c.iflval(s, 3) = f2;
  }
}

// One chain through xcorr with the squared end masses a1, a2; false on failure.
bool chain(int32_t f1, int32_t f2, double am1, double am2, double px1, double py1, double px2,
           double py2, double x1, double x2) {
  // The end masses travel to xcorr through shared words, not arguments, so they must be set afresh
  // before every call.
  chain_words.amq2(1) = am1;
  chain_words.amq2(2) = am2;
  int32_t nout, iret;
  xcorr(f1, f2, px1, py1, px2, py2, x1, x2, -1.0, nout, iret);
  return iret == 0;
}

bool chains_attempt(bool anmode, int32_t orig) {
  auto& c = qgsm_sea_chains;
  auto& pc = pomeron_config;
  auto& pl = pptcl_block;
  const auto& st = qgsm_settings;
  pl.nptcl = 0;
  c.nca = c.ncb = 1;
  for (int32_t i = 1; i <= pc.npom; ++i) {
    // Only a change from the previous entry triggers a new split. For nac = 4, 4, 4 the hadron is
    // split once and nca reaches 3. Afterwards lastnc(1) equals the last entry of nac, which the
    // sea loop compares against.
    if (i == 1 || pc.nac(i) != c.lastnc(1)) {
      split_side(1, pc.idnac(i), anmode);
      c.lastnc(1) = pc.nac(i);
    } else {
      ++c.nca;
    }
    if (i == 1 || pc.nbc(i) != c.lastnc(2)) {
      int32_t q, p;
      flavob(pc.idnbc(i), q, p);
      c.iflval(2, 1) = q;
      c.iflval(2, 2) = 0;
      c.iflval(2, 3) = p;
      if (anmode) {
        int32_t f1, f2, f3, js, idx;
        flavor(p, f1, f2, f3, js, idx);
        if (rndmd() < 0.5) std::swap(f1, f2);
        c.iflval(2, 2) = f1;
        c.iflval(2, 3) = f2;
      }
      c.lastnc(2) = pc.nbc(i);
    } else {
      ++c.ncb;
    }
  }
  // The lower cut falls with energy: at ecm = 10 it is 0.0015.
  const double xmin = sp(0.015f) / st.ecm;
  xquark(0, xmin, 1.0, 0.5, 2.5, ib(st.idpair(1)));
  xquark(1, xmin, 1.0, 0.5, 2.5, ib(st.idpair(2)));
  int32_t ra, rb;
  ptquar(0, ra);
  // A failure here costs little, since no chain has been built in this attempt yet.
  if (ra != 0) return false;
  ptquar(1, rb);
  if (rb != 0) return false;
  int32_t ka = 0, kb = 0;
  for (int32_t i = 2; i <= pc.npom; ++i) {
    const bool rep_a = pc.nac(i) == c.lastnc(1), rep_b = pc.nbc(i) == c.lastnc(2);
    if (rep_a) c.iflas(++ka) = sea_flavour();
    if (rep_b) c.iflbs(++kb) = sea_flavour();
    // A sea flavour may be drawn for one side alone, but chains need a sea pair on both sides, and
    // ka and kb advance separately.
    if (!(rep_a && rep_b)) continue;
    // The flag has to be up while the sea chains are made. An early return leaves it at 1, and
    // chains lowers it again before the next attempt.
    interaction_scalars.iseamode = 1;
    interaction_scalars.idifmode = 0;
    const int32_t first = pl.nptcl + 1;
    // The quark of side A pairs with the antiquark of side B here, and the next call joins the
    // opposite ends, so the net flavour of the two chains cancels.
    if (!chain(c.iflas(ka), -c.iflbs(kb), c.amqas1(ka), c.amqbs2(kb), c.pxas1(ka), c.pyas1(ka),
               c.pxbs2(kb), c.pybs2(kb), c.xasea1(ka), c.xbsea2(kb)))
      return false;
    if (!chain(-c.iflas(ka), c.iflbs(kb), c.amqas2(ka), c.amqbs1(kb), c.pxas2(ka), c.pyas2(ka),
               c.pxbs1(kb), c.pybs1(kb), c.xasea2(ka), c.xbsea1(kb)))
      return false;
    mark_rows(first, pl.nptcl, orig, 0);
  }
  // Valence chains must not run under the sea flag, and first restarts so that only their rows are
  // marked below.
  interaction_scalars.iseamode = 0;
  const int32_t first = pl.nptcl + 1;
  const int32_t qa = c.iflval(1, 1), qb = c.iflval(2, 1);
  if (anmode) {
    // In annihilation mode the three constituents of one side pair slot by slot with those of the
    // other, giving three chains.
    for (int k = 1; k <= 3; ++k)
      if (!chain(c.iflval(1, k), c.iflval(2, k), c.amqa(k), c.amqb(k), c.pxa(k), c.pya(k), c.pxb(k),
                 c.pyb(k), c.xa(k), c.xb(k)))
        return false;
  } else if ((qa > 0 && qb > 0) || (qa <= 0 && qb <= 0)) {
    // Constituents of equal sign cannot end one chain together, so each goes to the partner of the
    // other side. The partner's fraction enters as 1 - x, unlike in the annihilation branch, which
    // passes it unchanged.
    if (!chain(qa, c.iflval(2, 3), c.amqa(1), c.amqb(3), c.pxa(1), c.pya(1), c.pxb(3), c.pyb(3),
               c.xa(1), 1.0 - c.xb(3)))
      return false;
    if (!chain(c.iflval(1, 3), qb, c.amqa(3), c.amqb(1), c.pxa(3), c.pya(3), c.pxb(1), c.pyb(1),
               1.0 - c.xa(3), c.xb(1)))
      return false;
  } else {
    // With opposite signs the two first slots close one chain and the two partners close the
    // other.
    if (!chain(qa, qb, c.amqa(1), c.amqb(1), c.pxa(1), c.pya(1), c.pxb(1), c.pyb(1), c.xa(1),
               c.xb(1)))
      return false;
    if (!chain(c.iflval(1, 3), c.iflval(2, 3), c.amqa(3), c.amqb(3), c.pxa(3), c.pya(3), c.pxb(3),
               c.pyb(3), 1.0 - c.xa(3), 1.0 - c.xb(3)))
      return false;
  }
  mark_rows(first, pl.nptcl, orig, 0);
  for (int32_t n = 1; n <= pl.nptcl; ++n) iordp_block.iordp(n) = 0;
  int32_t ires;
  // Rescaling comes last because it needs the sea and valence rows together to match the total
  // momentum; if it fails, the whole attempt is dropped.
  rescal(1, pl.nptcl, collision_psum(), ires);
  return ires == 0;
}

}  // namespace

void chains(int32_t& iret) {
  const auto& st = qgsm_settings;
  iret = 0;
  // The collision needs more than 0.9 above the sum of the two masses: with 0.94 each, ecm must
  // exceed 2.78.
  if (st.ecm <= st.amcoll(1) + st.amcoll(2) + sp(0.9f)) {
    iret = 1;
    return;
  }
  chain_words.nosingle = 0;
  pptcl_block.nptcl = 0;
  interaction_scalars.iseamode = 0;
  if (st.max_tries <= 0) {
    iret = 1;
    return;
  }
  const bool anmode = annihilation_mode.ianmode == 1;
  // The origin code combines the number of cylinders with the mode: npom = 2 gives 27, or 45 for
  // annihilation.
  const int32_t orig = 10 * pomeron_config.npom + (anmode ? 25 : 7);
  for (int32_t attempt = 1; attempt <= st.max_tries; ++attempt) {
    if (chains_attempt(anmode, orig)) return;
    // Rows of a failed attempt are discarded here, so after the last failure the caller finds iret
    // = 1 and an empty list.
    pptcl_block.nptcl = 0;
    interaction_scalars.iseamode = 0;
  }
  iret = 1;
}

}  // namespace kv
