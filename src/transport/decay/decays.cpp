// Decays of pions, kaons and muons: the channel table, the mode procedures and the two- and
// three-body kinematics (rest-frame decay boosted to the laboratory).
#include "transport/decay/decays.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/end_states.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"

namespace kv {
namespace {

// Masses of the decay kinematics, MeV, single precision: the rounded values, not the particle
// database's.
constexpr float m_pion = static_cast<float>(pion_mass_rounded);
constexpr float m_kaon = static_cast<float>(kaon_mass_rounded);
constexpr float m_muon = static_cast<float>(muon_mass_rounded);
constexpr float m_electron = decay_electron_mass;
constexpr float m_zero = 0.0f;  // photon and neutrinos

constexpr int max_channels = 6;
constexpr int max_products = 3;

// One channel: taken when u is at most its cumulative bound; products in the order written.
struct decay_channel {
  // Cumulative, so a channel's own share is its bound less the one before: the second charged-kaon
  // channel has 0.847 - 0.635 = 0.212.
  float bound;
  int n;  // 2 or 3 products
  // kinds and masses run in parallel; a two-product channel leaves the third entry of both at
  // zero, and it is not read.
  int32_t kinds[max_products];
  float masses[max_products];
};

// Bounds must rise along ch, and the entries from n on are not looked at.
struct decay_mode {
  float parent_mass;  // MeV
  int n;              // channels
  decay_channel ch[max_channels];
};

constexpr decay_mode mode_pim = {
    m_pion, 1, {{1.0f, 2, {kind_mu_minus, kind_anti_nu_mu}, {m_muon, m_zero}}}};
constexpr decay_mode mode_pip = {
    m_pion, 1, {{1.0f, 2, {kind_mu_plus, kind_nu_mu}, {m_muon, m_zero}}}};
// The neutral pion shares the mass used for the charged ones, here and as a product.
constexpr decay_mode mode_pi0 = {
    m_pion, 1, {{1.0f, 2, {kind_photon, kind_photon}, {m_zero, m_zero}}}};
constexpr decay_mode mode_kmn = {
    m_kaon,
    6,
    {{0.635f, 2, {kind_mu_minus, kind_anti_nu_mu}, {m_muon, m_zero}},
     {0.847f, 2, {kind_pi_minus, kind_pi_zero}, {m_pion, m_pion}},
     {0.903f, 3, {kind_pi_minus, kind_pi_minus, kind_pi_plus}, {m_pion, m_pion, m_pion}},
     {0.92f, 3, {kind_pi_minus, kind_pi_zero, kind_pi_zero}, {m_pion, m_pion, m_pion}},
     {0.952f, 3, {kind_mu_minus, kind_anti_nu_mu, kind_pi_zero}, {m_muon, m_zero, m_pion}},
     {1.0f, 3, {kind_electron, kind_anti_nu_e, kind_pi_zero}, {m_electron, m_zero, m_pion}}}};
// The same bounds as mode_kmn with opposite charges and exchanged neutrino kinds, so one u picks
// matching channels for both kaons. A changed bound must be changed in both tables.
constexpr decay_mode mode_kpl = {
    m_kaon,
    6,
    {{0.635f, 2, {kind_mu_plus, kind_nu_mu}, {m_muon, m_zero}},
     {0.847f, 2, {kind_pi_plus, kind_pi_zero}, {m_pion, m_pion}},
     {0.903f, 3, {kind_pi_plus, kind_pi_plus, kind_pi_minus}, {m_pion, m_pion, m_pion}},
     {0.92f, 3, {kind_pi_plus, kind_pi_zero, kind_pi_zero}, {m_pion, m_pion, m_pion}},
     {0.952f, 3, {kind_mu_plus, kind_nu_mu, kind_pi_zero}, {m_muon, m_zero, m_pion}},
     {1.0f, 3, {kind_positron, kind_nu_e, kind_pi_zero}, {m_electron, m_zero, m_pion}}}};
constexpr decay_mode mode_k0s = {m_kaon,
                                 2,
                                 {{0.69f, 2, {kind_pi_plus, kind_pi_minus}, {m_pion, m_pion}},
                                  {1.0f, 2, {kind_pi_zero, kind_pi_zero}, {m_pion, m_pion}}}};
// Product order affects the kinematics, because three_body_decay pairs the first two. Here the
// pion is paired with the charged lepton and the neutrino recoils; in the charged-kaon modes the
// lepton and its neutrino form the pair and the pion recoils.
constexpr decay_mode mode_k0l = {
    m_kaon,
    6,
    {{0.22f, 3, {kind_pi_zero, kind_pi_zero, kind_pi_zero}, {m_pion, m_pion, m_pion}},
     {0.344f, 3, {kind_pi_plus, kind_pi_minus, kind_pi_zero}, {m_pion, m_pion, m_pion}},
     {0.479f, 3, {kind_pi_plus, kind_mu_minus, kind_anti_nu_mu}, {m_pion, m_muon, m_zero}},
     {0.614f, 3, {kind_pi_minus, kind_mu_plus, kind_nu_mu}, {m_pion, m_muon, m_zero}},
     {0.807f, 3, {kind_pi_plus, kind_electron, kind_anti_nu_e}, {m_pion, m_electron, m_zero}},
     {1.0f, 3, {kind_pi_minus, kind_positron, kind_nu_e}, {m_pion, m_electron, m_zero}}}};
constexpr decay_mode mode_mum = {
    m_muon,
    1,
    {{1.0f, 3, {kind_electron, kind_anti_nu_e, kind_nu_mu}, {m_electron, m_zero, m_zero}}}};
constexpr decay_mode mode_mup = {
    m_muon,
    1,
    {{1.0f, 3, {kind_positron, kind_nu_e, kind_anti_nu_mu}, {m_electron, m_zero, m_zero}}}};

// (cos theta, sin phi, cos phi) of a momentum, as decars gives them.
void momentum_direction(double px, double py, double pz, decay_product& p) {
  direction_of_vector(px, py, pz, p.ct, p.sf, p.cf);
}

void store(const decay_product& p, float& t, float& ct, float& sf, float& cf) {
  t = static_cast<float>(p.t);
  ct = static_cast<float>(p.ct);
  sf = static_cast<float>(p.sf);
  cf = static_cast<float>(p.cf);
}

// Chooses a channel, runs its kinematics and writes the products from row 1 on. Rows past the last
// product keep what they held, so the table has to be cleared beforehand, as decay1 does.
void decay_by_mode(const decay_mode& mode) {
  auto& st = secondary_particle_table;
  // Any state other than decay in flight counts as at rest: with t = 0 the stored direction has no
  // effect.
  const float t = st.in_kstate == state_decay_in_flight ? st.in_t : 0.0f;
  const float ct = st.in_dir(1), sf = st.in_dir(2), cf = st.in_dir(3);
  int c = 0;
  // A single-channel mode draws no number here, which matters for the random sequence. In mode_kmn
  // u = 0.7 fails 0.635 and passes 0.847, giving a negative and a neutral pion. The last channel
  // needs no test, so a channel is found whatever u is.
  if (mode.n > 1) {
    const float u = grn();
    while (c < mode.n - 1 && !(u <= mode.ch[c].bound)) ++c;
  }
  const decay_channel& ch = mode.ch[c];
  float pt[max_products], pct[max_products], psf[max_products], pcf[max_products];
  if (ch.n == 2)
    decay2(mode.parent_mass, t, ct, sf, cf, ch.masses[0], ch.masses[1], pt[0], pct[0], psf[0],
           pcf[0], pt[1], pct[1], psf[1], pcf[1]);
  else
    decay3(mode.parent_mass, t, ct, sf, cf, ch.masses[0], ch.masses[1], ch.masses[2], pt[0], pct[0],
           psf[0], pcf[0], pt[1], pct[1], psf[1], pcf[1], pt[2], pct[2], psf[2], pcf[2]);
  // Words 1 to 3 are the direction, 4 the kinetic energy, 5 the kind held as a float and 6 the
  // weight.
  for (int i = 0; i < ch.n; ++i) {
    st.spt(1, i + 1) = pct[i];
    st.spt(2, i + 1) = psf[i];
    st.spt(3, i + 1) = pcf[i];
    st.spt(4, i + 1) = pt[i];
    st.spt(5, i + 1) = static_cast<float>(ch.kinds[i]);
    st.spt(6, i + 1) = 1.0f;
  }
}

}  // namespace

// Draws an isotropic direction in the parent's rest frame, gives the products equal and opposite
// momenta along it, and boosts both to the laboratory. The amount of random numbers used varies,
// because the azimuth is found by rejection.
void two_body_decay(double m, double t, const double* dir, double m1, double m2, decay_product& p1,
                    decay_product& p2) {
  // A parent exactly at the threshold decays into products at rest in its frame.
  if (m < m1 + m2) kv_err("DECAY2", ex::software);
  // Energy and momentum conservation fix the rest-frame energies. For m = 10, m1 = 0 and m2 = 6,
  // e1s = 64 / 20 = 3.2, e2s = 136 / 20 = 6.8 and ps = 3.2; the two energies add up to m.
  const double m_sq = m * m;
  const double e1s = (m_sq + m1 * m1 - m2 * m2) / (2.0 * m);
  const double e2s = (m_sq - m1 * m1 + m2 * m2) / (2.0 * m);
  const double k = m_sq + m1 * m1 - m2 * m2;
  // At the threshold the difference is zero in exact arithmetic, and rounding could make it
  // negative; the clamp keeps the square root from giving NaN.
  const double ps = std::sqrt(std::fmax(k * k - 4.0 * m_sq * m1 * m1, 0.0)) / (2.0 * m);

  const double cts = 2.0 * static_cast<double>(grn()) - 1.0;
  double a, b, r2;
  // Picks a point in the upper half of the unit disc and doubles its angle, which covers the full
  // circle without trigonometric calls. For a = 0.6 and b = 0.8, r2 = 1, cfs = -0.28 and sfs =
  // 0.96.
  do {
    a = 2.0 * static_cast<double>(grn()) - 1.0;
    b = grn();
    r2 = a * a + b * b;
  } while (!(r2 <= 1.0));
  const double cfs = (a * a - b * b) / r2;
  const double sfs = 2.0 * a * b / r2;

  // Without motion the rest frame is the laboratory, so dir is not read. Reversing a direction
  // flips the signs of cos theta, sin phi and cos phi together.
  if (t <= 0.0) {
    p1 = {e1s - m1, cts, sfs, cfs};
    p2 = {e2s - m2, -cts, -sfs, -cfs};
    return;
  }
  // The same as sqrt(e^2 - m^2) with e = t + m, but without subtracting two nearly equal squares
  // when t is small.
  const double p = std::sqrt((t + 2.0 * m) * t);
  // dir holds sin phi before cos phi, so dir[2] goes with x and dir[1] with y.
  const double ct = dir[0], sf = dir[1], cf = dir[2];
  const double st = std::sqrt(std::fmax(1.0 - ct * ct, 0.0));
  const double big[3] = {p * st * cf, p * st * sf, p * ct};
  const double e = t + m;
  const double sts = std::sqrt(std::fmax(1.0 - cts * cts, 0.0));
  const double q[3] = {ps * sts * cfs, ps * sts * sfs, ps * cts};
  const double pq = big[0] * q[0] + big[1] * q[1] + big[2] * q[2];

  // Lorentz boost of the energies. The term pq enters with opposite signs, so e1 + e2 = e.
  const double e1 = (pq + e1s * e) / m;
  const double e2 = (e2s * e - pq) / m;
  // Share of the parent's momentum that each product adds to its rest-frame momentum. Since f1 +
  // f2 = 1 and the q terms cancel, the two laboratory momenta add up to the parent's.
  const double f1 = (e1 + e1s) / (m + e);
  const double f2 = (e2 + e2s) / (m + e);
  p1.t = e1 - m1;
  p2.t = e2 - m2;
  momentum_direction(big[0] * f1 + q[0], big[1] * f1 + q[1], big[2] * f1 + q[2], p1);
  momentum_direction(big[0] * f2 - q[0], big[1] * f2 - q[1], big[2] * f2 - q[2], p2);
}

void three_body_decay(double m, double t, const double* dir, double m1, double m2, double m3,
                      decay_product& p1, decay_product& p2, decay_product& p3) {
  // Unlike the two-body test this one also refuses equality, so some energy must be left to share.
  if (m <= m1 + m2 + m3) kv_err("DECAY3", ex::software);
  // The pair mass runs from m1 + m2 to m - m3. With m = 10, masses 1, 2 and 3 and u = 0.5 it is 3
  // + 0.5 * 4 = 5, below the limit of 7. This draw comes before those of the two decays.
  const double u = grn();
  // u = 1 (which the generator gives) puts the pair at its largest mass; the bound keeps the
  // rounding of the sum from lifting it above what the parent can give.
  const double m12 = std::fmin(m1 + m2 + u * (m - m1 - m2 - m3), m - m3);
  decay_product pair;
  // The parent splits into the pair and product 3; the pair's laboratory energy and direction then
  // make it the parent of the second decay, so products 1 and 2 need no further boost.
  two_body_decay(m, t, dir, m12, m3, pair, p3);
  const double pair_dir[3] = {pair.ct, pair.sf, pair.cf};
  two_body_decay(m12, pair.t, pair_dir, m1, m2, p1, p2);
}

// Outputs are written only after the kinematics finish, so an output may refer to the same
// variable as an input.
void decay2(const float& m, const float& t, const float& ct, const float& sf, const float& cf,
            const float& m1, const float& m2, float& t1, float& ct1, float& sf1, float& cf1,
            float& t2, float& ct2, float& sf2, float& cf2) {
  const double dir[3] = {ct, sf, cf};
  decay_product p1, p2;
  two_body_decay(m, t, dir, m1, m2, p1, p2);
  store(p1, t1, ct1, sf1, cf1);
  store(p2, t2, ct2, sf2, cf2);
}

// The intermediate pair stays in double precision too; each product is rounded once, at the end.
void decay3(const float& m, const float& t, const float& ct, const float& sf, const float& cf,
            const float& m1, const float& m2, const float& m3, float& t1, float& ct1, float& sf1,
            float& cf1, float& t2, float& ct2, float& sf2, float& cf2, float& t3, float& ct3,
            float& sf3, float& cf3) {
  const double dir[3] = {ct, sf, cf};
  decay_product p1, p2, p3;
  three_body_decay(m, t, dir, m1, m2, m3, p1, p2, p3);
  store(p1, t1, ct1, sf1, cf1);
  store(p2, t2, ct2, sf2, cf2);
  store(p3, t3, ct3, sf3, cf3);
}

// These procedures take the state, energy and direction from the input record, so it must be
// filled before a direct call.
void decpim() { decay_by_mode(mode_pim); }
void decpip() { decay_by_mode(mode_pip); }
void decpi0() { decay_by_mode(mode_pi0); }
void deckmn() { decay_by_mode(mode_kmn); }
void deckpl() { decay_by_mode(mode_kpl); }
void deck0s() { decay_by_mode(mode_k0s); }
void deck0l() { decay_by_mode(mode_k0l); }
void decmum() { decay_by_mode(mode_mum); }
void decmup() { decay_by_mode(mode_mup); }

// Copies the particle from its tree row into the input record, checks kind and state, and hands
// over to the mode procedure of its kind.
void decay1() {
  auto& st = secondary_particle_table;
  // Clearing makes the rows past the last product read as zero energy, which karsjh takes as
  // empty.
  st.spt.fill(0.0f);
  st.snu.fill(0.0f);
  const int32_t row = tree_control.line2 + 1;
  // Tree words 4 to 6 hold the direction, in the same order as in_dir.
  for (int k = 1; k <= 3; ++k) st.in_dir(k) = tree(k + 3, row);
  st.in_t = tree(7, row);
  st.in_jpart = itree(1, row);
  st.in_kstate = itree(7, row);
  const int32_t jpart = st.in_jpart;
  const auto& hc = history_counters;

  // A kind added here also needs a case in the second switch, or it would be handled as a neutral
  // kaon.
  switch (jpart) {
    case kind_pi_minus:
    case kind_pi_plus:
    case kind_pi_zero:
    case kind_k_minus:
    case kind_k_plus:
    case kind_k_zero:
    case kind_anti_k_zero:
    case kind_mu_minus:
    case kind_mu_plus:
      break;
    default:
      kv_err(recio::format("(' DECAY1 DIAGNOSTIC: INVALID JPART=',I4,', IXINIT=',            "
                           "I12,', NUMTRE=',I6)",
                           jpart, hc.ixinit, hc.numtre),
             ex::software);
  }
  // Needed because decay_by_mode would quietly treat a wrong state as a decay at rest.
  if (st.in_kstate != state_decay_in_flight && st.in_kstate != state_decay_at_rest)
    kv_err(recio::format("(' DECAY1 DIAGNOSTIC: INVALID KSTATE=',I2,', IXINIT=',           "
                         "I12,', NUMTRE=',I6)",
                         st.in_kstate, hc.ixinit, hc.numtre),
           ex::software);

  switch (jpart) {
    case kind_pi_minus:
      decpim();
      return;
    case kind_pi_plus:
      decpip();
      return;
    case kind_pi_zero:
      decpi0();
      return;
    case kind_k_minus:
      deckmn();
      return;
    case kind_k_plus:
      deckpl();
      return;
    case kind_mu_minus:
      decmum();
      return;
    case kind_mu_plus:
      decmup();
      return;
    default:
      break;
  }
  // Only the two neutral kaons get this far. Their kind does not tell long from short, so words 10
  // and 11 of the tree row do, and both kinds share the same two tables.
  const int32_t k0l = fort::int_(tree(10, row));
  const int32_t k0s = fort::int_(tree(11, row));
  // Exactly one flag must be nonzero: (1, 0) goes to deck0l and (0, 1) to deck0s, while (0, 0) and
  // (1, 1) end the run.
  if ((k0l == 0) == (k0s == 0))
    kv_err(recio::format("(' DECAY1 DIAGNOSTIC: INVALID K0, K0L=',I2,', K0S=',I2,          "
                         "', IXINIT=',I12,', NUMTRE=',I6)",
                         k0l, k0s, hc.ixinit, hc.numtre),
           ex::software);
  if (k0l == 1)
    deck0l();
  else
    deck0s();
}

}  // namespace kv
