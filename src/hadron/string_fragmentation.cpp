/*
 * Breaks a string at rest into hadrons by splitting them off a randomly chosen end until the rest
 * is light enough to decay as a two-body cluster. string runs the attempts: string_attempt does
 * the splits and copies each hadron to a side list, close_string calls clustr and writes the rows
 * in rank order, and formation_points and string_weights then rely on that order. Failure travels
 * through collision_words.ierrcol, and a failed string puts back the row count found on entry.
 */
#include "hadron/string_fragmentation.hpp"

#include <cmath>
#include <cstdlib>

#include "hadron/collision_kinematics.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr int side_capacity = 200;  // hadrons split off one end

double w(float x) { return static_cast<double>(x); }

// A diquark code holds its flavours in the thousands and hundreds digits, as in 1200, so the last
// two digits are zero.
bool is_diquark(int32_t c) { return c != 0 && c % 100 == 0; }

// A new quark flavour 1..3 (4 when the strange-to-charm draw reaches sc_div).
int32_t new_flavour(double prob_ud, double sc_div) {
  // With prob_ud 0.42 a draw below 0.42 gives 1, one from there to 0.84 gives 2 and the rest give
  // 3, which stays 3 at sc_div 1 for a second draw below 1.
  int32_t k = fort::int_(rndmd() / prob_ud) + 1;
  if (k == 3) k = fort::int_(rndmd() / sc_div) + 3;
  return k;
}

int32_t new_diquark(double prob_ud, double sc_div) {
  const int32_t k1 = new_flavour(prob_ud, sc_div);
  const int32_t k2 = new_flavour(prob_ud, sc_div);
  return 1000 * std::min(k1, k2) + 100 * std::max(k1, k2);
}

enum class threshold_kind { before_split, after_split, loop };

// Threshold mass of a string with ends e1, e2; q holds the light quark of a diquark pair (0:
// draw one).
double threshold(threshold_kind kind, int32_t e1, int32_t e2, int32_t& q) {
  const int32_t kspin = kind == threshold_kind::after_split ? 2 : 1;
  const int32_t key = 1;
  if (is_diquark(e1) && is_diquark(e2)) {
    // The drawn flavour goes back through q, so the after_split and loop tests of one step, which
    // share qt, use the same pair.
    if (q == 0) q = rndmd() <= 0.5 ? 1 : 2;
    const int32_t q1 = e1 > 0 ? q : -q, q2 = -q1;
    const double margin =
        kind == threshold_kind::before_split ? string_params.cluster_margin : w(0.2f);
    return amass(idpars(e1, q1, key, kspin)) + amass(idpars(e2, q2, key, kspin)) + margin;
  }
  const int32_t a = std::abs(e1), b = std::abs(e2);
  const bool strange = a == 3 || b == 3;
  const bool heavy = a == 4 || a == 5 || b == 4 || b == 5;
  double margin = kind == threshold_kind::before_split ? w(0.35f) : w(0.2f);
  // The later test wins when one end is strange and the other heavy: the margin is 0.5 after a
  // split and 0.7 in the other two cases.
  if (kind == threshold_kind::after_split) {
    if (heavy) margin = w(0.7f);
    if (strange) margin = w(0.5f);
  } else {
    if (strange) margin = w(0.5f);
    if (heavy) margin = w(0.7f);
  }
  return amass(idpars(e1, e2, key, kspin)) + margin;
}

// One hadron of a side list: code and px, py, pz, E, mass.
struct side_entry {
  int32_t id;
  double p[5];
};

struct side_lists {
  side_entry right[side_capacity];  // split off end 1
  side_entry left[side_capacity];   // split off end 2
  int32_t nr = 0, nl = 0;
};

void overflow_message(int32_t row) {
  unit_print(qgsm_settings.prunit,
             recio::format("(//10X,40H...STOP IN STRING..NPTCL TOO HIGH NPTCL=,I5)", row));
}

enum class attempt_result { ok, rejected, overflow };

// The flavours drawn at end e of a string: a quark-antiquark or diquark pair, or, at a diquark
// end with probability 1 - prob_qq_keep, the break-up of the diquark, whose kept quark stays at
// the end (end_flavour) with a transverse momentum of its own (the end's old momentum kept in
// px1, py1).
struct end_break {
  int32_t ifln = 0, leader = 0;
  bool breakup = false;
  double ptb = 0.0, cb = 0.0, sb = 0.0;
};

end_break break_end(int32_t& end_flavour, double& px, double& py, double& px1, double& py1) {
  const auto& sp = string_params;
  const int32_t e = end_flavour;
  end_break r;
  if (is_diquark(e)) {
    if (rndmd() <= sp.prob_qq_keep) {
      r.ifln = fort::sign(new_flavour(sp.prob_ud, sp.sc_div), e);
    } else {
      r.breakup = true;
      int32_t f1, f2, f3, js, idx;
      flavor(e, f1, f2, f3, js, idx);
      int32_t kept;
      if (rndmd() >= sp.prob_qq_side) {
        kept = f2;
        r.leader = f1;
      } else {
        kept = f1;
        r.leader = f2;
      }
      end_flavour = kept;
      gauspt(r.ptb, sp.sigma_pt);
      const double phi = twopi * rndmd();
      r.cb = std::cos(phi);
      r.sb = std::sin(phi);
      px1 = px;
      py1 = py;
      // The kept quark recoils with -ptb; string_attempt later gives +ptb to the remaining
      // diquark, so the two still add up to the old px1, py1.
      px = -r.ptb * r.cb;
      py = -r.ptb * r.sb;
      r.ifln = fort::sign(new_flavour(sp.prob_ud, sp.sc_div), -kept);
    }
  } else if (rndmd() < sp.prob_diq) {
    r.ifln = fort::sign(new_diquark(sp.prob_ud, sp.sc_div), e);
  } else {
    r.ifln = fort::sign(new_flavour(sp.prob_ud, sp.sc_div), -e);
  }
  return r;
}

// The rest of the string (ends ifl, transverse momenta px, py, light-cone momenta wl) decays
// as a cluster of mass amc; its two hadrons join the side lists, which are then written after
// row nptcl0 from end 1 to end 2.
attempt_result close_string(const int32_t (&ifl)[2], const double (&px)[2], const double (&py)[2],
                            const double (&wl)[2], double amc, int32_t nptcl0, side_lists& sl) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  // wl holds E + pz and E - pz of the rest, so half the sum is its energy and half the difference
  // its pz; beta takes the cluster from its own rest frame to the string's.
  const double ec = (wl[0] + wl[1]) / 2.0;
  vec3 beta;
  beta(1) = (px[0] + px[1]) / ec;
  beta(2) = (py[0] + py[1]) / ec;
  beta(3) = (wl[0] - wl[1]) / 2.0 / ec;
  // Taken before the call because clustr reports a full list and a failed mass search both as
  // ierrcol 1, while string retries only after the second.
  const bool room = pl.nptcl + 2 <= max_products;
  clustr(ifl[0], ifl[1], amc);
  if (!room) return attempt_result::overflow;  // clustr has written its message
  if (collision_words.ierrcol != 0) return attempt_result::rejected;
  const int32_t nfin = pl.nptcl;
  lortr(beta, nfin - 1, nfin, 1);
  if (sl.nr == side_capacity || sl.nl == side_capacity) {
    overflow_message(nfin);
    return attempt_result::overflow;
  }
  for (int k = 0; k < 2; ++k) {
    side_entry& s = k == 0 ? sl.right[sl.nr++] : sl.left[sl.nl++];
    const int32_t row = nfin - 1 + k;
    s.id = pl.ident(row);
    for (int c = 0; c < 5; ++c) s.p[c] = pp(c + 1, row);
  }
  int32_t row = nptcl0;
  auto put = [&](const side_entry& s) {
    ++row;
    pl.ident(row) = s.id;
    for (int c = 0; c < 5; ++c) pp(c + 1, row) = s.p[c];
    pl.idcay(row) = 0;
  };
  // Right entries go in split order and left ones reversed: splits R1 and L1 with cluster hadrons
  // C1 and C2 end up as R1, C1, C2, L1.
  for (int32_t k = 0; k < sl.nr; ++k) put(sl.right[k]);
  for (int32_t k = sl.nl - 1; k >= 0; --k) put(sl.left[k]);
  pl.nptcl = row;
  return attempt_result::ok;
}

attempt_result string_attempt(int32_t ifl1, int32_t ifl2, double amstr, int32_t nptcl0,
                              side_lists& sl) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  const auto& sp = string_params;
  int32_t ifl[2] = {ifl1, ifl2};
  double wl[2] = {amstr, amstr};
  double px[2] = {0, 0}, py[2] = {0, 0}, px1[2] = {0, 0}, py1[2] = {0, 0};
  sl.nr = sl.nl = 0;
  int32_t q = 0;
  const double t0 = threshold(threshold_kind::before_split, ifl[0], ifl[1], q);
  double amc = amstr;
  // A string at or below its threshold is not split: it goes whole to close_string with amc =
  // amstr and zero velocity.
  if (t0 * t0 < amstr * amstr) {
    for (int32_t i = nptcl0 + 1;; ++i) {
      if (i > max_products) {
        overflow_message(i);
        return attempt_result::overflow;
      }
      const int j = rndmd() < 0.5 ? 0 : 1;
      int32_t& count = j == 0 ? sl.nr : sl.nl;
      if (++count > side_capacity) {
        overflow_message(i);
        return attempt_result::overflow;
      }
      const end_break br = break_end(ifl[j], px[j], py[j], px1[j], py1[j]);
      const int32_t ifln = br.ifln, leader = br.leader;
      const bool breakup = br.breakup;
      const double ptb = br.ptb, cb = br.cb, sb = br.sb;
      const int32_t id = idpars(ifl[j], ifln, 0, 0);
      pl.ident(i) = id;
      const double mass = amass(id);
      pp(5, i) = mass;
      double pt;
      gauspt(pt, sp.sigma_pt);
      const double phi = twopi * rndmd();
      const double ptx = pt * std::cos(phi), pty = pt * std::sin(phi);
      pp(1, i) = px[j] + ptx;
      pp(2, i) = py[j] + pty;
      const double pt2 = pp(1, i) * pp(1, i) + pp(2, i) * pp(2, i);
      const double mt2 = mass * mass + pt2;
      const double mq = amass(std::abs(ifl[1 - j]));
      const double mq2 = mq * mq;
      const double ww0 = wl[0] * wl[1];
      if (mt2 + mq2 >= sp.wfrac_max * ww0) return attempt_result::rejected;
      // At zmin the hadron would take all of the other end's light-cone momentum: with wl = 4, 4
      // and mt2 = 0.32, zmin is 0.02 and wm = 0.32 / (0.02 * 4) = 4.
      const double zmin = mt2 / ww0, zmax = 1.0 - mq2 / ww0;
      if (zmin >= zmax) return attempt_result::rejected;
      const double z = zfrags(ifl[j], ifln, pt2, zmin, zmax);
      if (z < 0.0) return attempt_result::rejected;
      // wp * wm = mt2 keeps the hadron on its mass shell: z = 0.5, wl = 4 and mt2 = 0.32 give wp =
      // 2, wm = 0.16, E = 1.08 and |pz| = 0.92, with E^2 - pz^2 = 0.32.
      const double wp = z * wl[j], wm = mt2 / wp;
      pp(4, i) = (wp + wm) / 2.0;
      pp(3, i) = (j == 0 ? 1.0 : -1.0) * (wp - wm) / 2.0;
      pl.idcay(i) = 0;
      side_entry& s = j == 0 ? sl.right[sl.nr - 1] : sl.left[sl.nl - 1];
      s.id = id;
      for (int k = 0; k < 5; ++k) s.p[k] = pp(k + 1, i);
      // After a break-up the end is a diquark again, made of the quark not kept and the partner of
      // ifln, and it carries the old transverse momentum less the hadron's.
      if (breakup) {
        px[j] = px1[j] + ptb * cb - ptx;
        py[j] = py1[j] + ptb * sb - pty;
        ifl[j] = fort::sign(1000 * std::abs(leader) + 100 * std::abs(ifln), leader);
      } else {
        ifl[j] = -ifln;
        px[j] = -ptx;
        py[j] = -pty;
      }
      wl[0] -= pp(4, i) + pp(3, i);
      wl[1] -= pp(4, i) - pp(3, i);
      const double sx = px[0] + px[1], sy = py[0] + py[1];
      const double ww = wl[0] * wl[1] - sx * sx - sy * sy;
      int32_t qt = 0;
      const double t1 = threshold(threshold_kind::after_split, ifl[0], ifl[1], qt);
      if (ww < t1 * t1) return attempt_result::rejected;
      const double t2 = threshold(threshold_kind::loop, ifl[0], ifl[1], qt);
      // This test leaves out the transverse momentum, unlike ww. clustr appends after nptcl, so
      // the count must first cover the split hadrons; ww >= t1^2 from above keeps the root real.
      if (t2 * t2 > wl[0] * wl[1]) {
        pl.nptcl = i;
        amc = std::sqrt(ww);
        break;
      }
    }
  }
  return close_string(ifl, px, py, wl, amc, nptcl0, sl);
}

// Formation points of rows n1..n2 of a string of mass m.
void formation_points(int32_t n1, int32_t n2, double m) {
  auto& pp = pptcl_block.pptcl;
  const double kappa = string_params.tension;
  // Rule 0 gives an end row its one break point and an inner row the mean of its two. For m = 1.8,
  // tension 0.9 and two hadrons of E = 0.9 and pz = 0.45, -0.45, the break lies at z = 0, t = (1.8
  // - 0.9) / 1.8 = 0.5, and both rows get it.
  if (fragmentation_switch.formation_rule == 0) {
    // Break point behind row j, from the unaveraged sums.
    double se = 0.0, sz = 0.0, zprev = 0.0, tprev = 0.0;
    for (int32_t j = n1; j <= n2; ++j) {
      double zj = zprev, tj = tprev;
      if (j < n2) {
        se += pp(4, j);
        sz += pp(3, j);
        zj = (m - 2.0 * se) / (2.0 * kappa);
        tj = (m - 2.0 * sz) / (2.0 * kappa);
      }
      double z, t;
      if (j == n1) {
        z = zj;
        t = tj;
      } else if (j == n2) {
        z = zprev;
        t = tprev;
      } else {
        z = 0.5 * (zprev + zj);
        t = 0.5 * (tprev + tj);
      }
      pp(6, j) = pp(7, j) = 0.0;
      pp(8, j) = z;
      pp(9, j) = t;
      zprev = zj;
      tprev = tj;
    }
    return;
  }
  // Here each row has a point of its own, built from the sums over the rows before it, so se and
  // sz grow only after use. The same two hadrons land at z = 0.75 and -0.75, both with t = 1.25.
  double se = 0.0, sz = 0.0;
  for (int32_t j = n1; j <= n2; ++j) {
    const double minus = pp(4, j) - pp(3, j);
    pp(6, j) = pp(7, j) = 0.0;
    pp(8, j) = (m - 2.0 * se - minus) / (2.0 * kappa);
    pp(9, j) = (m - 2.0 * sz + minus) / (2.0 * kappa);
    se += pp(4, j);
    sz += pp(3, j);
  }
}

// Leading weights of the end rows a and b of a string with the ends ifl1, ifl2 as passed.
void string_weights(int32_t a, int32_t b, int32_t ifl1, int32_t ifl2) {
  auto& pl = pptcl_block;
  auto& lw = plider_block.plider;
  for (int32_t j = a; j <= b; ++j) lw(j) = 0.0;
  if (interaction_scalars.iseamode != 0) return;
  const bool bar_a = std::abs(pl.ident(a)) >= 1000, bar_b = std::abs(pl.ident(b)) >= 1000;
  // The weight is the share of the hadron's quarks that came from the string end: half for a
  // meson, two thirds for a baryon at a diquark end, one third for a baryon at a quark end.
  lw(a) = bar_a ? w(0.667f) : 0.5;
  lw(b) = bar_b ? w(0.667f) : 0.5;
  if (bar_a && !is_diquark(ifl1)) lw(a) = w(0.333f);
  if (bar_b && !is_diquark(ifl2)) lw(b) = w(0.333f);
  // With idifmode set, two mesons keep one weight chosen at random, a meson opposite a baryon
  // loses its weight and two baryons keep both. lw(pl.nptcl) is row b, since string passes
  // pl.nptcl as b.
  if (interaction_scalars.idifmode != 0) {
    if (!bar_a && !bar_b) {
      if (rndmd() > 0.5)
        lw(a) = 0.0;
      else
        lw(pl.nptcl) = 0.0;
    } else if (bar_a != bar_b) {
      (bar_a ? lw(b) : lw(a)) = 0.0;
    }
  }
}

}  // namespace

void string(const int32_t& ifl1, const int32_t& ifl2, const double& amstr) {
  auto& pl = pptcl_block;
  auto& cw = collision_words;
  const int32_t nptcl0 = pl.nptcl;
  const int32_t ntry = qgsm_settings.max_tries;
  cw.ierrcol = 0;
  side_lists sl;
  for (int32_t nrep = 1;; ++nrep) {
    // A max_tries of 1 or less makes no attempt and reports failure; otherwise at most ntry - 1
    // attempts are made, so 3 allows two.
    if (ntry <= 1) break;
    pl.nptcl = nptcl0;
    cw.ierrcol = 0;
    const attempt_result r = string_attempt(ifl1, ifl2, amstr, nptcl0, sl);
    if (r == attempt_result::ok) {
      formation_points(nptcl0 + 1, pl.nptcl, amstr);
      string_weights(nptcl0 + 1, pl.nptcl, ifl1, ifl2);
      return;
    }
    // A full list is a failure of the string: its caller rejects the attempt instead of
    // losing the string's energy.
    if (r == attempt_result::overflow) break;
    if (nrep + 1 >= ntry) break;
  }
  cw.ierrcol = 1;
  pl.nptcl = nptcl0;
}

double zfrags(const int32_t&, const int32_t& ifln, const double&, const double& zmin,
              const double& zmax) {
  const int32_t a = std::abs(ifln);
  // z is drawn with density (1 - z)^e by rejection, so a larger e favours small z and e = 0 is
  // uniform. For e = 2.5 a proposal z = 0.5 is accepted with probability 0.177.
  double e = 0.0;
  if (is_diquark(ifln)) {
    int32_t f1, f2, f3, js, idx;
    flavor(a, f1, f2, f3, js, idx);
    const int32_t lo = std::min(std::abs(f1), std::abs(f2)),
                  hi = std::max(std::abs(f1), std::abs(f2));
    e = 2.0;
    if (lo <= 2 && hi == 3) e = 2.5;
    if (lo <= 2 && hi == 4) e = 4.5;
    if (lo == 3 && hi == 3) e = 3.0;
    if ((lo == 3 && hi == 4) || (lo == 4 && hi == 4)) e = 5.0;
  } else if (a == 3) {
    e = 0.5;
  } else if (a == 4) {
    e = 2.5;
  }
  for (int k = 0; k < sampler_cap; ++k) {
    const double z = zmin + (zmax - zmin) * rndmd();
    if (e == 0.0) return z;
    if (rndmd() <= std::pow(1.0 - z, e)) return z;
  }
  return -1.0;
}

void clustr(const int32_t& ifl1, const int32_t& ifl2, const double& amctr) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  auto& cw = collision_words;
  const auto& cp = cluster_params;
  const int32_t n0 = pl.nptcl;
  cw.ierrcol = 0;
  if (qgsm_settings.max_tries < 1) {
    cw.ierrcol = 1;
    return;
  }
  if (n0 + 2 > max_products) {
    unit_print(qgsm_settings.prunit,
               recio::format("(//10X,40H...STOP IN CLUSTR..NPTCL TOO HIGH NPTCL=,I5)", n0 + 2));
    // No room for the pair: the caller must reject its attempt.
    cw.ierrcol = 1;
    return;
  }
  for (int32_t nrep = 0;;) {
    int32_t ifln;
    // ifln joins ifl1 and -ifln joins ifl2. A diquark end is given a single quark, and the signs
    // are chosen so that a diquark makes a baryon and a quark meets an antiquark.
    if (is_diquark(ifl1))
      ifln = fort::sign(new_flavour(cp.prob_ud, cp.sc_div), ifl1);
    else if (is_diquark(ifl2))
      ifln = fort::sign(new_flavour(cp.prob_ud, cp.sc_div), -ifl1);
    else if (rndmd() < cp.prob_diq)
      ifln = fort::sign(new_diquark(cp.prob_ud, cp.sc_div), ifl1);
    else
      ifln = fort::sign(new_flavour(cp.prob_ud, cp.sc_div), -ifl1);
    const int32_t r1 = n0 + 1, r2 = n0 + 2;
    pl.ident(r1) = idparc(ifl1, ifln, 0, 0);
    pl.ident(r2) = idparc(ifl2, -ifln, 0, 0);
    const double m1 = amass(pl.ident(r1)), m2 = amass(pl.ident(r2));
    pp(5, r1) = m1;
    pp(5, r2) = m2;
    // A pair too heavy for the cluster is drawn again with new flavours; nptcl moves only on
    // success, so a failure adds no rows.
    if (m1 + m2 < amctr) {
      const double p = dblpcm(amctr, m1, m2);
      const double c = cosdd(0);
      const double s = std::sqrt(1.0 - c * c);
      const double phi = twopi * rndmd();
      pp(1, r1) = p * s * std::cos(phi);
      pp(2, r1) = p * s * std::sin(phi);
      pp(3, r1) = p * c;
      pp(4, r1) = std::sqrt(m1 * m1 + p * p);
      for (int k = 1; k <= 3; ++k) pp(k, r2) = -pp(k, r1);
      pp(4, r2) = std::sqrt(m2 * m2 + p * p);
      pl.idcay(r1) = pl.idcay(r2) = 0;
      pl.nptcl = r2;
      return;
    }
    if (++nrep >= qgsm_settings.max_tries) break;
  }
  cw.ierrcol = 1;
}

int32_t idparc(const int32_t& ifl1, const int32_t& ifl2, const int32_t& key, const int32_t& kspin) {
  // The cluster parameters equal the string set that idpars reads.
  return idpars(ifl1, ifl2, key, kspin);
}

double cosdd(const int32_t& key) {
  for (;;) {
    const double c = 2.0 * rndmd() - 1.0;
    // The bound is (1 + 3 c^2) / 4, which reaches 1 at c = 1 and -1; half of the proposals pass on
    // average.
    if (key == 0 || rndmd() <= 0.25 + 0.75 * c * c) return c;
  }
}

}  // namespace kv
