// Uncalled procedures of the cascade: pair names, residue force, Coulomb deflection,
// strangeness exchange and the direct two-body decay of a Delta.
#include "reaction/uncalled_cascade.hpp"

#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/kinematics.hpp"
#include "run/random.hpp"

namespace kv {

void namij(const int32_t& i, const int32_t& j, hadron_name& n1, hadron_name& n2) {
  int32_t index = 0;
  panuid_by_code(idpme_block.idpme(i), index, n1);
  panuid_by_code(idpme_block.idpme(j), index, n2);
}

// The force is minus the slope of potnu over the span from r1 to r2, so swapping the two radii
// gives the same result. Equal radii return 0, which avoids 0/0.
double forcen(const double& r1, const double& r2) {
  if (r1 == r2) return 0.0;
  return -(potnu(r2) - potnu(r1)) / (r2 - r1);
}

// The projectile is moved along a Rutherford hyperbola to its point of closest approach. The work
// is done in the centre-of-momentum frame, with the target at rest in the laboratory, and the
// direction is then boosted back.
void coldev(double& x, double& y, double& z, const double& t, const double& a1, const double& a2,
            const double& z1, const double& z2, double* u, double* w, int32_t& flag) {
  double e, p, k, ar;
  const double mn = nucleon_mass_rounded_gev_widened;
  if (a1 <= 0.5) {
    p = std::sqrt((t + sp(0.28f)) * t);
    e = t + pion_mass_rounded_gev_widened;
    // ar is the projectile mass in nucleon masses; it is needed only for the reduced mass in a
    // below.
    ar = sp(0.148936f);
  } else {
    e = (t + mn) * a1;
    p = a1 * std::sqrt((t + sp(two_nucleon_mass_rounded_gev_single)) * t);
    ar = a1;
  }
  const double v = p / (mn * a2 + e);
  const double g = 1.0 / std::sqrt(1.0 - v * v);
  const double ecm = g * (e - v * p);
  const double m = a1 <= 0.5 ? pion_mass_rounded_gev_widened : mn * a1;
  k = std::sqrt(std::fmax(
      0.0, a1 <= 0.5 ? ecm * ecm - sp(pion_mass_rounded_gev_squared_single) : ecm * ecm - m * m));
  // The flag is set before the early returns, so both of them leave x, y, z, u and w untouched.
  flag = 1;
  if (k <= 0.0) return;
  // a is the Coulomb length of the hyperbola, and d = a + sqrt(a*a + b*b) is its closest approach.
  // With a = 3 and b = 4, d is 8. A negative charge product makes a negative and d smaller than b.
  const double a = (ar * a2 / (ar + a2)) * mn * z1 * z2 * sp(coulomb_gev_fm_single) / (k * k);
  const double b = std::sqrt(x * x + y * y);
  const double d = a + std::sqrt(a * a + b * b);
  const double h = std::sqrt(z * z + b * b);
  // A start point already inside the closest approach cannot be moved there, so nothing is
  // changed.
  if (d > h) return;
  const double cf = b > 0.0 ? x / b : 1.0, sf = b > 0.0 ? y / b : 0.0;
  x = d * cf;
  y = d * sf;
  // The new point keeps the old distance h from the centre and is put on the negative z side.
  z = -std::sqrt(h * h - d * d);
  // The transverse momentum the Coulomb field has given, outward along the azimuth.
  const double pt = a * k / std::sqrt(a * a + b * b);
  // For a = 3 and b = 4, pt is 0.6 k and pl is 0.8 k. The boost changes only pl, so u and w share
  // the same pt but are normalised separately.
  const double pl = std::sqrt(std::fmax(0.0, k * k - pt * pt));
  const double plab = g * (pl + v * ecm);
  const double nw = std::sqrt(pt * pt + pl * pl), nu = std::sqrt(pt * pt + plab * plab);
  w[0] = pt * cf / nw;
  w[1] = pt * sf / nw;
  w[2] = pl / nw;
  u[0] = pt * cf / nu;
  u[1] = pt * sf / nu;
  u[2] = plab / nu;
  flag = 0;
}

void strex(const int32_t& s1, const int32_t& q1, const int32_t& q2, double& m1, double& m2,
           int32_t& s1out, int32_t& s2out, int32_t& q1out, int32_t& q2out) {
  const int32_t q = q1 + q2;
  constexpr double kaon = sp(0.492f), nucleon = nucleon_mass_rounded_gev_widened;
  // A kaon of strangeness zero or more can only exchange charge: q1 = 1 on q2 = 0 gives 0 and 1.
  if (s1 >= 0) {
    m1 = kaon;
    m2 = nucleon;
    s1out = s1;
    s2out = 0;
    q1out = 1 - q1;
    q2out = q - q1out;
    return;
  }
  // Pion-hyperon final states that keep the charge, and the kaon charge exchange last.
  struct state {
    int32_t qpi;
    double my;  // GeV, hyperon mass
  };
  const double lambda = sp(1.116f), sigma = sp(1.189f);
  state states[5];
  int ns = 0;
  // The Lambda is neutral, so its pion carries the whole charge q. In each state the hyperon gets
  // q minus the pion charge.
  states[ns++] = {q, lambda};
  states[ns++] = {q, sigma};
  if (q == 0) {
    states[ns++] = {-1, sigma};
    states[ns++] = {1, sigma};
  } else {
    states[ns++] = {0, sigma};
  }
  // The factor is one more than ns (5 against 4 states, or 4 against 3), so the last value of pick
  // falls through to the kaon charge exchange.
  const int32_t pick = idintg(static_cast<double>(q == 0 ? 5 : 4) * rndmd());
  if (pick < ns) {
    const state& s = states[pick];
    m1 = pion_mass_rounded_gev_widened;
    m2 = s.my;
    s1out = 0;
    s2out = -1;
    q1out = s.qpi;
    q2out = q - s.qpi;
    return;
  }
  m1 = kaon;
  m2 = nucleon;
  s1out = s1;
  s2out = 0;
  q1out = -1 - q1;
  q2out = q - q1out;
}

void decdvm(const int32_t& i, const int32_t& n) {
  auto& pme = memorx.pme;
  auto& ime = memorx.ime;
  const double mn = nucleon_mass_rounded_gev_widened, mpi = pion_mass_rounded_gev_widened;
  const double md = pme(9, i);
  const double ed = pme(8, i) + md;
  const double pd[3] = {pme(4, i), pme(5, i), pme(6, i)};
  // Nucleon energy in the Delta's rest frame from two-body kinematics. At md = mn + mpi it equals
  // mn and the momentum q is zero; the clamp below keeps lighter masses from giving the root of a
  // negative number.
  const double e = (md * md + mn * mn - sp(pion_mass_rounded_gev_squared_single)) * 0.5 / md;
  const double q = std::sqrt(std::fmax(0.0, e * e - mn * mn));
  const double ct = 1.0 - 2.0 * rndmd();
  const double phi = twopi * rndmd();
  const double st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
  const double pn[3] = {q * st * std::cos(phi), q * st * std::sin(phi), q * ct};
  const double v[3] = {pd[0] / ed, pd[1] / ed, pd[2] / ed};  // the Delta's velocity
  double out[3], cth, sth, cph, sph, tn;
  kinema(pn, v, out, cth, sth, cph, sph, tn, mn);
  const int32_t qd = ime(1, i);
  // Charges 0 and 1 have two channels, with the neutral pion taking two thirds. The number is
  // drawn for the other charges too, though they have one channel.
  const double cbr = qd == 0 || qd == 1 ? sp(0.6666667f) : 1.0;
  const bool first = rndmd() <= cbr;
  int32_t qn = 0, qpi = 0;
  switch (qd) {
    case -1:
      qn = 0, qpi = -1;
      break;
    case 0:
      first ? (qn = 0, qpi = 0) : (qn = 1, qpi = -1);
      break;
    case 1:
      first ? (qn = 1, qpi = 0) : (qn = 0, qpi = 1);
      break;
    default:
      qn = 1, qpi = 1;
      break;
  }
  const int32_t en = n + 1, ep = n + 2;
  // Both products start at the Delta's position. This clearing must come before the charges and
  // the nucleon's ime(4) are stored below.
  for (int32_t k : {en, ep}) {
    for (int w = 1; w <= 3; ++w) pme(w, k) = pme(w, i);
    pme(7, k) = 0.0;
    for (int w = 2; w <= 5; ++w) ime(w, k) = 0;
    idpme_block.idpme(k) = 0;
  }
  for (int a = 0; a < 3; ++a) {
    pme(4 + a, en) = out[a];
    pme(4 + a, ep) = pd[a] - out[a];
  }
  const double enuc = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + mn * mn);
  pme(8, en) = enuc - mn;
  pme(9, en) = mn;
  // The pion takes what the nucleon leaves of the Delta's momentum and total energy, so both sums
  // are conserved.
  pme(8, ep) = ed - enuc - mpi;
  pme(9, ep) = mpi;
  ime(1, en) = qn;
  ime(4, en) = 1;
  ime(1, ep) = qpi;
}

}  // namespace kv
