/*
 * Turns one chain, given by its two end flavours and momenta, into hadrons in the collision frame.
 * xcorr computes the chain's mass and from it chooses a single hadron, a cluster or a string.
 * Clusters and strings are appended to the shared product list in the chain's own frame; tifill
 * then adds formation points and weights for a cluster, and orient_rows turns and boosts the new
 * rows. That order matters, because tifill works with energies and z momenta from before the
 * boost. Callers must set the end mass terms and the nosingle flag in chain_words before calling
 * xcorr.
 */
#include "hadron/chain_fragmentation.hpp"

#include <cmath>
#include <cstdlib>

#include "hadron/collision_kinematics.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/string_fragmentation.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Widens a float constant, which keeps its single-precision rounding: w(0.31f) is not exactly the
// double 0.31.
double w(float x) { return static_cast<double>(x); }

// 1200 and -1200 pass, a single flavour such as 2 does not.
bool is_diquark(int32_t c) { return c != 0 && c % 100 == 0; }

enum class chain_path { string_path, cluster_path, single };

}  // namespace

// The end-1 momentum is first taken into the chain's frame, since the rows are built along its
// direction there. The rotation therefore has to come before the boost. Positions are turned in
// both modes, momenta only on request.
void orient_rows(const int32_t& f, const int32_t& l, const double (&v)[3], const double (&q)[3],
                 const double& e, bool turn_momenta) {
  auto& pp = pptcl_block.pptcl;
  vec3 beta, p;
  for (int i = 1; i <= 3; ++i) {
    beta(i) = v[i - 1];
    p(i) = q[i - 1];
  }
  lorlc(beta, p, e, 0);
  double ct, st, cf, sf;
  angle(p, ct, st, cf, sf);
  for (int32_t n = f; n <= l; ++n) {
    vec3 a, b;
    for (int base : {1, 6}) {
      if (base == 1 && !turn_momenta) continue;
      for (int i = 1; i <= 3; ++i) a(i) = pp(base + i - 1, n);
      rotr(ct, st, cf, sf, a, b, 0);
      for (int i = 1; i <= 3; ++i) pp(base + i - 1, n) = b(i);
    }
  }
  lortr(beta, f, l, 1);
  lorco(beta, f, l, 1);
}

void tifill(const int32_t& n1, const int32_t& n2, const double& wm, const int32_t& ifl1,
            const int32_t& ifl2) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  auto& lw = plider_block.plider;
  const double kappa = string_params.tension;
  const double e1 = pp(4, n1), pz1 = pp(3, n1);
  for (int32_t n : {n1, n2}) pp(6, n) = pp(7, n) = 0.0;
  // Rule 0 gives both hadrons one common point: wm = 2, e1 = 1, pz1 = 0.6 and tension 1 give time
  // 0 and z 0.4. The other rule gives each row its own point.
  if (fragmentation_switch.formation_rule == 0) {
    for (int32_t n : {n1, n2}) {
      pp(8, n) = (wm - 2.0 * e1) / (2.0 * kappa);
      pp(9, n) = (wm - 2.0 * pz1) / (2.0 * kappa);
    }
  } else {
    const double e2 = pp(4, n2), pz2 = pp(3, n2);
    pp(8, n1) = (wm - e1 + pz1) / (2.0 * kappa);
    pp(9, n1) = (wm + e1 - pz1) / (2.0 * kappa);
    pp(8, n2) = (wm - 2.0 * e1 - e2 + pz2) / (2.0 * kappa);
    pp(9, n2) = (wm - 2.0 * pz1 + e2 - pz2) / (2.0 * kappa);
  }
  lw(n1) = lw(n2) = 0.0;
  if (interaction_scalars.iseamode != 0) return;
  const bool bar1 = ib(pl.ident(n1)) != 0, bar2 = ib(pl.ident(n2)) != 0;
  // The weight is 0.5 where ib is 0, else 0.667, lowered to 0.333 when the end flavour on that row
  // is no diquark. The 0.6 test picks out the 0.667 rows.
  lw(n1) = bar1 ? w(0.667f) : 0.5;
  lw(n2) = bar2 ? w(0.667f) : 0.5;
  if (lw(n1) > 0.6 && !is_diquark(ifl1)) lw(n1) = w(0.333f);
  if (lw(n2) > 0.6 && !is_diquark(ifl2)) lw(n2) = w(0.333f);
  // In this mode two rows with ib 0 keep one weight between them, chosen at random; otherwise each
  // row with ib 0 loses its weight.
  if (interaction_scalars.idifmode != 0) {
    if (!bar1 && !bar2) {
      if (rndmd() > 0.5)
        lw(n1) = 0.0;
      else
        lw(n2) = 0.0;
    } else {
      if (!bar1) lw(n1) = 0.0;
      if (!bar2) lw(n2) = 0.0;
    }
  }
}

namespace {

// The whole chain as one hadron single_id of momentum p (squared p2) and chain energy e: a
// row on its mass shell (the chain's mass ams in planar mode, else the hadron's m0); false when
// the list is full.
bool append_single_hadron(int32_t single_id, const double (&p)[3], double p2, double e, double ams,
                          double m0, bool planar_mode) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  const auto& sp = string_params;
  const int32_t n = pl.nptcl + 1;
  // Tested before anything is written, so a full list stays unchanged.
  if (n > max_products) {
    unit_print(qgsm_settings.prunit,
               recio::format("(//10X,39H...STOP IN XCORR..NPTCL TOO HIGH NPTCL=,I5)", n));
    // No row for the hadron: a failure, so that the caller does not lose its energy.
    return false;
  }
  pl.nptcl = n;
  pl.ident(n) = single_id;
  for (int i = 1; i <= 3; ++i) pp(i, n) = p[i - 1];
  // The row is on its mass shell. In planar mode it is the whole event and keeps the
  // chain's own mass (within 0.01 GeV of the hadron's), so that the event conserves.
  const double mass = planar_mode ? ams : m0;
  pp(4, n) = std::sqrt(p2 + mass * mass);
  pp(5, n) = mass;
  pl.idcay(n) = 0;
  pp(6, n) = pp(7, n) = 0.0;
  pp(8, n) = e / sp.tension;
  pp(9, n) = sqrt2 * std::sqrt(p[0] * p[0] + p[1] * p[1] + m0 * m0) / sp.tension * e / m0;
  plider_block.plider(n) =
      (interaction_scalars.iseamode != 0 || interaction_scalars.idifmode != 0) ? 0.0 : 1.0;
  return true;
}

}  // namespace

// Each pass rebuilds the chain from its ends. Kinematic failures return at once, because the same
// input would fail again; only an error flagged by string or clustr leads to another pass.
void xcorr(const int32_t& ifl1, const int32_t& ifl2, const double& px1, const double& py1,
           const double& px2, const double& py2, const double& x1, const double& x2,
           const double& zsign, int32_t& nout, int32_t& iret) {
  auto& pl = pptcl_block;
  auto& cwd = chain_words;
  auto& sp = string_params;
  const auto& st = qgsm_settings;
  // The margin is a shared setting that the two-diquark branch may zero in planar mode, so every
  // exit after that has to put it back.
  const double saved_margin = sp.cluster_margin;
  const int32_t ntry = st.max_tries;
  const bool planar_mode = cascade_nuclei.qgsm_switch != 0;
  nout = 0;
  iret = 1;
  // The loop makes at most ntry - 1 passes, so a limit of 1 allows none and the call fails.
  if (ntry <= 1) return;
  for (int32_t k = 1;; ++k) {
    cwd.single_made = 0;
    nout = 0;
    iret = 0;
    const int32_t n0 = pl.nptcl;
    const double pz1 = x1 * st.pcm, pz2 = x2 * st.pcm * zsign;
    // amq2 stands in for each end's squared mass and may be negative; only a negative energy
    // squared is refused.
    const double e1sq = px1 * px1 + py1 * py1 + pz1 * pz1 + cwd.amq2(1);
    const double e2sq = px2 * px2 + py2 * py2 + pz2 * pz2 + cwd.amq2(2);
    if (e1sq < 0.0 || e2sq < 0.0) {
      iret = 1;
      return;
    }
    const double e1 = std::sqrt(e1sq);
    double e = e1 + std::sqrt(e2sq);
    const double p[3] = {px1 + px2, py1 + py2, pz1 + pz2};
    const double p2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    double ams2 = e * e - p2;
    chain_path path;
    int32_t single_id = 0;
    double m0 = 0.0;
    if (!(is_diquark(ifl1) && is_diquark(ifl2))) {
      single_id = idpars(ifl1, ifl2, 1, 2);
      m0 = amass(single_id);
      const double m1 = amass(idpars(ifl1, ifl2, 1, 1));
      if (ams2 <= m0 * m0) {
        iret = 1;
        return;
      }
      // A chain just above the hadron mass becomes that one hadron. With m0 = 0.14 the window ends
      // at 0.45, or at 0.15 in planar mode; from there m1 plus the margin separates cluster from
      // string.
      const double dm = planar_mode ? w(0.01f) : w(0.31f);
      if (ams2 < (m0 + dm) * (m0 + dm))
        path = chain_path::single;
      else
        path = std::sqrt(ams2) >= m1 + sp.cluster_margin ? chain_path::string_path
                                                         : chain_path::cluster_path;
    } else {
      const int32_t q = rndmd() > 0.5 ? 2 : 1;
      // Two diquark ends cannot form one hadron, so a flavour pair is added between them. q1 takes
      // the sign of ifl1: for ifl1 = 1200 and q = 2 the ends pair with 2 and -2.
      const int32_t q1 = ifl1 > 0 ? q : -q, q2 = -q1;
      if (planar_mode) sp.cluster_margin = 0.0;
      const double th0 = std::pow(
          amass(idpars(ifl1, q1, 1, 2)) + amass(idpars(ifl2, q2, 1, 2)) + sp.cluster_margin, 2);
      if (ams2 < th0) {
        if (cwd.nosingle == 1) {
          iret = 1;
          sp.cluster_margin = saved_margin;
          return;
        }
        cwd.single_made = 1;
        // Too light for two hadrons, the chain is lifted to the threshold at unchanged momentum,
        // which adds energy: at rest, 1.8 with a threshold of 2.0 becomes 2.0. single_made records
        // it.
        ams2 = th0;
        e = std::sqrt(p2 + th0);
      }
      const double th1 = std::pow(
          amass(idpars(ifl1, q1, 1, 1)) + amass(idpars(ifl2, q2, 1, 1)) + sp.cluster_margin, 2);
      path = ams2 > th1 ? chain_path::string_path : chain_path::cluster_path;
    }
    const double beta[3] = {p[0] / e, p[1] / e, p[2] / e};
    const double ams = std::sqrt(ams2);
    if (path == chain_path::single) {
      if (cwd.nosingle == 1) {
        iret = 1;
        return;
      }
      cwd.single_made = 1;
      if (!append_single_hadron(single_id, p, p2, e, ams, m0, planar_mode)) {
        iret = 1;
        return;
      }
      nout = 1;
      return;
    }
    if (path == chain_path::string_path)
      string(ifl1, ifl2, ams);
    else
      clustr(ifl1, ifl2, ams);
    if (collision_words.ierrcol == 0) {
      // The rows from n0 + 1 to nptcl are this chain's own; the first belongs to ifl1 and the last
      // to ifl2.
      if (path == chain_path::cluster_path) tifill(n0 + 1, pl.nptcl, ams, ifl1, ifl2);
      const double q[3] = {px1, py1, pz1};
      orient_rows(n0 + 1, pl.nptcl, beta, q, e1, path == chain_path::string_path);
      sp.cluster_margin = saved_margin;
      nout = pl.nptcl - n0;
      iret = 0;
      return;
    }
    // Restored before the next pass too, so that its thresholds start from the configured margin.
    sp.cluster_margin = saved_margin;
    if (k + 1 >= ntry) break;
  }
  nout = 0;
  iret = 1;
}

}  // namespace kv
