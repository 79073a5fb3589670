#include "geometry/grid_tracers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "geometry/grid_kernel.hpp"
#include "run/messages.hpp"
#include "run/vector_math.hpp"

namespace kv {

namespace {

// The step as p0 + a d, 0 <= a <= 1.
struct segment {
  kv_vect3 p0;
  kv_vect3 d;
};

segment make_segment(const score_step& s) {
  return {{s.x0, s.y0, s.z0}, {s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0}};
}

// Near-equal crossings of the depth-dose grid; every axis bounds the segment.
constexpr siddon_rule msh_rule = {1e-8, 1e-8};
constexpr double jacobs_min_step = 1e-9;  // cm, smallest delta per axis of the Jacobs mesh tracer
constexpr double point_length = 1e-30;    // cm, a cylinder step no longer than this is a point

// The diagnostics of a tracer that runs out of room go to standard output (console only);
// then the head line ends the run as an error (standard error and the log).
void print_bounds_error(const char* head, const score_step& step) {
  kv_console("%s\n", head);
  _print_step(step);
}

[[noreturn]] void stop_run(const char* head) {
  std::fflush(stdout);  // the diagnostics before the error line
  kv_err(head, ex::software);
}

// The Jacobs mesh tracer out of room for its pieces: during the crossings (with the clip and the
// step) or at the last piece.
[[noreturn, gnu::cold, gnu::noinline]] void msh_out_of_room(const score_step& step, uint64_t np,
                                                            const long (&idx)[3], bool crossing,
                                                            double amin, double amax, double dz) {
  const char* head = crossing ? "Error in kv_jacobs_msh(): index out of bounds after MIN3()"
                              : "Error in kv_jacobs_msh(): index out of bounds.";
  print_bounds_error(head, step);
  kv_console("n, ii[]: %lu %lu %lu %lu\n", static_cast<unsigned long>(np),
             static_cast<unsigned long>(idx[0]), static_cast<unsigned long>(idx[1]),
             static_cast<unsigned long>(idx[2]));
  if (crossing) {
    kv_console("_a1 _a2: %.5f %.5f\n", 0.0, 0.0);
    kv_console("amin amax: %.5f %.5f\n", amin, amax);
    kv_console("step: %.16f %.16f\n", step.x0, step.x1);
    kv_console("step: %.16f %.16f\n", step.y0, step.y1);
    kv_console("step: %.16f %.16f\n", step.z0, step.z1);
    kv_console("ds  : %.16f \n", dz);
  }
  stop_run(head);
}

// The Jacobs cylinder tracer out of room for its pieces.
[[noreturn, gnu::cold, gnu::noinline]] void cyl_out_of_room(const score_step& step, uint64_t np,
                                                            long ir, long iz) {
  const char* head = "Error in kv_jacobs_cyl(): index out of bounds.";
  print_bounds_error(head, step);
  kv_console("n, ir, iz: %lu %lu %lu\n", static_cast<unsigned long>(np),
             static_cast<unsigned long>(ir), static_cast<unsigned long>(iz));
  stop_run(head);
}

double* zeroed(size_t n, const char* what) {
  void* p = std::calloc(n == 0 ? 1 : n, sizeof(double));
  if (p == nullptr) kv_error_malloc(what);
  return static_cast<double*>(p);
}

bool in_grid(const long (&i)[3], const int32_t (&n)[3]) {
  for (int a = 0; a < 3; ++a)
    if (i[a] < 0 || i[a] >= n[a]) return false;
  return true;
}

// std::floor for a value that a long holds exactly, without the library call; others go to it.
inline long floor_to_long(double x) {
  if (!(std::fabs(x) < 0x1p52)) return static_cast<long>(std::floor(x));
  const long i = static_cast<long>(x);
  return i - (static_cast<double>(i) > x);
}

inline bool same_bits(double x, double y) {
  return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
}

}  // namespace

int32_t _msh_tracer_setup(const score_geometry& geo) {
  mesh_tracer* t = geo.tracer;
  if (t == nullptr) kv_error(ex::software, "_msh_tracer_setup(): geometry has no tracer record\n");
  uint64_t planes[3];
  for (int a = 0; a < 3; ++a) {
    const int32_t n = std::max(geo.nbin[a], 0);
    t->nplane[a] = static_cast<uint32_t>(n) + 1;
    t->binw[a] = n > 0 ? (geo.stop[a] - geo.start[a]) / n : 0.0;
    t->axis_alpha[a] = zeroed(t->nplane[a], "_msh_tracer_setup() axis_alpha");
    t->naxis[a] = 0;
    planes[a] = t->nplane[a];
  }
  t->capacity = planes[1] + planes[2] + planes[0] * (geo.type == score_geo::cylinder ? 2 : 1);
  t->alpha = zeroed(t->capacity + 2, "_msh_tracer_setup() alpha");
  t->frac = zeroed(t->capacity, "_msh_tracer_setup() frac");
  t->ibin = static_cast<uint64_t*>(std::calloc(t->capacity, sizeof(uint64_t)));
  if (t->ibin == nullptr) kv_error_malloc("_msh_tracer_setup() ibin");
  t->npiece = 0;
  return 0;
}

int32_t _msh_tracer_free(mesh_tracer* t) {
  if (t == nullptr) return 0;
  for (double* a : t->axis_alpha) std::free(a);
  std::free(t->alpha);
  std::free(t->frac);
  std::free(t->ibin);
  std::free(t);
  return 0;
}

int32_t kv_jacobs_msh(const score_geometry& geo, const score_step& step) {
  mesh_tracer& t = *geo.tracer;
  t.npiece = 0;
  const bool listed_z = geo.uniform == 0 && geo.zplanes != nullptr && geo.nzplanes >= 2;
  segment s = make_segment(step);
  double amin, amax;
  if (!clip_to_box(s.p0, s.d, as_vect3(geo.start), as_vect3(geo.stop), jacobs_min_step, amin, amax))
    return 0;
  const int32_t n[3] = {geo.nbin[0], geo.nbin[1], geo.nbin[2]};
  long idx[3], step_i[3];
  // Bins per axis as unsigned bounds (none for a negative count): one comparison per index.
  const uint64_t nu[3] = {static_cast<uint64_t>(std::max(n[0], 0)),
                          static_cast<uint64_t>(std::max(n[1], 0)),
                          static_cast<uint64_t>(std::max(n[2], 0))};
  auto inside = [&] {
    return static_cast<uint64_t>(idx[0]) < nu[0] && static_cast<uint64_t>(idx[1]) < nu[1] &&
           static_cast<uint64_t>(idx[2]) < nu[2];
  };
  const double pv[3] = {s.p0.x, s.p0.y, s.p0.z}, dv[3] = {s.d.x, s.d.y, s.d.z};
  double next[3];
  // The z plane of listed index k.
  auto zplane = [&](long k) { return geo.zplanes[std::clamp<long>(k, 0, geo.nzplanes - 1)]; };
  // Parameter of the farther wall of slice k along the axis with start p and delta d.
  auto far_wall = [](double lo, double hi, double p, double d) {
    return std::max((lo - p) / d, (hi - p) / d);
  };
  // The same for a slice with hi >= lo, one division: the wall ahead (d is not 0 after the clip).
  auto far_wall_ordered = [&](double lo, double hi, double p, double d) {
    if (!(hi >= lo)) return far_wall(lo, hi, p, d);
    return d > 0.0 ? (hi - p) / d : (lo - p) / d;
  };
  for (int a = 0; a < 3; ++a) {
    const double p = pv[a], d = dv[a];
    // The point just past the entry, from which the start bin is taken.
    auto entry = [&] { return p + (amin + 1e-9 / std::fabs(d)) * d; };
    step_i[a] = d > 0.0 ? 1 : -1;
    if (a == 2 && listed_z) {
      idx[a] = kv_bsearch(geo.zplanes, static_cast<int>(geo.nzplanes), entry());
      next[a] = far_wall(zplane(idx[a]), zplane(idx[a] + 1), p, d);
    } else {
      // The entry point lies within 2 |d| of p (amin <= 1, and 1e-9 / |d| <= 1 after the clip's
      // smallest delta; rounding is monotonic): when all of that range is in the first bin, so
      // is the entry point, which is then not formed.
      const double reach = 2.0 * std::fabs(d);
      const bool first = p - reach >= geo.start[a] && (p + reach) - geo.start[a] < t.binw[a];
      const double x = first ? 0.0 : entry() - geo.start[a];
      // 0 <= x < binw: the quotient rounds below 1, so the entry point lies in the first bin.
      idx[a] = x >= 0.0 && x < t.binw[a] ? 0 : floor_to_long(x / t.binw[a]);
      const double lo = geo.start[a] + idx[a] * t.binw[a], hi = lo + t.binw[a];
      // A bin whose walls are the box's to the bit (an axis of one bin) is not left before amax:
      // its far wall is the box's, which bounds amax.
      next[a] = same_bits(lo, geo.start[a]) && same_bits(hi, geo.stop[a])
                    ? std::numeric_limits<double>::infinity()
                    : far_wall_ordered(lo, hi, p, d);
    }
  }
  double cur = amin;
  uint64_t np = 0;
  auto store = [&](double to) {
    if (!inside()) return;
    t.frac[np] = to - cur;
    t.ibin[np] = static_cast<uint64_t>(idx[0] + n[0] * (idx[1] + static_cast<long>(n[1]) * idx[2]));
    ++np;
  };
  while (amax > std::min({next[0], next[1], next[2]})) {
    const int a = (next[0] <= next[1] && next[0] < next[2]) ? 0 : (next[1] <= next[2] ? 1 : 2);
    if (np >= t.capacity) {
      msh_out_of_room(step, np, idx, true, amin, amax, s.d.z);
    }
    store(next[a]);
    cur = next[a];
    idx[a] += step_i[a];
    if (a == 2 && listed_z) {
      next[a] = far_wall(zplane(idx[a]), zplane(idx[a] + 1), s.p0.z, s.d.z);
      if (idx[a] < 0 || idx[a] >= static_cast<long>(geo.nzplanes) - 1) next[a] = 2.0;
    } else {
      // The spacing of the crossings is taken only on the axes crossed, mostly one per step.
      next[a] += t.binw[a] / std::fabs(dv[a]);
    }
  }
  if (inside() && np >= t.capacity) {
    msh_out_of_room(step, np, idx, false, amin, amax, s.d.z);
  }
  store(amax);
  t.npiece = np;
  return 1;
}

int32_t kv_siddon_msh(const score_geometry& geo, const score_step& step) {
  mesh_tracer& t = *geo.tracer;
  t.npiece = 0;
  segment s = make_segment(step);
  const int64_t planes[3] = {t.nplane[0], t.nplane[1], t.nplane[2]};
  int64_t naxis[3], merged;
  if (!siddon_uniform(s.p0, s.d, as_vect3(geo.start), as_vect3(geo.stop), planes, msh_rule,
                      static_cast<int64_t>(t.capacity), t.axis_alpha, naxis, t.alpha, merged))
    return 0;
  for (int a = 0; a < 3; ++a) t.naxis[a] = static_cast<uint64_t>(naxis[a]);
  const uint64_t m = static_cast<uint64_t>(merged);
  if (m < 2) return 1;
  const int32_t n[3] = {geo.nbin[0], geo.nbin[1], geo.nbin[2]};
  uint64_t np = 0;
  for (uint64_t k = 0; k + 1 < m; ++k) {
    const double mid = 0.5 * (t.alpha[k] + t.alpha[k + 1]);
    long idx[3];
    for (int a = 0; a < 3; ++a)
      idx[a] =
          static_cast<long>((mid * axis_of(s.d, a) + axis_of(s.p0, a) - geo.start[a]) / t.binw[a]);
    if (!in_grid(idx, n)) continue;
    if (np >= t.capacity) {
      const char* head = "Error in kv_siddon_msh(): index out of bounds.";
      print_bounds_error(head, step);
      stop_run(head);
    }
    t.frac[np] = t.alpha[k + 1] - t.alpha[k];
    t.ibin[np] = static_cast<uint64_t>(idx[0] + n[0] * (idx[1] + static_cast<long>(n[1]) * idx[2]));
    ++np;
  }
  t.npiece = np;
  return 1;
}

namespace {

// Parameters at which the line p0 + a d (x and y only) meets the circle of radius r.
bool circle_roots(const segment& s, double r, double& a1, double& a2) {
  const double A = s.d.x * s.d.x + s.d.y * s.d.y;
  const double B = 2.0 * (s.p0.x * s.d.x + s.p0.y * s.d.y);
  const double C = s.p0.x * s.p0.x + s.p0.y * s.p0.y - r * r;
  const double disc = B * B - 4.0 * A * C;
  if (A < 1e-18 || disc <= 0.0) return false;
  const double q = std::sqrt(disc);
  a1 = (-B - q) / (2.0 * A);
  a2 = (-B + q) / (2.0 * A);
  return true;
}

double radius_at(const segment& s, double a) {
  const double x = s.p0.x + a * s.d.x, y = s.p0.y + a * s.d.y;
  return std::sqrt(x * x + y * y);
}

}  // namespace

int32_t kv_jacobs_cyl(const score_geometry& geo, const score_step& step) {
  mesh_tracer& t = *geo.tracer;
  t.npiece = 0;
  const bool listed_z = geo.uniform == 0 && geo.zplanes != nullptr && geo.nzplanes >= 2;
  segment s = make_segment(step);
  const double rmin = geo.start[0], rmax = geo.stop[0];
  const double zlo = geo.start[2], zhi = geo.stop[2];
  const double r0 = radius_at(s, 0.0), r1 = radius_at(s, 1.0);
  if ((step.z0 < zlo && step.z1 < zlo) || (step.z0 > zhi && step.z1 > zhi)) return 0;
  if (r0 < rmin && r1 < rmin) return 0;
  double amin = 0.0, amax = 1.0;
  const double A = s.d.x * s.d.x + s.d.y * s.d.y;
  if (A >= 1e-18) {
    double a1, a2;
    if (!circle_roots(s, rmax, a1, a2)) return 0;
    if (a1 > 1.0 || a2 < 0.0) return 0;
    amin = std::max(amin, a1);
    amax = std::min(amax, a2);
  } else if (r0 > rmax) {
    return 0;
  }
  // A step of constant z reaches this point only inside the z range, which then limits nothing.
  if (!clip_axis(s.p0.z, s.d.z, zlo, zhi, 0.0, amin, amax) || amin >= amax) return 0;
  const double len = std::sqrt(A + s.d.z * s.d.z);
  for (int a = 0; a < 3; ++a)
    if (std::fabs(axis_of(s.d, a)) < 1e-9) axis_of(s.d, a) = 1e-9;
  const double past = 1e-9 / std::max(len, 1e-300);
  const double wr = t.binw[0], wz = t.binw[2];
  const int32_t nr = geo.nbin[0], nz = geo.nbin[2];
  auto ring_at = [&](double a) {
    return static_cast<long>(std::floor((radius_at(s, a) - rmin) / wr));
  };
  auto slice_at = [&](double a) {
    const double z = s.p0.z + a * s.d.z;
    if (listed_z) {
      if (z < geo.zplanes[0]) return -1L;
      if (z >= geo.zplanes[geo.nzplanes - 1]) return static_cast<long>(geo.nzplanes) - 1;
      return static_cast<long>(kv_bsearch(geo.zplanes, static_cast<int>(geo.nzplanes), z));
    }
    return static_cast<long>(std::floor((z - zlo) / wz));
  };
  auto zplane = [&](long k) {
    if (listed_z) return geo.zplanes[std::clamp<long>(k, 0, geo.nzplanes - 1)];
    return zlo + k * wz;
  };
  auto next_z = [&](long iz) {
    return std::max((zplane(iz) - s.p0.z) / s.d.z, (zplane(iz + 1) - s.p0.z) / s.d.z);
  };
  // The nearest crossing after a of one of the two circles that bound ring ir (only r_min
  // for a point in the hole): a chord may leave a ring inwards or back outwards.
  auto next_r = [&](long ir, double a) {
    double best = 1e9;
    const double radii[2] = {rmin + ir * wr, rmin + (ir + 1) * wr};
    for (int c = 0; c < 2; ++c) {
      if (ir < 0 && c == 0) continue;
      const double r = ir < 0 ? rmin : radii[c];
      if (r <= 0.0) continue;
      double a1, a2;
      if (!circle_roots(s, r, a1, a2)) continue;
      if (a1 > a && a1 < best) best = a1;
      if (a2 > a && a2 < best) best = a2;
    }
    return best;
  };
  // A step of no length (or too short for the look past a crossing) lies at its start: it falls
  // whole into the bin there. Looking past by 1e-9 / len would leave every index range and the
  // crossings would never reach amax.
  const bool point = !(len > point_length);
  double cur = amin;
  long ir = ring_at(point ? 0.0 : amin + past), iz = slice_at(point ? 0.0 : amin + past);
  double nr_next = point ? 2.0 : next_r(ir, cur), nz_next = point ? 2.0 : next_z(iz);
  uint64_t np = 0;
  auto store = [&](double to) {
    if (ir < 0 || ir >= nr || iz < 0 || iz >= nz) return;
    if (np >= t.capacity) {
      cyl_out_of_room(step, np, ir, iz);
    }
    t.frac[np] = to - cur;
    t.ibin[np] = static_cast<uint64_t>(ir + static_cast<long>(nr) * iz);
    ++np;
  };
  while (amax > std::min(nr_next, nz_next)) {
    if (nr_next > nz_next) {
      store(nz_next);
      cur = nz_next;
      iz = slice_at(cur + past);
      nz_next = next_z(iz);
    } else {
      store(nr_next);
      cur = nr_next;
      ir = ring_at(cur + past);
      nr_next = next_r(ir, cur);
    }
  }
  store(amax);
  t.npiece = np;
  return 1;
}

bool _plane_crossed(const score_geometry& geo, const score_step& step) {
  const double* n = geo.stop;
  const double a = n[0] * step.x0 + n[1] * step.y0 + n[2] * step.z0 - geo.plane_d;
  const double b = n[0] * step.x1 + n[1] * step.y1 + n[2] * step.z1 - geo.plane_d;
  return a * b < 0.0;
}

int32_t _plane_intersection(const score_geometry& geo, const score_step& step, kv_vect3& point) {
  const segment s = make_segment(step);
  const double* n = geo.stop;
  const double num = n[0] * (geo.start[0] - s.p0.x) + n[1] * (geo.start[1] - s.p0.y) +
                     n[2] * (geo.start[2] - s.p0.z);
  const double t = num / (n[0] * s.d.x + n[1] * s.d.y + n[2] * s.d.z);
  point = {s.p0.x + t * s.d.x, s.p0.y + t * s.d.y, s.p0.z + t * s.d.z};
  return 0;
}

int32_t _plane_intersection_dir(const score_geometry& geo, const score_step& step, kv_vect3& point,
                                kv_vect3& dir) {
  _plane_intersection(geo, step, point);
  const segment s = make_segment(step);
  const double len = std::sqrt(s.d.x * s.d.x + s.d.y * s.d.y + s.d.z * s.d.z);
  if (len == 0.0) kv_error(ex::software, "kv_vect_norm2() division by zero.\n");
  dir = {s.d.x / len, s.d.y / len, s.d.z / len};
  return 0;
}

void _print_step(const score_step& step) {
  kv_console(" x: %.9f             %.9f [cm]\n", step.x0, step.x1);
  kv_console(" y: %.9f   ----->    %.9f [cm]\n", step.y0, step.y1);
  kv_console(" z: %.9f             %.9f [cm]\n", step.z0, step.z1);
  kv_console(" E: %.9f             %.9f [MeV]\n", step.e0, step.e1);
  kv_console(" length  : %.9f [cm]\n", step.length);
  kv_console(" delta E : %.9f [MeV]\n", step.de);
  kv_console(" rho       : %.9f [g/cm^3]\n", step.rho);
  kv_console(" medium    : %i \n", step.medium);
  kv_console(" zone      : %i \n", step.zone);
  kv_console(" c.system  : %i \n", step.csys);
}

}  // namespace kv
