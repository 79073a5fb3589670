#include <cmath>
#include <cstdio>
#include <string>

#include "hadron/collision_entry.hpp"
#include "hadron/collision_kinematics.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/low_energy_channels.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/low_energy_two_body.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/two_body.hpp"
#include "recio/formatted_write.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }

void set_switches(int32_t value) {
  for (int i = 1; i <= n_reaction_types; ++i) qgsm_settings.reaction_on(i) = value;
}

// The call ends without products: the list is emptied so that no earlier products remain.
void empty_list() {
  pptcl_block.nptcl = 0;
  pr_block.npr = 0;
}

// Copies the low-energy rows into the product list.
void copy_low_energy_rows() {
  auto& pl = pptcl_block;
  const auto& p = pr_block;
  pl.nptcl = 0;
  for (int32_t j = 1; j <= p.npr; ++j) {
    const int32_t n = pl.nptcl + 1;
    forid(p.ipr(j), pl.ident(n));
    for (int i = 1; i <= 4; ++i) pl.pptcl(i, n) = p.pr(i, j);
    pl.pptcl(5, n) = p.ampr(j);
    for (int i = 6; i <= 9; ++i) pl.pptcl(i, n) = p.pr(i - 1, j);
    pl.iorig(n) = 0;
    pl.idcay(n) = 0;
    iordp_block.iordp(n) = p.iord(j);
    plider_block.plider(n) = p.plder(j);
    pl.nptcl = n;
  }
}

// High-energy dispatch of one attempt on the switches left on by the reaction choice; iret 1
// asks for a new attempt.
void dispatch(int32_t& iret) {
  auto& on = qgsm_settings.reaction_on;
  iret = 0;
  if (on(1) == 1) return diftri(iret);
  if (on(8) == 1) return binar(iret);
  if (on(10) == 1) return regtri(iret);
  if (on(2) == 1) return planar(iret);
  if (on(3) == 1) return uncyli(iret);
  if (on(4) == 1) {
    collision_words.ielas = 1;
    return elast(iret);
  }
  if (on(5) == 1) return annih(iret);
  if (on(6) == 1) return difsma(iret);
  if (on(7) == 1) {
    if (qgsm_settings.chains_mode == 1) chains(iret);
    if (iret == 0 && qgsm_settings.chains_mode == 0) cylin(iret);
    if (iret == 0 && on(11) == 1) doubdi(iret);
    return;
  }
  if (on(11) == 1) return doubdi(iret);
  // A choice that leaves no switch on produced nothing: a failed attempt.
  iret = 1;
}

// The hadrons of the call as given, for the messages of a stopped collision.
struct call_pair {
  int32_t ik1, ik2;
  double am1, px1, py1, pz1, am2, px2, py2, pz2;
};

// The pair in the driver's order: a meson before a baryon, a baryon before an antibaryon.
struct ordered_pair {
  int32_t kf1 = 0, kf2 = 0;
  double m1 = 0.0, m2 = 0.0;
  vec3 p1, p2;
};

// The frame of one pass: the boost to the CM, s, sqrt(s), the CM momentum of the first
// hadron and its rotation onto the collision axis.
struct pass_frame {
  vec3 v, q1, q1r;
  double s = 0.0, ct = 1.0, st = 0.0, cf = 1.0, sf = 0.0, wm = 0.0;
};

// Orders the pair and records which colliding hadron each place holds.
ordered_pair order_pair(const call_pair& c) {
  const int32_t ib1 = ib(c.ik1), ib2 = ib(c.ik2);
  const bool swap =
      (ib1 != 0 || ib2 != 0) && ((is_nucleon_code(c.ik1) && !is_nucleon_code(c.ik2)) ||
                                 (ib1 == 1 && (ib2 == 0 || ib2 == -1)) || (ib1 == -1 && ib2 == 0));
  ordered_pair o;
  o.kf1 = swap ? c.ik2 : c.ik1, o.kf2 = swap ? c.ik1 : c.ik2;
  o.m1 = swap ? c.am2 : c.am1, o.m2 = swap ? c.am1 : c.am2;
  o.p1(1) = swap ? c.px2 : c.px1, o.p1(2) = swap ? c.py2 : c.py1, o.p1(3) = swap ? c.pz2 : c.pz1;
  o.p2(1) = swap ? c.px1 : c.px2, o.p2(2) = swap ? c.py1 : c.py2, o.p2(3) = swap ? c.pz1 : c.pz2;
  collision_words.iordtag(1) = swap ? 2 : 1;
  collision_words.iordtag(2) = swap ? 1 : 2;
  return o;
}

// A low-energy collision that found no channel within its attempts: no products, a message.
void stop_low(const call_pair& c, double s) {
  auto& cw = collision_words;
  const auto& pairs = cascade_pair_tables;
  cw.ierrcol = 1;
  empty_list();
  const auto& cr = diagram_cross_sections.crosd;
  unit_print(qgsm_settings.prunit,
             recio::format("(5X,' STOP IN COLLHH :ID01,ID02,PX,Y,Z,1-2=',               "
                           "2I6,6F8.3/,' S=',E11.4,' P0=',E11.4,' SIGTOT=',E11.4,             "
                           "' SIGEL',E11.4,' SIGAN=',E11.4,/,' CROSD(5)=',5E11.4)",
                           c.ik1, c.ik2, c.px1, c.py1, c.pz1, c.px2, c.py2, c.pz2, s, pairkin.plab,
                           pairs.sig_pair_tot, pairs.sig_pair_el, cw.sigan, cr(1), cr(2), cr(3),
                           cr(4), cr(5)));
}

// The CM frame of the pair and the rotation of the first hadron's momentum onto the axis.
void set_frame(const ordered_pair& o, pass_frame& f) {
  const double m1 = o.m1, m2 = o.m2;
  kinem(o.p1(1), o.p1(2), o.p1(3), m1, o.p2(1), o.p2(2), o.p2(3), m2, f.v, f.s, f.q1);
  qgsm_settings.p0 =
      std::sqrt(std::fmax(
          (f.s - m1 * m1 - m2 * m2) * (f.s - m1 * m1 - m2 * m2) - 4.0 * m1 * m1 * m2 * m2, 0.0)) /
      (2.0 * m2);
  angle(f.q1, f.ct, f.st, f.cf, f.sf);
  rotr(f.ct, f.st, f.cf, f.sf, f.q1, f.q1r, 1);
  f.wm = std::sqrt(f.s);
}

// true for the high-energy route: two mesons, an antibaryon, or sqrt(s) above the switch
// energy; below it the low-energy diagram cross sections are set up first.
bool takes_high_route(const ordered_pair& o, const pass_frame& f) {
  const auto& qs = qgsm_settings;
  const int32_t ib1 = ib(o.kf1), ib2 = ib(o.kf2);
  if (ib1 == 0 && ib2 == 0) return true;
  if (f.wm <= qs.e_switch) {
    farray<int32_t, 5> idiag;
    parcro(0, idiag, 0, o.kf1, o.kf2, o.p1(1), o.p1(2), o.p1(3), o.m1, o.p2(1), o.p2(2), o.p2(3),
           o.m2);
  }
  return f.wm > qs.e_switch || ib1 < 0 || ib2 < 0;
}

// What a low-energy pass does after its first channel.
enum class next { elastic, binale, failed, done };

// The first channel of a low-energy pass that typre chose (j1 diffraction, j3 planar, j2
// undeveloped cylinder, else cylinder; j4 two-body); type is the reaction switch it turns on.
next first_low_channel(const ordered_pair& o, const pass_frame& f, int32_t l1, int32_t l2,
                       int32_t j1, int32_t j2, int32_t j3, int32_t j4, int32_t& type) {
  auto& cw = collision_words;
  const double m1 = o.m1, m2 = o.m2;
  const int32_t ibar1 = is_le_baryon(l1) ? 1 : 0, ibar2 = is_le_baryon(l2) ? 1 : 0;
  if (cw.ielas == 1) return next::elastic;
  if (j4 == 1) return next::binale;
  const vec3& q1r = f.q1r;
  int32_t j4c = 0;
  if (j1 == 1) {
    int32_t fa1, fb1, fa2, fb2, s1 = 0, s2 = 0;
    flavo(ibar1, l1, ibar2, l2, fa1, fb1, fa2, fb2);
    kspin(fa1, s1, l1, ibar1);
    kspin(fa2, s2, l2, ibar2);
    if (rndmd() > diagram_cross_sections.difrat) {
      difsca(fa1, fb1, s1, l1, m1, fa2, fb2, s2, l2, m2, q1r, j4c);
      type = 6;
    } else {
      diftle(fa1, fb1, s1, l1, m1, fa2, fb2, s2, l2, m2, q1r, j4c);
      type = 1;
    }
  } else if (j3 != 0) {
    planle(l1, ibar1, l2, ibar2, f.s, cw.ielas);
    type = 2;
  } else if (j2 != 0) {
    uncyle(l1, ibar1, m1, l2, ibar2, m2, q1r, j4c);
    type = 3;
  } else {
    cylle(l1, ibar1, m1, l2, ibar2, m2, q1r, j4c);
    type = 7;
  }
  if (type == 2) {
    const auto& p = pr_block;
    const bool same_pair =
        p.npr == 2 && ((p.ipr(1) == l1 && p.ipr(2) == l2) || (p.ipr(1) == l2 && p.ipr(2) == l1));
    if (cw.ielas == 1) return next::elastic;
    if (same_pair || cw.ierrcol == 1) return next::failed;
    return next::done;
  }
  if (j4c == 1) return next::binale;
  return cw.ierrcol == 1 ? next::failed : next::done;
}

// Outcome of one low-energy pass.
enum class pass_result { done, failed, aborted };

// One low-energy pass: the channel choice of typre, its channel, the two-body and elastic
// fall-backs, and the copy of the products; after a failed pass only elastic scattering is
// tried.
pass_result low_energy_pass(const call_pair& c, const ordered_pair& o, const pass_frame& f,
                            bool elastic_after_failure) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  auto& pairs = cascade_pair_tables;
  const double m1 = o.m1, m2 = o.m2;
  qs.idpair(1) = c.ik1;
  qs.idpair(2) = c.ik2;
  int32_t l1, l2;
  backid(o.kf1, l1);
  backid(o.kf2, l2);
  if (l1 == 0 || l2 == 0) {
    const std::string text = recio::format("(' COLLHH check border, ID1,ID2=',2I6,',   Event',I8)",
                                           o.kf1, o.kf2, history_counters.numtre);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_log(message_text.msgbuf);
    qgsm_event_flags.event_abort = 1;
    empty_list();
    return pass_result::aborted;
  }
  int32_t j1, j2, j3, j4;
  typre(l1, m1, l2, m2, f.wm, cw.ielas, j1, j2, j3, j4, pairs.sig_pair_tot, pairs.sig_pair_el);
  if (qgsm_event_flags.event_abort == 1) {
    empty_list();
    return pass_result::aborted;
  }
  interaction_scalars.idifmode = 0;
  if (elastic_after_failure) cw.ielas = 1;
  int32_t type = 0;
  next step = first_low_channel(o, f, l1, l2, j1, j2, j3, j4, type);
  if (step == next::binale) {
    binale(f.q1r, m1, m2, l1, l2, cw.ielas);
    if (cw.ierrcol == 1)
      step = next::failed;
    else if (cw.ielas == 1)
      step = next::elastic;
    else {
      step = next::done;
      type = 8;
    }
  }
  if (step == next::elastic) {
    elasle(f.q1r, m1, m2, l1, l2);
    if (qgsm_event_flags.event_abort == 1) {
      empty_list();
      return pass_result::aborted;
    }
    step = next::done;
    type = 4;
  }
  if (step != next::done) return pass_result::failed;
  qs.reaction_on(type) = 1;
  copy_low_energy_rows();
  return pass_result::done;
}

// The high-energy attempts of the call until one produced; false, with a message and no
// products, when the attempts ran out.
bool high_energy_passes(const call_pair& c, const ordered_pair& o, const pass_frame& f,
                        int32_t& attempt, int32_t budget) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  const auto& pairs = cascade_pair_tables;
  for (;;) {
    ++attempt;
    if (attempt > budget) {
      cw.ierrcol = 1;
      empty_list();
      set_switches(0);
      unit_print(qs.prunit,
                 recio::format("(5X,' STOP IN COLLHH (HIGH EN.):ID01,ID02,PX,Y,Z,1-2=',     "
                               "2I6,6F8.3/,' S=',E11.4,' P0=',E11.4,' SIGTOT=',E11.4,         "
                               "    ' SIGEL',E11.4,' SIGAN=',E11.4)",
                               c.ik1, c.ik2, c.px1, c.py1, c.pz1, c.px2, c.py2, c.pz2, f.s, qs.p0,
                               pairs.sig_pair_tot, pairs.sig_pair_el, cw.sigan));
      return false;
    }
    pptcl_block.nptcl = 0;
    qs.idpair(1) = o.kf1;
    qs.idpair(2) = o.kf2;
    qs.ecm = f.wm;
    qs.amcoll(1) = o.m1;
    qs.amcoll(2) = o.m2;
    qs.scm = f.s;
    qs.pcm = std::sqrt(f.q1r(1) * f.q1r(1) + f.q1r(2) * f.q1r(2) + f.q1r(3) * f.q1r(3));
    qs.ecmhalf = f.wm / 2.0;
    if (qgsm_run_mode.run_mode == 0) {
      qs.chains_mode = 1;
      interaction_scalars.iseamode = 0;
    }
    set_switches(1);
    sigin();
    reactl();
    cascade_nuclei.qgsm_switch = 0;
    int32_t retry = 0;
    dispatch(retry);
    if (retry == 0) return true;
  }
}

// Turns the products back from the collision axis to the orientation of the CM frame and
// tags each leading product with the colliding hadron on its side.
void rotate_products_back(const pass_frame& f) {
  auto& pl = pptcl_block;
  if (pl.nptcl <= 1) return;
  for (int32_t n = 1; n <= pl.nptcl; ++n) {
    vec3 a, b;
    for (int base : {1, 6}) {
      for (int i = 1; i <= 3; ++i) a(i) = pl.pptcl(base + i - 1, n);
      rotr(f.ct, f.st, f.cf, f.sf, a, b, 0);
      for (int i = 1; i <= 3; ++i) pl.pptcl(base + i - 1, n) = b(i);
    }
    const double px = pl.pptcl(1, n), py = pl.pptcl(2, n), pz = pl.pptcl(3, n);
    pl.pptcl(4, n) = std::sqrt(px * px + py * py + pz * pz + pl.pptcl(5, n) * pl.pptcl(5, n));
    const double d = px * f.q1(1) + py * f.q1(2) + pz * f.q1(3);
    if (iordp_block.iordp(n) == 0 && plider_block.plider(n) > w(0.3f))
      iordp_block.iordp(n) = d >= 0.0 ? collision_words.iordtag(1) : collision_words.iordtag(2);
  }
}

}  // namespace

void collhh(const int32_t& ik1, const double& am1, const double& px1, const double& py1,
            const double& pz1, const int32_t& ik2, const double& am2, const double& px2,
            const double& py2, const double& pz2, const double& sigtot, const double& sigan,
            const double& sigel) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  auto& pairs = cascade_pair_tables;
  cw.ierrcol = 0;
  set_switches(0);
  const call_pair c{ik1, ik2, am1, px1, py1, pz1, am2, px2, py2, pz2};
  const ordered_pair o = order_pair(c);
  pairs.sig_pair_tot = sigtot;
  pairs.sig_pair_el = sigel;
  cw.sigan = sigan;
  pr_block.npr = 0;
  cw.ielas = 0;
  int32_t attempt = 1;
  const int32_t budget = 3 * qs.max_tries;
  // Once a channel of this call has failed, every later pass scatters elastically.
  bool elastic_after_failure = false;
  pass_frame f;
  bool high = false, decided = false;
  if (qs.max_tries <= 0) {
    stop_low(c, f.s);
    return;
  }

  for (;;) {
    set_frame(o, f);
    if (!decided) {
      decided = true;
      high = takes_high_route(o, f);
    }
    if (high) break;
    const pass_result r = low_energy_pass(c, o, f, elastic_after_failure);
    if (r == pass_result::aborted) return;
    if (r == pass_result::done) break;
    ++attempt;
    pr_block.npr = 0;
    cw.ielas = 0;
    elastic_after_failure = true;
    if (attempt > budget) {
      stop_low(c, f.s);
      return;
    }
  }
  if (high && !high_energy_passes(c, o, f, attempt, budget)) return;

  rotate_products_back(f);
  auto& pl = pptcl_block;
  if (qs.cm_output != 1 && pl.nptcl > 0) {
    lortr(f.v, 1, pl.nptcl, 1);
    lorco(f.v, 1, pl.nptcl, 1);
  }
  // The call ended with products, whatever failed before.
  cw.ierrcol = 0;
}

}  // namespace kv
