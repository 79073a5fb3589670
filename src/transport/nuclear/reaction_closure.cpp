// Energy and momentum of a reaction's products as the filing gives them, and their closure
// against the initial state, with the transport's masses and in the transport's frame.
//
// The generator computes with rounded masses (0.94 GeV nucleons, 940 A MeV nuclei), a binding of
// its own and frames of its own; what the filing then gives the products (kinetic energy and the
// transport's mass of each product, energy from momentum and the nucleus's mass of each residue)
// misses the initial state's energy by a few MeV per reaction, more in nucleus-nucleus
// reactions. The closure takes the filed products and residues to their centre-of-mass frame,
// scales all their momenta there by one factor k so that their invariant mass is the initial
// state's less the carried energy (photons, which keep their four-momenta, and the residues'
// excitation, which the filing drops), and boosts them back with the velocity of what they must
// carry. Energy and momentum then close exactly; every angle in the centre-of-mass frame and
// every ratio of momenta there is the generator's. Where the products' kinetic energy cannot
// absorb the difference (their masses alone exceed the invariant mass) the event is left as it
// was and counted.
#include <cmath>

#include "recio/fortran.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/tree/filing.hpp"

namespace kv {

void boost_to_rest_frame(const double (&system)[4], const double (&v)[4], double (&out)[4]) {
  const double e = system[0], px = system[1], py = system[2], pz = system[3];
  const double mass = std::sqrt(e * e - (px * px + py * py + pz * pz));
  out[0] = (e * v[0] - (px * v[1] + py * v[2] + pz * v[3])) / mass;
  const double f = (v[0] + out[0]) / (e + mass);
  out[1] = v[1] - px * f;
  out[2] = v[2] - py * f;
  out[3] = v[3] - pz * f;
}

double product_mass_mev(int32_t jpart) {
  // A heavy ion among the products can only be the ion that came in (inverse kinematics).
  if (jpart == kind_heavy_ion)
    return kv_particle_mass_mev(kind_heavy_ion, static_cast<int>(projectile_az.zproj),
                                static_cast<int>(projectile_az.aproj));
  const double m = kv_particle_mass_mev(jpart, 0, 0);
  return m > 0.0 ? m : 0.0;
}

reaction_energy reaction_energy_after() {
  const auto& t = secondary_particle_table;
  reaction_energy r;
  for (int32_t i = 1; i <= spt_rows && fort::int_(t.spt(5, i)) > 0; ++i) {
    const int32_t jpart = fort::int_(t.spt(5, i));
    r.total += double(t.spt(4, i)) + product_mass_mev(jpart);
    if (jpart == kind_photon) r.photons += t.spt(4, i);
  }
  for (int32_t j = 2; j <= snu_columns && fort::int_(t.snu(4, j)) > 0; ++j) {
    const float a = t.snu(1, j), z = t.snu(2, j);
    if (!(a >= 1.0f)) continue;
    const double tk =
        double(a) * residue_energy_per_nucleon(a, z, t.snu(5, j), t.snu(6, j), t.snu(7, j));
    r.total += tk + residue_masses_of(a, z).rest + t.snu(3, j);
    r.excitation += t.snu(3, j);
  }
  return r;
}

void reaction_state_before(double (&before)[4]) {
  const auto& t = secondary_particle_table;
  const int32_t jpart = t.in_jpart;
  double m, tk;
  if (jpart == kind_heavy_ion) {
    m = kv_particle_mass_mev(kind_heavy_ion, static_cast<int>(projectile_az.zproj),
                             static_cast<int>(projectile_az.aproj));
    tk = double(projectile_az.aproj) * t.in_t;
  } else {
    m = product_mass_mev(jpart);
    // Light ions come with their kinetic energy per nucleon.
    tk = (is_light_ion(jpart) ? kv_particle_a(jpart, 0) : 1) * double(t.in_t);
  }
  // The target nucleus at rest, as its column of the event names it.
  const residue_masses target = residue_masses_of(t.snu(1, 1), t.snu(2, 1));
  const double p = std::sqrt(std::fmax(0.0, tk * (tk + 2.0 * m)));
  double v[3];
  vector_along(p, t.in_dir(1), t.in_dir(2), t.in_dir(3), v);
  before[0] = tk + m + target.rest;
  for (int a = 0; a < 3; ++a) before[a + 1] = v[a];
}

namespace {

constexpr int max_items = static_cast<int>(spt_rows + snu_columns);

// The movable products of one event: mass with which momentum gives kinetic energy, the rest
// mass filed beyond it, and momentum (MeV/c) in the frame at hand.
struct item_list {
  int n = 0;
  int32_t where[max_items];  // spt row, or minus the snu column
  double mk[max_items], offset[max_items], p[max_items][3];
};

// Direction (cos theta, sin phi, cos phi) of momentum p; a momentum along the axis or zero keeps
// the azimuth (and a zero one the direction) it had.
void direction_of(const double (&p)[3], float& ct, float& sf, float& cf) {
  const double pt = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  const double mod = std::sqrt(pt * pt + p[2] * p[2]);
  if (mod <= 0.0) return;
  ct = static_cast<float>(std::fmax(-1.0, std::fmin(1.0, p[2] / mod)));
  if (pt <= 0.0) return;
  sf = static_cast<float>(p[1] / pt);
  cf = static_cast<float>(p[0] / pt);
}

// Sorts the event's products into the movable ones (items, with their momenta) and what keeps
// its energy (fixed: photons and neutrinos with their momenta, the residues' excitation).
void collect_items(item_list& items, double (&fixed)[4]) {
  const auto& t = secondary_particle_table;
  for (int32_t i = 1; i <= spt_rows && fort::int_(t.spt(5, i)) > 0; ++i) {
    const double m = product_mass_mev(fort::int_(t.spt(5, i)));
    const double tk = t.spt(4, i);
    const double p = std::sqrt(std::fmax(0.0, tk * (tk + 2.0 * m)));
    double v[3];
    vector_along(p, t.spt(1, i), t.spt(2, i), t.spt(3, i), v);
    if (m <= 0.0) {
      fixed[0] += tk;
      for (int a = 0; a < 3; ++a) fixed[a + 1] += v[a];
      continue;
    }
    const int k = items.n++;
    items.where[k] = i;
    items.mk[k] = m;
    items.offset[k] = 0.0;
    for (int a = 0; a < 3; ++a) items.p[k][a] = v[a];
  }
  for (int32_t j = 2; j <= snu_columns && fort::int_(t.snu(4, j)) > 0; ++j) {
    const float a = t.snu(1, j);
    if (!(a >= 1.0f)) continue;
    const residue_masses rm = residue_masses_of(a, t.snu(2, j));
    fixed[0] += t.snu(3, j);
    const int k = items.n++;
    items.where[k] = -j;
    items.mk[k] = rm.kinematic;
    items.offset[k] = rm.rest - rm.kinematic;
    for (int c = 0; c < 3; ++c) items.p[k][c] = t.snu(5 + c, j);
  }
}

// Turns the items' momenta into the frame of their sum s and gives their squares q2.
void boost_items_to_rest_frame(item_list& items, const double (&s)[4], double (&q2)[max_items]) {
  for (int k = 0; k < items.n; ++k) {
    const double* p = items.p[k];
    const double v[4] = {
        std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + items.mk[k] * items.mk[k]), p[0], p[1],
        p[2]};
    double out[4];
    boost_to_rest_frame(s, v, out);
    for (int a = 0; a < 3; ++a) items.p[k][a] = out[a + 1];
    q2[k] = out[1] * out[1] + out[2] * out[2] + out[3] * out[3];
  }
}

// The factor k of the momenta for which the items' energies sum to w: Newton steps on
// f(k) = sum sqrt(k^2 q^2 + m^2) - w, convex and rising for k > 0, so that from any k > 0 the
// steps stay positive and end at the root from above.
double scale_factor(const item_list& items, const double (&q2)[max_items], double w) {
  double kf = 1.0;
  for (int step = 0; step < 50; ++step) {
    double f = -w, df = 0.0;
    for (int k = 0; k < items.n; ++k) {
      const double e = std::sqrt(kf * kf * q2[k] + items.mk[k] * items.mk[k]);
      f += e;
      df += kf * q2[k] / e;
    }
    if (!(df > 0.0)) break;
    const double next = kf - f / df;
    const bool done = std::fabs(next - kf) <= 1e-13 * kf;
    kf = next;
    if (done) break;
  }
  return kf;
}

// Scales the items' momenta by kf and boosts them back with the velocity of q (invariant mass
// w): E = (q0 e* + q.p*) / w, p = p* + q (e* + E) / (q0 + w); writes them into spt and snu.
void write_back_items(const item_list& items, double kf, const double (&q)[4], double w) {
  auto& t = secondary_particle_table;
  for (int k = 0; k < items.n; ++k) {
    double p[3];
    for (int a = 0; a < 3; ++a) p[a] = kf * items.p[k][a];
    const double m = items.mk[k];
    const double es = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
    const double e = (q[0] * es + q[1] * p[0] + q[2] * p[1] + q[3] * p[2]) / w;
    const double f = (es + e) / (q[0] + w);
    for (int a = 0; a < 3; ++a) p[a] += q[a + 1] * f;
    const int32_t where = items.where[k];
    if (where > 0) {
      t.spt(4, where) = static_cast<float>(std::fmax(0.0, e - m));
      direction_of(p, t.spt(1, where), t.spt(2, where), t.spt(3, where));
    } else {
      for (int a = 0; a < 3; ++a) t.snu(5 + a, -where) = static_cast<float>(p[a]);
    }
  }
}

}  // namespace

void close_reaction(const double (&before)[4]) {
  auto& rc = reaction_closure;
  rc.correction = 0.0;
  rc.closed = 0;
  const double after = reaction_energy_after().total;
  item_list items;
  double fixed[4] = {0.0, 0.0, 0.0, 0.0};
  collect_items(items, fixed);
  // What the movable products must carry, with their kinematic masses.
  double q[4];
  for (int a = 0; a < 4; ++a) q[a] = before[a] - fixed[a];
  double s[4] = {0.0, 0.0, 0.0, 0.0}, mass_sum = 0.0;
  for (int k = 0; k < items.n; ++k) {
    q[0] -= items.offset[k];
    const double* p = items.p[k];
    s[0] += std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + items.mk[k] * items.mk[k]);
    for (int a = 0; a < 3; ++a) s[a + 1] += p[a];
    mass_sum += items.mk[k];
  }
  const double w2 = q[0] * q[0] - (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const double s2 = s[0] * s[0] - (s[1] * s[1] + s[2] * s[2] + s[3] * s[3]);
  const double w = q[0] > 0.0 && w2 > 0.0 ? std::sqrt(w2) : 0.0;
  // Already closed to the precision of the products table: nothing to do.
  const double tolerance = 1e-7 * before[0];
  if (std::fabs(after - before[0]) <= tolerance &&
      std::fabs(s[1] - q[1]) + std::fabs(s[2] - q[2]) + std::fabs(s[3] - q[3]) <= tolerance) {
    rc.closed = 1;
    return;
  }
  if (items.n < 2 || !(s2 > 0.0) || !(w > mass_sum)) {
    ++rc.unclosable;
    return;
  }
  double q2[max_items];
  boost_items_to_rest_frame(items, s, q2);
  const double kf = scale_factor(items, q2, w);
  if (!(kf > 0.0) || !std::isfinite(kf)) {
    ++rc.unclosable;
    return;
  }
  write_back_items(items, kf, q, w);
  rc.correction = before[0] - after;
  rc.closed = 1;
}

}  // namespace kv
