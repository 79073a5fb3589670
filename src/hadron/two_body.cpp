/*
 * Makes the two-body final states of a collision and the resonances that can replace one. elast
 * and binar first fill twobody_kin, then put a slope into bslope_word, and ang draws the angle
 * from both, so this order has to be kept; the products are appended back to back to pptcl_block.
 * Low-energy elastic angles come from elzphi instead, by table for an antibaryon on a baryon and
 * by cosam for the rest. forom and fisob decide with a Breit-Wigner draw whether a pair fuses.
 */
#include "hadron/two_body.hpp"

#include <cmath>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/elastic_cosines.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }

// Antinucleon-nucleon elastic angular parameters: grid (GeV) and forward slope, backward slope,
// boundary cosine.
constexpr float tb12[30] = {0.02f,  0.04f,  0.05f,  0.063f, 0.083f, 0.11f,  0.137f, 0.175f,
                            0.226f, 0.288f, 0.334f, 0.425f, 0.499f, 0.538f, 0.608f, 0.664f,
                            0.713f, 0.771f, 0.83f,  0.916f, 1.011f, 1.1f,   1.144f, 1.189f,
                            1.279f, 1.379f, 1.572f, 2.203f, 4.84f,  7.115f};
// Columns match tb12 and the row is angint's j - 1. The leading zeros only fill up the rows: cosan
// reads the boundary cosine above 0.084 and the backward slope above 0.226, where the
// interpolation no longer reaches them.
constexpr float b12[3][30] = {
    {1.13f,  1.52f,  1.67f,  1.94f,  2.45f,  2.7f,  3.0f,   3.54f,  4.14f,  4.46f,
     4.71f,  5.99f,  7.04f,  7.58f,  8.57f,  9.37f, 10.06f, 10.87f, 11.12f, 12.27f,
     13.55f, 14.73f, 15.32f, 15.09f, 15.33f, 17.5f, 18.84f, 29.66f, 53.06f, 84.33f},
    {0.0f,   0.0f,   0.0f,  0.0f,  0.0f,   0.0f,   0.0f,   0.0f,   0.18f, 0.21f,
     0.23f,  0.3f,   0.35f, 0.38f, 0.429f, 0.469f, 0.503f, 0.544f, 0.56f, 0.61f,
     0.677f, 0.736f, 0.77f, 0.8f,  0.851f, 0.875f, 1.05f,  3.707f, 5.97f, 7.028f},
    {0.0f,  0.0f,  0.0f,  -0.9f, -0.8f, -0.68f, -0.53f, -0.37f, -0.19f, -0.02f,
     0.11f, 0.21f, 0.27f, 0.3f,  0.34f, 0.4f,   0.44f,  0.48f,  0.5f,   0.54f,
     0.57f, 0.6f,  0.61f, 0.63f, 0.65f, 0.67f,  0.75f,  0.75f,  0.906f, 0.913f}};

constexpr double slope_coefficient = static_cast<double>(7.9f);  // GeV^-2, each of the two

int32_t icharge(int32_t k) { return fort::int_(w(1.001f) * charge(k)); }

// Fills twobody_kin for the initial pair of squared masses a1, a2 at s.
void fill_pair(double s, double m1, double m2) {
  auto& tk = twobody_kin;
  const double wt = std::sqrt(s);
  tk.amsq(1) = m1 * m1;
  tk.amsq(2) = m2 * m2;
  tk.wtot = wt;
  // The clamp keeps rounding at threshold from giving the root of a negative number. For W = 4 and
  // unit masses alamb is 192, so p* = 13.86 / 8 = 1.73 and both energies are 2.
  tk.pstar = std::sqrt(std::fmax(alamb(s, tk.amsq(1), tk.amsq(2)), 0.0)) / (2.0 * wt);
  tk.estar(1) = (s + tk.amsq(1) - tk.amsq(2)) / (2.0 * wt);
  tk.estar(2) = (s + tk.amsq(2) - tk.amsq(1)) / (2.0 * wt);
}

// Appends one column to pptcl with momentum p, mass m (energy from both), zero position.
int32_t append_column(int32_t id, double px, double py, double pz, double m, int32_t iorig,
                      int32_t iordp) {
  auto& pl = pptcl_block;
  const int32_t n = ++pl.nptcl;
  pl.pptcl(1, n) = px;
  pl.pptcl(2, n) = py;
  pl.pptcl(3, n) = pz;
  pl.pptcl(4, n) = std::sqrt(px * px + py * py + pz * pz + m * m);
  pl.pptcl(5, n) = m;
  for (int r = 6; r <= 9; ++r) pl.pptcl(r, n) = 0.0;
  pl.ident(n) = id;
  pl.iorig(n) = iorig;
  pl.idcay(n) = 0;
  iordp_block.iordp(n) = iordp;
  plider_block.plider(n) = 1.0;
  return n;
}

// Two back-to-back columns of momentum pf along (cth, phi).
void append_pair(int32_t k1, double m1, int32_t o1, int32_t k2, double m2, int32_t o2, double pf,
                 double cth, double phi, int32_t iorig) {
  const double sth = std::sqrt(std::fabs(1.0 - cth * cth));
  const double px = pf * sth * std::cos(phi), py = pf * sth * std::sin(phi), pz = pf * cth;
  append_column(k1, px, py, pz, m1, iorig, o1);
  append_column(k2, -px, -py, -pz, m2, iorig, o2);
}

// Exponential form of the antinucleon table between cosines lo and hi with slope b.
double exp_between(double b, double lo, double hi, double u) {
  // Inverts the integral of exp(b c) from lo to hi: u = 0 returns lo and u = 1 returns hi. b must
  // not be zero.
  return std::log((1.0 - u) * std::exp(b * lo) + u * std::exp(b * hi)) / b;
}

}  // namespace

double alamb(const double& s, const double& a, const double& b) {
  return (s - a - b) * (s - a - b) - 4.0 * a * b;
}

void slope(double& b) {
  const auto& tk = twobody_kin;
  const double s = tk.wtot * tk.wtot;
  const double x1 = tk.amsq(1) / s, x2 = tk.amsq(2) / s;
  // l tends to 1/2 far above threshold, where b0 approaches 7.9, and falls to 0 with p*.
  const double l = ((1.0 - x1 - x2) * (1.0 - x1 - x2) - 4.0 * x1 * x2) / 2.0;
  double b0 = (slope_coefficient + slope_coefficient) * l;
  if (tk.kslope == 0 || tk.kslope == 2) b0 = w(0.8f) * b0;
  const double m1 = std::sqrt(tk.amsq(1));
  if (tk.kslope == 2 && std::sqrt(tk.pstar * tk.pstar + tk.amsq(1)) - m1 < w(2.4f)) b0 = 2.0;
  // p* = 0 makes the logarithm infinite; ang catches that case and goes isotropic.
  b = b0 + w(0.7f) * std::log(tk.pstar);
}

void slopeb(const int32_t&, const int32_t&, const double& p, double& b) {
  b = 3.0 + w(0.7f) * std::log(p);
}

void ang(double& ta, double& tb, double& t, double& cth, double& phi) {
  const auto& tk = twobody_kin;
  const double wt = tk.wtot;
  // The final masses are those of the pair just made (amfin), whichever routine made it.
  const double m3sq = tk.amfin(1) * tk.amfin(1), m4sq = tk.amfin(2) * tk.amfin(2);
  const double e3 = (wt * wt + m3sq - m4sq) / (2.0 * wt);
  const double p3 = std::sqrt(std::fmax(e3 * e3 - m3sq, 0.0));
  // ta is the momentum transfer at cth = 1 and tb the one at cth = -1, so d = -4 p* p3 is zero or
  // negative.
  ta = tk.amsq(1) + m3sq - 2.0 * (tk.estar(1) * e3 - tk.pstar * p3);
  tb = tk.amsq(1) + m3sq - 2.0 * (tk.estar(1) * e3 + tk.pstar * p3);
  const double d = tb - ta;
  const double b = bslope_word.bslope;
  const double bd = b * d;
  const double u = rndmd();
  if (bd == 0.0 || !std::isfinite(bd)) {
    // No usable slope (p* at or near 0): isotropic.
    cth = 1.0 - 2.0 * u;
    t = ta + 0.5 * (1.0 - cth) * d;
  } else {
    // For a positive slope x runs from bd (u = 0, backward) to 0 (u = 1, forward). With b = 2, d =
    // -1 and u = 0.5, x = ln(0.568) = -0.566, so t = ta - 0.283 and cth = 0.434. Below -30 the
    // exponential is negligible.
    const double e = bd > -30.0 ? std::exp(bd) : 0.0;
    const double x = std::log((1.0 - u) * e + u);
    t = ta + x / b;
    cth = std::fmin(1.0, std::fmax(-1.0, 1.0 - 2.0 * (x / b) / d));
  }
  phi = twopi * rndmd();
}

void mark(const int32_t& k1, const int32_t& k2, int32_t& kcl) {
  // The pair normalised as the cross-section classification does it.
  const int32_t b1 = ib(k1), b2 = ib(k2);
  int32_t l1 = k1, l2 = k2;
  bool baryon_first = false;
  if (b1 == 0 && b2 == 0) {
    l2 = hcode::proton;
  } else if (b1 == 0 && b2 == 1) {
    l2 = k2 == hcode::neutron ? hcode::neutron : hcode::proton;
  } else if (b1 == 0 && b2 == -1) {
    // Both particles are conjugated so that an antibaryon partner counts as a baryon. A meson
    // whose two flavour digits agree, such as 110, is its own antiparticle and keeps its sign.
    if (k1 / 100 != (k1 % 100) / 10) l1 = -k1;
    l2 = std::abs(k2) == hcode::neutron ? hcode::neutron : hcode::proton;
  } else if (b2 == 0) {
    l2 = hcode::proton;
    baryon_first = true;
  } else if (b1 == -1 && b2 == -1) {
    l1 = -k1;
    l2 = -k2;
    const bool n1 = is_nucleon_code(std::abs(k1));
    const bool n2 = is_nucleon_code(std::abs(k2));
    if (!n2) {
      if (n1)
        std::swap(l1, l2);
      else
        l2 = hcode::proton;
    }
    baryon_first = true;
  } else {
    l2 = k2 == hcode::neutron ? hcode::neutron : hcode::proton;
    baryon_first = true;
  }
  const int32_t q1 = icharge(l1), q = q1 + icharge(l2);
  // With a baryon first, charge sum 1 is class 2 and other sums are class 1. With a meson first, a
  // positive one on a proton or a negative one on a neutron is class 1, the two opposite pairings
  // are class 2, and a neutral meson is class 3.
  if (baryon_first)
    kcl = q == 1 ? 2 : 1;
  else if (q == 2 || q == -1)
    kcl = 1;
  else if (q == 0)
    kcl = q1 == -1 ? 2 : 3;
  else
    kcl = q1 == 1 ? 2 : 3;
}

double angint(const double& t, const int32_t& j) {
  // The scan ends at 29 because the interpolation takes the grid points before, at and after i.
  // Above 4.84 the last column is returned, and up to 0.02 the first.
  for (int i = 1; i <= 29; ++i) {
    const double ti = w(tb12[i - 1]);
    if (t > ti) continue;
    if (t == ti || i == 1) return w(b12[j - 1][i - 1]);
    auto& ip = interp_points;
    for (int k = 1; k <= 3; ++k) {
      ip.xint(k) = w(tb12[i - 3 + k]);
      ip.yint(k) = w(b12[j - 1][i - 3 + k]);
    }
    return sinter(t);
  }
  return w(b12[j - 1][29]);
}

double cosan(const double& t) {
  const double u = rndmd();
  if (t <= w(0.084f)) {
    const double b = angint(t, 1);
    return 1.0 + std::log((1.0 - std::exp(-2.0 * b)) * u + std::exp(-2.0 * b)) / b;
  }
  // d is the probability of the part below the boundary cosine c: 0.038 at t = 1 and 0.9994 just
  // below 59, from where it is set to 1.
  const double d = t >= 59.0 ? 1.0 : w(0.0165f) * std::sqrt((w(1.878f) + t) * t) + w(0.0105f);
  const double v = rndmd();
  const double c = angint(t, 3);
  if (v <= d) {
    // The backward slope can come out as zero in this range and exp_between divides by it, so the
    // cosine is uniform from -1 to c.
    if (t <= w(0.226f)) return (c + 1.0) * u - 1.0;
    return exp_between(angint(t, 2), -1.0, c, u);
  }
  return exp_between(angint(t, 1), c, 1.0, u);
}

void elzphi(const int32_t& k1, const int32_t& k2, const double& t, double& cth, double& phi,
            const int32_t&) {
  phi = twopi * rndmd();
  if (k1 <= -1000 && k2 >= 1000) {
    cth = cosan(t);
    return;
  }
  int32_t kcl;
  mark(k1, k2, kcl);
  // An antibaryon pair takes the rows of a baryon first.
  cth = cosam(ib(k1) != 0 ? 1 : 0, t, kcl);
}

double sgro(const int32_t& kres, const double& sel, const double& wm, const double&) {
  const double m0 = amass(kres), g = gamhe(kres);
  const double mg2 = (m0 * g) * (m0 * g);
  const double d = wm * wm - m0 * m0;
  return sel * mg2 / (d * d + mg2);
}

namespace {

// Invariants of two 3-momenta with masses: s, W and the wave number of the CM momentum (fm^-1).
void pair_invariants(const farray<double, 3>& p1, double m1, const farray<double, 3>& p2, double m2,
                     double& s, double& wm, double& q) {
  const double e1 = std::sqrt(p1(1) * p1(1) + p1(2) * p1(2) + p1(3) * p1(3) + m1 * m1);
  const double e2 = std::sqrt(p2(1) * p2(1) + p2(2) * p2(2) + p2(3) * p2(3) + m2 * m2);
  double p2sum = 0.0;
  for (int i = 1; i <= 3; ++i) p2sum += (p1(i) + p2(i)) * (p1(i) + p2(i));
  s = (e1 + e2) * (e1 + e2) - p2sum;
  wm = std::sqrt(s);
  q = w(5.067f) * std::sqrt(std::fmax(alamb(s, m1 * m1, m2 * m2), 0.0)) / (2.0 * wm);
}

void formed(const farray<double, 3>& p1, const farray<double, 3>& p2, double wm, double& px,
            double& py, double& pz, double& mres, int32_t& iform) {
  iform = 1;
  px = p1(1) + p2(1);
  py = p1(2) + p2(2);
  pz = p1(3) + p2(3);
  mres = wm;
}

}  // namespace

void forom(const int32_t& k1, const farray<double, 3>& p1, const double& m1, const int32_t& k2,
           const farray<double, 3>& p2, const double& m2, const double& sel, int32_t& kres,
           double& px, double& py, double& pz, double& mres, int32_t& iform) {
  iform = 0;
  kres = 0;
  double s, wm, q;
  pair_invariants(p1, m1, p2, m2, s, wm, q);
  const int32_t q1 = icharge(k1), q2 = icharge(k2), s1 = is(k1), s2 = is(k2);
  if (s1 == 0 && s2 == 0) {
    if (q1 == 0 && q2 == 0) return;
    const int32_t qt = q1 + q2;
    if (qt > 0)
      kres = 121;
    else if (qt < 0)
      kres = -121;
    else
      kres = sgro(111, sel, wm, q) >= sgro(221, sel, wm, q) ? 111 : 221;
  } else if (s1 != 0 && s2 != 0) {
    if (k1 + k2 != 0) return;
    kres = 331;
  } else {
    // k is the strange meson and qn the charge of the other. A neutral partner moves the code one
    // step away from zero: 230 gives 231 and -130 gives -131. The arms for qn = 1 and -1 rely on
    // the caller having excluded total charges 2 and -2, as elast does.
    const int32_t k = s1 != 0 ? k1 : k2;
    const int32_t qn = s1 != 0 ? q2 : q1;
    if (qn == 0)
      kres = k > 0 ? k + 1 : k - 1;
    else if (qn == 1)
      kres = k == 230 ? 131 : (k == -230 ? 0 : -231);
    else if (qn == -1)
      kres = k == 230 ? 0 : (k == 130 ? 231 : -131);
    if (kres == 0) return;
  }
  // This also stops a NaN. sel cancels in p, so the draw depends only on wm and the resonance;
  // kres can be set while iform stays 0, so iform is the word to test.
  if (!(sel > 0.0)) return;
  const double p = sgro(kres, sel, wm, q) / sel;
  if (rndmd() < p) formed(p1, p2, wm, px, py, pz, mres, iform);
}

int32_t ible(const int32_t& l) { return is_le_baryon(l) ? 1 : 0; }

void fisob(const int32_t& l1, const farray<double, 3>& p1, const double& m1, const int32_t& l2,
           const farray<double, 3>& p2, const double& m2, const double&, int32_t& lres, double& px,
           double& py, double& pz, double& mres, int32_t& iform) {
  iform = 0;
  double s, wm, q;
  pair_invariants(p1, m1, p2, m2, s, wm, q);
  const int32_t qt = iqle(l1) + iqle(l2);
  // Sums 2, 1 and 0 give 45, 46 and 48, and other sums give 47; lres is set even when the draw
  // below fails.
  lres = qt == 1 ? 46 : (qt == 2 ? 45 : (qt == 0 ? 48 : 47));
  // Delta(1230) Breit-Wigner normalised to 1 at its peak.
  constexpr double mg2 = 0.02440156641430286;  // GeV^4, (m0 G)^2
  // 1.5129 is 1.23^2. The chance to fuse is 1 at wm = 1.23 and one half where wm^2 is 0.156 away
  // from it.
  const double d = wm * wm - w(1.5129f);
  if (rndmd() < mg2 / (d * d + mg2)) formed(p1, p2, wm, px, py, pz, mres, iform);
}

void elast(int32_t& iret) {
  iret = 0;
  const auto& qs = qgsm_settings;
  auto& tk = twobody_kin;
  const double m1 = qs.amcoll(1), m2 = qs.amcoll(2), s = qs.scm, wm = qs.ecm;
  fill_pair(s, m1, m2);
  tk.amfin(1) = m1;
  tk.amfin(2) = m2;
  tk.amfsq = tk.amsq;
  tk.wtot = wm;
  // Kinetic energy of particle 1 with particle 2 at rest: unit masses and s = 6 give (6 - 2) / 2 -
  // 1 = 1.
  const double t = (s - m1 * m1 - m2 * m2) / (2.0 * m2) - m1;
  const int32_t k1 = qs.idpair(1), k2 = qs.idpair(2);
  double d;
  if (ib(k1) != 0) {
    tk.kslope = ib(k2) != 0 ? 1 : 0;
    // d <= 0 selects elzphi: up to 10 GeV with a baryon first and up to 2.4 GeV for a meson on a
    // baryon. Two mesons use d = t, so at positive energy they take the slope.
    d = t - 10.0;
  } else if (ib(k2) != 0) {
    tk.kslope = 0;
    d = t - w(2.4f);
  } else {
    tk.kslope = 2;
    d = t;
    if (t <= 2.5 && m1 <= 0.5 && m2 <= 0.5 && std::abs(icharge(k1) + icharge(k2)) < 2) {
      farray<double, 3> p1, p2;
      p1(1) = p1(2) = p2(1) = p2(2) = 0.0;
      p1(3) = qs.pcm;
      p2(3) = -qs.pcm;
      int32_t kres, iform;
      double px, py, pz, mres;
      forom(k1, p1, m1, k2, p2, m2, cascade_pair_tables.sig_pair_el, kres, px, py, pz, mres, iform);
      if (iform == 1) {
        // The resonance replaces the pair as the only row, and the opposite momenta leave it at
        // rest.
        pptcl_block.nptcl = 0;
        append_column(kres, px, py, pz, mres, 0, 0);
        return;
      }
    }
  }
  double cth, phi;
  if (d <= 0.0) {
    elzphi(k1, k2, t, cth, phi, 0);
  } else {
    double ta, tb, tt;
    slope(bslope_word.bslope);
    ang(ta, tb, tt, cth, phi);
  }
  const double pf = std::sqrt(std::fmax(alamb(s, tk.amfsq(1), tk.amfsq(2)), 0.0)) / (2.0 * wm);
  const auto& tag = collision_words.iordtag;
  append_pair(k1, tk.amfin(1), tag(1), k2, tk.amfin(2), tag(2), pf, cth, phi, 4);
}

void binar(int32_t& iret) {
  iret = 0;
  const auto& qs = qgsm_settings;
  auto& tk = twobody_kin;
  const int32_t k1 = qs.idpair(1), k2 = qs.idpair(2);
  const double m1 = qs.amcoll(1), m2 = qs.amcoll(2), s = qs.scm, wm = qs.ecm;
  if (wm <= m1 + m2 + w(0.2f)) {
    iret = 1;
    return;
  }
  fill_pair(s, m1, m2);
  tk.wtot = wm;
  const int32_t b2 = ib(k2);
  for (int32_t attempt = 1; attempt < qs.max_tries; ++attempt) {
    int32_t a1, bb1, a2, bb2;
    flavob(k1, a1, bb1);
    flavob(k2, a2, bb2);
    // q1 is a1 unless that is below 1, then bb1. k3 and k4 each join one part of k1 with one part
    // of k2, so the pair exchanges constituents.
    const int32_t q1 = a1 < 1 ? bb1 : a1, r1 = a1 < 1 ? a1 : bb1;
    int32_t wq = a2, aq = bb2;
    if (b2 != 1 && a2 < 1) {
      wq = bb2;
      aq = a2;
    }
    const int32_t k3 = idpars(q1, aq, 0, 0), k4 = idpars(wq, r1, 0, 0);
    // The same pair back would be elastic scattering, so the flavours are taken anew.
    if (k4 == k1 && k3 == k2) continue;
    for (int32_t j = 1; j <= qs.max_tries; ++j) {
      // The masses are tried up to max_tries times until the pair fits into wm; then the outer
      // loop turns to another flavour choice, and iret = 1 reports that none fitted.
      const double m4 = amassf(k4) + width(gamhe(k4));
      const double m3 = amassf(k3) + width(gamhe(k3));
      if (m3 + m4 > wm) continue;
      tk.amfin(1) = m4;
      tk.amfin(2) = m3;
      tk.amfsq(1) = m4 * m4;
      tk.amfsq(2) = m3 * m3;
      slopeb(ib(k1), b2, tk.pstar, bslope_word.bslope);
      double ta, tb, tt, cth, phi;
      ang(ta, tb, tt, cth, phi);
      const double pf = std::sqrt(std::fmax(alamb(s, m4 * m4, m3 * m3), 0.0)) / (2.0 * wm);
      append_pair(k4, m4, 0, k3, m3, 0, pf, cth, phi, 8);
      return;
    }
  }
  iret = 1;
}

double sgr(const double& w, const double& sel, const double&) {
  constexpr double mg2 = 0.02440156641430286;  // (M Gamma)^2 of the Delta, GeV^4
  // The parameter w hides the function w here, so 1.5129 is a plain double, while fisob widens the
  // float.
  const double d = w * w - 1.5129;
  return sel * mg2 / (d * d + mg2);
}

void comp(const double& p, const double& cth, const double& phi, double& px, double& py,
          double& pz) {
  const double sth = std::sqrt(std::fmax(0.0, 1.0 - cth * cth));
  px = p * sth * std::cos(phi);
  py = p * sth * std::sin(phi);
  pz = p * cth;
}

}  // namespace kv
