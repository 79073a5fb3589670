#include "hadron/decays.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/formatted_write.hpp"
#include "recio/units.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Decay modes of the light hadrons and the tau: parent, cumulative ratio, daughters (gamma 10,
// e- 12, mu- 14, nu_tau 15). Ratios are single-precision values widened. Of the heavy-flavour
// hadrons only the radiative decay of the B*+ (151) is known completely; the others, whose
// mode lists cannot be closed to a cumulative ratio of 1, stay undecayed.
struct decay_source_row {
  int32_t parent;
  float cbr;
  int32_t daughters[5];
};
constexpr decay_source_row decay_source[] = {{110, 0.9885f, {10, 10}},
                                             {110, 1.f, {10, 12, -12}},
                                             {220, 0.38f, {10, 10}},
                                             {220, 0.71f, {110, 110, 110}},
                                             {220, 0.946f, {120, -120, 110}},
                                             {220, 0.995f, {120, -120, 10}},
                                             {220, 1.f, {10, 12, -12}},
                                             {330, 0.441f, {220, 120, -120}},
                                             {330, 0.661f, {220, 110, 110}},
                                             {330, 0.959f, {111, 10}},
                                             {330, 0.98f, {221, 10}},
                                             {330, 1.f, {10, 10}},
                                             {121, 1.f, {120, 110}},
                                             {111, 0.99989f, {120, -120}},
                                             {111, 0.99993f, {12, -12}},
                                             {111, 1.f, {14, -14}},
                                             {221, 0.899f, {120, -120, 110}},
                                             {221, 0.912f, {120, -120}},
                                             {221, 0.99992f, {110, 10}},
                                             {221, 1.f, {12, -12}},
                                             {331, 0.486f, {130, -130}},
                                             {331, 0.837f, {20, -20}},
                                             {331, 0.984f, {120, -120, 110}},
                                             {331, 0.99944f, {220, 10}},
                                             {331, 0.99975f, {12, -12}},
                                             {331, 1.f, {14, -14}},
                                             {230, 0.5f, {20}},
                                             {230, 1.f, {-20}},
                                             {131, 0.6667f, {230, 120}},
                                             {131, 1.f, {130, 110}},
                                             {231, 0.6667f, {130, -120}},
                                             {231, 1.f, {230, 110}},
                                             {1230, 1.f, {2130, 10}},
                                             {1111, 1.f, {1120, 120}},
                                             {1121, 0.6667f, {1120, 110}},
                                             {1121, 1.f, {1220, 120}},
                                             {1221, 0.6667f, {1220, 110}},
                                             {1221, 1.f, {1120, -120}},
                                             {2221, 1.f, {1220, -120}},
                                             {1131, 0.88f, {2130, 120}},
                                             {1131, 0.94f, {1130, 110}},
                                             {1131, 1.f, {1230, 120}},
                                             {1231, 0.88f, {2130, 110}},
                                             {1231, 0.94f, {1130, -120}},
                                             {1231, 1.f, {2230, 120}},
                                             {2231, 0.88f, {2130, -120}},
                                             {2231, 0.94f, {1230, -120}},
                                             {2231, 1.f, {2230, 110}},
                                             {1331, 0.6667f, {2330, 120}},
                                             {1331, 1.f, {1330, 110}},
                                             {2331, 0.6667f, {1330, -120}},
                                             {2331, 1.f, {2330, 110}},
                                             {16, 0.18f, {12, -11, 15}},
                                             {16, 0.36f, {14, -13, 15}},
                                             {16, 0.451f, {-120, 15}},
                                             {16, 0.66f, {-121, 15}},
                                             {16, 0.78f, {110, 110, -120, 15}},
                                             {16, 0.836f, {120, -120, -120, 15}},
                                             {16, 1.f, {120, 110, -120, -120, 15}},
                                             {151, 1.f, {150, 10}},
                                             {0, 0.f, {}}};

constexpr double boson_mass = 0.0;   // GeV, W mass word of the lepton matrix element (0 here)
constexpr double boson_width = 0.0;  // GeV, its width word

bool is_parton(int32_t code) {
  const int32_t a = std::abs(code);
  return a <= 9 || (a >= 100 && a % 100 == 0);
}

bool self_conjugate(int32_t code) {
  if (code == 9 || code == 10 || code == 20 || code == 29 || code == 30 || code == 40) return true;
  const int32_t a = std::abs(code);
  const int32_t j = (a / 100) % 10, k = (a / 10) % 10;
  return a < 1000 && j != 0 && j == k;
}

// Boost of (p, E) with the four-velocity (eta, g): p' = p + eta (E + e/(g + 1)), E' = g E + e.
void boost4(const double eta[3], double g, double* p4) {
  const double e = eta[0] * p4[0] + eta[1] * p4[1] + eta[2] * p4[2];
  const double f = p4[3] + e / (g + 1.0);
  for (int i = 0; i < 3; ++i) p4[i] += eta[i] * f;
  p4[3] = g * p4[3] + e;
}

void boost_rows(int32_t n1, int32_t n2, const double eta[3], double g) {
  auto& pp = pptcl_block.pptcl;
  for (int32_t r = n1; r <= n2; ++r) {
    double p4[4] = {pp(1, r), pp(2, r), pp(3, r), pp(4, r)};
    boost4(eta, g, p4);
    for (int i = 0; i < 4; ++i) pp(i + 1, r) = p4[i];
  }
}

void print_line(const std::string& text) { unit_print(qgsm_settings.prunit, text); }

// Sum of the daughter masses of mode k.
double mode_mass(int32_t k) {
  double sum = 0.0;
  for (int j = 1; j <= 5; ++j)
    if (decay_table.mode(j, k) != 0) sum += amassf(decay_table.mode(j, k));
  return sum;
}

// Two-body step in the rest frame of a system: daughter gets +p, the rest -p.
void isotropic(double p, double* dir) {
  const double ct = 2.0 * rndmd() - 1.0;
  const double phi = twopi * rndmd();
  const double st = std::sqrt(std::fabs(1.0 - ct * ct));
  dir[0] = p * st * std::cos(phi);
  dir[1] = p * st * std::sin(phi);
  dir[2] = p * ct;
}

constexpr int32_t max_jet_redraws = 1000;  // mode draws of one parent through the jet step

// Changes the code of one kept row to move the charge excess dq one unit toward 0; true when
// the row's code was changed.
bool repair_charge(int32_t r, double dq) {
  auto& pl = pptcl_block;
  const int32_t code = pl.ident(r);
  const int32_t a = std::abs(code);
  if (a > 1000) return false;
  const int32_t j = (a / 100) % 10, k = (a / 10) % 10, spin = a % 10;
  const int32_t sign = code < 0 ? -1 : 1;
  int32_t changed = 0;
  if (j == 1 && k >= 3 && code * dq > 0)
    changed = sign * (200 + 10 * k + spin);
  else if (j == 2 && k >= 3 && code * dq < 0)
    changed = sign * (100 + 10 * k + spin);
  else if (j == 1 && k == 2 && code * dq > 0)
    changed = 110 + spin;
  else if (j == 1 && k == 1)
    changed = (dq > 0 ? -1 : 1) * (120 + spin);
  if (changed == 0) return false;
  auto& pp = pl.pptcl;
  pl.ident(r) = changed;
  pp(5, r) = amassf(changed);
  pp(4, r) = std::sqrt(pp(1, r) * pp(1, r) + pp(2, r) * pp(2, r) + pp(3, r) * pp(3, r) +
                       pp(5, r) * pp(5, r));
  return true;
}

// The partons of a mode (rows old + 1 to nptcl) have no fragmentation here: they are dropped, the
// hadrons kept are given the parent's charge and brought to its mass and momentum. False when
// the mode cannot be used and another must be drawn.
bool jet_step(int32_t ip, int32_t old) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  const double mass = pp(5, ip);
  const double rest[3] = {-pp(1, ip) / mass, -pp(2, ip) / mass, -pp(3, ip) / mass};
  boost_rows(old + 1, pl.nptcl, rest, pp(4, ip) / mass);
  int32_t kept = old;
  for (int32_t r = old + 1; r <= pl.nptcl; ++r) {
    if (is_parton(pl.ident(r))) continue;
    ++kept;
    pl.ident(kept) = pl.ident(r);
    for (int i = 1; i <= 5; ++i) pp(i, kept) = pp(i, r);
  }
  pl.nptcl = kept;
  if (kept - old < 2) return false;
  double dq = -charge(pl.ident(ip));
  for (int32_t r = old + 1; r <= kept; ++r) dq += charge(pl.ident(r));
  for (int32_t r = old + 1; r <= kept && dq != 0.0; ++r)
    if (repair_charge(r, dq)) dq += dq > 0 ? -1.0 : 1.0;
  if (dq != 0.0) return false;
  farray<double, 5> target;
  target(1) = target(2) = target(3) = 0.0;
  target(4) = target(5) = mass;
  int32_t iok = 1;
  rescal(old + 1, kept, target, iok);
  if (iok == 1) return false;
  const double along[3] = {pp(1, ip) / mass, pp(2, ip) / mass, pp(3, ip) / mass};
  boost_rows(old + 1, kept, along, pp(4, ip) / mass);
  return true;
}

// true for the pi0, eta and K0 when their decays are switched off.
bool decay_switched_off(int32_t code) {
  const auto& st = qgsm_settings;
  return (st.nopi0 != 0 && code == hcode::pi0) || (st.noeta != 0 && code == hcode::eta) ||
         (st.noka0 != 0 && std::abs(code) == hcode::k0);
}

// Only modes whose daughters fit into the parent's mass are drawn, in proportion to their
// branching ratios; when all fit this is the plain cumulative draw. Returns the summed ratio
// of the modes that fit; when none fits it reports the lightest mode and returns 0.
double fitting_weight(int32_t first, int32_t last_mode, double mparent) {
  double fit_weight = 0.0, lightest = 0.0;
  for (int32_t k = first; k <= last_mode; ++k) {
    const double m = mode_mass(k);
    if (k == first || m < lightest) lightest = m;
    if (m <= mparent)
      fit_weight += decay_table.cbr(k) - (k == first ? 0.0 : decay_table.cbr(k - 1));
  }
  if (fit_weight <= 0.0) {
    const std::string line =
        recio::format("(1X,'ERROR IN DECAY:  SUMM > MD ',2(F7.3,1X))", lightest, mparent);
    print_line(line);
    unit_print(17, line);
  }
  return fit_weight;
}

// One draw of a mode among those that fit.
int32_t draw_mode(int32_t first, int32_t last_mode, double mparent, double fit_weight) {
  const double r = rndmd() * fit_weight;
  double running = 0.0;
  for (int32_t m = first; m <= last_mode; ++m) {
    if (mode_mass(m) > mparent) continue;
    running += decay_table.cbr(m) - (m == first ? 0.0 : decay_table.cbr(m - 1));
    if (r <= running) return m;
  }
  return last_mode;
}

// Writes the n daughters of mode k after row old, with their masses md[1..n] and their sum;
// false when the list is full.
bool place_daughters(int32_t k, int32_t old, int32_t& n, double (&md)[6], double& msum) {
  auto& pl = pptcl_block;
  for (int j = 1; j <= 5; ++j) {
    const int32_t d = decay_table.mode(j, k);
    if (d == 0) continue;
    if (old + n + 1 > max_products) {
      print_line(recio::format("(//5X,25HERROR IN DECAY...NPTCL > ,I5)", pl.nptcl));
      return false;
    }
    ++n;
    pl.ident(old + n) = d;
    md[n] = amassf(d);
    pl.pptcl(5, old + n) = md[n];
    msum += md[n];
  }
  return true;
}

// The mass of the lepton pair of a Dalitz decay, drawn from the Kroll-Wada distribution.
double dalitz_pair_mass(double mass) {
  for (;;) {
    const double m = two_electron_mass_gev * std::pow(mass / two_electron_mass_gev, rndmd());
    const double x = two_electron_mass_gev / m;
    const double y = 1.0 - m * m / (mass * mass);
    if (rndmd() <= y * y * y * std::sqrt(1.0 - x * x) * (1.0 + x * x / 2.0)) return m;
  }
}

// Masses of the intermediate systems of an n-body phase-space decay (msys[1] the parent,
// msys[n] the last daughter), drawn until the weight of the two-body momenta accepts them.
void phase_space_masses(int32_t n, double mass, const double (&md)[6], double msum,
                        double (&msys)[6]) {
  constexpr double fac[6] = {0, 1, 1, 2, 5, 15};
  double wmax = 1.0 / fac[n];
  double before = 0.0, upto = 0.0;
  for (int j = 1; j <= n - 1; ++j) {
    upto += md[j];
    wmax *= dblpcm(mass - before, msum - upto, md[j]);
    before += md[j];
  }
  for (;;) {
    double rr[6] = {};
    rr[1] = 1.0;
    rr[n] = 0.0;
    for (int j = 2; j <= n - 1; ++j) rr[j] = rndmd();
    for (int a = 2; a <= n - 1; ++a)  // decreasing order
      for (int b = a + 1; b <= n - 1; ++b)
        if (rr[b] > rr[a]) std::swap(rr[a], rr[b]);
    for (int j = 1; j <= n; ++j) {
      double tail = 0.0;
      for (int i = j; i <= n; ++i) tail += md[i];
      msys[j] = tail + (mass - msum) * rr[j];
    }
    double wt = 1.0;
    for (int j = 2; j <= n; ++j) wt *= dblpcm(msys[j - 1], msys[j], md[j - 1]);
    if (rndmd() * wmax <= wt) return;
  }
}

// Two-body steps: system j emits daughter j; the rest is system j + 1, last daughter n. The
// daughters are then boosted back, system by system, into the frame of the parent's four-
// momentum p4.
void chain_of_two_body_steps(int32_t old, int32_t n, const double (&msys)[6], const double (&md)[6],
                             const double (&p4)[4], double mass) {
  auto& pp = pptcl_block.pptcl;
  double sys[6][3] = {};  // momentum of system j in the rest frame of system j - 1
  for (int j = 1; j <= n - 1; ++j) {
    const double p = dblpcm(msys[j], msys[j + 1], md[j]);
    double dir[3];
    isotropic(p, dir);
    const int32_t r = old + j;
    for (int i = 0; i < 3; ++i) pp(i + 1, r) = dir[i];
    pp(4, r) = std::sqrt(md[j] * md[j] + p * p);
    for (int i = 0; i < 3; ++i) sys[j + 1][i] = -dir[i];
  }
  {
    const int32_t r = old + n;
    const double* q = sys[n];
    for (int i = 0; i < 3; ++i) pp(i + 1, r) = q[i];
    pp(4, r) = std::sqrt(md[n] * md[n] + q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  }
  for (int j = n - 1; j >= 1; --j) {
    double eta[3], g;
    if (j == 1) {
      for (int i = 0; i < 3; ++i) eta[i] = p4[i] / mass;
      g = p4[3] / mass;
    } else {
      const double* q = sys[j];
      const double e = std::sqrt(msys[j] * msys[j] + q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
      for (int i = 0; i < 3; ++i) eta[i] = q[i] / msys[j];
      g = e / msys[j];
    }
    boost_rows(old + j, old + n, eta, g);
  }
}

// The matrix element of a three-body decay (rows old + 1..3): the omega and phi weight, or the
// lepton weight of a weak decay; true when the configuration is accepted (always for other
// three-body modes).
bool three_body_accepted(int32_t ip, int32_t code, int32_t old, const double (&md)[6],
                         double mass) {
  const auto& pl = pptcl_block;
  const int32_t i1 = old + 1, i2 = old + 2, i3 = old + 3;
  double wt, bound;
  if (code == hcode::omega || code == hcode::phi) {
    const double d12 = dot(i1, i2), d13 = dot(i1, i3), d23 = dot(i2, i3);
    const double m1 = md[1], m2 = md[2], m3 = md[3];
    wt = (m1 * m2 * m3) * (m1 * m2 * m3) - (m1 * d23) * (m1 * d23) - (m2 * d13) * (m2 * d13) -
         (m3 * d12) * (m3 * d12) + 2.0 * d12 * d23 * d13;
    bound = std::pow(mass, 6) / 108.0;
  } else if (std::abs(pl.ident(i1)) < 20 && pl.ident(i1) != hcode::gamma) {
    const double s12 = md[1] * md[1] + md[2] * md[2] + 2.0 * dot(i1, i2);
    const double mw2 = boson_mass * boson_mass, mwg = boson_mass * boson_width;
    const double m2 = mass * mass;
    wt = dot(ip, i2) * dot(i1, i3) * ((m2 - mw2) * (m2 - mw2) + mwg * mwg) /
         ((s12 - mw2) * (s12 - mw2) + mwg * mwg);
    bound = m2 * m2 / 16.0;
  } else {
    return true;
  }
  return rndmd() * bound <= wt;
}

// The n > 1 daughters of mode k of row ip (of the given mass): system masses, two-body steps in the
// rest frame, boosts to the parent's frame, redrawn until a three-body matrix element accepts them.
void decay_at_rest_and_boost(int32_t ip, int32_t code, int32_t k, int32_t old, int32_t n,
                             double mass, const double (&md)[6], double msum,
                             const double (&p4)[4]) {
  double msys[6] = {};  // masses of the intermediate systems, msys[1] = parent
  for (;;) {
    msys[1] = mass;
    msys[n] = md[n];
    if (n == 2) {
      msys[2] = md[2];
    } else if ((code == hcode::pi0 || code == hcode::eta) &&
               std::abs(decay_table.mode(2, k)) == hcode::electron) {
      msys[2] = dalitz_pair_mass(mass);
    } else {
      phase_space_masses(n, mass, md, msum, msys);
    }
    chain_of_two_body_steps(old, n, msys, md, p4, mass);
    if (n != 3) return;
    if (three_body_accepted(ip, code, old, md, mass)) return;
  }
}

// The daughters (rows old + 1 to nptcl) take the parent's origin, leading weight, side and
// formation point; the parent records their range.
void hand_on_parent_words(int32_t ip, int32_t old) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  pl.idcay(ip) = 10000 * (old + 1) + pl.nptcl;
  for (int32_t r = old + 1; r <= pl.nptcl; ++r) {
    pl.idcay(r) = 0;
    pl.iorig(r) = ip;
    plider_block.plider(r) = plider_block.plider(ip);
    iordp_block.iordp(r) = iordp_block.iordp(ip);
    for (int i = 6; i <= 9; ++i) pp(i, r) = pp(i, ip);
  }
}

}  // namespace

void setcon() {
  qgsm_constants.cpi = pi;
  qgsm_constants.csqrt2 = sqrt2;
  qgsm_constants.calfa = fine_structure_qgsm;
  qgsm_constants.cgfermi = static_cast<double>(fermi_constant_gev2_single);
  qgsm_constants.cgev2mb = mb_per_inverse_gev2;
}

void setdky(const int32_t& lprint) {
  if (lprint != 0)
    print_line(recio::format(
        "(1H1,30(1H*)/2H *,28X,1H*/2H *,5X,17HCOLLI DECAY TABLE,5X,1H*/2H *,28X,1H*/1X,"
        "30(1H*)//6X,4HPART,18X,10HDECAY MODE,19X,6HCUM BR,15X,5HIDENT,17X,11HDECAY IDENT/)"));
  decay_table.look.fill(0);
  if (qgsm_settings.nodcay != 0) return;
  int32_t previous = 0;
  for (int32_t i = 1;; ++i) {
    if (i > max_decay_modes) {
      print_line(recio::format("(//44H ***** ERROR IN SETDKY ... LOOP.GT.600 *****)"));
      return;
    }
    const decay_source_row& row = decay_source[i - 1];
    if (row.parent == 0) break;
    if (row.parent != previous) {
      int32_t f1, f2, f3, js, index;
      flavor(row.parent, f1, f2, f3, js, index);
      decay_table.look(index) = i;
      previous = row.parent;
    }
    decay_table.cbr(i) = static_cast<double>(row.cbr);
    for (int j = 1; j <= 5; ++j) decay_table.mode(j, i) = row.daughters[j - 1];
    if (lprint != 0) {
      // Labels of the parent and of the five daughter places (blank where a place is empty).
      std::string names[6];
      for (int j = 0; j < 6; ++j) {
        const int32_t c = j == 0 ? row.parent : row.daughters[j - 1];
        char lab[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        if (c != 0) label(lab, c);
        names[j].assign(lab, 5);
      }
      print_line(recio::format("(6X,A5,6X,5(A5,2X),3X,F8.5,15X,I5,4X,5(I5,2X))", names[0], names[1],
                               names[2], names[3], names[4], names[5], decay_table.cbr(i),
                               row.parent, row.daughters[0], row.daughters[1], row.daughters[2],
                               row.daughters[3], row.daughters[4]));
    }
  }
  if (lprint == 0) return;
  for (;;) {
    std::string record;
    if (!recio::read_line(qgsm_settings.inunit, record).ok()) break;
    if (record.compare(0, 4, " END") == 0) break;
    print_line(" " + record.substr(0, 80));
  }
}

double dot(const int32_t& i, const int32_t& j) {
  const auto& pp = pptcl_block.pptcl;
  return pp(4, i) * pp(4, j) - pp(1, i) * pp(1, j) - pp(2, i) * pp(2, j) - pp(3, i) * pp(3, j);
}

double dblpcm(const double& a, const double& b, const double& c) {
  const double x = a * a - b * b - c * c;
  const double q = x * x - 4.0 * b * b * c * c;
  return q > 0.0 ? std::sqrt(q) / (2.0 * a) : 0.0;
}

void decay(const int32_t& ip, int32_t& idabs) {
  auto& pl = pptcl_block;
  auto& pp = pl.pptcl;
  const int32_t code = pl.ident(ip);
  int32_t f1, f2, f3, js, index;
  flavor(code, f1, f2, f3, js, index);
  idabs = -1;
  if (decay_switched_off(code)) return;
  if (index < 1 || index > decay_table_positions) return;
  const int32_t first = decay_table.look(index);
  if (first < 1) return;
  int32_t last_mode = first;
  while (decay_table.cbr(last_mode) < 1.0 && last_mode < max_decay_modes) ++last_mode;

  const double mparent = pp(5, ip);
  const double fit_weight = fitting_weight(first, last_mode, mparent);
  if (fit_weight <= 0.0) return;
  const int32_t old = pl.nptcl;
  for (int32_t draw = 1;; ++draw) {
    const int32_t k = draw_mode(first, last_mode, mparent, fit_weight);
    int32_t n = 0;
    double msum = 0.0;
    double md[6] = {};
    if (!place_daughters(k, old, n, md, msum)) return;
    idabs = k;
    const double p4[4] = {pp(1, ip), pp(2, ip), pp(3, ip), pp(4, ip)};
    if (n == 1) {
      for (int i = 0; i < 4; ++i) pp(i + 1, old + 1) = p4[i];
    } else {
      decay_at_rest_and_boost(ip, code, k, old, n, mparent, md, msum, p4);
    }
    if (code < 0 && code != -20)
      for (int32_t r = old + 1; r <= old + n; ++r)
        if (!self_conjugate(pl.ident(r))) pl.ident(r) = -pl.ident(r);
    pl.nptcl = old + n;
    if (!is_parton(pl.ident(old + n)) || jet_step(ip, old)) break;
    // A parent whose every mode leaves too few hadrons, or hadrons that cannot carry its
    // charge or mass, would be drawn again for ever: after max_jet_redraws it stays as it is.
    pl.nptcl = old;
    if (draw == max_jet_redraws) {
      idabs = -1;
      return;
    }
  }
  hand_on_parent_words(ip, old);
}

void rescal(const int32_t& n1, const int32_t& n2, const farray<double, 5>& psum, int32_t& iok) {
  iok = 1;
  if (n1 >= n2) return;
  auto& pp = pptcl_block.pptcl;
  double msum = 0.0, p[3] = {0, 0, 0}, e = 0.0;
  for (int32_t r = n1; r <= n2; ++r) {
    msum += pp(5, r);
    for (int i = 0; i < 3; ++i) p[i] += pp(i + 1, r);
    e += pp(4, r);
  }
  const double target = psum(5);
  const double inv2 = e * e - p[0] * p[0] - p[1] * p[1] - p[2] * p[2];
  if (msum >= target || inv2 <= 0.0) return;
  const double mp = std::sqrt(inv2);
  const double eta_rest[3] = {-p[0] / mp, -p[1] / mp, -p[2] / mp};
  boost_rows(n1, n2, eta_rest, e / mp);
  // Rows off their mass shell would make the first factor 1 by their very energies; on shell,
  // every factor is tested against the energies it scales.
  for (int32_t r = n1; r <= n2; ++r)
    pp(4, r) = std::sqrt(pp(1, r) * pp(1, r) + pp(2, r) * pp(2, r) + pp(3, r) * pp(3, r) +
                         pp(5, r) * pp(5, r));
  const double tolerance = static_cast<double>(1e-5f);
  bool converged = false;
  for (int pass = 1; pass <= 500; ++pass) {
    double esum = 0.0;
    for (int32_t r = n1; r <= n2; ++r) esum += pp(4, r);
    const double f = target / esum;
    for (int32_t r = n1; r <= n2; ++r) {
      double q2 = 0.0;
      for (int i = 1; i <= 3; ++i) {
        pp(i, r) *= f;
        q2 += pp(i, r) * pp(i, r);
      }
      pp(4, r) = std::sqrt(q2 + pp(5, r) * pp(5, r));
    }
    if (std::fabs(f - 1.0) <= tolerance) {
      converged = true;
      break;
    }
  }
  // A rescale that has not converged after its 500 passes reports failure.
  if (!converged) return;
  iok = 0;
  if (psum(1) == 0.0 && psum(2) == 0.0 && psum(3) == 0.0) return;
  const double eta[3] = {psum(1) / target, psum(2) / target, psum(3) / target};
  boost_rows(n1, n2, eta, psum(4) / target);
}

}  // namespace kv
