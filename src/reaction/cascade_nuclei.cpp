// Initial state of a cascade attempt, density parameters of the nuclei, the motion of the two
// residues, the nuclear potential, the local Fermi energy and the recoil bookkeeping.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "reaction/cascade.hpp"
#include "reaction/gauss_legendre8.hpp"
#include "reaction/hadron_table.hpp"
#include "reaction/kinematics.hpp"
#include "run/directions.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double third = sp(0.3333333432674408f);
// Power that turns a density ratio into a Fermi energy ratio: the Fermi momentum goes as the cube
// root of the density and the energy as its square.
constexpr double two_thirds = sp(0.6666666865348816f);
constexpr long max_redraws = 1000000;  // bound of every rejection loop of the set-up

// Builds nucleus k from its density; false when a nucleon could not be placed.
bool build_nucleus(int k, double dmin2) {
  auto& is = interaction_scalars;
  auto& cn = cascade_nuclei;
  const int na = static_cast<int>(is.anucl(k));
  const int nz = static_cast<int>(is.znucl(k));
  for (int n = 1; n <= na; ++n) {
    long tries = 0;
    for (;;) {
      if (++tries > max_redraws) return false;
      // The cube root makes the points uniform in the sphere's volume; the density shape, which is
      // 1 at the centre and falls outwards, then serves directly as the acceptance probability.
      const double r = is.rmax(k) * std::cbrt(rndmd());
      if (rndmd() > density_shape(k, r)) continue;
      const double ct = 1.0 - 2.0 * rndmd();
      const double phi = sp(twopi_7digits_single) * rndmd();
      const double st = std::sqrt(1.0 - ct * ct);
      const double p[3] = {r * st * std::cos(phi), r * st * std::sin(phi), r * ct};
      bool close = false;
      for (int m = 1; m < n && !close; ++m) {
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a) d2 += std::pow(p[a] - cn.xc(k, m, a + 1), 2);
        close = d2 < dmin2;
      }
      // A nucleon too near an earlier one is drawn again from the start, radius included, and the
      // try still counts towards max_redraws.
      if (close) continue;
      for (int a = 0; a < 3; ++a) cn.xc(k, n, a + 1) = p[a];
      cn.iz(k, n) = n <= nz ? 1 : 0;
      break;
    }
  }
  return true;
}

void fresh_entry(int e) {
  cascade_pair_tables.clider(e) = 1.0;
  cascade_work.icoll(e) = 0;
}

}  // namespace

// Density at distance r relative to the centre: a Gaussian up to A = 10, a Woods-Saxon form above.
// Both are 1 at r = 0, which build_nucleus relies on when it compares the value with a random
// number.
double density_shape(const int32_t& k, const double& r) {
  const auto& is = interaction_scalars;
  if (is.anucl(k) <= 10.0) return std::exp(-std::pow(r / is.rnucl(k), 2));
  // The numerator is the same for every nucleon of the nucleus: kept with its radius and
  // diffuseness.
  struct kept_numerator {
    double rnucl = 0.0, c = 0.0, value = 0.0;
  };
  static kept_numerator kept[2];
  kept_numerator& e = kept[k == 1 ? 0 : 1];
  if (!(e.rnucl == is.rnucl(k) && e.c == is.c(k)))
    e = {is.rnucl(k), is.c(k), 1.0 + std::exp(-is.rnucl(k) / is.c(k))};
  return e.value / (1.0 + std::exp((r - is.rnucl(k)) / is.c(k)));
}

// Turns the density parameters of a nucleus of mass number a into its radius r, its cut-off radius
// rmax, where the density has fallen to about the fraction d, and its central Fermi energy tf0. d
// must lie between 0 and 1: d = 0.01 puts rmax at 2.15 r0 for a light nucleus and at r + 4.6 c for
// a heavy one.
void ghelp(const double& r0, const double& a, double& r, const double& c, const double& d,
           double& tf0, double& rmax) {
  double rho0;
  if (a <= 10.0) {
    r = r0;
    rmax = r0 * std::sqrt(-std::log(d));
    rho0 = a / std::pow(r0 * 1.772453942823664, 3);
  } else {
    r = r0 * std::pow(a, third);
    rmax = c * std::log((1.0 - d) / d) + r;
    const double e0 = std::exp(r / c);
    double sum = 0.0;
    for (int m = 0; m < 8; ++m) {
      const double x = sp(gauss8_nodes[m]);
      // Gauss-Legendre sum of r^2 times the density from 0 to rmax, with r = (1 + x) rmax / 2. The
      // substitution leaves a factor rmax^3 / 8, which the line for rho0 applies so that the
      // density integrates to a.
      sum += sp(gauss8_weights[m]) * (1.0 + x) * (1.0 + x) /
             (e0 + std::exp((1.0 + x) * rmax / (2.0 * c)));
    }
    rho0 = a / (sp(12.566370010375977f) * (1.0 + e0) * rmax * rmax * rmax * sum / 8.0);
  }
  // Half the central density is the share of one kind of nucleon, protons and neutrons being taken
  // as equal in number.
  tf0 = sp(0.1985f) * std::pow(rho0 / 2.0, two_thirds);
}

// Starting velocities along z for a kinetic energy t0 per nucleon. Frame 2 is the centre of mass
// of two nucleons and frame 3 that of the two nuclei; they agree when a1 = a2, as both
// denominators become two nucleon masses plus t0. Other frame codes, and a projectile below A =
// 2.1 in any frame, use the target's frame.
void vinit(double* va, double* vb, const double& a1, const double& a2, const double& t0) {
  const double p = std::sqrt(t0 * (sp(two_nucleon_mass_rounded_gev_single) + t0));
  const int32_t fr = interaction_scalars.iframe;
  double vaz, vbz;
  if (a1 < sp(2.1f) || (fr != 2 && fr != 3)) {
    vaz = p / (t0 + nucleon_mass_rounded_gev_widened);
    // The target gets a tiny velocity here, not exactly zero.
    vbz = sp(1.0e-6f);
  } else if (fr == 2) {
    vaz = p / (sp(two_nucleon_mass_rounded_gev_single) + t0);
    vbz = -vaz;
  } else {
    vaz = p / ((a1 / a2 + 1.0) * nucleon_mass_rounded_gev_widened + t0);
    vbz = -p / ((a2 / a1 + 1.0) * nucleon_mass_rounded_gev_widened + t0);
  }
  va[0] = va[1] = vb[0] = vb[1] = 0.0;
  va[2] = vaz;
  vb[2] = vbz;
}

void rxyz(const double& bmax, double& x, double& y, double& z) {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  double b;
  if (is.irxyz != 0) {
    // The square root spreads the impact points evenly over the disc: a random number of 0.25
    // gives half the largest b.
    b = std::sqrt(rndmd()) * bmax * is.rscale;
    const double phi = sp(twopi_7digits_single) * rndmd();
    x = b * std::cos(phi);
    y = b * std::sin(phi);
  } else {
    b = bmax * is.rscale;
    x = b;
    y = 0.0;
  }
  pt.bimp(1) = b;
  pt.bimp(2) = x;
  pt.bimp(3) = y;
  double va[3], vb[3];
  vinit(va, vb, is.anucl(1), is.anucl(2), is.t0);
  // The centres start one contracted radius of each nucleus apart along z, so rmax must be set for
  // both before this call. The sign puts the projectile upstream, since it moves towards +z.
  z = -(is.rmax(1) / lorentz(va) + is.rmax(2) / lorentz(vb));
}

// Gives an already built nucleus a new random orientation. All nucleons turn together, so their
// mutual distances, and with them the minimum spacing set by build_nucleus, are kept.
void rotnuc(const int32_t& k, const double& a) {
  if (a < sp(2.1f)) return;
  const double ct = 1.0 - 2.0 * rndmd();
  const double phi = sp(twopi_7digits_single) * rndmd();
  const double st = std::sqrt(1.0 - ct * ct);
  const double axis[3] = {st * std::cos(phi), st * std::sin(phi), ct};
  const double ez[3] = {0.0, 0.0, 1.0};
  auto& cn = cascade_nuclei;
  const int na = static_cast<int>(a + 0.1);
  for (int n = 1; n <= na; ++n) {
    const double p[3] = {cn.xc(k, n, 1), cn.xc(k, n, 2), cn.xc(k, n, 3)};
    double out[3];
    rotor(axis, ez, p, out);
    for (int i = 0; i < 3; ++i) cn.xc(k, n, i + 1) = out[i];
  }
}

namespace {

// A hadron projectile as cascade particle 1 at (x, y, z), moving along z with kinetic energy
// t0; false when it has no hadron identity code.
bool place_hadron_projectile(double x, double y, double z, double t0, int32_t& mv) {
  auto& is = interaction_scalars;
  auto& m = memorx;
  auto& tt = cascade_time_tables;
  const double pos[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) m.pme(a + 1, 1) = pos[a];
  m.pme(4, 1) = 0.0;
  m.pme(5, 1) = 0.0;
  m.pme(6, 1) = std::sqrt((2.0 * is.amproj + t0) * t0);
  m.pme(7, 1) = 0.0;
  m.pme(8, 1) = t0;
  m.pme(9, 1) = is.amproj;
  m.ime(1, 1) = static_cast<int32_t>(is.znucl(1));
  m.ime(2, 1) = 0;
  m.ime(3, 1) = idintg(is.strproj);
  m.ime(4, 1) = is.anucl(1) > 0.5 ? 1 : idintg(is.anucl(1));
  m.ime(5, 1) = 0;
  fresh_entry(1);
  tt.myp(1) = 0;
  tt.myt(1) = 1;
  tt.myy(1) = 1;
  int32_t index = 0, code = 0;
  hadron_name name;
  // The identity code is looked up from the words of the entry, so they must be filled in before
  // this call.
  panun(&m.pme(1, 1), &m.ime(1, 1), index);
  panuid_by_index(code, index, name);
  if (code == 0) {
    kv_log("CASCAN DIAGNOSTIC: the projectile has no hadron identity code");
    return false;
  }
  idpme_block.idpme(1) = code;
  mv = 1;
  // The projectile now lives in the particle table, so nucleus 1 is left empty; otherwise its
  // nucleon would be counted twice.
  is.acas(1) = 0.0;
  is.zcas(1) = 0.0;
  return true;
}

// A deuteron projectile as cascade particles 1 and 2 about (x, y, z): the two nucleons at
// opposite ends of the deuteron's radius, contracted, with a relative momentum drawn from the
// distribution 4 v^2 / (1 + v^2)^2; false when no relative momentum is found.
bool place_deuteron(double x, double y, double z, double t0, int32_t& mv) {
  auto& is = interaction_scalars;
  auto& m = memorx;
  auto& tt = cascade_time_tables;
  const double gamma = t0 / nucleon_mass_rounded_gev_widened + 1.0;
  const double ct = 1.0 - 2.0 * rndmd();
  const double phi = sp(twopi_7digits_single) * rndmd();
  const double st = std::sqrt(1.0 - ct * ct);
  const double r = is.rmax(1);
  const double sep[3] = {r * st * std::cos(phi), r * st * std::sin(phi), r * ct / gamma};
  const double pos[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    m.pme(a + 1, 1) = pos[a] + sep[a];
    m.pme(a + 1, 2) = pos[a] - sep[a];
  }
  double v = 0.0;
  long tries = 0;
  for (;;) {
    if (++tries > max_redraws) {
      kv_log("CASCAN DIAGNOSTIC: no relative momentum of the deuteron found");
      return false;
    }
    v = 10.0 * rndmd();
    const double w = rndmd();
    // The distribution peaks at exactly 1 for v = 1, so it can be used as an acceptance
    // probability without scaling.
    if (w <= 4.0 * v * v / ((1.0 + v * v) * (1.0 + v * v))) break;
  }
  const double q = 0.045784275643353696 * v;
  const double ca = 1.0 - rndmd();
  const double ph = sp(twopi_7digits_single) * rndmd();
  const double sa = std::sqrt(1.0 - ca * ca);
  const double qt = q * sa, ql = q * ca;
  const double g1 = std::sqrt(gamma * gamma - 1.0);
  const double mn2 = sp(nucleon_mass_rounded_gev_squared_single);
  m.pme(4, 1) = qt * std::cos(ph);
  m.pme(5, 1) = qt * std::sin(ph);
  // Boost of the relative momentum along the beam: gamma * ql plus gamma * beta times the energy,
  // with gamma * beta = sqrt(gamma^2 - 1).
  m.pme(6, 1) = gamma * ql + std::sqrt((q * q + mn2) * (gamma * gamma - 1.0));
  m.pme(8, 1) = gamma * std::sqrt(q * q + mn2) + g1 * ql - nucleon_mass_rounded_gev_widened;
  m.pme(4, 2) = -m.pme(4, 1);
  m.pme(5, 2) = -m.pme(5, 1);
  // The partner has the opposite relative momentum, so only the terms in ql change sign;
  // subtracting them twice saves a second boost.
  m.pme(6, 2) = m.pme(6, 1) - 2.0 * gamma * ql;
  m.pme(8, 2) = m.pme(8, 1) - 2.0 * ql * g1;
  for (int e = 1; e <= 2; ++e) {
    m.pme(7, e) = 0.0;
    m.pme(9, e) = nucleon_mass_rounded_gev_widened;
    m.ime(1, e) = e == 2 ? 1 : 0;
    m.ime(2, e) = 0;
    m.ime(3, e) = 0;
    m.ime(4, e) = 1;
    m.ime(5, e) = 0;
    fresh_entry(e);
    tt.myp(e) = 0;
    tt.myt(e) = 1;
    tt.myy(e) = 1;
  }
  idpme_block.idpme(1) = 1220;
  idpme_block.idpme(2) = 1120;
  mv = 2;
  is.acas(1) = 0.0;
  is.zcas(1) = 0.0;
  return true;
}

// A single target nucleon (or pion, for A below 0.5) at rest as cascade particle 1.
void place_single_target(int32_t& mv) {
  auto& is = interaction_scalars;
  auto& m = memorx;
  auto& tt = cascade_time_tables;
  for (int w = 1; w <= 8; ++w) m.pme(w, 1) = 0.0;
  m.pme(3, 1) = sp(1.0e-20f);
  m.pme(9, 1) =
      is.anucl(2) < 0.5 ? pion_mass_rounded_gev_widened : nucleon_mass_rounded_gev_widened;
  m.ime(1, 1) = static_cast<int32_t>(is.znucl(2));
  m.ime(2, 1) = 0;
  m.ime(3, 1) = 0;
  m.ime(4, 1) = static_cast<int32_t>(is.anucl(2));
  m.ime(5, 1) = 0;
  idpme_block.idpme(1) = is.znucl(2) > 0.5 ? 1120 : 1220;
  fresh_entry(1);
  tt.myp(1) = 1;
  tt.myt(1) = 0;
  tt.myy(1) = 1;
  mv = 1;
  is.acas(2) = 0.0;
  is.zcas(2) = 0.0;
}

}  // namespace

// Sets up one attempt: radii, impact point, projectile, then target. With ntrans = 0 the nuclei
// are built afresh; later attempts only rotate them, so the coordinates in cascade_nuclei must
// survive between attempts. A failure sets iret to 1 and leaves the set-up incomplete.
void pinpn(const double& rcore, double& x, double& y, double& z, int32_t& mv, const double& bext,
           const int32_t& ntrans, int32_t& iret) {
  auto& is = interaction_scalars;
  iret = 0;
  // Squared least distance between nucleon centres, twice the core radius: rcore = 0.4 gives 0.64.
  const double dmin2 = (2.0 * rcore) * (2.0 * rcore);
  if (is.anucl(1) <= sp(1.1f)) {
    is.rmax(1) = 0.0;
  } else if (is.anucl(1) == 2.0) {
    is.rmax(1) = sp(2.1579999923706055f);
  }
  const double t0 = is.t0;
  // Beyond the two radii and bext, the reach includes the reduced wavelength of a projectile
  // nucleon, 1 / k, about 0.12 fm at t0 = 1 GeV.
  const double bmax = is.rmax(1) + is.rmax(2) + bext +
                      1.0 / (sp(inv_hbarc_rounded_single) *
                             std::sqrt((sp(two_nucleon_mass_rounded_gev_single) + t0) * t0));
  rxyz(bmax, x, y, z);
  if (is.anucl(1) <= 1.0) {
    if (!place_hadron_projectile(x, y, z, t0, mv)) {
      iret = 1;
      return;
    }
  } else if (is.anucl(1) <= sp(2.1f)) {
    if (!place_deuteron(x, y, z, t0, mv)) {
      iret = 1;
      return;
    }
  } else {
    if (ntrans != 0) {
      rotnuc(1, is.anucl(1));
    } else if (!build_nucleus(1, dmin2)) {
      kv_log("CASCAN DIAGNOSTIC: the projectile nucleus could not be built");
      iret = 1;
      return;
    }
  }
  if (is.anucl(2) > sp(1.1f)) {
    if (ntrans != 0) {
      rotnuc(2, is.anucl(2));
    } else if (!build_nucleus(2, dmin2)) {
      kv_log("CASCAN DIAGNOSTIC: the target nucleus could not be built");
      iret = 1;
      return;
    }
    return;
  }
  if (is.anucl(1) > 1.0 && is.anucl(1) <= sp(2.1f)) {
    // The two nucleons of a deuteron are no nucleus that a single target nucleon could meet.
    kv_log("CASCAN DIAGNOSTIC: a deuteron on a single nucleon is not followed by the cascade");
    iret = 1;
    return;
  }
  place_single_target(mv);
}

// Brings the motion of the two nuclei up to date before each search and rebuilds the frame table
// vframe from it. An naccep of -1 marks the start of an attempt, when nothing has moved yet and
// only the table is formed. The Coulomb step comes first, so that the recoil is added to the
// velocities it has corrected.
void dissip(const int32_t& naccep, const double& t0) {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  if (naccep != -1) {
    if (t0 < 5.0 && is.acas(1) > sp(1.1f)) cotran();
    if (naccep > 0) {
      for (int k = 1; k <= 2; ++k) {
        if (is.acas(k) < 0.5) continue;
        const double mass = nucleon_mass_rounded_gev_widened * is.acas(k);
        double p[3], v[3], out[3], t;
        for (int a = 0; a < 3; ++a) p[a] = is.pcas(a + 1, k);
        vnuc_of(k, v);
        boosted_energy(p, v, out, t, mass);
        for (int a = 0; a < 3; ++a) {
          pt.vnuc(a + 1, k) = out[a] / (mass + t);
          // The recoil is now part of the velocity; it is cleared so that the next event does not
          // apply it again.
          is.pcas(a + 1, k) = 0.0;
        }
      }
    }
  }
  double va[3], vb[3];
  vnuc_of(1, va);
  vnuc_of(2, vb);
  const double ga = lorentz(va), gb = lorentz(vb);
  double vm[3];
  // Weighting by the Lorentz factors gives the centre-of-mass velocity of one nucleon from each
  // nucleus, whatever the numbers of nucleons.
  for (int a = 0; a < 3; ++a) vm[a] = (ga * va[a] + gb * vb[a]) / (ga + gb);
  // Velocity of frame a in the rest frame of frame b.
  const auto rel = [](const double* a, const double* b, double* out) {
    const double gbb = 1.0 / std::sqrt(1.0 - dot3(b, b));
    const double e = dot3(a, b);
    // Relativistic velocity difference, not a plain subtraction: a = 0.8 and b = 0.6 on one axis
    // give bb = -0.733 and 0.2 / 0.52 = 0.385.
    const double bb = gbb * e / (gbb + 1.0) - 1.0;
    for (int i = 0; i < 3; ++i) out[i] = (a[i] / gbb + bb * b[i]) / (1.0 - e);
  };
  double w[3];
  for (int a = 0; a < 3; ++a) pt.vframe(a + 1) = vm[a];
  rel(va, vb, w);
  for (int a = 0; a < 3; ++a) pt.vframe(4 + a) = w[a];
  const double gm = lorentz(vm);
  pt.vframe(7) = gm;
  pt.vframe(8) = lorentz(w);
  rel(vm, va, w);
  for (int a = 0; a < 3; ++a) pt.vframe(9 + a) = w[a];
  rel(vm, vb, w);
  for (int a = 0; a < 3; ++a) pt.vframe(12 + a) = w[a];
  // Words 15 and 16 are the Lorentz factors of nuclei 1 and 2 as seen from the common frame vm.
  pt.vframe(15) = gm * ga * (1.0 - dot3(va, vm));
  pt.vframe(16) = gm * gb * (1.0 - dot3(vb, vm));
}

// Changes the nuclei's velocities by the Coulomb force over the last search step. Energy
// conservation between the old and new separations fixes the radial momentum in their
// centre-of-mass frame; the transverse part is untouched. A negative dtsrch means there is no step
// to account for.
void cotran() {
  auto& is = interaction_scalars;
  auto& pt = cascade_pair_tables;
  const double a1 = is.acas(1), a2 = is.acas(2);
  if (a1 + a2 == 0.0) return;
  const double mu = nucleon_mass_rounded_gev_widened * a1 * a2 / (a1 + a2);
  if (mu <= 0.0 || cascade_work.dtsrch < 0.0) return;
  double va[3], vb[3], dr[3], dr0[3];
  vnuc_of(1, va);
  vnuc_of(2, vb);
  for (int a = 0; a < 3; ++a) {
    dr[a] = pt.rnuc(a + 1, 1) - pt.rnuc(a + 1, 2);
    // Separation before the step, found by running the relative motion back.
    dr0[a] = dr[a] - (va[a] - vb[a]) * cascade_work.dtsrch;
  }
  const double ga = lorentz(va), gb = lorentz(vb);
  double vc[3], mvc[3], p1[3], ps[3], t;
  for (int a = 0; a < 3; ++a) {
    vc[a] = (a1 * ga * va[a] + a2 * gb * vb[a]) / (a1 * ga + a2 * gb);
    mvc[a] = -vc[a];
    p1[a] = nucleon_mass_rounded_gev_widened * a1 * ga * va[a];
  }
  const double m1 = nucleon_mass_rounded_gev_widened * a1,
               m2 = nucleon_mass_rounded_gev_widened * a2;
  boosted(p1, mvc, ps, m1);
  const double d = std::sqrt(dot3(dr, dr));
  if (d <= 0.0) return;
  const double pr = dot3(dr, ps) / d;
  const double v1 = potnu(d), v0 = potnu(std::sqrt(dot3(dr0, dr0)));
  // New radial momentum squared: pr = -3, mu = 1 and a potential rise of 2.5 give 9 - 5 = 4, hence
  // -2 with the old sign kept. If the rise exceeds the radial energy, h is negative and the radial
  // momentum is set to zero.
  const double h = pr * pr - 2.0 * mu * (v1 - v0);
  const double sgn = dot3(dr, ps) >= 0.0 ? 1.0 : -1.0;
  const double f = (sgn * std::sqrt(std::fmax(h, 0.0)) - pr) / d;
  for (int a = 0; a < 3; ++a) ps[a] += f * dr[a];
  double neg[3] = {-ps[0], -ps[1], -ps[2]}, q[3];
  boosted_energy(ps, vc, q, t, m1);
  for (int a = 0; a < 3; ++a) pt.vnuc(a + 1, 1) = q[a] / (m1 + t);
  boosted_energy(neg, vc, q, t, m2);
  for (int a = 0; a < 3; ++a) pt.vnuc(a + 1, 2) = q[a] / (m2 + t);
  // What the motion of the two nuclei gave to (or took from) their Coulomb field.
  vnuc_of(1, va);
  vnuc_of(2, vb);
  // ga and gb still belong to the old velocities, so this is old minus new energy: positive when
  // the nuclei were slowed. The sum runs over the attempt, and give_back_coulomb returns it to the
  // residues at the end.
  cascade_well.coulomb += (m1 * ga + m2 * gb) - (m1 * lorentz(va) + m2 * lorentz(vb));
}

// Coulomb energy of the two nuclei at distance r, as charged spheres whose radii are enlarged for
// the diffuse surface. It is zero once either nucleus has been used up. cotran uses only its
// difference between two distances.
double potnu(const double& r) {
  const auto& is = interaction_scalars;
  const double pic = sp(pi_7digits_single);
  // A nucleus's radius changes only when a nucleon leaves it, while the collision search asks
  // for the potential twice per search: each radius is kept with the values it was formed from.
  struct kept_radius {
    double acas = -1.0, r0n = 0.0, c = 0.0, rk = 0.0;
  };
  static kept_radius kept[2];
  double rk[2];
  for (int k = 1; k <= 2; ++k) {
    if (is.acas(k) <= sp(0.1f)) {
      rk[k - 1] = 0.0;
      continue;
    }
    kept_radius& e = kept[k - 1];
    if (e.acas != is.acas(k) || e.r0n != is.r0n(k) || e.c != is.c(k)) {
      const double r1 = is.r0n(k) * std::pow(is.acas(k), third);
      e = {is.acas(k), is.r0n(k), is.c(k),
           r1 * std::pow(1.0 + std::pow(pic * is.c(k) / r1, 2), third)};
    }
    rk[k - 1] = e.rk;
  }
  if ((is.acas(1) <= sp(0.1f) && is.acas(2) <= sp(0.1f))) return 0.0;
  const double rl = std::fmax(rk[0], rk[1]), rs = std::fmin(rk[0], rk[1]);
  if (rs <= 0.0) return 0.0;
  const double v0 = sp(coulomb_gev_fm_single) * is.zcas(1) * is.zcas(2) / (rl + rs);
  const double x = r / (rl + rs);
  const double q = rl / rs;
  // In this range the smaller sphere lies wholly inside the larger, r <= rl - rs. Radii 6 and 3
  // give q = 2 and a limit of 1/3, which is r = 3 out of 9.
  if (x <= (q - 1.0) / (q + 1.0)) {
    const double g = 1.0 + 1.0 / q;
    return v0 * g / 2.0 * (3.0 - sp(0.6f) / (q * q) - x * x * g * g);
  }
  if (x <= 1.0) {
    // Partial overlap. At x = 1 the correction vanishes with t, so the value joins the
    // point-charge form v0 / x without a step.
    const double o = (q + 2.0 + 1.0 / q) / 4.0;
    const double t = 1.0 - x;
    return (v0 / x) * (1.0 - 3.0 * o * o * std::pow(t, 4) *
                                 (1.0 - sp(0.13333334028720856f) * o * t * (5.0 + x)));
  }
  return v0 / x;
}

double fermi_shape(const int32_t& k, const double& r) {
  const auto& is = interaction_scalars;
  // The collision search asks for the shape at the places of its partners, which stay put for
  // a whole attempt: the last value at each place is kept, with the nucleus's parameters.
  constexpr int places = 64;
  struct kept_shape {
    double r = -1.0, shape = 0.0;  // no distance is negative
  };
  struct kept_nucleus {
    double anucl = -1.0, rnucl = 0.0, c = 0.0;
    std::array<kept_shape, places> at;
  };
  static kept_nucleus kept[2];
  kept_nucleus& e = kept[k == 1 ? 0 : 1];
  if (!(e.anucl == is.anucl(k) && e.rnucl == is.rnucl(k) && e.c == is.c(k))) {
    e.anucl = is.anucl(k);
    e.rnucl = is.rnucl(k);
    e.c = is.c(k);
    // Stored shapes depend on these parameters, so a changed nucleus must drop them all.
    e.at.fill(kept_shape{});
  }
  std::uint64_t bits;
  std::memcpy(&bits, &r, sizeof bits);
  // The top six bits of the product pick one of the 64 places. Two distances may share a place;
  // the later one overwrites it, and the comparison with the full r below keeps a wrong shape from
  // being returned.
  kept_shape& place = e.at[(bits * 0x9E3779B97F4A7C15ull) >> 58];
  if (place.r == r) return place.shape;
  const double shape = is.anucl(k) <= 10.0 ? std::exp(-two_thirds * std::pow(r / is.rnucl(k), 2))
                                           : std::pow(density_shape(k, r), two_thirds);
  place = {r, shape};
  return shape;
}

// Factor by which the Fermi energy falls as nucleons leave: 8 left out of 27 give (8/27)^(2/3) =
// 4/9.
double fermi_dilution(const int32_t& k) {
  const auto& is = interaction_scalars;
  // The ratio changes only when a nucleon leaves the nucleus, while every collision partner of
  // the search asks for it: each power is kept with the ratio it was formed from.
  struct kept_power {
    double ratio = -1.0, power = 0.0;
  };
  static kept_power kept[2];
  kept_power& e = kept[k == 1 ? 0 : 1];
  const double ratio = is.acas(k) / is.anucl(k);
  if (!(e.ratio == ratio)) e = {ratio, std::pow(ratio, two_thirds)};
  return e.power;
}

// Local Fermi energy at a point given relative to the centre of nucleus k. It is zero for nuclei
// below A = 2.1 and beyond 1.5 rmax, and scales with the density and the share of nucleons still
// present.
double tfermi(const double& x, const double& y, const double& z, const int32_t& k) {
  const auto& is = interaction_scalars;
  const int kk = k == 1 ? 1 : 2;
  if (is.anucl(kk) < sp(2.1f)) return 0.0;
  const double r = std::sqrt(x * x + y * y + z * z);
  if (r / is.rmax(kk) > sp(1.5f)) return 0.0;
  const double dil = is.acas(kk) / is.anucl(kk);
  if (is.anucl(kk) <= 10.0) {
    return is.tfermi0(kk) * std::exp(-two_thirds * std::pow(r / is.rnucl(kk), 2)) *
           std::pow(dil, two_thirds);
  }
  return is.tfermi0(kk) * std::pow(density_shape(kk, r) * dil, two_thirds);
}

// Identity map of the scaled radius. poten takes both its cut-off and its distance from the
// result, so a change here would move both.
double rpoten(const double& x) { return x; }

// Depth of the well felt by a particle at r, measured from the centre of nucleus k. Entries with
// word 3 or word 5 set feel none, those with word 4 zero feel the constant vpi at any distance,
// and the rest feel the local Fermi energy plus eps, out to 1.5 rmax.
double poten(const double* r, const int32_t* ime, const int32_t& k) {
  const auto& is = interaction_scalars;
  if (ime[4] != 0 || ime[2] != 0) return 0.0;
  if (ime[3] == 0) return is.vpi;
  const int kk = k == 1 ? 1 : 2;
  const double x = rpoten(std::sqrt(dot3(r, r)) / is.rmax(kk));
  if (x >= sp(1.5f)) return 0.0;
  const double rr = x * is.rmax(kk);
  return is.tfermi0(kk) * fermi_shape(kk, rr) * fermi_dilution(kk) + is.eps(kk);
}

void rpts(const double& x, const double& y, const double& z, double& xr, double& yr, double& zr,
          const int32_t& k) {
  const int kk = k == 2 ? 2 : 1;
  double v[3], d[3];
  vnuc_of(kk, v);
  d[0] = x - cascade_pair_tables.rnuc(1, kk);
  d[1] = y - cascade_pair_tables.rnuc(2, kk);
  d[2] = z - cascade_pair_tables.rnuc(3, kk);
  const double g = lorentz(v);
  const double f = dot3(v, d) * g * g / (g + 1.0);
  xr = d[0] + v[0] * f;
  yr = d[1] + v[1] * f;
  zr = d[2] + v[2] * f;
}

// Adds one momentum transfer to the recoil sums of nucleus k. dissip turns the momentum sum into
// velocity and clears it after an event with accepted products; the angular momentum sum is not
// cleared there and builds up over the whole attempt.
void recul(const int32_t& k, const double& px, const double& py, const double& pz, const double& x,
           const double& y, const double& z) {
  auto& is = interaction_scalars;
  const int kk = k <= 1 ? 1 : 2;
  is.pcas(1, kk) += px;
  is.pcas(2, kk) += py;
  is.pcas(3, kk) += pz;
  is.lcas(1, kk) += py * z - pz * y;
  is.lcas(2, kk) += pz * x - px * z;
  is.lcas(3, kk) += px * y - py * x;
}

}  // namespace kv
