// Point events and the fragments left in the particle tree, scored on the keyword geometries.
#include <cmath>
#include <cstdio>

#include "geometry/zone_queries.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/score_terms.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/legacy/legacy_scoring.hpp"
#include "scoring/response/response_models.hpp"
#include "transport/particle_tree.hpp"
#include "transport/tree/fragment_rows.hpp"

namespace kv {
namespace {

// Scores events that happen at one place, without a path, on the keyword geometries.
// _score_fragment_rows turns rows of the particle tree into particle records, and
// _score_fragment_point finds the zone, medium and density and passes a point either to the legacy
// scoring or to map_geo_point. That function first stores a bin and a hit mark in the used
// geometries, then walks the pages of the estimators and lets _score_point_quantity add a value to
// those that accept the point. The marks are shared through the workspace, so one point must be
// finished before the next begins.
constexpr double slice_floor = 1e-5;  // MeV, a residual energy taken whole
// A slice leaves 0.82 of the energy, which would not reach zero by itself, so slice_floor ends the
// loop.
constexpr double slice_share = 0.18;  // share of the energy of one range slice

// The point as a step of no length at its energy, for the differential axes.
score_step step_of_point(const score_point& pt) {
  score_step s{};
  s.x0 = s.x1 = pt.x;
  s.y0 = s.y1 = pt.y;
  s.z0 = s.z1 = pt.z;
  s.e0 = s.e1 = pt.e;
  s.cx = pt.cx, s.cy = pt.cy, s.cz = pt.cz;
  s.rho = pt.rho;
  s.medium = pt.medium;
  s.zone = pt.zone;
  s.csys = pt.csys;
  return s;
}

// Calls add(dek, drk, eps, b2) for each slice of the residual range of a particle of energy e
// (MeV) and mass m in medium M: its energy dek, range drk, mean energy eps and beta^2 there.
template <class Add>
void for_each_slice(double e, int32_t M, double m, const particle_record& particle, Add&& add) {
  double ek = e;
  // From 100 MeV the first slices are 18, 14.76 and 12.1032 MeV; after 82 of them the rest is
  // below the floor and forms slice 83. The slice energies add up to e and the drk values to the
  // range at e, as neighbouring range differences cancel. An energy of zero or less gives no
  // slice.
  while (ek > 0.0) {
    const bool last = ek < slice_floor;
    const double dek = last ? ek : slice_share * ek;
    const double rk = _particle_range(ek, M, particle);
    const double drk = last ? rk : rk - _particle_range(ek - dek, M, particle);
    const double eps = ek - 0.5 * dek;
    const double b2 = beta_squared(eps, m);
    add(dek, drk, eps, b2);
    ek = last ? 0.0 : ek - dek;
  }
}

// The value of a user quantity for a point, from the terms the user hooks are given.
double point_user_value(const score_page& p, const score_estimator& est, uint64_t bin,
                        const score_point& pt, const particle_record& particle, double vinv,
                        int32_t M, double R) {
  // A static record is shared by all calls, so they must not overlap. The fields below are
  // rewritten each time so that the hook does not see an earlier point's values.
  static score_hook_record hook;  // large: kept out of the stack of every point
  const double e = pt.e, rho = pt.rho;
  hook.estimator = est;
  hook.page = p;
  hook.step = score_step{};
  hook.point = pt;
  hook.particle = particle;
  hook.fluence_term = 0.0;
  hook.energy = e;
  hook.dose_term = rho > score_min_density ? e * vinv / rho : 0.0;
  hook.stopping_term = _particle_mdedx(e, M, particle);
  hook.bin = static_cast<double>(bin);
  hook.fraction = 1.0;
  hook.ratio = R;  // the point's own stopping-power ratio, as for a step
  hook.is_step = 0;
  return p.quantity == qty::user1 ? kv_model_user1(hook) : kv_model_user2(hook);
}

}  // namespace

int _copy_point(score_point& dst, const score_point& src) {
  dst = src;
  return 1;
}

int _copy_step(score_step& dst, const score_step& src) {
  dst = src;
  return 1;
}

void _print_point(const score_point& p) {
  kv_console(" x: %.9f [cm]\n", p.x);
  kv_console(" y: %.9f [cm]\n", p.y);
  kv_console(" z: %.9f [cm]\n", p.z);
  kv_console(" E: %.9f [MeV]\n", p.e);
  kv_console(" rho       : %.9f [g/cm^3]\n", p.rho);
  kv_console(" medium    : %i \n", p.medium);
  kv_console(" zone      : %i \n", p.zone);
  kv_console(" c.system  : %i \n", p.csys);
}

int _mesh_bin_of_point(uint64_t& bin, const score_geometry& g, const score_point& pt) {
  const double c[3] = {pt.x, pt.y, pt.z};
  uint64_t idx[3];
  for (int a = 0; a < 3; ++a) {
    // Written as a negation so that a NaN coordinate is rejected too and does not reach the
    // integer conversion.
    if (!(c[a] >= g.start[a] && c[a] <= g.stop[a])) return 0;
    const double n = g.nbin[a];
    const double x = n * (c[a] - g.start[a]) / (g.stop[a] - g.start[a]);
    // For 10 bins from 0 to 5, a coordinate of 2.3 gives 4.6 and bin 4. A coordinate equal to stop
    // gives 10, which the next test rejects, so the upper edge lies outside the mesh.
    idx[a] = static_cast<uint64_t>(x);
    if (idx[a] >= static_cast<uint64_t>(g.nbin[a])) return 0;
  }
  // The first axis runs fastest. With 4, 3 and 2 bins, the indices 1, 2 and 1 give 1 + 4 * (2 + 3
  // * 1) = 21.
  bin = idx[0] +
        static_cast<uint64_t>(g.nbin[0]) * (idx[1] + static_cast<uint64_t>(g.nbin[1]) * idx[2]);
  return 1;
}

int32_t map_geo_point(workspace_scorer& ws, const score_point& point,
                      const particle_record& particle) {
  if (particle.amass < 0.0) return 0;
  for (uint64_t gi = 0; gi < ws.ngeometries; ++gi) {
    score_geometry& g = *ws.geometries[gi];
    if (!g.used) continue;
    // A mark left by the previous point would make the second pass score this one in an old bin.
    g.hit_state = 0;
    uint64_t bin = 0;
    switch (g.type) {
      case score_geo::mesh:
        if (_mesh_bin_of_point(bin, g, point)) g.hit_state = 1;
        break;
      case score_geo::cylinder: {
        const double r = std::sqrt(point.x * point.x + point.y * point.y);
        if (point.z >= g.start[2] && point.z <= g.stop[2] && r >= g.start[0] && r <= g.stop[0]) {
          const auto iz =
              static_cast<uint64_t>(g.nbin[2] * (point.z - g.start[2]) / (g.stop[2] - g.start[2]));
          const auto ir =
              static_cast<uint64_t>(g.nbin[0] * (r - g.start[0]) / (g.stop[0] - g.start[0]));
          // A value exactly on the upper bound passes the range test but yields an index equal to
          // the count, so it is dropped here.
          if (iz < static_cast<uint64_t>(g.nbin[2]) && ir < static_cast<uint64_t>(g.nbin[0])) {
            bin = ir + static_cast<uint64_t>(g.nbin[0]) * static_cast<uint64_t>(g.nbin[1]) * iz;
            g.hit_state = 1;
          }
        }
        break;
      }
      case score_geo::zone:
        if (point.zone >= g.zone_range[0] && point.zone <= g.zone_range[1]) {
          // Both ends of the range belong to it: for zones 3 to 7, zone 5 gives bin 2 and zone 7
          // gives bin 4.
          bin = static_cast<uint64_t>(point.zone - g.zone_range[0]);
          g.hit_state = 1;
        }
        break;
      case score_geo::voxel: {
        score_point local;
        _copy_point(local, point);
        const double ray[8] = {point.x, point.y, point.z, 0.0, point.cx, point.cy, point.cz, 0.0};
        double out[8];
        // The mesh bounds apply in the frame of the transform, so a copy of the point is moved
        // there. Entries 0 to 2 hold the position and 4 to 6 the direction.
        kv_mat4_apply_ray(ray, out, &g.transform[0][0]);
        local.x = out[0], local.y = out[1], local.z = out[2];
        local.cx = out[4], local.cy = out[5], local.cz = out[6];
        local.csys = score_frame::ct;
        if (_mesh_bin_of_point(bin, g, local)) g.hit_state = 1;
        break;
      }
      case score_geo::dddspc:
        // _mesh_bin_of_point assumes bins of equal width, so it cannot serve a grid with uneven
        // spacing.
        if (!g.uniform) {
          kv_error(ex::physics, "Nonequidistant scoring grid not implemented\n");
        }
        if (_mesh_bin_of_point(bin, g, point)) g.hit_state = 1;
        break;
      case score_geo::all:
        g.hit_state = 1;
        break;
      default:
        // plane, none, sphsurf, cylsurf: points never fall into them.
        break;
    }
    g.current_bin = bin;
  }

  // Counts the pages that took a value, so one point can add more than one. A bin found once
  // serves all estimators of that geometry.
  int32_t count = 0;
  for (uint64_t ei = 0; ei < ws.nestimators; ++ei) {
    const score_estimator& est = *ws.estimators[ei];
    if (!est.geometry || est.geometry->hit_state != 1) continue;
    const score_geometry& g = *est.geometry;
    for (int32_t ip = 0; ip < est.npages; ++ip) {
      score_page& p = *est.pages[ip];
      if (p.quantity == qty::trace || p.quantity == qty::mcpl) continue;
      if (!kv_score_filter_check(p.filters, p.nfilters, point.e, particle)) continue;
      // Starts as the geometry bin and becomes the combined index when the page has differential
      // types. If a value or bin cannot be found, only this page is skipped.
      uint64_t full = g.current_bin;
      if (p.diff1_type != qty::none || p.diff2_type != qty::none) {
        // The point's differential values are taken as for a step at the point's energy.
        const score_step s = step_of_point(point);
        double a = 0.0, b = 0.0;
        if (_diff_value_of_step(a, p.diff1_type, particle, s, -1, -1.0) != 2) continue;
        if (p.diff2_type != qty::none &&
            _diff_value_of_step(b, p.diff2_type, particle, s, -1, -1.0) != 2)
          continue;
        if (_page_bin_index(full, g.current_bin, p, g, a, b) != 2) continue;
      }
      if (full >= p.page_length) continue;
      count += _score_point_quantity(p, est, full, point, particle);
    }
  }
  return count;
}

int _score_point_quantity(score_page& p, const score_estimator& est, uint64_t bin,
                          const score_point& pt, const particle_record& particle) {
  const score_settings& s = *p.own_settings;
  if (s.active_maxcount && static_cast<uint64_t>(s.maxcount) < p.event_counter) return 0;
  double vinv = 0.0;
  // The remainder recovers the geometry bin from a differential index: with 24 geometry bins,
  // index 53 belongs to bin 5. data_elements is the divisor and must not be 0. vinv multiplies the
  // energy in the dose terms, so it acts as a reciprocal volume.
  kv_score_geometry_get_volume(*est.geometry, bin % est.geometry->data_elements, vinv);
  const double e = pt.e, rho = pt.rho, m = particle.amass;
  const int32_t Z = particle.z;

  int32_t M;
  double rhop;
  page_medium(s, pt.medium, rho, M, rhop);
  // The ratio of the stopping powers is taken at half the point's energy.
  const double R = stopping_ratio(s, 0.5 * e, pt.medium, rho, M, rhop, particle);

  auto slices = [&](auto&& add) { for_each_slice(e, M, m, particle, add); };

  double v = 0.0, w = 0.0;
  switch (p.quantity) {
    case qty::energy:
      v = e;
      break;
    case qty::dose:
    case qty::ddd:
      if (!(rho > score_min_density)) return 0;
      v = R * e * vinv / rho;
      break;
    case qty::dlet:
    case qty::tlet:
      if (!(rhop >= score_min_density) || Z == 0) return 0;
      // v gathers LET times d and w gathers d, so v / w is a mean LET, weighted by energy for dlet
      // and by range for tlet.
      slices([&](double dek, double drk, double eps, double) {
        const double d = p.quantity == qty::dlet ? dek : drk;
        v += rhop * d * _particle_mdedx(eps, M, particle);
        w += d;
      });
      break;
    case qty::normcount:
    case qty::count:
    case qty::normcountpoint:
    case qty::countpoint:
      v = 1.0;
      break;
    case qty::dosegy:
      if (!(rho > score_min_density)) return 0;
      v = R * e * vinv / rho * gy_per_mev_per_g;
      break;
    case qty::doseeqv:
      if (!(rho >= score_min_density) || Z == 0) return 0;
      // LET changes as the particle slows down, so the quality factor is applied slice by slice.
      // eqvdose uses a single factor taken at the point's energy instead.
      slices([&](double dek, double, double eps, double) {
        v += R * dek * vinv / rho * gy_per_mev_per_g *
             kv_icrp_q(rhop * _particle_mdedx(eps, M, particle));
      });
      break;
    case qty::eqvdose:
      if (!(rho > score_min_density)) return 0;
      v = R * e * vinv / rho * gy_per_mev_per_g * kv_icrp_wr(e, particle);
      break;
    case qty::user1:
    case qty::user2:
      v = point_user_value(p, est, bin, pt, particle, vinv, M, R);
      break;
    case qty::dzeff2beta2:
    case qty::dqeff:
    case qty::tzeff2beta2:
    case qty::tqeff:
      if (Z == 0) return 0;
      slices([&](double dek, double drk, double, double b2) {
        const double d = p.quantity == qty::dzeff2beta2 || p.quantity == qty::dqeff ? dek : drk;
        v += zeff_squared(Z, std::sqrt(b2)) / b2 * d;
        w += d;
      });
      break;
    // Other quantities take nothing from a point, and returning 0 keeps them out of the count in
    // map_geo_point.
    default:
      return 0;
  }
  const double weight = particle.weight;
  // The weight enters both sums, so v / w is unchanged for one particle, while a larger weight
  // counts for more in an average over several. w stays 0 for plain sums.
  score_accumulate(p, bin, weight * v, weight * w);
  return 1;
}

int _score_fragment_point(const particle_record& particle, const double (&pos)[3],
                          const double (&dir)[3], double energy) {
  double x = pos[0], y = pos[1], z = pos[2], u = dir[0], v = dir[1], w = dir[2];
  int32_t zone = 0;
  gzone(x, y, z, u, v, w, zone);
  const int32_t medium = gzmed(zone);
  const double rho = density_at(x, y, z, zone, medium);
  if (run_options.legacydet) {
    scorepoint(x, y, z, energy, particle.jpart, zone);
    return 1;
  }
  const score_point pt{x, y, z, energy, 0.0, 0.0, 1.0, rho, medium, zone, 1};
  if (workspace_slots.score_ws) map_geo_point(*workspace_slots.score_ws, pt, particle);
  return 1;
}

int _score_fragment_rows() {
  for_each_fragment_row([&](int32_t r) {
    const int32_t Z = static_cast<int32_t>(tree(5, r));
    const int32_t A = static_cast<int32_t>(tree(4, r));
    particle_record rec{};
    // An undefined kind skips this row only, since the return leaves the lambda. The weight,
    // generation and nprim are set after this call so that initialisation cannot overwrite them.
    if (static_cast<uint32_t>(kv_particle_init_za(Z, A, rec)) ==
        static_cast<uint32_t>(kind_undefined))
      return;
    rec.weight = tree(7, r);
    rec.generation = itree(5, r);
    rec.nprim = itree(2, r);
    const double pos[3] = {tree(1, r), tree(2, r), tree(3, r)};
    const double mom[3] = {tree(8, r), tree(9, r), tree(10, r)};
    const double p2 = mom[0] * mom[0] + mom[1] * mom[1] + mom[2] * mom[2];
    // Without momentum there is no direction, and the division by pm would give NaN. A momentum of
    // (3, 4, 0) gives pm = 5 and the direction (0.6, 0.8, 0).
    if (!(p2 > 0.0)) return;
    const double pm = std::sqrt(p2);
    const double dir[3] = {mom[0] / pm, mom[1] / pm, mom[2] / pm};
    _score_fragment_point(rec, pos, dir, kv_kinetic_from_momentum(rec, pm));
  });
  return 1;
}

}  // namespace kv
