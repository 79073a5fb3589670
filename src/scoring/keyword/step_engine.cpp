// Mapping a step onto the keyword geometries and accumulating its quantities.
#include <cmath>
#include <cstdio>

#include "geometry/grid_tracers.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/response/response_models.hpp"

namespace kv {
namespace {

constexpr double min_density = 1e-9;                 // g/cm3, below this a step counts as in vacuum
constexpr double mev_per_g_to_gy = 1.602176634e-10;  // Gy per MeV/g
constexpr double rad_to_deg = 180.0 / 3.14159265358979323846;

double polar_angle_deg(double cx, double cy, double cz) {
  const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
  return len > 0.0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, cz / len))) * rad_to_deg : 0.0;
}

double beta_squared(double e, double m) {
  if (m <= 0.0) return 1.0;
  const double g = e / m + 1.0;
  return 1.0 - 1.0 / (g * g);
}

double zeff_squared(int32_t z, double beta) {
  const double az = std::fabs(static_cast<double>(z));
  const double zeff = z * (1.0 - std::exp(-125.0 * beta * std::pow(az, -2.0 / 3.0)));
  return zeff * zeff;
}

// Effective medium and density of a page for the differential axes.
void axis_medium(const score_settings& s, const score_step& step, int32_t& medium, double& rho) {
  switch (s.density_source) {
    case 1:
      medium = s.medium;
      rho = s.medium_density;
      break;
    case 2:
      medium = step.medium;
      rho = s.density;
      break;
    case 3:
      medium = s.medium;
      rho = s.density;
      break;
    default:
      medium = step.medium;
      rho = step.rho;
  }
}

// Full bin of geometry bin b on the page, or false when the step does not score there.
bool full_bin(uint64_t& full, uint64_t b, const score_page& p, const score_geometry& g,
              const score_step& step, const particle_record& particle) {
  if (p.diff1_type == 0 && p.diff2_type == 0) {
    full = b;
    return true;
  }
  int32_t medium;
  double rho;
  axis_medium(*p.own_settings, step, medium, rho);
  double s = 0.0, t = 0.0;
  if (_diff_value_of_step(s, p.diff1_type, particle, step, medium, rho) != 2) return false;
  if (p.diff2_type != 0 && _diff_value_of_step(t, p.diff2_type, particle, step, medium, rho) != 2)
    return false;
  return _page_bin_index(full, b, p, g, s, t) == 2;
}

void out_of_bounds(uint64_t b, const score_page& p, const score_geometry& g, const score_step& step,
                   const char* code, long nv, double frac) {
  kv_warning("scoring out of bounds idx %lu, but len is %lu\n", static_cast<unsigned long>(b),
             static_cast<unsigned long>(p.page_length));
  kv_warning("If this happens often, contact KORVESTA developers, error code %s.\n", code);
  if (nv >= 0) {
    kv_warning("nv  : %li\n", nv);
    kv_warning("frac: %f\n", frac);
  }
  kv_warning("geot: %i\n", g.type);
  _print_step(step);
}

// The step moved into the frame of the CT grid of a voxel geometry.
score_step step_in_ct_frame(const score_geometry& g, const score_step& step) {
  score_step s = step;
  const double p0[3] = {step.x0, step.y0, step.z0}, p1[3] = {step.x1, step.y1, step.z1};
  double q0[3], q1[3];
  kv_mat4_apply_point(p0, q0, &g.transform[0][0]);
  kv_mat4_apply_point(p1, q1, &g.transform[0][0]);
  s.x0 = q0[0], s.y0 = q0[1], s.z0 = q0[2];
  s.x1 = q1[0], s.y1 = q1[1], s.z1 = q1[2];
  s.csys = 3;
  return s;
}

}  // namespace

int _diff_value_of_step(double& value, int32_t type, const particle_record& particle,
                        const score_step& step, int32_t medium, double density) {
  value = 0.0;
  const double m = particle.amass;
  if (m < 0.0) return 0;
  const double e = 0.5 * (step.e0 + step.e1);
  if (medium < 0) medium = step.medium;
  const bool own_density = density >= 0.0 && density != step.rho;
  if (density < 0.0) density = step.rho;
  switch (type) {
    case 0:
      return 1;
    case 25:
      value = polar_angle_deg(step.cx, step.cy, step.cz);
      return 2;
    case 27:
      value = e;
      return 2;
    case 28:
      value = particle.a != 0 ? e / particle.a : e;
      return 2;
    case 29:
      value = particle.amu != 0.0 ? e / particle.amu : e;
      return 2;
    case 35:
    case 36:
      if (particle.z == 0 || !(step.rho >= min_density || (own_density && density >= min_density)))
        return 1;
      value = _particle_mdedx(e, medium, particle);
      if (type == 35) value *= density;
      return 2;
    default:
      return 0;
  }
}

int _page_bin_index(uint64_t& full, uint64_t bin, const score_page& p, const score_geometry& g,
                    double s, double t) {
  full = ~uint64_t{0};
  if (p.diff1_type == 0 && p.diff2_type == 0) {
    full = bin;
    return 1;
  }
  auto axis_bin = [](double v, double lo, double hi, uint64_t n, int8_t log, uint64_t& i) {
    if (!(v >= lo && v < hi)) return false;
    const double x = log ? std::log(v / lo) / std::log(hi / lo) : (v - lo) / (hi - lo);
    i = static_cast<uint64_t>(static_cast<double>(n) * x);
    return i < n;
  };
  const uint64_t N = g.data_elements;
  uint64_t i1 = 0, i2 = 0;
  if (!axis_bin(s, p.diff1_min, p.diff1_max, p.diff1_bins, p.diff1_log, i1)) return 0;
  uint64_t f = i1 * N + bin;
  if (f >= p.page_length) return 0;
  if (p.diff2_type != 0) {
    if (!axis_bin(t, p.diff2_min, p.diff2_max, p.diff2_bins, p.diff2_log, i2)) return 0;
    f += i2 * p.diff1_bins * N;
    if (f >= p.page_length) return 0;
  }
  full = f;
  return 2;
}

int32_t map_geo_step(workspace_scorer& ws, const score_step& step,
                     const particle_record& particle) {
  bool touched = false;
  for (uint64_t gi = 0; gi < ws.ngeometries; ++gi) {
    score_geometry& g = *ws.geometries[gi];
    if (!g.used) continue;
    g.hit_state = 0;
    switch (g.type) {
      case score_geo::mesh:
        if (kv_jacobs_msh(g, step)) g.hit_state = 2;
        break;
      case score_geo::cylinder:
        if (kv_jacobs_cyl(g, step)) g.hit_state = 2;
        break;
      case score_geo::zone:
        if (step.zone >= g.zone_range[0] && step.zone <= g.zone_range[1]) {
          g.hit_state = 1;
          g.current_bin = static_cast<uint64_t>(step.zone - g.zone_range[0]);
        }
        break;
      case score_geo::plane:
        if (_plane_crossed(g, step)) {
          kv_vect3 point, dir;
          _plane_intersection_dir(g, step, point, dir);
          g.crossing_point[0] = point.x, g.crossing_point[1] = point.y,
          g.crossing_point[2] = point.z;
          g.crossing_dir[0] = dir.x, g.crossing_dir[1] = dir.y, g.crossing_dir[2] = dir.z;
          g.hit_state = 1;
          g.current_bin = 0;
        }
        break;
      case score_geo::voxel:
        // Only the part of the step inside the CT grid scores, voxel by voxel.
        if (kv_jacobs_msh(g, step_in_ct_frame(g, step))) g.hit_state = 2;
        break;
      case score_geo::dddspc:
        if (!g.uniform) {
          std::fputs("Nonequidistant scoring grid not implemented\n", stderr);
          kv_exit_f(ex::physics);
        }
        kv_siddon_msh(g, step);
        g.hit_state = 2;
        break;
      case score_geo::all:
        g.hit_state = 1;
        g.current_bin = 0;
        break;
      default:
        // none, sphsurf, cylsurf: no rule; the set-up warned that their pages never score.
        break;
    }
    touched |= g.hit_state != 0;
  }
  if (!touched) return 0;

  int32_t count = 0;
  for (uint64_t ei = 0; ei < ws.nestimators; ++ei) {
    const score_estimator& est = *ws.estimators[ei];
    const score_geometry* gp = est.geometry;
    if (!gp || est.npages == 0 || gp->hit_state == 0) continue;
    const score_geometry& g = *gp;
    for (int32_t pi = 0; pi < est.npages; ++pi) {
      score_page& p = *est.pages[pi];
      if (p.nfilters != 0 && !kv_score_filter_check(p.filters, p.nfilters, step.e0, particle))
        continue;
      if (p.quantity == qty::trace) {
        // A trace page has no bins: the step is written once, wherever it lies.
        _score_step_quantity(p, est, 0, 1.0, step, particle);
        ++count;
        continue;
      }
      if (g.hit_state == 1) {
        const uint64_t b = g.current_bin;
        if (b >= p.page_length) {
          out_of_bounds(b, p, g, step, "1210", -1, 0.0);
          continue;
        }
        uint64_t full;
        if (b >= g.data_elements || !full_bin(full, b, p, g, step, particle)) continue;
        _score_step_quantity(p, est, full, 1.0, step, particle);
        ++count;
      } else {
        const mesh_tracer& tr = *g.tracer;
        for (uint64_t k = 0; k < tr.npiece; ++k) {
          const uint64_t b = tr.ibin[k];
          if (b >= p.page_length) {
            out_of_bounds(b, p, g, step, "1212", static_cast<long>(tr.npiece), tr.frac[k]);
            break;
          }
          uint64_t full;
          if (b >= g.data_elements || !full_bin(full, b, p, g, step, particle)) continue;
          _score_step_quantity(p, est, full, tr.frac[k], step, particle);
          ++count;
        }
      }
    }
  }
  return count;
}

void _score_step_quantity(score_page& p, const score_estimator& est, uint64_t i, double f,
                          const score_step& step, const particle_record& particle) {
  const double m = particle.amass;
  if (m < 0.0) return;
  const score_settings& s = *p.own_settings;
  if (s.active_maxcount && static_cast<uint64_t>(s.maxcount) < p.event_counter) return;
  double vinv = 0.0;
  // Most bins lie within the geometry's elements: the division is needed only past them.
  const uint64_t n = est.geometry->data_elements;
  kv_score_geometry_get_volume(*est.geometry, i < n ? i : i % n, vinv);
  const double L = step.length, dE = step.de, rho = step.rho;
  const double E = 0.5 * (step.e0 + step.e1);
  const int32_t Z = particle.z, A = particle.a;

  int32_t M = step.medium;
  double rhop = rho, R = 1.0;
  if (s.density_source == 2) {
    rhop = s.density;
  } else if (s.density_source == 1 || s.density_source == 3) {
    M = s.medium;
    rhop = s.density_source == 1 ? s.medium_density : s.density;
    R = 0.0;
    if (rhop >= min_density && Z != 0 && rho >= min_density && E > 0.0) {
      const double own = _particle_mdedx(E, step.medium, particle);
      if (own > 0.0) R = _particle_mdedx(E, M, particle) / own;
    }
  }

  double v = 0.0, w = 0.0;
  switch (p.quantity) {
    case 1:
      v = f * dE;
      break;
    case 2:
      v = f * L * vinv;
      break;
    case 5:
    case 12:
      if (!(rho > min_density)) return;
      v = R * f * dE * vinv / rho;
      break;
    case 6:
      if (!(rhop >= min_density) || Z == 0) return;
      v = f * dE * rhop * _particle_mdedx(E, M, particle);
      w = f * dE;
      break;
    case 7:
      if (!(rhop >= min_density) || Z == 0) return;
      v = f * L * rhop * _particle_mdedx(E, M, particle);
      w = f * L;
      break;
    case 8:
      if (A == 0) return;
      v = f * L * E / A;
      w = f * L;
      break;
    case 9:
      v = f * L * std::sqrt(beta_squared(E, m));
      w = f * L;
      break;
    case 13:
      if (!(rho > min_density)) return;
      v = R * kv_alanine(particle, E) * f * dE * vinv / rho;
      break;
    case 14:
    case qty::count:
      v = 1.0;
      break;
    case 16:
      // A step without length has no defined energy loss per length: it adds nothing.
      if (!(rho >= min_density) || Z == 0 || !(L > 0.0)) return;
      v = f * dE * dE / L;
      w = f * dE;
      break;
    case 17:
      if (!(rho >= min_density) || Z == 0) return;
      v = f * dE;
      w = f * L;
      break;
    case 24:
      v = f * L * vinv * kv_niel(particle.jpart, E);
      break;
    case 25:
      v = f * L * polar_angle_deg(step.cx, step.cy, step.cz);
      w = f * L;
      break;
    case qty::trace:
      kv_model_trace(est, step, particle);
      return;
    case qty::nkerma:
      if (Z != 0 || A != 1) return;
      v = f * L * vinv * kv_nkerma(static_cast<int8_t>(s.nkmedium), E);
      break;
    case 39:
      if (!(rho > min_density)) return;
      v = R * f * dE * vinv / rho * mev_per_g_to_gy;
      break;
    case 40:
      if (!(rho >= min_density) || Z == 0) return;
      v = R * f * dE * vinv / rho * mev_per_g_to_gy *
          kv_icrp_q(_particle_mdedx(E, M, particle) * rhop);
      break;
    case 41:
      if (!(rho > min_density)) return;
      v = R * f * dE * vinv / rho * mev_per_g_to_gy * kv_icrp_wr(E, particle);
      break;
    case 42:
    case 43: {
      static score_hook_record hook;  // large: kept out of the stack of every step
      hook.estimator = est;
      hook.page = p;
      hook.step = step;
      hook.point = score_point{};
      hook.particle = particle;
      hook.fluence_term = f * L * vinv;
      hook.energy = E;
      hook.dose_term = rho > min_density ? f * dE * vinv / rho : 0.0;
      hook.stopping_term = _particle_mdedx(E, M, particle) * rhop;
      hook.bin = static_cast<double>(i);
      hook.fraction = f;
      hook.ratio = R;
      hook.is_step = 1;
      v = p.quantity == 42 ? kv_model_user1(hook) : kv_model_user2(hook);
      break;
    }
    case qty::neqvdose:
      if (Z != 0 || A != 1) return;
      v = R * f * L * vinv * kv_nkerma(static_cast<int8_t>(s.nkmedium), E) *
          kv_icrp_wr(E, particle);
      break;
    case 46:
    case 47:
      if (Z == 0) return;
      w = f * (p.quantity == 46 ? dE : L);
      v = w * Z * Z / beta_squared(E, m);
      break;
    case 48:
    case 49:
      if (Z == 0) return;
      w = f * (p.quantity == 48 ? dE : L);
      // A particle at rest has no defined q: it adds nothing.
      if (!(E > 0.0)) return;
      v = w * Z * Z * A / E;
      break;
    case 53:
    case 61:
    case 54:
    case 62: {
      if (Z == 0) return;
      w = f * (p.quantity == 53 || p.quantity == 61 ? dE : L);
      const double b2 = beta_squared(E, m);
      v = w * zeff_squared(Z, std::sqrt(b2)) / b2;
      break;
    }
    case 58:
    case 59: {
      if (Z == 0) return;
      moca_record r{};
      const double site = s.site_diameter;
      const int ok = A != 0 ? kv_moca(static_cast<uint32_t>(std::abs(Z)), r, E / A, site) : 0;
      w = f * (p.quantity == 58 ? L : dE);
      v = ok ? 10.0 * (p.quantity == 58 ? r.yF : r.yD) * w : 0.0;
      break;
    }
    case qty::mcpl: {
      if (p.list_full) return;
      if (p.page_length < 8 || p.page_length - 8 < p.list_fill) {
        p.list_full = 1;
        kv_message("MCPL memory full. Remaining particles will not be scored.\n");
        return;
      }
      const score_geometry& g = *est.geometry;
      double* d = p.data + p.list_fill;
      const double rec[8] = {static_cast<double>(particle.pdg),
                             g.crossing_point[0],
                             g.crossing_point[1],
                             g.crossing_point[2],
                             g.crossing_dir[0],
                             g.crossing_dir[1],
                             g.crossing_dir[2],
                             E};
      for (int k = 0; k < 8; ++k) {
        kv_score_journal_record(&d[k]);
        d[k] = rec[k];
      }
      kv_score_journal_record(&p.list_fill);
      kv_score_journal_record(&p.event_counter);
      p.list_fill += 8;
      ++p.event_counter;
      return;
    }
    default:
      return;
  }
  const double weight = particle.weight;
  score_accumulate(p, i, weight * v, weight * w);
}

}  // namespace kv
