// The strange-particle add-on: fluctuation partners, the channel route (conec) and the string
// route (conect), the recording of a produced particle and its escape from the nuclei.
#include "reaction/strange_addon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/product_list.hpp"
#include "reaction/cascade.hpp"
#include "reaction/cascade_diagnostics.hpp"
#include "reaction/strange_cross_sections.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Estimates strange, antinucleon and pion production for one cascade collision without changing
// the cascade's own outcome, by adding weights to histograms in strange_tallies. The three public
// entries share one routine, which repeats the collision for a number of trials, redraws the
// nucleons, and hands each trial to conec (parametrised cross sections) or conect (a string-model
// event). A produced momentum is then boosted to the lab, followed through rescatterings by
// resca1, which lowers its weight, and filed. The fluctuation pairs and their weights in
// strange_tallies must be filled before conec or conect reads them.
constexpr int max_redraws = 10000;       // tries of every redraw loop before it gives up
constexpr int max_rescatterings = 1000;  // interactions followed on the way out of the nuclei
// Must stay the square of nucleon_mass_rounded_gev: set_nucleon subtracts that mass from the root
// of p^2 + mn2, so a nucleon at rest gets zero kinetic energy.
constexpr double mn2 = 0.8836;           // GeV^2, the square of nucleon_mass_rounded_gev
constexpr double mnf = 0.939;            // GeV, nucleon mass of the final states
constexpr double mpi = 0.139;            // GeV, pion mass of the final states
constexpr double mk = 0.494;             // GeV, kaon mass
constexpr double m_lambda = 1.115;       // GeV
constexpr double m_sigma = 1.192;        // GeV

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Momentum of either body when a system of mass w splits into masses a and b. With w = 2 and a = b
// = 0.6, x is 2.56 * 4 = 10.24 and the result 3.2 / 4 = 0.8. Callers compare w with the threshold
// first, since the result has a meaning only above a + b.
double two_body(double w, double a, double b) {
  const double x = (w * w - (a + b) * (a + b)) * (w * w - (a - b) * (a - b));
  return x > 0.0 ? std::sqrt(x) / (2.0 * w) : 0.0;
}

// A uniform cosine and a uniform azimuth give equal weight to every direction. The cosine is drawn
// before the azimuth, and swapping them would change the events of a given random sequence.
void isotropic(double p, double* out) {
  const double c = 1.0 - 2.0 * rndmd();
  const double f = twopi * rndmd();
  const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
  out[0] = p * s * std::cos(f);
  out[1] = p * s * std::sin(f);
  out[2] = p * c;
}

// The cosine is measured from the z axis of the frame, not from the direction of the colliding
// pair, and only the azimuth is drawn.
void with_cosine(double p, double c, double* out) {
  const double f = twopi * rndmd();
  const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
  out[0] = p * s * std::cos(f);
  out[1] = p * s * std::sin(f);
  out[2] = p * c;
}

// p boosted by v for mass m.
void boost(const double* p, const double* v, double m, double* out) {
  double c, s, cp, spp, t;
  kinema(p, v, out, c, s, cp, spp, t, m);
}

// A point taken into the rest frame of nucleus k.
void rest_frame_point(int k, const double* r, double* out) {
  const auto& pt = cascade_pair_tables;
  double d[3], v[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = r[a] - pt.rnuc(a + 1, k);
    v[a] = pt.vnuc(a + 1, k);
  }
  const double v2 = dot(v, v);
  const double g = v2 < 1.0 ? 1.0 / std::sqrt(1.0 - v2) : 1.0;
  // Undoes the Lorentz contraction along v, since v^2 g^2 / (g + 1) equals g - 1. For v = 0.6, g
  // is 1.25 and a distance of 1 fm along v becomes 1.25 fm; distances across v stay as they are.
  const double f = dot(v, d) * g * g / (g + 1.0);
  for (int a = 0; a < 3; ++a) out[a] = d[a] + v[a] * f;
}

// Fermi kinetic energy (GeV) of nucleus k at radius r, without the depletion factor.
double fermi_energy(int k, double r) {
  const auto& is = interaction_scalars;
  // The Fermi energy follows the density to the power 2/3, so the central value tfermi0 is scaled
  // by the density shape at r. densnd inverts this with the power 1.5.
  return is.tfermi0(k) * std::pow(density_shape(k, r), sp(0.6666666865348816f));
}

// Overwrites all nine words. A caller that wants another mass has to correct words 8 and 9
// afterwards, as resca1 does.
void set_nucleon(particle_record& rec, const double* pos, const double* p) {
  for (int a = 0; a < 3; ++a) {
    rec(1 + a) = pos[a];
    rec(4 + a) = p[a];
  }
  rec(7) = 0.0;
  rec(8) = std::sqrt(dot(p, p) + mn2) - nucleon_mass_rounded_gev;
  rec(9) = nucleon_mass_rounded_gev;
}

// Charge 1 gives the proton's identity code and charge 0 the neutron's, as listed in the hadron
// table.
int32_t nucleon_code(int32_t charge) { return charge > 0 ? 1120 : 1220; }

// State of one entry call.
struct addon_call {
  int32_t kind = 0;     // collision kind of the cascade event
  int32_t nucleus = 0;  // nucleus of the target nucleon
  // The channel counts from 1 and indexes the mass and code tables as channel - 1. The variant
  // picks the treatment of density fluctuations: 1, 2 and 6 add pairs on the channel route, 4 adds
  // partners on the string route.
  int32_t channel = 0, trials = 1, variant = 0;
  // Numbers of the struck nucleons in nuclei 1 and 2; they are raised to at least 1 where they are
  // used as an index.
  int32_t i1 = 0, j2 = 0;
  double point[3] = {0, 0, 0};  // fm, collision point
  double vnuc[3] = {0, 0, 0};   // c, velocity of the nucleus of the entry (kinds 2, 3)
  double vcm[3] = {0, 0, 0};    // c, pair velocity
  double m = 0.0, tlab = 0.0;   // GeV, pair invariant mass and lab kinetic energy
  double sigma = 0.0;           // mb, the collision's cross section of the weights
  // These point at the records entry works on, either the caller's or its local copies, so they
  // are valid only while entry runs.
  particle_record* r1 = nullptr;
  particle_record* r2 = nullptr;
  code_record* q1 = nullptr;
  code_record* q2 = nullptr;
};

// A speed of 1 or more gives the factor 1 instead of a division by zero or the root of a negative
// number.
double velocity_gamma(const double* v) {
  const double v2 = dot(v, v);
  return v2 < 1.0 ? 1.0 / std::sqrt(1.0 - v2) : 1.0;
}

// Normalised weight of a channel cross section.
double norm_weight(const addon_call& c, double sch) {
  const auto& st = strange_tallies;
  const double tr = c.trials > 0 ? c.trials : 1;
  // Word 2 keeps millibarns per trial; any other word gives the fraction of the collision's cross
  // section. With sch = 2, sigma = 40 and 5 trials the weights are 0.4 and 0.01. A zero sigma
  // gives weight zero.
  if (st.norm_word == 2) return sch / tr;
  return c.sigma > 0.0 ? sch / c.sigma / tr : 0.0;
}

// The histograms of one recorded particle of the kind (lab momentum p, mass m).
void fill_spectra(double* angles, double* spectra, const farray<double, 8>& lim, int routes,
                  int route, double w, const double* p, double m) {
  const auto& st = strange_tallies;
  const double pm = std::sqrt(dot(p, p));
  const double e = std::sqrt(pm * pm + m * m);
  const double t = e - m;
  const double cth = pm > 0.0 ? p[2] / pm : 1.0;
  // Rounding can push the cosine just past 1, where acos has no value, hence the clamp.
  const double deg = std::acos(std::fmax(-1.0, std::fmin(1.0, cth))) * 57.29577951308232;
  const double pt = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  // Rapidity of the chosen frame, subtracted from the particle's own. The frame velocity must lie
  // strictly between -1 and 1 for the logarithm to exist.
  const double yf = 0.5 * std::log((1.0 + st.frame_velocity) / (1.0 - st.frame_velocity));
  const double y = (e - p[2] > 0.0 ? 0.5 * std::log((e + p[2]) / (e - p[2])) : 0.0) - yf;
  // The first quantity by the spectrum word: 1 T, 2 p, 3 pt, 4 y, 5 T with weight E/p^2 (an
  // invariant spectrum), 6 p with weight 1/p^2.
  double q = t, wq = w;
  switch (st.spectrum) {
    case 2:
      q = pm;
      break;
    case 3:
      q = pt;
      break;
    case 4:
      q = y;
      break;
    case 5:
      wq = pm > 0.0 ? w * e / (pm * pm) : 0.0;
      break;
    case 6:
      q = pm;
      wq = pm > 0.0 ? w / (pm * pm) : 0.0;
      break;
    default:
      break;
  }
  // The axes span five steps fewer than the bin count n that is passed to dhist4.
  const int n = strange_bins, nb = strange_bins - 5;
  const auto axis = [&](int a, double x, int column, double weight) {
    // The limits are stored as pairs of lower edge and step: axis 2 reads words 3 and 4.
    const double lo = lim(2 * a - 1), dx = lim(2 * a);
    dhist4(x, lo, lo + nb * dx, dx, spectra, n, routes, 6, weight, route, column);
  };
  axis(1, q, 1, wq);
  // The kinetic energy shares the first pair of limits with the chosen quantity, so those limits
  // have to suit both when the spectrum word picks something else.
  axis(1, t, 2, w);
  axis(2, pm, 3, w);
  dhist4(deg, 0.0, 180.0, 10.0, spectra, n, routes, 6, w, route, 4);
  axis(3, pt, 5, w);
  axis(4, y, 6, w);
  // Ten-degree classes counted from 1: 95 degrees falls into class 10. Exactly 180 degrees would
  // give 19 and is put into class 18.
  const int bin = std::min(18, static_cast<int>(deg / 10.0) + 1);
  const double lo = lim(1), dx = lim(2);
  dhist4(q, lo, lo + nb * dx, dx, angles, n, routes, 18, wq, route, bin);
}

// The produced particle of CM momentum p (mass m) into the lab frame of the tallies.
void to_lab(const addon_call& c, const double* pcm, const double* vpair, double m, double* out) {
  boost(pcm, vpair, m, out);
  // For a particle on a nucleus the pair velocity refers to the nucleus's rest frame, so a second
  // boost with the nucleus's velocity is needed. In the other kinds the first boost already ends
  // in the calculation frame.
  if (is_particle_on_nucleus(c.kind) && dot(c.vnuc, c.vnuc) > 0.0) {
    double q[3];
    boost(out, c.vnuc, m, q);
    for (int a = 0; a < 3; ++a) out[a] = q[a];
  }
}

particle_record escaping(const addon_call& c, const double* plab, double m) {
  particle_record r;
  for (int a = 0; a < 3; ++a) {
    r(1 + a) = c.point[a];
    r(4 + a) = plab[a];
  }
  r(7) = 0.0;
  r(8) = std::sqrt(dot(plab, plab) + m * m) - m;
  r(9) = m;
  return r;
}

// The particle of CM momentum pcm (mass m) taken to the lab and followed out of the nuclei
// through its rescatterings, which change its weight w: its momentum p as it leaves.
void escaped_momentum(const addon_call& c, const double* pcm, const double* vpair, double m,
                      double& w, double* p) {
  double plab[3];
  to_lab(c, pcm, vpair, m, plab);
  particle_record r = escaping(c, plab, m);
  // The share lost at the first scattering is not used here, because resca1 has already applied it
  // to w.
  double absorbed = 0.0;
  resca1(r, c.channel, w, absorbed);
  for (int a = 0; a < 3; ++a) p[a] = r(4 + a);
}

// postr: the channel route's record of a produced particle of CM momentum p.
void postr(const addon_call& c, int route, double sch, const double* pcm, const double* vpair,
           double m) {
  auto& st = strange_tallies;
  double w = norm_weight(c, sch);
  // Routes up to 5 are the ordinary collision and give up the part of the weight that belongs to
  // fluctuations. With weights 0.1 and 0.05 in two nuclei the factor is 0.85. Routes 6 to 8 come
  // from pair_production, which has already multiplied by the fluctuation weight.
  if (route <= 5) {
    if (c.kind == event_two_nuclei) w *= 1.0 - st.fluct1(6) - st.fluct2(6);
    if (c.kind == event_on_nucleus1) w *= 1.0 - st.fluct1(6);
    if (c.kind == event_on_nucleus2) w *= 1.0 - st.fluct2(6);
  }
  double p[3];
  escaped_momentum(c, pcm, vpair, m, w, p);
  fill_spectra(st.channel_angles.data(), st.channel_spectra.data(), st.channel_limits, 8, route, w,
               p, m);
  st.ystr(route) += w;
  st.ycount(route) += 1;
}

// constr: the string route's record of the sought particle of CM momentum p.
void constr(const addon_call& c, int route, double sch, const double* pcm, const double* vpair,
            double m, int bsum) {
  auto& st = strange_tallies;
  double w = norm_weight(c, sch);
  // Route 1 is the pair itself, route 2 uses the partner in nucleus 1 and route 3 the one in
  // nucleus 2, so the three shares add up to one.
  if (route == 1) w *= 1.0 - st.fluct1(6) - st.fluct2(6);
  if (route == 2) w *= st.fluct1(6);
  if (route == 3) w *= st.fluct2(6);
  double p[3];
  escaped_momentum(c, pcm, vpair, m, w, p);
  // Baryon sums 0, 1 and 2 go to slots 1, 2 and 3; a negative sum, as with an antinucleon on a
  // meson, is put into slot 1.
  const int slot = std::min(3, std::max(1, bsum + 1));
  fill_spectra(st.string_angles.data(), st.string_spectra.data(), st.string_limits, 4, slot, w, p,
               m);
  st.stry(slot) += w;
  // Slot 4 repeats the two-baryon entries of collisions between two nuclei, so slots 3 and 4 must
  // not be added together.
  if (bsum == 2 && c.kind == event_two_nuclei) {
    fill_spectra(st.string_angles.data(), st.string_spectra.data(), st.string_limits, 4, 4, w, p,
                 m);
    st.stry(4) += w;
  }
}

// The channel cross section (mb) of kinds 1 to 7 at the invariant mass w and lab energy t, from
// the parametrised forms. Which form serves which pair is not published; the choice here: two
// baryons take sst (ssdt with a resonance) for the model words 1 to 3 and ssl (ssdl) for 4 and 5,
// a meson and a baryon sst for 1 to 3, sct for 4 and 5 and scl otherwise, two mesons szwer.
double channel_xs(int k, int b1, int b2, int q1, int q2, double w, double t) {
  const auto& st = strange_tallies;
  const int b = b1 + b2;
  // The resonance flags come from conec, which has to set them before this is called.
  const bool res = st.resonance(1) != 0 || st.resonance(2) != 0;
  if (k == 7) {
    const double th = b * 0.939 + 0.988;
    // The largest momentum the kaon can have, reached when the remaining particles move together
    // with their smallest mass. The cross section is taken proportional to it.
    const double pst = two_body(w, mk, th - mk);
    if (b == 2) {
      if (t < 4.0) return pst / 40.0;
      return sthe(w, 7, two_body(11.0544, mk, th - mk) / 40.0);
    }
    return pst / 13.0;
  }
  double s = 0.0;
  const int model = st.xs_model;
  if (b == 2) {
    if (model >= 1 && model <= 3)
      s = res ? ssdt(b1, b2, q1, q2, k, t, 0) : sst(b1, b2, q1, q2, k, t, 0);
    else if (model == 4 || model == 5)
      s = res ? ssdl(b1, b2, q1, q2, k, t) : ssl(b1, b2, q1, q2, k, t);
    else
      s = sst(b1, b2, q1, q2, k, t, 0);
    // Each resonance among the two baryons takes a quarter off, whichever model word was used: one
    // leaves 0.75, two leave 0.5.
    const int nres = (st.resonance(1) != 0) + (st.resonance(2) != 0);
    if (nres == 1) s *= 0.75;
    if (nres == 2) s *= 0.5;
  } else if (b == 1) {
    if (model >= 1 && model <= 3)
      s = sst(b1, b2, q1, q2, k, t, 0);
    else if (model == 4 || model == 5)
      s = sct(b1, b2, q1, q2, k, t, 0);
    else
      s = scl(b1, b2, q1, q2, k, t);
  } else {
    // Reached for any baryon sum other than 1 or 2, not just for two mesons.
    s = szwer(k, w);
  }
  return s;
}

// Three-body phase space of masses m1, m2, m3 at w: the momenta of bodies 1 and 3.
bool three_body(double w, double m1, double m2, double m3, double& p1, double& p3) {
  // A body has its highest energy when the other two recoil together as one mass, which bounds the
  // uniform draws below.
  const double e1max = (w * w + m1 * m1 - (m2 + m3) * (m2 + m3)) / (2.0 * w);
  const double e2max = (w * w + m2 * m2 - (m1 + m3) * (m1 + m3)) / (2.0 * w);
  for (int tr = 0; tr < max_redraws; ++tr) {
    const double e1 = m1 + (e1max - m1) * rndmd();
    const double e2 = m2 + (e2max - m2) * rndmd();
    const double e3 = w - e1 - e2;
    if (e3 <= m3) continue;
    // The product of three energies with a fixed sum w is largest when each is w / 3, where this
    // ratio is exactly 1, so it can serve as an acceptance probability.
    if (rndmd() > 27.0 * e1 * e2 * e3 / (w * w * w)) continue;
    const double a = std::sqrt(std::fmax(0.0, e1 * e1 - m1 * m1));
    const double b = std::sqrt(std::fmax(0.0, e2 * e2 - m2 * m2));
    const double c = std::sqrt(std::fmax(0.0, e3 * e3 - m3 * m3));
    // Three momenta that add up to zero must form a triangle: none may exceed the sum of the other
    // two or fall below their difference.
    if (c > a + b || c < std::fabs(a - b)) continue;
    p1 = a;
    p3 = c;
    return true;
  }
  return false;
}

// The momentum sets of the three-body final states: those of the cascade's pion production.
bool three_body_sets(double w, double t, double m1, double m2, double m3, double& p1, double& p3) {
  for (int tr = 0; tr < max_redraws; ++tr) {
    // Bodies 1 and 3 take their momenta from pmom and body 2 gets the energy left over. Sets that
    // leave it no momentum, or that cannot form a triangle, are drawn again.
    const double a = pmom(1, t), c = pmom(2, t);
    const double e1 = std::sqrt(a * a + m1 * m1), e3 = std::sqrt(c * c + m3 * m3);
    const double e2 = w - e1 - e3;
    if (e2 <= m2) continue;
    const double b = std::sqrt(e2 * e2 - m2 * m2);
    if (c > a + b || c < std::fabs(a - b)) continue;
    p1 = a;
    p3 = c;
    return true;
  }
  return false;
}

// conec: the channel route of one evaluation.
void posnd(const addon_call& c);
void posfl(const addon_call& c);

// The kaon pair (channel 7): the kaon of mass m with a momentum from a uniform or a weighted
// invariant mass of the rest, emitted isotropically.
void kaon_pair_channel(const addon_call& c, int bs, double w, double th, double sch, double m) {
  const auto& st = strange_tallies;
  double p = 0.0;
  if (st.sampling == 1) {
    // The lightest and heaviest mass the rest can have. For two baryons at w = 3.0, th is 2.866
    // and the rest runs from 2.372 to 2.506 GeV.
    const double lo = th - mk, hi = w - mk;
    p = two_body(w, mk, lo + (hi - lo) * rndmd());
  } else {
    const double pst = two_body(w, mk, th - mk);
    double y = 0.0;
    int tr = 0;
    for (; tr < max_redraws; ++tr) {
      y = rndmd();
      // The weight 16 y^2 (1 - y)^2 reaches its maximum of 1 at y = 0.5, so momenta near half the
      // limit are favoured.
      if (rndmd() <= 16.0 * y * y * (1.0 - y) * (1.0 - y)) break;
    }
    if (tr == max_redraws) return;
    p = pst * y;
  }
  double pc[3];
  isotropic(p, pc);
  postr(c, bs == 2 ? 3 : 1, sch, pc, c.vcm, m);
}

// A kaon or hyperon with its associated partner (channels 1 to 6): three bodies with a recoiling
// nucleon or Delta when two baryons meet, two bodies otherwise.
void associated_channel(const addon_call& c, int k, int bs, double w, double th, double sch,
                        double am) {
  const auto& st = strange_tallies;
  const code_record& a = *c.q1;
  const code_record& b = *c.q2;
  double p = 0.0, precoil = 0.0, cth;
  bool recoil_nucleon = false;
  if (bs == 2) {
    // ssl serves as the part of sch that goes with a Lambda. If it is 0.06 of 0.1 mb, six draws in
    // ten pick the Lambda and the rest the heavier Sigma. Channels 3 to 6 have a kaon as partner.
    const double lam = ssl(a(4), b(4), a(1), b(1), k, c.tlab);
    const double assoc = k <= 2 ? (rndmd() * sch < lam ? m_lambda : m_sigma) : mk;
    // A Delta recoil weighs 0.297 GeV more than a nucleon (1.236 - 0.939), so it is chosen only
    // when w exceeds the threshold by that much and its cross section is not zero.
    const double recoil =
        w > th + 0.297 && ssdt(a(4), b(4), a(1), b(1), k, c.tlab, 0) > 0.0 ? 1.236 : mnf;
    // conec tested the threshold with the lightest partner, so a drawn Sigma can still be too
    // heavy. The trial then records nothing.
    if (w <= am + assoc + recoil) {
      if (st.sampling == 1) {
        char text[160];
        std::snprintf(text, sizeof text, " %d %d %.8g %.8g %.8g %.8g",
                      cascade_pair_tables.idcros(1), cascade_pair_tables.idcros(2), w, am, assoc,
                      recoil);
        kv_log(text);
      }
      return;
    }
    const bool ok = st.sampling == 1 ? three_body(w, am, assoc, recoil, p, precoil)
                                     : three_body_sets(w, c.tlab, am, assoc, recoil, p, precoil);
    if (!ok) return;
    recoil_nucleon = recoil == mnf;
    // The first sampling word gives an isotropic cosine. Otherwise costa supplies it, with a
    // random sign that treats forward and backward alike.
    cth = st.sampling == 1 ? 1.0 - 2.0 * rndmd() : (rndmd() < 0.5 ? -1.0 : 1.0) * costa(1, c.tlab);
  } else {
    double assoc = mk;
    if (k <= 2) {
      const double lam = ssl(a(4), b(4), a(1), b(1), k, c.tlab);
      // No draw is made here: the Sigma is taken whenever there is energy for it and the Lambda
      // part does not exhaust the cross section. The margin 0.077 is the mass difference 1.192 -
      // 1.115.
      assoc = w > th + 0.077 && lam < sch ? m_sigma : m_lambda;
    }
    if (w <= am + assoc) return;
    p = two_body(w, am, assoc);
    cth = (rndmd() < 0.5 ? -1.0 : 1.0) * cosex(1, c.tlab, c.r1->operator()(9));
  }
  double pc[3];
  with_cosine(p, cth, pc);
  // Only a nucleon recoil can be refused by the exclusion principle; a Delta passes. paulbl draws
  // its own direction for the recoil, independent of the one drawn for the produced particle.
  if (recoil_nucleon && paulbl(precoil, c.vcm)) return;
  postr(c, bs == 2 ? 3 : 1, sch, pc, c.vcm, am);
}

// An antinucleon with its nucleon (channel 8), of uniform invariant mass of the rest.
void antinucleon_channel(const addon_call& c, int bs, double w) {
  // The pair adds two nucleon masses, 1.878 GeV, to the baryons already present. One GeV above
  // this threshold the cross section is 0.01 mb.
  const double th = bs * 0.939 + 1.878;
  if (w <= th) return;
  const double sch = 0.01 * std::pow(w - th, 1.846);
  const double lo = th - 0.939, hi = w - 0.939;
  const double p = two_body(w, 0.939, lo + (hi - lo) * rndmd());
  double pc[3];
  isotropic(p, pc);
  postr(c, bs == 2 ? 3 : 1, sch, pc, c.vcm, 0.939);
}

// A pion (channels 9 to 11) from the Delta terms of two nucleons.
void pion_channel(const addon_call& c, int k, int bs, double w) {
  const double th = bs * nucleon_mass_rounded_gev + mpi;
  if (w <= th) return;
  if (bs == 2 && strange_tallies.xs_model != 1) {
    double d[4];
    sarndt(w, d);
    // Charge shares of the Delta terms: pi- and pi+ a third each of the charged modes, pi0 the
    // rest (isospin of N Delta and of the non-resonant term).
    const double sum = d[0] + d[1] + d[2] + d[3];
    const double sch = (k == 10 ? 2.0 : 1.0) * sum / 3.0;
    if (sch < 1e-20) return;
    double ppi[3], pn[3];
    if (!piizo(w, c.vcm, ppi, pn)) return;
    // Pauli blocking with the same limit as paulbl; the nucleon momentum is already boosted here,
    // so it can be compared directly.
    if (std::sqrt(dot(pn, pn)) <= 0.25) return;
    // piizo has already boosted the pion with the pair velocity. Passing c.vcm to postr would
    // apply that boost twice.
    const double zero[3] = {0, 0, 0};
    postr(c, 3, sch, ppi, zero, mpi);
    return;
  }
  // The channel of croseg for each charge pair is not published: no pion is estimated here.
}

void conec(const addon_call& c) {
  auto& st = strange_tallies;
  const int k = c.channel;
  if (k < 1 || k > strange_kinds) return;
  const code_record& a = *c.q1;
  const code_record& b = *c.q2;
  st.resonance(1) = a(5) != 0;
  st.resonance(2) = b(5) != 0;
  const int bs = a(4) + b(4), b1 = a(4);
  // The fluctuation pairs are recorded before the threshold test of the pair itself, so they can
  // contribute even when the plain collision has too little energy.
  if (c.kind != event_pair) {
    if ((c.variant == 1 || c.variant == 2) && (bs == 1 || bs == 2)) posnd(c);
    if (c.variant == 6) posfl(c);
  }
  const double w = c.m;
  const double am = strange_mass[k - 1];
  if (k <= 7) {
    // For channels 1 to 6 the baryon number of the first particle alone counts the extra nucleons,
    // because the second baryon is carried by the hyperon. Two nucleons need a nucleon, the
    // product and its partner; a meson on a nucleon needs just the last two.
    double th;
    if (k <= 2)
      th = b1 * nucleon_mass_rounded_gev + am + m_lambda;
    else if (k <= 6)
      th = b1 * nucleon_mass_rounded_gev + am + mk;
    else
      th = bs * 0.939 + 0.988;
    if (w <= th) return;
    const double sch = channel_xs(k, a(4), b(4), a(1), b(1), w, c.tlab);
    if (sch < 1e-20) return;
    if (k == 7)
      kaon_pair_channel(c, bs, w, th, sch, am);
    else
      associated_channel(c, k, bs, w, th, sch, am);
    return;
  }
  if (k == 8) {
    antinucleon_channel(c, bs, w);
    return;
  }
  pion_channel(c, k, bs, w);
}

void pair_production(const addon_call& c, const farray<double, 6>& pr, double threshold, int route,
                     bool fluct_pairs) {
  // pr holds a velocity in words 1 to 3, the invariant mass in 4, the lab energy in 5 and the
  // fluctuation weight in 6.
  const int k = c.channel;
  const double w = pr(4);
  if (w <= threshold + (fluct_pairs ? nucleon_mass_rounded_gev : 0.0)) return;
  const code_record& a = *c.q1;
  // The struck partner is taken as a nucleon of charge 1. Channels above 8 get zero here and leave
  // at the test below.
  const double sch0 = k <= 7   ? channel_xs(k, a(4), 1, a(1), 1, w, pr(5))
                      : k == 8 ? 0.01 * std::pow(w - threshold, 1.846)
                               : 0.0;
  const double sch = sch0 * pr(6);
  if (sch < 1e-20) return;
  const double am = strange_mass[k - 1];
  const double lo = threshold - am, hi = w - am;
  const double p = two_body(w, am, lo + (hi - lo) * rndmd());
  double pc[3];
  isotropic(p, pc);
  // The pair moves with its own velocity, not with that of the original collision.
  const double v[3] = {pr(1), pr(2), pr(3)};
  postr(c, route, sch, pc, v, am);
}

double pair_threshold(const addon_call& c, bool nd) {
  const int k = c.channel;
  const int b1 = c.q1->operator()(4);
  const double am = strange_mass[k - 1];
  if (k <= 2) return b1 * nucleon_mass_rounded_gev + am + m_lambda;
  if (k <= 6) return b1 * nucleon_mass_rounded_gev + am + mk;
  if (k == 7) return b1 * nucleon_mass_rounded_gev + am + mk + nucleon_mass_rounded_gev;
  if (k == 8) return b1 * nucleon_mass_rounded_gev + 0.939 + nucleon_mass_rounded_gev;
  // The flag matters only for the pion channels, where it adds one more nucleon mass.
  return (nd ? (b1 + 1) * nucleon_mass_rounded_gev : b1 * nucleon_mass_rounded_gev) + am + 0.939;
}

void pairs(const addon_call& c, bool nd) {
  if (c.kind > event_on_nucleus2) return;
  const double th = pair_threshold(c, nd);
  const auto& st = strange_tallies;
  if (c.kind == event_two_nuclei) pair_production(c, st.fluct1, th, 7, nd);
  // The second pair goes to route 6 when the first particle is a meson and to route 8 when it
  // carries baryon number; the first pair has route 7. These numbers keep fluctuations apart from
  // routes 1 and 3 in the tallies.
  pair_production(c, st.fluct2, th, c.q1->operator()(4) == 0 ? 6 : 8, nd);
}

void posnd(const addon_call& c) { pairs(c, true); }
void posfl(const addon_call& c) { pairs(c, false); }

// Pair velocity, invariant mass and lab kinetic energy of a system of energy e and momentum p.
void system_of(double e, const double* p, farray<double, 6>& out) {
  // Invariant mass from energy and momentum, held at zero if rounding makes the square negative.
  // The energy must not be zero, since the velocity divides by it.
  const double m = std::sqrt(std::fmax(0.0, e * e - dot(p, p)));
  for (int a = 0; a < 3; ++a) out(1 + a) = p[a] / e;
  out(4) = m;
  out(5) = (m * m - 7.9524) / 3.76;
}

// prepd: the two fluctuation pairs of a pair-velocity beta, invariant mass e and first particle.
void prepd(const addon_call& c) {
  auto& st = strange_tallies;
  const particle_record& r = *c.r1;
  const double g = velocity_gamma(c.vcm);
  const double ea = r(8) + r(9);
  const double p[3] = {r(4), r(5), r(6)};
  const double pos[3] = {r(1), r(2), r(3)};
  double q[3];
  if (c.kind == event_two_nuclei) {
    // The pair's momentum is g m v, so adding p counts the first nucleon twice and the second
    // once. The energy g m + ea follows the same rule.
    for (int a = 0; a < 3; ++a) q[a] = c.vcm[a] * g * c.m + p[a];
    system_of(g * c.m + ea, q, st.fluct1);
    st.fluct1(6) = wfluc(1, pos);
  }
  // Twice the pair's momentum less the first particle's leaves the first particle once and the
  // struck nucleon twice.
  for (int a = 0; a < 3; ++a) q[a] = 2.0 * c.vcm[a] * g * c.m - p[a];
  system_of(2.0 * g * c.m - ea, q, st.fluct2);
  // For a particle on a nucleus wfluc takes the nucleus from the event kind, so the index 2 also
  // works when the target is nucleus 1.
  st.fluct2(6) = wfluc(2, pos);
}

void pair_into(const particle_record& x, const particle_record& y, farray<double, 6>& out) {
  double m, v[3], t;
  tinvu(x.data(), y.data(), m, v, t);
  for (int a = 0; a < 3; ++a) out(1 + a) = v[a];
  out(4) = m;
  out(5) = t;
}

// nfermi: the fluctuation partners of the Maxwell form.
bool nfermi(const addon_call& c) {
  auto& st = strange_tallies;
  const particle_record& r1 = *c.r1;
  const double pos[3] = {r1(1), r1(2), r1(3)};
  const double w = wfluc(c.nucleus, pos);
  if (c.nucleus == 1)
    st.fluct1(6) = w;
  else
    st.fluct2(6) = w;
  double p;
  // A failed draw returns false and entry skips the trial, though norm_weight still divides by the
  // full number of trials.
  if (!bltz(0.55, 0.115, p)) return false;
  double mom[3];
  isotropic(p, mom);
  set_nucleon(st.partner2, pos, mom);
  st.fluct2(6) = wfluc(2, pos);
  st.fluct_weight_sum += st.fluct2(6);
  const auto& r2 = *c.r2;
  const double p2[3] = {r2(4), r2(5), r2(6)};
  // The ordinary nucleon and its partner are tallied with complementary weights, so each pass adds
  // a total of one to the momentum histogram.
  dpfer_add(std::sqrt(dot(p2, p2)), 1.0 - st.fluct2(6));
  dpfer_add(p, st.fluct2(6));
  if (c.kind == event_two_nuclei) {
    const auto& cn = cascade_nuclei;
    const int n = std::max(1, c.i1);
    const double x[3] = {cn.xc(1, n, 1), cn.xc(1, n, 2), cn.xc(1, n, 3)};
    st.fluct1(6) = wfluc(1, x);
    double q;
    if (!bltz(0.55, 0.115, q)) return false;
    double m0[3], m1[3], v[3];
    isotropic(q, m0);
    // The momentum was drawn in the nucleus's rest frame, so partner 1 has to be boosted before it
    // can meet a particle in the calculation frame.
    for (int a = 0; a < 3; ++a) v[a] = cascade_pair_tables.vnuc(a + 1, 1);
    boost(m0, v, nucleon_mass_rounded_gev, m1);
    set_nucleon(st.partner1, pos, m1);
  }
  return true;
}

// actstr: one string-model collision of the pair; the momentum of the first sought product.
bool actstr(const particle_record& a, int32_t ca, const particle_record& b, int32_t cb,
            int32_t sought, bool either_sign, double* p, double& stot) {
  auto& qs = qgsm_settings;
  // e_switch is changed for this collision and put back before the single return at the end. A new
  // early return would have to restore it as well; reaction_on stays filled with ones.
  const double saved = qs.e_switch;
  qs.reaction_on.fill(1);
  qs.e_switch = sp(3.8f);
  double sel = 0.0, sann = 0.0;
  stot = 0.0;
  crosec(0, ca, cb, a(4), a(5), a(6), a(9), b(4), b(5), b(6), b(9), sel, 0);
  crosec(1, ca, cb, a(4), a(5), a(6), a(9), b(4), b(5), b(6), b(9), stot, 0);
  crosec(3, ca, cb, a(4), a(5), a(6), a(9), b(4), b(5), b(6), b(9), sann, 0);
  bool found = false;
  // A string event needs an inelastic part, so the total cross section must exceed the elastic
  // one.
  if (stot > 0.0 && sel > 0.0 && stot > sel) {
    auto& pl = pptcl_block;
    pl.nptcl = 0;
    collhh(ca, a(9), a(4), a(5), a(6), cb, b(9), b(4), b(5), b(6), stot, sann, sel);
    const auto& st = strange_tallies;
    if (!(st.family == 1 && strange_controls.strange_channel != 6)) {
      static constexpr int32_t kept[9] = {1111, 1121, 1221, 2221, 110, 230, -230, 1230, -1230};
      // Products of a decay can decay in turn. Up to five passes are made, ending early when one
      // finds nothing to decay; the codes in kept are left whole.
      for (int pass = 0; pass < 5; ++pass) {
        bool any = false;
        // The count is taken at the start of the pass, so products appended during it wait for the
        // next pass.
        const int n = pl.nptcl;
        for (int i = 1; i <= n && i <= pl.nptcl; ++i) {
          bool keep = false;
          for (int32_t k : kept) keep = keep || pl.ident(i) == k;
          if (keep) continue;
          int32_t mode = -1;
          decay(i, mode);
          if (mode >= 0) any = true;
        }
        if (!any) break;
      }
    }
    for (int i = 1; i <= pl.nptcl && !found; ++i) {
      const int32_t id = pl.ident(i);
      if (id == sought || (either_sign && id == -sought)) {
        // An entry with a non-zero idcay does not count as a final product; the search goes on and
        // stops at the first match, so one event yields at most one record.
        if (pl.idcay(i) != 0) continue;
        for (int w = 0; w < 3; ++w) p[w] = pl.pptcl(w + 1, i);
        found = true;
      }
    }
    if (qgsm_event_flags.event_abort == 1) found = false;
  }
  qs.e_switch = saved;
  return found;
}

// conect: the string route of one evaluation.
void conect(const addon_call& c) {
  auto& st = strange_tallies;
  const int k = c.channel;
  const bool rare = st.family == 1;
  if (k < 1 || k > (rare ? rare_kinds : strange_kinds)) return;
  const int32_t sought = rare ? idsrr[k - 1] : idstr[k - 1];
  const double mk_ = rare ? amr[k - 1] : (k == 8 ? 0.94 : strange_mass[k - 1]);
  const auto& pt = cascade_pair_tables;
  const int32_t ca = pt.idcros(1), cb = pt.idcros(2);
  // If one of the incoming particles is already of the sought kind, it could not be told from a
  // produced one, so the collision is left out.
  if (ca == sought || cb == sought) return;
  const int bs = c.q1->operator()(4) + c.q2->operator()(4);
  double th;
  if (rare) {
    th = k == 6 ? bs * nucleon_mass_rounded_gev + 1.88
                : (bs == 0 ? 0.14 + mk_ : bs * nucleon_mass_rounded_gev + mk_);
  } else if (bs == 0) {
    th = 2.0 * mk_;
  } else if (k == 7) {
    th = bs * nucleon_mass_rounded_gev + 0.988;
  } else if (k == 8) {
    th = bs * nucleon_mass_rounded_gev + 1.88;
  } else {
    // The general strange threshold is 1.609 GeV for one baryon, plus one nucleon mass for a
    // second. The pion channels replace it with their own lower values.
    th = (bs - 1) * nucleon_mass_rounded_gev + 1.609;
    if (k >= 9 && bs == 1) th = 1.22;
    if (k >= 9 && bs == 2) th = 2.02;
  }
  const bool either = !rare && k == 2;
  double p[3], stot;
  const auto run = [&](const particle_record& a, int32_t xa, const particle_record& b, int32_t xb,
                       double w, const double* v, int route) {
    if (w <= th + (route == 2 ? 0.01 : 0.001)) return;
    // p and stot are shared by the runs below and hold valid values only after a successful
    // actstr.
    if (!actstr(a, xa, b, xb, sought, either, p, stot)) return;
    // collhh leaves its products in the pair's CM frame (cm_output 1).
    constr(c, route, stot, p, v, mk_, bs);
  };
  run(*c.r1, ca, *c.r2, cb, c.m, c.vcm, 1);
  if (c.variant == 4 && c.kind != event_pair) {
    // The partner enters with the proton's code whatever the charge of the struck nucleon.
    const int32_t partner_code = nucleon_code(1);
    const double v2[3] = {st.fluct2(1), st.fluct2(2), st.fluct2(3)};
    run(*c.r1, ca, st.partner2, partner_code, st.fluct2(4), v2, 3);
    if (c.kind == event_two_nuclei) {
      const double v1[3] = {st.fluct1(1), st.fluct1(2), st.fluct1(3)};
      run(st.partner1, partner_code, *c.r2, cb, st.fluct1(4), v1, 2);
    }
  }
}

// The point of the collision of the records rec1 and rec2 (midway between them); for a
// particle on a nucleon, taken from the nucleus's frame to the calculation frame.
void set_collision_point(addon_call& c, const particle_record& rec1, const particle_record& rec2) {
  // The midpoint of the two records, in the frame in which they are given.
  const auto& pt = cascade_pair_tables;
  for (int a = 0; a < 3; ++a) c.point[a] = 0.5 * (rec1(1 + a) + rec2(1 + a));
  if (is_particle_on_nucleus(c.kind)) {
    double v[3], r[3];
    for (int a = 0; a < 3; ++a) {
      v[a] = pt.vnuc(a + 1, c.nucleus);
      c.vnuc[a] = v[a];
    }
    const double g = velocity_gamma(v);
    // The contraction that rest_frame_point undoes: for v = 0.6 a length of 1 fm along v becomes
    // 0.8 fm. Adding the nucleus's centre then gives the place in the calculation frame.
    const double f = dot(v, c.point) * g / (g + 1.0);
    for (int a = 0; a < 3; ++a) r[a] = c.point[a] - v[a] * f + pt.rnuc(a + 1, c.nucleus);
    for (int a = 0; a < 3; ++a) c.point[a] = r[a];
  }
}

// The total cross section (mb) of one trial: for a collision with nucleons, fresh partners i1
// and j2 (r1, q1 and r2, q2) are taken from the nuclei, on the mass shell and boosted with them.
double trial_cross_section(const addon_call& c, int32_t i1, int32_t j2, particle_record& r1,
                           code_record& q1, particle_record& r2, code_record& q2) {
  const auto& pt = cascade_pair_tables;
  double sig = 0.0;
  if (c.kind != event_pair) {
    if (c.kind == event_two_nuclei) {
      // Both nucleons are read afresh in each trial, so the boost below starts from the nucleus's
      // rest frame and does not pile up.
      partn(1, std::max(1, i1), r1.data(), q1.data());
      partn(2, std::max(1, j2), r2.data(), q2.data());
      for (int k = 1; k <= 2; ++k) {
        particle_record& r = k == 1 ? r1 : r2;
        const double tk = r(8);
        const double pm = std::sqrt(r(4) * r(4) + r(5) * r(5) + r(6) * r(6));
        // Keeps the direction and the kinetic energy and resets the momentum to match them. For T
        // = 0.03 and a mass of 0.94 GeV this is the root of 0.03 * 1.91, about 0.239 GeV/c. It
        // must come before the boost.
        const double want = std::sqrt(tk * (2.0 * nucleon_mass_rounded_gev + tk));
        double p[3], v[3], out[3];
        for (int a = 0; a < 3; ++a) {
          p[a] = pm > 0.0 ? r(4 + a) * want / pm : 0.0;
          v[a] = pt.vnuc(a + 1, k);
        }
        boost(p, v, nucleon_mass_rounded_gev, out);
        const double pos[3] = {r(1), r(2), r(3)};
        set_nucleon(r, pos, out);
      }
      crosec(1, nucleon_code(q1(1)), nucleon_code(q2(1)), r1(4), r1(5), r1(6),
             nucleon_mass_rounded_gev, r2(4), r2(5), r2(6), nucleon_mass_rounded_gev, sig, 0);
    } else {
      // Only the struck nucleon is replaced, and it stays in the nucleus's rest frame, where the
      // incoming particle is given too.
      partn(c.nucleus, std::max(1, j2), r2.data(), q2.data());
      crosec(1, pt.idcros(1), nucleon_code(q2(1)), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6),
             nucleon_mass_rounded_gev, sig, 0);
    }
  } else {
    sig = 0.0;
    crosec(1, pt.idcros(1), pt.idcros(2), r1(4), r1(5), r1(6), r1(9), r2(4), r2(5), r2(6), r2(9),
           sig, 0);
  }
  return sig;
}

// channel_n serves strann, string serves strang and channel_t serves strant; the kind decides
// whether the caller's records are changed and which variant brings in fluctuation partners.
enum class route_kind { channel_n, string, channel_t };

void entry(route_kind rk, const double* vcm, int32_t nucleus, int32_t i1, int32_t j2,
           particle_record& rec1, code_record& ime1, particle_record& rec2, code_record& ime2,
           int32_t trials, int32_t channel, double sig2) {
  auto& st = strange_tallies;
  const auto& pt = cascade_pair_tables;
  addon_call c;
  c.kind = cascade_work.kindev;
  c.nucleus = nucleus == 1 ? 1 : 2;
  c.channel = channel;
  c.trials = trials;
  c.variant = pt.strange_variant;
  c.i1 = i1;
  c.j2 = j2;
  for (int a = 0; a < 3; ++a) c.vcm[a] = vcm[a];
  // The range test comes before any table is indexed by the channel, and before string_switch is
  // set.
  if (channel < 1 || channel > strange_kinds || c.variant < 1 || c.variant > 6) return;
  if (rk != route_kind::channel_n) {
    // strann skips this clearing and starts from the weights and partners that strange_tallies
    // holds.
    st.fluct1(6) = st.fluct2(6) = 0.0;
    st.partner1.fill(0.0);
    st.partner2.fill(0.0);
  }
  st.mass1 = rec1(9);
  st.string_switch = rk == route_kind::string ? 1 : 0;
  // Done once, from the incoming records. The nucleons change from trial to trial, but their
  // products all start from this point.
  set_collision_point(c, rec1, rec2);
  // The channel route of strann changes the caller's records; the others work on copies.
  particle_record a1 = rec1, a2 = rec2;
  code_record b1 = ime1, b2 = ime2;
  particle_record& r1 = rk == route_kind::channel_n ? rec1 : a1;
  particle_record& r2 = rk == route_kind::channel_n ? rec2 : a2;
  code_record& q1 = rk == route_kind::channel_n ? ime1 : b1;
  code_record& q2 = rk == route_kind::channel_n ? ime2 : b2;
  c.r1 = &r1;
  c.r2 = &r2;
  c.q1 = &q1;
  c.q2 = &q2;
  for (int t = 0; t < trials; ++t) {
    const double sig = trial_cross_section(c, i1, j2, r1, q1, r2, q2);
    // The invariant mass, velocity and lab energy have to be refreshed after the nucleons were
    // redrawn.
    tinvu(r1.data(), r2.data(), c.m, c.vcm, c.tlab);
    if (c.kind != event_pair) {
      if ((rk == route_kind::channel_t && c.variant == 6) ||
          (rk == route_kind::string && c.variant == 4)) {
        if (!nfermi(c)) continue;
        if (c.kind <= event_on_nucleus2) pair_into(r1, st.partner2, st.fluct2);
        if (c.kind == event_two_nuclei) pair_into(st.partner1, r2, st.fluct1);
      } else if (rk == route_kind::channel_n && c.variant == 2) {
        if (is_particle_on_nucleus(c.kind)) {
          const double pos[3] = {r1(1), r1(2), r1(3)};
          // Gives the struck nucleon a new Fermi momentum, which makes the pair values above
          // outdated, so they are computed again before prepd uses them.
          newfer(pos, c.nucleus, r2);
          tinvu(r1.data(), r2.data(), c.m, c.vcm, c.tlab);
        }
        prepd(c);
      }
    }
    // sig2 is added to the cross section of the trial, and norm_weight divides by the sum.
    c.sigma = sig + sig2;
    if (rk == route_kind::string)
      conect(c);
    else
      conec(c);
  }
  st.string_switch = 0;
}

}  // namespace

void set_strange_settings(const strange_settings& s) {
  strange_controls.strange_channel = s.channel;
  strange_controls.strange_trials = s.trials;
  cascade_pair_tables.strange_variant = s.variant;
  auto& st = strange_tallies;
  st.family = s.family;
  st.norm_word = s.norm_word;
  st.xs_model = s.xs_model;
  st.sampling = s.sampling;
  st.spectrum = s.spectrum;
  st.frame_velocity = s.frame_velocity;
  const double v2 = s.frame_velocity * s.frame_velocity;
  st.frame_factor = v2 < 1.0 ? 1.0 / std::sqrt(1.0 - v2) : 1.0;
  for (int a = 1; a <= 8; ++a) {
    st.string_limits(a) = s.string_limits[a - 1];
    st.channel_limits(a) = s.channel_limits[a - 1];
  }
}

// The three entries differ in the route they pass on. Their unnamed arguments are not read.
void strann(double&, double&, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double&,
            const double& sig2) {
  entry(route_kind::channel_n, vcm, nucleus, i1, j2, rec1, ime1, rec2, ime2, trials, channel, sig2);
}

void strang(double&, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double&,
            const double& sig2) {
  entry(route_kind::string, vcm, nucleus, i1, j2, rec1, ime1, rec2, ime2, trials, channel, sig2);
}

void strant(double&, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double&,
            const double& sig2) {
  entry(route_kind::channel_t, vcm, nucleus, i1, j2, rec1, ime1, rec2, ime2, trials, channel, sig2);
}

void densnd(const int32_t& i, const double& r, double& n, double& nx, double& x) {
  const auto& is = interaction_scalars;
  const int k = i == 1 ? 1 : 2;
  // The results stay zero for a projectile that is not a nucleus, whose mass number is 0, or -1
  // for an antinucleon.
  n = nx = x = 0.0;
  if (is.anucl(k) <= 0.0) return;
  const double tf = fermi_energy(k, r);
  // Density from the Fermi energy, reduced by the fraction of nucleons the nucleus still has.
  n = 2.0 * std::pow(tf / 0.1985, 1.5) * is.acas(k) / is.anucl(k);
  const double acur = is.acas(k);
  if (acur >= 2.1) {
    const double rf = rfl[std::min(5, std::max(0, cascade_pair_tables.strange_variant - 1))];
    // Expected number of nucleons in a sphere of radius rf, with 4.1887894 as 4 pi / 3.
    const double nn = 4.1887894 * rf * rf * rf * n;
    // Keeps the base of the power below positive. For 12 nucleons and nn = 1.2, p is 0.9^10 =
    // 0.349 and x is 11 / 24 * 1.2 * 0.349, about 0.19.
    if (acur > nn) {
      const double p = std::pow(1.0 - nn / acur, acur - 2.0);
      x = (acur - 1.0) / (2.0 * acur) * nn * p;
    }
  }
  nx = n * x;
}

double wfluc(const int32_t& i, const double* point) {
  const int kind = cascade_work.kindev;
  if (kind == event_pair) return 0.0;
  int k = i == 1 ? 1 : 2;
  double r;
  if (kind == event_two_nuclei) {
    double q[3];
    rest_frame_point(k, point, q);
    r = std::sqrt(dot(q, q));
  } else {
    // The argument i is ignored here, and the point is already measured from the centre of the
    // nucleus, so no change of frame is needed.
    k = kind == event_on_nucleus1 ? 1 : 2;
    r = std::sqrt(dot(point, point));
  }
  double n, nx, x;
  densnd(k, r, n, nx, x);
  return x;
}

bool bltz(const double& a, const double& b, double& x) {
  // The probability below the cut-off a. Scaling the random number by it makes the inverted
  // distribution end at x = a.
  const double e = 1.0 - std::exp(-a * a / (2.0 * b * b));
  for (int tr = 0; tr < max_redraws; ++tr) {
    x = std::sqrt(-2.0 * b * b * std::log(1.0 - rndmd() * e));
    // Accepts x with probability 1 - x / a, which takes the distribution smoothly to zero at a.
    if (x <= a * rndmd()) return true;
  }
  x = 0.0;
  return false;
}

void dpfer_add(const double& p, const double& w) {
  auto& d = strange_tallies.dpfer;
  // Classes of 0.02 GeV/c counted from 1: 0.25 falls into class 13, and larger momenta collect in
  // class 38. Words 39 to 41 hold the sums for the mean and the mean square.
  const int bin = std::min(38, static_cast<int>(p / 0.02) + 1);
  d(std::max(1, bin)) += w;
  d(39) += w * p;
  d(40) += w * p * p;
  d(41) += w;
}

void newfer(const double* point, const int32_t& i, particle_record& rec) {
  const int k = i == 1 ? 1 : 2;
  const double tf = fermi_energy(k, std::sqrt(dot(point, point)));
  const double pf = std::sqrt((1.88 + tf) * tf);
  double p = 0.0;
  for (int tr = 0; tr < max_redraws; ++tr) {
    // The cube root spreads the draws evenly over a sphere of twice the Fermi momentum. The test
    // below then applies a soft edge around pf, scaled so that p = 0 is accepted with certainty.
    // If every draw fails, the last one is kept.
    p = 2.0 * pf * std::cbrt(rndmd());
    if (rndmd() <= (1.0 + std::exp(-17.327139 * pf)) / (1.0 + std::exp(17.327139 * (p - pf))))
      break;
  }
  double mom[3];
  isotropic(p, mom);
  set_nucleon(rec, point, mom);
  dpfer_add(p, 1.0);
}

bool paulbl(const double& p, const double* vcm) {
  // Only the size of the recoil momentum is known, so its direction is drawn. True means that the
  // final state is blocked.
  double q[3], out[3];
  isotropic(p, q);
  boost(q, vcm, mnf, out);
  return std::sqrt(dot(out, out)) <= 0.25;
}

bool piizo(const double& w, const double* vcm, double* ppi, double* pn) {
  auto& st = strange_tallies;
  const double lo = 1.081, hi = w - mnf;
  if (hi <= lo) return false;
  double tau, bwmax, bw;
  // Largest value of the resonance curve in the allowed range: at the peak of 1.232 GeV if that
  // can be reached, otherwise at the upper end. Without it the rejection below would have no
  // proper scale.
  wmd(hi <= 1.232 ? hi : 1.232, tau, bwmax);
  for (int tr = 0; tr < max_redraws; ++tr) {
    const double md = lo + (hi - lo) * rndmd();
    wmd(md, tau, bw);
    if (rndmd() * bwmax > bw) continue;
    // Energy of the Delta in the pair frame, where it recoils against a nucleon of mass mnf.
    const double ed = (w * w + md * md - mnf * mnf) / (2.0 * w);
    if (ed < md) {
      kv_console(" ED<MD %.8g %.8g\n", ed, md);
      continue;
    }
    // Energy of the pion in the Delta's rest frame. Pion and nucleon leave back to back there,
    // then are boosted by the Delta's velocity and last by that of the pair.
    const double epi = (md * md + mpi * mpi - mnf * mnf) / (2.0 * md);
    if (epi < mpi) {
      kv_console(" ESPI<MPI %.8g %.8g\n", epi, mpi);
      continue;
    }
    double pd[3], vd[3], q[3], qn[3], pnd[3], ppd[3];
    isotropic(std::sqrt(ed * ed - md * md), pd);
    for (int a = 0; a < 3; ++a) vd[a] = pd[a] / ed;
    isotropic(std::sqrt(epi * epi - mpi * mpi), q);
    for (int a = 0; a < 3; ++a) qn[a] = -q[a];
    boost(q, vd, mpi, ppd);
    boost(qn, vd, mnf, pnd);
    for (int a = 0; a < 3; ++a) {
      st.delta_velocity(a + 1) = -vd[a];
      st.delta_nucleon(a + 1) = pnd[a];
    }
    boost(ppd, vcm, mpi, ppi);
    boost(pnd, vcm, mnf, pn);
    return true;
  }
  return false;
}

void wtar1(const particle_record& rec, const int32_t& kind, int32_t& k, double& dist) {
  const auto& is = interaction_scalars;
  const auto& pt = cascade_pair_tables;
  k = 0;
  dist = 1e30;
  const double m = rec(9);
  for (int n = 1; n <= 2; ++n) {
    if (is.acas(n) < 2.0 || is.anucl(n) <= 0.0) continue;
    // For at most 10 nucleons rnucl is not used as the edge itself but is multiplied by the root
    // of 2.5 Z.
    const double radius =
        is.anucl(n) <= 10.0 ? is.rnucl(n) * std::sqrt(2.5 * is.znucl(n)) : is.rnucl(n);
    const double pos[3] = {rec(1), rec(2), rec(3)};
    double r[3];
    rest_frame_point(n, pos, r);
    // A nucleus counts only while the particle is inside its sphere, tested in that nucleus's rest
    // frame.
    if (dot(r, r) > radius * radius) continue;
    double v[3], p[3];
    const double plab[3] = {rec(4), rec(5), rec(6)};
    for (int a = 0; a < 3; ++a) v[a] = -pt.vnuc(a + 1, n);
    boost(plab, v, m, p);
    const double pm = std::sqrt(dot(p, p));
    const double t = std::sqrt(pm * pm + m * m) - m;
    double s = 0.0;
    if (kind == 7) {
      // The struck nucleon is a proton with the nucleus's present proton fraction; column 33 then
      // serves the proton and 31 the neutron.
      s = rndmd() < is.zcas(n) / is.acas(n) ? qintg(t, 33) : qintg(t, 31);
    } else if (kind <= 8) {
      sigstr(kind, pm, s);
    } else {
      double s0, s3;
      sigpi(kind, t, s0, 0);
      sigpi(kind, t, s3, 3);
      s = s0 + s3;
    }
    if (t <= 0.001 || s < 1e-10 || pm <= 0.0) continue;
    double dn, nx, x;
    densnd(n, std::sqrt(dot(r, r)), dn, nx, x);
    if (dn < 0.0001) continue;
    // An exponential free path in fm; the factor 10 converts mb to fm^2. At 40 mb and a density of
    // 0.16 per fm^3 in a full nucleus the mean is 10 / 6.4, about 1.56 fm.
    const double path = -std::log(rndmd()) * 10.0 / (s * dn) * is.anucl(n) / is.acas(n);
    double e[3];
    for (int a = 0; a < 3; ++a) e[a] = r[a] + path * p[a] / pm;
    // A path that ends outside the sphere means the particle leaves this nucleus without a
    // collision. Of the two nuclei the shorter path wins.
    if (dot(e, e) > radius * radius) continue;
    if (path < dist) {
      dist = path;
      k = n;
    }
  }
}

void resca1(particle_record& rec, const int32_t& kind, double& weight, double& absorbed) {
  auto& st = strange_tallies;
  const auto& is = interaction_scalars;
  const auto& pt = cascade_pair_tables;
  // Word 3 counts the particles followed, words 1 and 2 the collisions in each nucleus.
  st.resca_counts(3) += 1.0;
  absorbed = 0.0;
  const double m = rec(9);
  for (int hit = 0; hit < max_rescatterings; ++hit) {
    int32_t k;
    double path;
    wtar1(rec, kind, k, path);
    // The normal way out: no nucleus stops the particle any more, and rec holds its final state.
    if (k == 0) return;
    st.resca_counts(k) += 1.0;
    const double plab[3] = {rec(4), rec(5), rec(6)};
    const double pm = std::sqrt(dot(plab, plab));
    for (int a = 0; a < 3; ++a) rec(1 + a) += path * plab[a] / pm;
    // Into the nucleus frame, an elastic scattering on a Fermi nucleon, and back.
    double vm[3], vp[3], p[3];
    for (int a = 0; a < 3; ++a) {
      vp[a] = pt.vnuc(a + 1, k);
      vm[a] = -vp[a];
    }
    boost(plab, vm, m, p);
    particle_record a1, a2;
    const double zero[3] = {0, 0, 0};
    // set_nucleon fills in nucleon values, so the kinetic energy and the mass have to be replaced
    // by those of this particle right after it.
    set_nucleon(a1, zero, p);
    a1(8) = std::sqrt(dot(p, p) + m * m) - m;
    a1(9) = m;
    double pn[3];
    // A nucleon momentum spread evenly over a sphere of 0.25 GeV/c.
    isotropic(0.25 * std::cbrt(rndmd()), pn);
    set_nucleon(a2, zero, pn);
    double w, v[3], t;
    tinvu(a1.data(), a2.data(), w, v, t);
    double c1[3], c2[3], q[3], out[3];
    abel(a1.data(), v, w, c1, c2, 1.0 - 2.0 * rndmd(), twopi * rndmd(), m,
         nucleon_mass_rounded_gev);
    // From the pair frame to the nucleus's rest frame, then to the calculation frame; the
    // velocities do not commute, so the order matters.
    boost(c1, v, m, q);
    boost(q, vp, m, out);
    for (int a = 0; a < 3; ++a) rec(4 + a) = out[a];
    rec(8) = std::sqrt(dot(out, out) + m * m) - m;
    // The part of the interaction in which the particle survives. Kinds below 7 keep their full
    // weight.
    double share = 1.0;
    if (kind == 7) {
      const bool proton = rndmd() < is.zcas(k) / is.acas(k);
      const double den = proton ? qintg(t, 33) : qintg(t, 31);
      share = den > 0.0 ? (proton ? qintg(t, 34) : qintg(t, 32)) / den : 1.0;
    } else if (kind == 8) {
      // At t = 1 GeV the share is (94.65 - 45.97) / 94.65, about 0.51.
      const double a = 94.65 * std::pow(t, -0.2943);
      share = (a - 45.97 * std::pow(t, -0.3742)) / a;
    } else if (kind >= 9) {
      double s0, s1, s3;
      sigpi(kind, t, s0, 0);
      sigpi(kind, t, s1, 1);
      sigpi(kind, t, s3, 3);
      share = s0 + s3 > 0.0 ? s1 / (s0 + s3) : 1.0;
    }
    share = std::fmax(0.0, std::fmin(1.0, share));
    // Reports the loss of the first collision alone, while the weight is multiplied by the share
    // of each collision in turn.
    if (hit == 0) absorbed = 1.0 - share;
    weight *= share;
  }
}

}  // namespace kv
