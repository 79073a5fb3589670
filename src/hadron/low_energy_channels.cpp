/*
 * Turns a low-energy collision of two hadrons into product rows of pr_block, by diffraction, quark
 * exchange or annihilation. Each channel splits hadrons into constituents, forms systems from
 * them, and fragments every system as a string or a two-hadron cluster in its rest frame before
 * turning and boosting it. Products are appended behind the rows already present, and a retry
 * first sets npr back to its entry value. The outcome is read from collision_words.ierrcol, with
 * j4 or ielas as an extra signal to the caller.
 */
#include "hadron/low_energy_channels.hpp"

#include <cmath>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_strings.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/two_body.hpp"
#include "run/constants.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }
constexpr int32_t trunc(double x) { return static_cast<int32_t>(x); }

constexpr double kinetic_threshold = static_cast<double>(0.3f);  // GeV, sqrt(s) - m1 - m2

using v3 = farray<double, 3>;

double norm(const v3& a) { return std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3)); }

// sqrt(s) of hadron 1 with CM momentum p against hadron 2 with -p.
double cm_energy(const v3& p, double m1, double m2) {
  const double p2 = p(1) * p(1) + p(2) * p(2) + p(3) * p(3);
  return std::sqrt(p2 + m1 * m1) + std::sqrt(p2 + m2 * m2);
}

// Clears the collision's error flag and records sqrt(s) of the pair in ecm and scm.
double open_collision(const v3& p, double m1, double m2) {
  collision_words.ierrcol = 0;
  const double wm = cm_energy(p, m1, m2);
  qgsm_settings.ecm = wm;
  qgsm_settings.scm = wm * wm;
  return wm;
}

// CM momentum of masses a, b at total energy wm.
double two_body_momentum(double wm, double a, double b) {
  // A negative alamb result means the masses do not fit into wm; it is taken as zero, so the
  // momentum is zero rather than undefined. Callers test the masses separately.
  return std::sqrt(std::fmax(alamb(wm * wm, a * a, b * b), 0.0)) / (2.0 * wm);
}

// Fragments a system of mass m at rest with end flavours f1 (+z) and f2: a string above the
// cluster margin (at it too when at_threshold_string is set), else a two-hadron cluster.
bool fragment(int32_t f1, int32_t f2, int32_t spin, double m, bool at_threshold_string,
              bool& as_string) {
  const int32_t n0 = pr_block.npr;
  // The lightest-hadron index alone would not do here: the margin is added to the mass that ki2
  // gives for its last argument 1, which differs from the threshold masses taken with 2.
  const double mb = amas(ki2(f1, f2, spin, 1)) + string_cluster_margin;
  as_string = m > mb || (at_threshold_string && m == mb);
  if (as_string) {
    strile(f1, f2, spin, m);
    // On failure rows may already have been appended, and they are not removed here; the caller
    // has to reset npr.
    return collision_words.ierrcol == 0;
  }
  clusle(f1, f2, spin, m);
  if (collision_words.ierrcol != 0) return false;
  // tifile works on exactly the two rows a successful cluster decay leaves behind n0.
  tifile(n0 + 1, n0 + 2, m);
  return true;
}

// Turns rows n0+1..npr from the string axis onto the direction of the end-1 parton q (energy e)
// seen in the system's rest frame, then boosts them by the system's velocity beta.
void orient(int32_t n0, v3 q, double e, const v3& beta, bool turn_momenta) {
  auto& p = pr_block;
  // q is a copy, so the caller's parton keeps its collision-frame momentum.
  lorlle(beta, q, e, 1);
  double ct, st, cf, sf;
  angle(q, ct, st, cf, sf);
  for (int32_t r = n0 + 1; r <= p.npr; ++r) {
    // Elements 5 to 7 are the position and 1 to 3 the momentum; the energy and time beside them do
    // not change under rotation.
    for (int base : {5, 1}) {
      if (base == 1 && !turn_momenta) continue;
      v3 a, b;
      for (int i = 1; i <= 3; ++i) a(i) = p.pr(base + i - 1, r);
      rotam(ct, st, cf, sf, a, b, 1);
      for (int i = 1; i <= 3; ++i) p.pr(base + i - 1, r) = b(i);
    }
  }
  // The boost must follow the rotation, because the angles were measured in the rest frame of the
  // system. Momenta and coordinates are boosted by separate routines.
  lorple(beta, n0 + 1, p.npr, -1);
  lorcle(beta, n0 + 1, p.npr, -1);
}

// Fragments a system of mass m moving with velocity beta, oriented by the end-1 parton q.
bool fragment_moving(int32_t f1, int32_t f2, int32_t spin, double m, const v3& q, double e,
                     const v3& beta, bool turn_cluster_momenta, bool at_threshold_string) {
  const int32_t n0 = pr_block.npr;
  bool as_string;
  if (!fragment(f1, f2, spin, m, at_threshold_string, as_string)) return false;
  // The momenta of a string always follow the parton direction; those of a cluster only when the
  // caller asks, as cylle does.
  orient(n0, q, e, beta, as_string || turn_cluster_momenta);
  return true;
}

void set_iord(int32_t from, int32_t to, int32_t value) {
  for (int32_t r = from; r <= to; ++r) pr_block.iord(r) = value;
}

void add_row(int32_t idx, double px, double py, double pz, double e, double m, int32_t iord) {
  auto& p = pr_block;
  const int32_t r = pr_next_row();
  p.pr(1, r) = px;
  p.pr(2, r) = py;
  p.pr(3, r) = pz;
  p.pr(4, r) = e;
  // Coordinates start at zero and plder at 1; a caller that needs other values must overwrite them
  // after the call.
  for (int i = 5; i <= 8; ++i) p.pr(i, r) = 0.0;
  p.ipr(r) = idx;
  p.ampr(r) = m;
  p.iord(r) = iord;
  p.plder(r) = 1.0;
  p.npr = r;
}

// The constituent of hadron k that xdist's flavour argument names: c, or the other one for a
// strange meson whose c is s or anti-s.
int32_t xdist_flavour(int32_t ibar, int32_t ik, int32_t c, int32_t other) {
  return (ibar == 0 && isle(ik) != 0 && std::abs(c) == 3) ? other : c;
}

// Quark (positive constituent of a meson, single quark of a baryon) and the other constituent.
void quark_and_rest(int32_t ibar, int32_t fa, int32_t fb, int32_t& q, int32_t& r) {
  // For a meson with ends -3 and 1 the quark is 1 and the rest -3. A baryon keeps its order, since
  // its first end is already the single quark.
  if (ibar == 1 || fa > 0) {
    q = fa;
    r = fb;
  } else {
    q = fb;
    r = fa;
  }
}

struct parton {
  v3 p;
  double e;
};

// Splits hadron k (index ik, mass m, longitudinal momentum pl) into constituent c (fraction
// from xdist) and the other one; false when an energy squared is negative.
bool parton_split(int32_t ibar, int32_t ik, double m, double pl, int32_t c, int32_t other,
                  parton& pc, parton& po) {
  const double x = xdist(0.0, ibar, isle(ik), xdist_flavour(ibar, ik, c, other));
  double t;
  getpt(t, w(0.4f));
  const double phi = twopi * rndmd();
  const double tx = t * std::cos(phi), ty = t * std::sin(phi);
  const double m2 = m * m;
  // Chosen so that the two energies below add up to the hadron's energy sqrt(pl^2 + m^2), with t *
  // t cancelling out. For x = 0.5 and pl = m = 1 the energies squared are 0.5 each, and 0.707 +
  // 0.707 = 1.414.
  const double qk = (4.0 * x * (1.0 - x) * pl * pl + m2) * m2 / (4.0 * (m2 + pl * pl)) - t * t;
  const double ec2 = x * pl * x * pl + t * t + qk;
  const double eo2 = (1.0 - x) * pl * (1.0 - x) * pl + t * t + qk;
  if (ec2 < 0.0 || eo2 < 0.0) return false;
  pc.p(1) = tx, pc.p(2) = ty, pc.p(3) = x * pl, pc.e = std::sqrt(ec2);
  po.p(1) = -tx, po.p(2) = -ty, po.p(3) = (1.0 - x) * pl, po.e = std::sqrt(eo2);
  return true;
}

// Four-momentum sum of two partons: momentum, energy and invariant mass squared.
void chain_sum(const parton& a, const parton& b, v3& pp, double& e, double& m2) {
  // The mass squared may come out tiny or negative, so callers compare it with a threshold before
  // taking a root.
  for (int i = 1; i <= 3; ++i) pp(i) = a.p(i) + b.p(i);
  e = a.e + b.e;
  m2 = e * e - (pp(1) * pp(1) + pp(2) * pp(2) + pp(3) * pp(3));
}

}  // namespace

// Excites one of the two hadrons into a heavier system, which is fragmented, while the other
// recoils intact with its own index and mass.
void difsca(const int32_t& fa1, const int32_t& fb1, const int32_t& s1, const int32_t& ik1,
            const double& m1, const int32_t& fa2, const int32_t& fb2, const int32_t& s2,
            const int32_t& ik2, const double& m2, const farray<double, 3>& p, int32_t& j4) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  const double wm = open_collision(p, m1, m2);
  if (wm - m1 - m2 <= kinetic_threshold) {
    // Too little energy is signalled by j4 alone: ierrcol stays 0 and no row is added.
    j4 = 1;
    return;
  }
  const double pa = norm(p);
  const int32_t n0 = pr_block.npr;
  const int32_t ntry = qs.max_tries;
  for (int32_t attempt = 1; attempt <= ntry; ++attempt) {
    pr_block.npr = n0;
    // Either hadron is excited with equal chance. Hadron 1 moves along +z, so sgn is the direction
    // of the recoiling one.
    const bool first = rndmd() > 0.5;
    const double sgn = first ? -1.0 : 1.0;
    const int32_t fa = first ? fa1 : fa2, fb = first ? fb1 : fb2, s = first ? s1 : s2;
    const int32_t ik = first ? ik1 : ik2, ikr = first ? ik2 : ik1;
    const double mr = first ? m2 : m1;
    const int32_t ibar = is_le_baryon(ik) ? 1 : 0;
    const double x = xdist(0.0, ibar, isle(ik), xdist_flavour(ibar, ik, fa, fb));
    const double ma = amas(ki2(fa, fb, s, 2));
    const int32_t kd = ki2(fa, fb, s, 1);
    const double u0 = is_le_baryon(kd) ? w(1.47f) : (isle(kd) != 0 ? w(1.1f) : w(1.3f));
    // The draws of one attempt are capped at ntry, like the attempts themselves.
    bool drawn = false;
    double t1x = 0, t1y = 0, qx = 0, qy = 0, mm = 0, pl = 0, pf = 0;
    for (int32_t d = 1; d <= ntry && !drawn; ++d) {
      double t1, q;
      getpt(t1, w(0.3f));
      double phi = twopi * rndmd();
      t1x = t1 * std::cos(phi), t1y = t1 * std::sin(phi);
      getexp(q, w(0.23f));
      phi = twopi * rndmd();
      qx = q * std::cos(phi), qy = q * std::sin(phi);
      const double dx = qx - t1x, dy = qy - t1y;
      // Energy of two massless constituents sharing pa as x and 1 - x, with total transverse
      // momentum q. Subtracting the squared momentum leaves the excited mass squared.
      const double e = std::sqrt(x * pa * x * pa + t1 * t1) +
                       std::sqrt((1.0 - x) * pa * (1.0 - x) * pa + dx * dx + dy * dy);
      const double mm2 = e * e - pa * pa - q * q;
      // The system must lie at least 1 MeV above the lightest hadron of its flavours, and together
      // with the recoiling hadron stay below wm.
      if (mm2 < (ma + w(0.001f)) * (ma + w(0.001f))) continue;
      mm = std::sqrt(mm2);
      if (mm + mr >= wm) continue;
      if (mm <= u0 && (wm - m1 - m2 >= 1.0 || ibar == 1)) {
        // Masses below u0 are thinned by a Gaussian: for a baryon, 1.27 against 1.47 gives 0.04 /
        // 0.032 = 1.25 and is kept with probability 0.29. A meson is thinned only from 1 GeV of
        // free energy upwards.
        const double arg = (mm - u0) * (mm - u0) / w(0.032f);
        if (rndmd() > std::exp(-std::fmin(arg, 30.0))) continue;
      }
      pf = two_body_momentum(wm, mm, mr);
      // The transverse part q must fit inside the final momentum pf; the rest becomes
      // longitudinal.
      const double pl2 = pf * pf - q * q;
      if (pl2 < 0.0) continue;
      pl = std::sqrt(pl2);
      drawn = true;
    }
    // A fruitless round of draws uses up one attempt, and the next one chooses the excited hadron
    // anew.
    if (!drawn) continue;
    v3 beta, q;
    const double es = std::sqrt(pf * pf + mm * mm);
    beta(1) = qx / es, beta(2) = qy / es, beta(3) = -sgn * pl / es;
    // The end-1 constituent moves along the excited hadron's direction and fixes the string axis.
    q(1) = t1x, q(2) = t1y, q(3) = -sgn * x * pa;
    const double eq = std::sqrt(x * pa * x * pa + t1x * t1x + t1y * t1y);
    if (!fragment_moving(fa, fb, s, mm, q, eq, beta, false, false)) continue;
    // Fragments inherit the tag of the hadron they came from, and the recoiling hadron keeps its
    // own.
    set_iord(n0 + 1, pr_block.npr, cw.iordtag(first ? 1 : 2));
    add_row(ikr, -qx, -qy, sgn * pl, std::sqrt(qx * qx + qy * qy + mr * mr + pl * pl), mr,
            cw.iordtag(first ? 2 : 1));
    cw.ierrcol = 0;
    return;
  }
  pr_block.npr = n0;
  cw.ierrcol = 1;
}

// Builds one chain from two massless partons whose z momenta are x1 and sgn x2 in units of
// qgsm_settings.pcm, so the caller must set pcm first. It yields one hadron, a cluster pair or a
// string, and nmade counts the rows.
void xcorle(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& px1,
            const double& py1, const double& px2, const double& py2, const double& x1,
            const double& x2, const double& sgn, int32_t& nmade, int32_t& ifail) {
  auto& cw = collision_words;
  cw.ierrcol = 0;
  nmade = 0;
  ifail = 0;
  const double pcm = qgsm_settings.pcm;
  parton a, b;
  a.p(1) = px1, a.p(2) = py1, a.p(3) = x1 * pcm, a.e = norm(a.p);
  b.p(1) = px2, b.p(2) = py2, b.p(3) = sgn * x2 * pcm, b.e = norm(b.p);
  v3 pp;
  double e, m2;
  chain_sum(a, b, pp, e, m2);
  const int32_t ka = ki2(f1, f2, ispin, 2);
  const double ma = amas(ka);
  const double margin = (std::abs(f1) == 3 || std::abs(f2) == 3) ? w(0.3f) : w(0.2f);
  const int32_t n0 = pr_block.npr;
  // A chain too light to split becomes the single hadron ka. The margin above its mass is 0.2 GeV,
  // or 0.3 when either end is strange.
  if (m2 < (ma + margin) * (ma + margin)) {
    const double p2 = pp(1) * pp(1) + pp(2) * pp(2) + pp(3) * pp(3);
    // The momentum is kept, so a chain lighter than the hadron gets its energy raised to the mass
    // shell. That breaks the energy balance, which diftle restores by rescaling.
    if (m2 < ma * ma) e = std::sqrt(p2 + ma * ma);
    add_row(ka, pp(1), pp(2), pp(3), e, ma, 0);
    auto& p = pr_block;
    const int32_t r = p.npr;
    // Formation point of the single hadron, from its energy and the string tension; add_row had
    // set it to zero.
    p.pr(7, r) = e / tension;
    p.pr(8, r) =
        std::sqrt(2.0) * std::sqrt(pp(1) * pp(1) + pp(2) * pp(2) + ma * ma) * e / (tension * ma);
    p.plder(r) = interaction_scalars.idifmode == 1 ? 0.0 : 1.0;
    nmade = 1;
    return;
  }
  const double mm = std::sqrt(m2);
  v3 beta;
  for (int i = 1; i <= 3; ++i) beta(i) = pp(i) / e;
  // The last argument makes a mass exactly at the cluster margin a string.
  if (!fragment_moving(f1, f2, ispin, mm, a.p, a.e, beta, false, true)) {
    pr_block.npr = n0;
    ifail = 1;
    return;
  }
  nmade = pr_block.npr - n0;
}

namespace {

// The excited hadron ik (ends fa, fb, spin se) as two chains with a sea pair in its rest frame;
// every failed chain counts in steps. false when the steps reached the limit.
bool two_chains_of_excited(bool first, int32_t fa, int32_t fb, int32_t se, int32_t ik, int32_t ibar,
                           int32_t limit, int32_t& steps) {
  auto& pb = pr_block;
  // The spin belongs to the diquark end, recognised by a flavour code above 3; a single-quark
  // chain is built with spin 0.
  const int32_t spa = (fa > 3) ? se : 0, spb = (fb > 3) ? se : 0;
  while (steps < limit) {
    // Sea flavour: a draw r below the probability p gives 1, between p and 2p gives 2, and above
    // that 3 or more.
    const int32_t g = trunc(rndmd() / light_quark_probability) + 1;
    const double x = xdist(0.0, ibar, isle(ik), xdist_flavour(ibar, ik, fa, fb));
    double v, v2;
    xdist2(v, v2);
    // The sea parton joining an antiquark is a quark, that joining a quark an antiquark, and
    // that joining a diquark a quark, so that every chain is a colour singlet.
    const int32_t ga = fa < 0 || fa > 3 ? g : -g, gb = fb < 0 || fb > 3 ? g : -g;
    auto chain = [&](bool of_a, int32_t& nmade, int32_t& ifail) {
      const int32_t f = of_a ? fa : fb, gs = of_a ? ga : gb, sp = of_a ? spa : spb;
      // The ends take x and 1 - x, the sea pair 1 - v and v on the opposite side. Each side sums
      // to 1, so the z momenta cancel and the energies total 2 pcm, the excited mass set up by
      // diftle.
      const double xf = of_a ? x : 1.0 - x, xs = of_a ? 1.0 - v : v;
      if (first)
        xcorle(f, gs, sp, 0.0, 0.0, 0.0, 0.0, xf, xs, -1.0, nmade, ifail);
      else
        xcorle(gs, f, sp, 0.0, 0.0, 0.0, 0.0, xs, xf, -1.0, nmade, ifail);
    };
    // Decides which chain is written first, and with that the order of rows and of random draws.
    const bool b_first = !first && fb < 0;
    int32_t nmade, ifail;
    const int32_t nstart = pb.npr;
    chain(!b_first, nmade, ifail);
    if (ifail == 1) {
      pb.npr = nstart;
      ++steps;
      continue;
    }
    chain(b_first, nmade, ifail);
    if (ifail == 1) {
      // A failure of the second chain also discards the finished first one, since both share the
      // sea pair.
      pb.npr = nstart;
      ++steps;
      continue;
    }
    return true;
  }
  return false;
}

// Energy and momentum of rows n0 + 1..npr restored exactly to the rest frame of mass wm by a
// common rescaling of the rows (through the rows of pptcl); false when it fails.
bool rescaled_to_rest(int32_t n0, double wm) {
  auto& pb = pr_block;
  auto& pl_ = pptcl_block;
  for (int32_t r = n0 + 1; r <= pb.npr; ++r) {
    const int32_t c = r - n0;
    for (int i = 1; i <= 4; ++i) pl_.pptcl(i, c) = pb.pr(i, r);
    pl_.pptcl(5, c) = pb.ampr(r);
  }
  pl_.nptcl = pb.npr - n0;
  farray<double, 5> psum;
  psum(1) = psum(2) = psum(3) = 0.0;
  // Target sum: zero momentum, with energy and mass both wm.
  psum(4) = psum(5) = wm;
  int32_t iok;
  rescal(1, pl_.nptcl, psum, iok);
  if (iok == 0) {
    for (int32_t r = n0 + 1; r <= pb.npr; ++r) {
      const int32_t c = r - n0;
      for (int i = 1; i <= 4; ++i) pb.pr(i, r) = pl_.pptcl(i, c);
      pb.ampr(r) = pl_.pptcl(5, c);
    }
    pl_.nptcl = 0;
    return true;
  }
  pl_.nptcl = 0;
  return false;
}

}  // namespace

// Excites one hadron like difsca, but as two chains joined by a sea pair, then rescales all
// products to the exact collision energy.
void diftle(const int32_t& fa1, const int32_t& fb1, const int32_t& s1, const int32_t& ik1,
            const double& m1, const int32_t& fa2, const int32_t& fb2, const int32_t& s2,
            const int32_t& ik2, const double& m2, const farray<double, 3>& p, int32_t& j4) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  auto& pb = pr_block;
  // Makes xcorle mark its single hadrons with plder 0. The mode is not reset on return.
  interaction_scalars.idifmode = 1;
  const double wm = open_collision(p, m1, m2), s = wm * wm, pa = norm(p);
  qs.pcm = pa;
  const int32_t n0 = pb.npr;
  // Undoes the changes to pcm and npr, which later code would otherwise read in the excited
  // system's frame or count as products.
  auto fail = [&]() {
    cw.ierrcol = 1;
    j4 = 1;
    qs.pcm = pa;
    pb.npr = n0;
  };
  if (wm - m1 - m2 <= kinetic_threshold) {
    fail();
    return;
  }
  // One counter covers the choice of the excited hadron, every rejected draw and every failed
  // chain or rescaling.
  int32_t steps = 0;
  const int32_t limit = qs.max_tries - 1;
  while (steps < limit) {
    pb.npr = n0;
    qs.pcm = pa;
    ++steps;
    const bool first = rndmd() > 0.5;
    const double sgn = first ? -1.0 : 1.0;
    const int32_t fa = first ? fa1 : fa2, fb = first ? fb1 : fb2, se = first ? s1 : s2;
    const int32_t ik = first ? ik1 : ik2, ikr = first ? ik2 : ik1;
    const double me = first ? m1 : m2, mr = first ? m2 : m1;
    const double ee = std::sqrt(pa * pa + me * me);
    const int32_t ibar = is_le_baryon(ik) ? 1 : 0;
    double mm = 0, pf = 0, pl = 0, tx = 0, ty = 0;
    bool drawn = false;
    while (!drawn && steps < limit) {
      // The lower bound keeps the excitation at least about 0.15 GeV above the hadron's own mass.
      const double y = xsee((me + w(0.15f)) * (me + w(0.15f)) / s);
      double t;
      getpt(t, string_pt_scale);
      const double es = ee + y * pa, pz = (1.0 - y) * pa;
      // Equals me^2 + 2 y pa (ee + pa), linear in y: me = 0.94, pa = 2 and y = 0.1 give 2.568, a
      // mass of 1.60 GeV.
      mm = std::sqrt(std::fmax(es * es - pz * pz, 0.0));
      if (mm + mr < wm) {
        pf = two_body_momentum(wm, mm, mr);
        const double pl2 = pf * pf - t * t;
        if (pl2 >= 0.0) {
          pl = std::sqrt(pl2);
          const double phi = twopi * rndmd();
          tx = t * std::cos(phi), ty = t * std::sin(phi);
          drawn = true;
          break;
        }
      }
      ++steps;
    }
    if (!drawn) break;
    v3 beta;
    const double es = std::sqrt(mm * mm + pf * pf);
    beta(1) = -tx / es, beta(2) = -ty / es, beta(3) = -sgn * pl / es;
    // Two chains in the rest frame of the excited system.
    qs.pcm = mm / 2.0;
    const bool built = two_chains_of_excited(first, fa, fb, se, ik, ibar, limit, steps);
    if (!built) break;
    // Only the chain products stand behind n0 at this point. The recoiling hadron is added after
    // the boost because its momentum is already in the collision frame.
    lorple(beta, n0 + 1, pb.npr, -1);
    lorcle(beta, n0 + 1, pb.npr, -1);
    set_iord(n0 + 1, pb.npr, 0);
    qs.pcm = pa;
    add_row(ikr, tx, ty, sgn * pl, std::sqrt(mr * mr + pf * pf), mr, cw.iordtag(first ? 2 : 1));
    // If rescaling fails, the loop starts over with all rows dropped and one more step counted.
    if (rescaled_to_rest(n0, wm)) {
      cw.ierrcol = 0;
      return;
    }
  }
  fail();
}

// Exchanges constituents between the hadrons: the quark of each joins the remainder of the other,
// giving two chains that are fragmented separately.
void cylle(const int32_t& ik1, const int32_t& ibar1, const double& m1, const int32_t& ik2,
           const int32_t& ibar2, const double& m2, const farray<double, 3>& p, int32_t& j4) {
  auto& cw = collision_words;
  cw.ierrcol = 0;
  // Uses cm_energy directly, so unlike the other pair channels it leaves ecm and scm untouched.
  const double wm = cm_energy(p, m1, m2);
  const int32_t n0 = pr_block.npr;
  if (wm - m1 - m2 <= kinetic_threshold) {
    cw.ierrcol = 1;
    j4 = 1;
    return;
  }
  // Only the z component enters the splitting, so the pair is expected to lie along z.
  const double pz = p(3);
  for (int32_t attempt = 1; attempt < qgsm_settings.max_tries; ++attempt) {
    pr_block.npr = n0;
    int32_t fa1, fb1, fa2, fb2, s1 = 0, s2 = 0;
    flavo(ibar1, ik1, ibar2, ik2, fa1, fb1, fa2, fb2);
    kspin(fa1, s1, ik1, ibar1);
    kspin(fa2, s2, ik2, ibar2);
    int32_t q1, r1, q2, r2;
    quark_and_rest(ibar1, fa1, fb1, q1, r1);
    quark_and_rest(ibar2, fa2, fb2, q2, r2);
    parton pq1, pr1, pq2, pr2;
    if (!parton_split(ibar1, ik1, m1, pz, q1, r1, pq1, pr1)) continue;
    if (!parton_split(ibar2, ik2, m2, -pz, q2, r2, pq2, pr2)) continue;
    v3 py, px;
    double ey, ex, my2, mx2;
    chain_sum(pq1, pr2, py, ey, my2);
    chain_sum(pr1, pq2, px, ex, mx2);
    const double may = amas(ki2(q1, r2, s2, 2)) + w(0.2f);
    const double max = amas(ki2(r1, q2, s1, 2)) + w(0.2f);
    // Both chains must reach 0.2 GeV above the lightest hadron of their flavours, or the whole
    // splitting is drawn again.
    if (mx2 < max * max || my2 < may * may) continue;
    v3 by, bx;
    for (int i = 1; i <= 3; ++i) by(i) = py(i) / ey, bx(i) = px(i) / ex;
    if (!fragment_moving(q1, r2, s2, std::sqrt(my2), pq1.p, pq1.e, by, true, false)) continue;
    // If this second chain fails, the rows of the first are dropped when the next attempt resets
    // npr.
    if (!fragment_moving(r1, q2, s1, std::sqrt(mx2), pr1.p, pr1.e, bx, true, false)) continue;
    set_iord(n0 + 1, pr_block.npr, 0);
    cw.ierrcol = 0;
    return;
  }
  cw.ierrcol = 1;
  j4 = 1;
  pr_block.npr = n0;
}

// Also exchanges constituents, but one of the two new pairs collapses into a single hadron h while
// the other becomes a fragmenting system.
void uncyle(const int32_t& ik1, const int32_t& ibar1, const double& m1, const int32_t& ik2,
            const int32_t& ibar2, const double& m2, const farray<double, 3>& p, int32_t& j4) {
  auto& cw = collision_words;
  auto& qs = qgsm_settings;
  const double wm = open_collision(p, m1, m2);
  const int32_t n0 = pr_block.npr;
  if (wm - m1 - m2 <= kinetic_threshold) {
    cw.ierrcol = 1;
    j4 = 1;
    return;
  }
  const double pa = norm(p);
  for (int32_t attempt = 1; attempt <= qs.max_tries; ++attempt) {
    pr_block.npr = n0;
    int32_t fa1, fb1, fa2, fb2, s1 = 0, s2 = 0;
    flavo(ibar1, ik1, ibar2, ik2, fa1, fb1, fa2, fb2);
    kspin(fa1, s1, ik1, ibar1);
    kspin(fa2, s2, ik2, ibar2);
    const double u0 = rndmd();
    parton pa1, pb1, pa2, pb2;
    if (!parton_split(ibar1, ik1, m1, pa, fa1, fb1, pa1, pb1)) continue;
    if (!parton_split(ibar2, ik2, m2, -pa, fa2, fb2, pa2, pb2)) continue;
    int32_t q1, r1, q2, r2;
    quark_and_rest(ibar1, fa1, fb1, q1, r1);
    quark_and_rest(ibar2, fa2, fb2, q2, r2);
    // The partons were split in the order fa, fb; these references regroup them as quark and rest
    // without copying.
    const parton& pq1 = q1 == fa1 ? pa1 : pb1;
    const parton& pr1 = q1 == fa1 ? pb1 : pa1;
    const parton& pq2 = q2 == fa2 ? pa2 : pb2;
    const parton& pr2 = q2 == fa2 ? pb2 : pa2;
    int32_t h, c1, c2, cs;
    const parton *e1, *e2;
    // With equal chance either the quark of hadron 1 and the rest of hadron 2 merge, or the
    // opposite pair does.
    if (u0 >= 0.5) {
      h = ki2(q1, r2, s2, 0);
      c1 = r1, c2 = q2, cs = s1, e1 = &pr1, e2 = &pq2;
    } else {
      h = ki2(r1, q2, s1, 0);
      c1 = q1, c2 = r2, cs = s2, e1 = &pq1, e2 = &pr2;
    }
    const double mh = amas(h);
    v3 pc;
    double ec, mc2;
    chain_sum(*e1, *e2, pc, ec, mc2);
    const double ma = amas(ki2(c1, c2, cs, 2)) + w(0.001f);
    if (mc2 <= ma * ma) continue;
    const double mc = std::sqrt(mc2);
    if (mc + mh >= wm) continue;
    // Putting h on its mass shell breaks the parton balance, so the momentum is recomputed from
    // both masses. The transverse part and the z direction of the chain are kept, and a transverse
    // part larger than pf rejects the attempt.
    const double pf = two_body_momentum(wm, mc, mh);
    const double pt2 = pc(1) * pc(1) + pc(2) * pc(2);
    const double pl2 = pf * pf - pt2;
    if (pl2 < 0.0) continue;
    const double pl = std::copysign(std::sqrt(pl2), pc(3));
    const double es = std::sqrt(mc2 + pf * pf);
    v3 beta;
    beta(1) = pc(1) / es, beta(2) = pc(2) / es, beta(3) = pl / es;
    if (!fragment_moving(c1, c2, cs, mc, e1->p, e1->e, beta, false, false)) continue;
    set_iord(n0 + 1, pr_block.npr, 0);
    // The hadron recoils exactly against the chain, so the total momentum is zero.
    add_row(h, -pc(1), -pc(2), -pl, std::sqrt(mh * mh + pf * pf), mh, 0);
    cw.ierrcol = 0;
    return;
  }
  pr_block.npr = n0;
  cw.ierrcol = 1;
  j4 = 1;
}

// Annihilates the meson's second constituent with a matching quark of the baryon; the meson's
// other quark and the remaining diquark form one system holding all the energy.
void planle(const int32_t& ik1, const int32_t& ibar1, const int32_t& ik2, const int32_t& ibar2,
            const double& s, int32_t& ielas) {
  auto& cw = collision_words;
  const auto& t = low_energy_tables;
  cw.ierrcol = 0;
  (void)ibar2;
  const int32_t meson = ibar1 == 1 ? ik2 : ik1, baryon = ibar1 == 1 ? ik1 : ik2;
  const int32_t a = std::abs(t.iflm(meson, 2)), q = t.iflm(meson, 1);
  int32_t j = 0;
  // The last matching quark wins: for quarks 1, 1, 2 and a = 1, j is 2 and the diquark is built
  // from 1 and 2. Without a match the channel fails and ielas is left alone.
  for (int32_t k = 1; k <= 3; ++k)
    if (t.iflb(baryon - 36, k) == a) j = k;
  if (j == 0) {
    cw.ierrcol = 1;
    return;
  }
  const int32_t d = t.dqq(t.iflb(baryon - 36, j == 1 ? 2 : 1), t.iflb(baryon - 36, j == 3 ? 2 : 3));
  int32_t spin = 0;
  kspin(a, spin, baryon, 1);
  const double ma = amas(ki2(q, d, spin, 2));
  const double mb = amas(ki2(q, d, spin, 1));
  const double wm = std::sqrt(s);
  // At or below the lightest hadron mass nothing can be formed, and ielas tells the caller to
  // treat the collision as elastic.
  if (wm <= ma) {
    ielas = 1;
    cw.ierrcol = 1;
    return;
  }
  const int32_t n0 = pr_block.npr;
  // Here the margin itself already counts as a string. The system is at rest in the collision
  // frame, so no turn or boost follows.
  if (wm >= mb + string_cluster_margin) {
    strile(q, d, spin, wm);
  } else {
    clusle(q, d, spin, wm);
    if (cw.ierrcol == 0) tifile(n0 + 1, n0 + 2, wm);
  }
  if (cw.ierrcol != 0) {
    // Partly written products are removed, and the entry rows remain.
    pr_block.npr = n0;
    cw.ierrcol = 1;
    return;
  }
  set_iord(n0 + 1, pr_block.npr, 0);
}

}  // namespace kv
