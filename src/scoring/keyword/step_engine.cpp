// Mapping a step onto the keyword geometries and accumulating its quantities.
#include <cmath>
#include <cstdio>

#include "geometry/grid_tracers.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/score_terms.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/response/response_models.hpp"

namespace kv {
namespace {

// Turns one particle step into additions to the bins of the detector pages. map_geo_step first
// tests the step against the geometries and leaves the outcome in them: hit_state 1 means one bin
// in current_bin, 2 means a list of bins and fractions in the tracer. It then visits the pages of
// hit geometries, applies filters and folds the differential axes into the bin number.
// _score_step_quantity derives a value, plus a weight for averaged quantities, and hands both to
// score_accumulate. The hit data are shared state, so scoring of a step must finish before the
// next one is mapped.
double polar_angle_deg(double cx, double cy, double cz) {
  const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
  // Rounding can push cz / len slightly past 1 or -1, where acos gives NaN, hence the clamp. A
  // zero direction vector gives 0 degrees instead of a division by zero.
  return len > 0.0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, cz / len))) * rad_to_deg : 0.0;
}

// Full bin of geometry bin b on the page, or false when the step does not score there.
bool full_bin(uint64_t& full, uint64_t b, const score_page& p, const score_geometry& g,
              const score_step& step, const particle_record& particle) {
  // Without differential axes the geometry bin is already the page bin, so the medium lookup and
  // axis values are skipped.
  if (p.diff1_type == qty::none && p.diff2_type == qty::none) {
    full = b;
    return true;
  }
  int32_t medium;
  double rho;
  page_medium(*p.own_settings, step.medium, step.rho, medium, rho);
  double s = 0.0, t = 0.0;
  // Only code 2 carries a usable value. A first axis of type none returns 1, so a page with just a
  // second axis scores nothing here.
  if (_diff_value_of_step(s, p.diff1_type, particle, step, medium, rho) != 2) return false;
  if (p.diff2_type != qty::none &&
      _diff_value_of_step(t, p.diff2_type, particle, step, medium, rho) != 2)
    return false;
  return _page_bin_index(full, b, p, g, s, t) == 2;
}

// Callers with a single bin pass nv as -1, which leaves out the two tracer lines.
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
  // Only the end points and the frame tag are replaced. Energies, length, density and the
  // direction cosines stay as they were in the original frame.
  score_step s = step;
  const double p0[3] = {step.x0, step.y0, step.z0}, p1[3] = {step.x1, step.y1, step.z1};
  double q0[3], q1[3];
  kv_mat4_apply_point(p0, q0, &g.transform[0][0]);
  kv_mat4_apply_point(p1, q1, &g.transform[0][0]);
  s.x0 = q0[0], s.y0 = q0[1], s.z0 = q0[2];
  s.x1 = q1[0], s.y1 = q1[1], s.z1 = q1[2];
  s.csys = score_frame::ct;
  return s;
}

}  // namespace

// Returns 2 when value is set, 1 when the type is none or the stopping power does not apply, and 0
// for a negative mass or an unknown type. A negative medium or density asks for the step's own.
int _diff_value_of_step(double& value, int32_t type, const particle_record& particle,
                        const score_step& step, int32_t medium, double density) {
  value = 0.0;
  const double m = particle.amass;
  if (m < 0.0) return 0;
  const double e = 0.5 * (step.e0 + step.e1);
  if (medium < 0) medium = step.medium;
  // Must be worked out before the next line replaces a negative density. It lets a page with its
  // own dense medium score stopping power even where the step itself lies in near-vacuum.
  const bool own_density = density >= 0.0 && density != step.rho;
  if (density < 0.0) density = step.rho;
  switch (type) {
    case qty::none:
      return 1;
    case qty::angle:
      value = polar_angle_deg(step.cx, step.cy, step.cz);
      return 2;
    case qty::ekin:
      value = e;
      return 2;
    case qty::enuc:
      // Energy per nucleon, with the total energy as fallback when a is 0: 1200 MeV with a = 12
      // gives 100, while a = 0 leaves 1200.
      value = particle.a != 0 ? e / particle.a : e;
      return 2;
    case qty::eamu:
      value = particle.amu != 0.0 ? e / particle.amu : e;
      return 2;
    case qty::let:
    case qty::mdedx:
      if (particle.z == 0 ||
          !(step.rho >= score_min_density || (own_density && density >= score_min_density)))
        return 1;
      value = _particle_mdedx(e, medium, particle);
      // The mass stopping power becomes a linear one through the density chosen above, which may
      // be the page's and not the step's.
      if (type == qty::let) value *= density;
      return 2;
    default:
      return 0;
  }
}

// Combines the geometry bin with the axis bins, the geometry bin running fastest, then the first
// axis, then the second. With 100 elements, 10 first-axis bins, bin 7, i1 = 3 and i2 = 2 the
// result is 2 * 10 * 100 + 3 * 100 + 7 = 2307. Returns 2 on success, 1 without axes and 0 when a
// value is outside its axis or the page.
int _page_bin_index(uint64_t& full, uint64_t bin, const score_page& p, const score_geometry& g,
                    double s, double t) {
  // A failed call leaves the largest uint64_t value in full, so it cannot be mistaken for bin 0.
  full = ~uint64_t{0};
  if (p.diff1_type == qty::none && p.diff2_type == qty::none) {
    full = bin;
    return 1;
  }
  auto axis_bin = [](double v, double lo, double hi, uint64_t n, int8_t log, uint64_t& i) {
    // The range is half open, so a value equal to hi is outside. Written as a negated test, it
    // also turns away NaN before the cast to an integer.
    if (!(v >= lo && v < hi)) return false;
    // On a log axis from 1 to 1000 with 3 bins, the value 50 gives x of about 0.566 and so bin 1.
    // A linear axis would put it in bin 0.
    const double x = log ? std::log(v / lo) / std::log(hi / lo) : (v - lo) / (hi - lo);
    i = static_cast<uint64_t>(static_cast<double>(n) * x);
    // Rounding may bring x to 1 for a value just under hi, which would give the bin n past the
    // end.
    return i < n;
  };
  const uint64_t N = g.data_elements;
  uint64_t i1 = 0, i2 = 0;
  if (!axis_bin(s, p.diff1_min, p.diff1_max, p.diff1_bins, p.diff1_log, i1)) return 0;
  uint64_t f = i1 * N + bin;
  if (f >= p.page_length) return 0;
  if (p.diff2_type != qty::none) {
    if (!axis_bin(t, p.diff2_min, p.diff2_max, p.diff2_bins, p.diff2_log, i2)) return 0;
    f += i2 * p.diff1_bins * N;
    if (f >= p.page_length) return 0;
  }
  full = f;
  return 2;
}

// Works in two passes, geometries first and pages second, so that estimators sharing a geometry
// reuse one intersection. The result counts the calls to _score_step_quantity, including calls
// that end up adding nothing.
int32_t map_geo_step(workspace_scorer& ws, const score_step& step,
                     const particle_record& particle) {
  bool touched = false;
  for (uint64_t gi = 0; gi < ws.ngeometries; ++gi) {
    score_geometry& g = *ws.geometries[gi];
    if (!g.used) continue;
    // The state survives from the previous step, so without this reset a geometry missed now would
    // score again with old bins.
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
          // Both ends of the zone range belong to it: for zones 5 to 9, a step in zone 7 gets bin
          // 2.
          g.current_bin = static_cast<uint64_t>(step.zone - g.zone_range[0]);
        }
        break;
      case score_geo::plane:
        if (_plane_crossed(g, step)) {
          kv_vect3 point, dir;
          _plane_intersection_dir(g, step, point, dir);
          // Kept in the geometry because append_listed_particle reads the point and direction from
          // there when a particle-list page is scored.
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
          kv_error(ex::physics, "Nonequidistant scoring grid not implemented\n");
        }
        kv_siddon_msh(g, step);
        // Set without testing the tracer. If it holds no pieces, the loop over them below simply
        // does nothing.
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
  // No geometry was hit, so the walk over estimators and pages can be skipped.
  if (!touched) return 0;

  int32_t count = 0;
  for (uint64_t ei = 0; ei < ws.nestimators; ++ei) {
    const score_estimator& est = *ws.estimators[ei];
    const score_geometry* gp = est.geometry;
    if (!gp || est.npages == 0 || gp->hit_state == 0) continue;
    const score_geometry& g = *gp;
    for (int32_t ip = 0; ip < est.npages; ++ip) {
      score_page& p = *est.pages[ip];
      // Filters see the energy at the start of the step, whereas the scored quantities use the
      // mean of start and end.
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
        // Checked against the page before the geometry, so an index beyond the page is reported,
        // while one that is merely beyond the elements is dropped silently below.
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
        // Each piece is one crossed bin and its share of the step. A step losing 2 MeV with a
        // fraction of 0.25 in a bin adds 0.5 MeV to an energy page there, before the particle
        // weight.
        for (uint64_t k = 0; k < tr.npiece; ++k) {
          const uint64_t b = tr.ibin[k];
          if (b >= p.page_length) {
            out_of_bounds(b, p, g, step, "1212", static_cast<long>(tr.npiece), tr.frac[k]);
            // Gives up the remaining pieces for this page, so one bad trace does not print a
            // warning per piece. The continue below drops only a single piece.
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

namespace {

// What one step brings to a bin of a page: its share f, the bin's inverse volume vinv, the
// step's length L (cm), loss dE (MeV) and density rho (g/cm3), its mean energy E (MeV), and the
// medium M, density rhop and stopping-power ratio R of the page's Settings.
struct step_terms {
  // m is the particle's amass, needed for the beta-based averages.
  double f, vinv, L, dE, rho, E, m;
  int32_t Z, A;
  int32_t M;
  double rhop, R;
};

step_terms terms_of(const score_page& p, const score_estimator& est, uint64_t i, double f,
                    const score_step& step, const particle_record& particle) {
  // Every member is set below; the volume goes through a local, so that the terms can stay in
  // registers once this is inlined into the scorer.
  step_terms t;
  t.f = f;
  // Most bins lie within the geometry's elements: the division is needed only past them.
  const uint64_t n = est.geometry->data_elements;
  double vinv = 0.0;
  // The remainder strips the differential axes from the page bin, since they were added in
  // multiples of n: bin 2307 with n = 100 uses the volume of element 7.
  kv_score_geometry_get_volume(*est.geometry, i < n ? i : i % n, vinv);
  t.vinv = vinv;
  t.L = step.length, t.dE = step.de, t.rho = step.rho;
  t.E = 0.5 * (step.e0 + step.e1);
  t.m = particle.amass;
  t.Z = particle.z, t.A = particle.a;
  const score_settings& s = *p.own_settings;
  // Has to come before stopping_ratio, which takes the M and rhop set here.
  page_medium(s, step.medium, t.rho, t.M, t.rhop);
  t.R = stopping_ratio(s, t.E, step.medium, t.rho, t.M, t.rhop, particle);
  return t;
}

// Energy, fluence, dose and counting quantities: the value v to add; false adds nothing.
bool deposit_value(int32_t quantity, const step_terms& t, const score_settings& s,
                   const particle_record& particle, double& v) {
  // Local copies keep the formulas below short; f scales the step's loss or length down to the
  // part inside the bin.
  const double f = t.f, vinv = t.vinv, L = t.L, dE = t.dE, rho = t.rho, E = t.E, R = t.R;
  const int32_t Z = t.Z, A = t.A;
  switch (quantity) {
    case qty::energy:
      v = f * dE;
      return true;
    case qty::fluence:
      // Track length per volume: f = 0.5, L = 2 cm and vinv = 0.25 per cm3 give 0.25 per cm2.
      v = f * L * vinv;
      return true;
    case qty::dose:
    case qty::ddd:
      // Keeps the division by rho away from near-vacuum. The negated form also rejects a NaN
      // density.
      if (!(rho > score_min_density)) return false;
      v = R * f * dE * vinv / rho;
      return true;
    case qty::alanine:
      if (!(rho > score_min_density)) return false;
      v = R * kv_alanine(particle, E) * f * dE * vinv / rho;
      return true;
    case qty::normcount:
    case qty::count:
      // Independent of f, so a step crossing three bins adds one count to each of them, times the
      // particle weight.
      v = 1.0;
      return true;
    case qty::mevneq:
      v = f * L * vinv * kv_niel(particle.jpart, E);
      return true;
    case qty::nkerma:
      // Z = 0 with A = 1 admits neutrons only.
      if (Z != 0 || A != 1) return false;
      v = f * L * vinv * kv_nkerma(static_cast<int8_t>(s.nkmedium), E);
      return true;
    case qty::dosegy:
      if (!(rho > score_min_density)) return false;
      v = R * f * dE * vinv / rho * gy_per_mev_per_g;
      return true;
    case qty::doseeqv:
      if (!(rho >= score_min_density) || Z == 0) return false;
      // The quality factor is looked up from the linear stopping power in the page's medium, mass
      // stopping power times rhop, while the dose itself is divided by the step's density.
      v = R * f * dE * vinv / rho * gy_per_mev_per_g *
          kv_icrp_q(_particle_mdedx(E, t.M, particle) * t.rhop);
      return true;
    case qty::eqvdose:
      if (!(rho > score_min_density)) return false;
      v = R * f * dE * vinv / rho * gy_per_mev_per_g * kv_icrp_wr(E, particle);
      return true;
    case qty::neqvdose:
      if (Z != 0 || A != 1) return false;
      v = R * f * L * vinv * kv_nkerma(static_cast<int8_t>(s.nkmedium), E) *
          kv_icrp_wr(E, particle);
      return true;
    default:
      return false;
  }
}

// Quantities averaged over the step's loss or length: the value v and its weight w; false adds
// nothing.
bool weighted_value(int32_t quantity, const step_terms& t, const score_settings& s,
                    const score_step& step, const particle_record& particle, double& v, double& w) {
  const double f = t.f, L = t.L, dE = t.dE, rho = t.rho, E = t.E, m = t.m, rhop = t.rhop;
  const int32_t Z = t.Z, A = t.A, M = t.M;
  switch (quantity) {
    case qty::dlet:
      if (!(rhop >= score_min_density) || Z == 0) return false;
      // v holds the stopping power times the weight, so the sum of v over the sum of w is the
      // average. Losses of 1 and 3 MeV at 10 and 20 MeV/cm give (10 + 60) / 4 = 17.5.
      v = f * dE * rhop * _particle_mdedx(E, M, particle);
      w = f * dE;
      return true;
    case qty::tlet:
      if (!(rhop >= score_min_density) || Z == 0) return false;
      v = f * L * rhop * _particle_mdedx(E, M, particle);
      w = f * L;
      return true;
    case qty::avg_energy:
      if (A == 0) return false;
      // Length-weighted energy per nucleon; the test above keeps A = 0 out of the division.
      v = f * L * E / A;
      w = f * L;
      return true;
    case qty::avg_beta:
      v = f * L * std::sqrt(beta_squared(E, m));
      w = f * L;
      return true;
    case qty::dletg:
      // A step without length has no defined energy loss per length: it adds nothing.
      if (!(rho >= score_min_density) || Z == 0 || !(L > 0.0)) return false;
      // Uses the step's own dE / L instead of a stopping-power table, weighted by the loss.
      v = f * dE * dE / L;
      w = f * dE;
      return true;
    case qty::tletg:
      if (!(rho >= score_min_density) || Z == 0) return false;
      // The length-weighted form of dE / L: L cancels, so no division is needed and a step of zero
      // length does no harm.
      v = f * dE;
      w = f * L;
      return true;
    case qty::angle:
      v = f * L * polar_angle_deg(step.cx, step.cy, step.cz);
      w = f * L;
      return true;
    case qty::dz2beta2:
    case qty::tz2beta2:
      if (Z == 0) return false;
      // The dose-type variant weighs by energy loss, the track-type one by length. The same choice
      // is made for the q and effective-charge pairs below.
      w = f * (quantity == qty::dz2beta2 ? dE : L);
      v = w * Z * Z / beta_squared(E, m);
      return true;
    case qty::dq:
    case qty::tq:
      if (Z == 0) return false;
      w = f * (quantity == qty::dq ? dE : L);
      // A particle at rest has no defined q: it adds nothing.
      if (!(E > 0.0)) return false;
      v = w * Z * Z * A / E;
      return true;
    case qty::dzeff2beta2:
    case qty::dqeff:
    case qty::tzeff2beta2:
    case qty::tqeff: {
      if (Z == 0) return false;
      w = f * (quantity == qty::dzeff2beta2 || quantity == qty::dqeff ? dE : L);
      const double b2 = beta_squared(E, m);
      // Same form as Z squared over beta squared, with an effective charge that depends on beta in
      // place of the full one.
      v = w * zeff_squared(Z, std::sqrt(b2)) / b2;
      return true;
    }
    case qty::moca_yf:
    case qty::moca_yd: {
      if (Z == 0) return false;
      moca_record r{};
      const double site = s.site_diameter;
      // The model takes energy per nucleon, so it is called only when A is not 0. yF is weighted
      // by length and yD by energy loss.
      const int ok = A != 0 ? kv_moca(static_cast<uint32_t>(std::abs(Z)), r, E / A, site) : 0;
      w = f * (quantity == qty::moca_yf ? L : dE);
      v = ok ? 10.0 * (quantity == qty::moca_yf ? r.yF : r.yD) * w : 0.0;
      return true;
    }
    default:
      return false;
  }
}

// The value of a user quantity, from the terms the user hooks are given.
double user_value(const score_page& p, const score_estimator& est, uint64_t i,
                  const score_step& step, const particle_record& particle, const step_terms& t) {
  static score_hook_record hook;  // large: kept out of the stack of every step
  hook.estimator = est;
  hook.page = p;
  hook.step = step;
  // The record is static and keeps its contents between calls, so the point is cleared here; a
  // step has none to give.
  hook.point = score_point{};
  hook.particle = particle;
  hook.fluence_term = t.f * t.L * t.vinv;
  hook.energy = t.E;
  hook.dose_term = t.rho > score_min_density ? t.f * t.dE * t.vinv / t.rho : 0.0;
  hook.stopping_term = _particle_mdedx(t.E, t.M, particle) * t.rhop;
  hook.bin = static_cast<double>(i);
  hook.fraction = t.f;
  hook.ratio = t.R;
  hook.is_step = 1;
  // The caller sends only user1 and user2 here, so anything but user1 means user2.
  return p.quantity == qty::user1 ? kv_model_user1(hook) : kv_model_user2(hook);
}

// Appends the particle crossing the page's plane to its particle list, until the list is full.
void append_listed_particle(score_page& p, const score_estimator& est,
                            const particle_record& particle, double E) {
  if (p.list_full) return;
  // The first test keeps the subtraction from going below zero. The second asks whether a whole
  // record still fits: for records of 8 words in a page of 20, a fill of 8 passes and a fill of 16
  // does not.
  if (p.page_length < list_slot::words || p.page_length - list_slot::words < p.list_fill) {
    // Remembering this makes the message appear once per page and later particles return at once.
    p.list_full = 1;
    kv_message("MCPL memory full. Remaining particles will not be scored.\n");
    return;
  }
  const score_geometry& g = *est.geometry;
  double* d = p.data + p.list_fill;
  double rec[list_slot::words];
  rec[list_slot::pdg] = static_cast<double>(particle.pdg);
  rec[list_slot::x] = g.crossing_point[0];
  rec[list_slot::y] = g.crossing_point[1];
  rec[list_slot::z] = g.crossing_point[2];
  rec[list_slot::u] = g.crossing_dir[0];
  rec[list_slot::v] = g.crossing_dir[1];
  rec[list_slot::w] = g.crossing_dir[2];
  // E is the mean energy of the step, not the energy at the crossing point.
  rec[list_slot::ekin] = E;
  for (int k = 0; k < list_slot::words; ++k) {
    // The journal is given the address before the value changes; keep this order here and for the
    // two counters below.
    kv_score_journal_record(&d[k]);
    d[k] = rec[k];
  }
  kv_score_journal_record(&p.list_fill);
  kv_score_journal_record(&p.event_counter);
  // The fill advances in words, the event counter in particles. _score_step_quantity compares the
  // latter with the maxcount of the page's Settings.
  p.list_fill += list_slot::words;
  ++p.event_counter;
}

}  // namespace

// Scores fraction f of a step into page bin i, which the caller must already have checked against
// the page length. Trace and particle-list pages do their own output and skip the accumulation.
void _score_step_quantity(score_page& p, const score_estimator& est, uint64_t i, double f,
                          const score_step& step, const particle_record& particle) {
  if (particle.amass < 0.0) return;
  const score_settings& s = *p.own_settings;
  if (s.active_maxcount && static_cast<uint64_t>(s.maxcount) < p.event_counter) return;
  const step_terms t = terms_of(p, est, i, f, step, particle);
  double v = 0.0, w = 0.0;
  if (p.quantity == qty::trace) {
    kv_model_trace(est, step, particle);
    return;
  }
  if (p.quantity == qty::mcpl) {
    append_listed_particle(p, est, particle, t.E);
    return;
  }
  if (p.quantity == qty::user1 || p.quantity == qty::user2) {
    // w stays 0 for user quantities, as it does for deposit quantities; only the averaged ones set
    // it.
    v = user_value(p, est, i, step, particle, t);
  } else if (is_weighted_quantity(p.quantity)) {
    if (!weighted_value(p.quantity, t, s, step, particle, v, w)) return;
  } else if (!deposit_value(p.quantity, t, s, particle, v)) {
    return;
  }
  const double weight = particle.weight;
  // The particle weight multiplies both sums, so a particle of weight 2 counts in an average like
  // two particles of weight 1.
  score_accumulate(p, i, weight * v, weight * w);
}

}  // namespace kv
