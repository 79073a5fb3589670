// Line scorers of the fixed-column meshes and cylinders: a segment spread over the bins it
// passes, by its share inside each bin or once per bin.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/grid_kernel.hpp"
#include "geometry/siddon.hpp"
#include "recio/fortran.hpp"
#include "run/messages.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_scoring.hpp"

namespace kv {

namespace {

constexpr double never = 1e12;                               // parameter of no crossing
constexpr double root_margin = static_cast<double>(1e-6f);   // beyond the last crossing
constexpr double start_offset = static_cast<double>(1e-6f);  // first point inside a mesh
constexpr double flat_limit = static_cast<double>(1e-8f);    // extent taken as none
constexpr double flat_extent = static_cast<double>(1e-9f);   // extent that replaces it
constexpr double min_extent = 1e-7;                          // box mesh: smallest extent
constexpr double min_radial = 1e-8;                          // cylinder: no radial motion
constexpr double two_pi = 2.0 * std::numbers::pi;

// Plane positions of each box mesh, built by repeated addition of the width the first time a
// detector is scored and again only when its box or bins change; and the crossing parameters
// of the box-mesh tracer, kept off the step path's stack.
struct mesh_planes {
  double key[9] = {};  // det(1..6) and the bin counts the planes were built for
  std::vector<double> p[3];
  double width[3] = {};          // cm
  double inverse_width[3] = {};  // 1/cm, for first guesses only
};
struct mesh_work_block {
  mesh_planes planes[max_detectors];
  double axis_alpha[3][max_mesh_planes];
  double alpha[max_mesh_planes + 2];
};
mesh_work_block mesh_work;

// Crossings closer than this in the segment parameter are one crossing.
constexpr double merge_tol = 1e-10;

const mesh_planes& planes_of(det_view det, idet_view idet, long slot) {
  mesh_planes& m = mesh_work.planes[slot];
  const double key[9] = {det(det_slot::low_1),
                         det(det_slot::low_2),
                         det(det_slot::low_3),
                         det(det_slot::high_1),
                         det(det_slot::high_2),
                         det(det_slot::high_3),
                         static_cast<double>(idet(idet_slot::bins_1)),
                         static_cast<double>(idet(idet_slot::bins_2)),
                         static_cast<double>(idet(idet_slot::bins_3))};
  if (std::equal(key, key + 9, m.key) && !m.p[0].empty()) return m;
  std::copy(key, key + 9, m.key);
  for (long a = 0; a < 3; ++a) {
    const int32_t n = idet(idet_slot::bins_1 + a);
    const double width = (det(det_slot::high_1 + a) - det(det_slot::low_1 + a)) / n;
    std::vector<double>& p = m.p[a];
    m.width[a] = width;
    m.inverse_width[a] = 1.0 / width;
    p.assign(static_cast<size_t>(n) + 1, 0.0);
    p[0] = det(det_slot::low_1 + a);
    for (int32_t k = 1; k <= n; ++k) p[k] = p[k - 1] + width;
  }
  return m;
}

// The bracketing planes of v as a bisection finds them (il = iu = 1 at or below the first,
// n at or above the last, il = iu = k on plane k, else iu = il + 1), found from the uniform
// width first and corrected against the stored positions.
void bracket(const std::vector<double>& p, double inverse_width, double v, int32_t& il,
             int32_t& iu) {
  const auto n = static_cast<int32_t>(p.size());
  if (v <= p[0]) {
    il = iu = 1;
    return;
  }
  if (v >= p[n - 1]) {
    il = iu = n;
    return;
  }
  const double guess = (v - p[0]) * inverse_width;
  int32_t g = guess < 0.0 ? 0 : (guess > n - 2 ? n - 2 : static_cast<int32_t>(guess));
  while (g > 0 && p[g] > v) --g;
  while (g < n - 2 && p[g + 1] <= v) ++g;
  if (p[g] == v) {
    il = iu = g + 1;
  } else {
    il = g + 1;
    iu = g + 2;
  }
}

// The listed planes crossed between the points at amin and amax, in the order met.
int32_t listed_crossings(double p0, double d, const std::vector<double>& planes,
                         double inverse_width, double amin, double amax, double* out) {
  const auto n = static_cast<int32_t>(planes.size());
  if (d == 0.0) return 0;
  const double* p = planes.data();
  const double v1 = p0 + amin * d, v2 = p0 + amax * d;
  // An axis of one bin whose stretch of the segment touches neither plane has no crossing.
  if (n == 2 && v1 > p[0] && v1 < p[1] && v2 > p[0] && v2 < p[1]) return 0;
  int32_t il1, iu1, il2, iu2;
  bracket(planes, inverse_width, v1, il1, iu1);
  bracket(planes, inverse_width, v2, il2, iu2);
  return bracketed_crossings(p0, d, n, p, il1, iu1, il2, iu2, out);
}

// Element of bin (i, j, k) of a detector with n1 x n2 x n3 bins, or 0 outside.
long element(long i, long j, long k, long n1, long n2, long n3) {
  if (i < 1 || i > n1 || j < 1 || j > n2 || k < 1 || k > n3) return 0;
  return i + n1 * (j - 1) + n1 * n2 * (k - 1);
}

void add(bin_view bin, long e, double v) {
  if (e > 0) bin(e) += v;
}

// The pieces of a traced segment between its sorted crossings alpha[0..na), each into the bin of
// its midpoint: the value per crossing, or per unit of the segment's parameter.
void deposit_pieces(idet_view idet, bin_view bin, const double* alpha, int64_t na,
                    const double (&start)[3], const double (&d)[3], const double (&lo)[3],
                    const double* width, double value, int32_t crossing, int32_t per_volume) {
  const double v = per_volume ? value / (width[0] * width[1] * width[2]) : value;
  const long n1 = idet(idet_slot::bins_1), n2 = idet(idet_slot::bins_2),
             n3 = idet(idet_slot::bins_3);
  for (int64_t q = 0; q + 1 < na; ++q) {
    const double mid = 0.5 * (alpha[q] + alpha[q + 1]);
    long ijk[3];
    // Along an axis of one bin every point between the entry and the exit is in it.
    for (int a = 0; a < 3; ++a)
      ijk[a] = idet(idet_slot::bins_1 + a) == 1
                   ? 1
                   : fort::int_((start[a] + mid * d[a] - lo[a]) / width[a]) + 1;
    add(bin, element(ijk[0], ijk[1], ijk[2], n1, n2, n3),
        crossing ? v : (alpha[q + 1] - alpha[q]) * v);
  }
}

}  // namespace

double azimuth(double x, double y) {
  const double phi = std::atan2(y, x);
  return phi < 0.0 ? phi + two_pi : phi;
}

void mshscrline(det_view det, idet_view idet, bin_view bin, const double& value,
                const int32_t& crossing, const int32_t& per_volume) {
  const auto& s = legacy_step;
  const long slot = (det.first - &detector_tables.det(det_slot::low_1, 1)) / det_slots;
  const mesh_planes& m = planes_of(det, idet, slot >= 0 && slot < max_detectors ? slot : 0);
  const double* const width = m.width;
  double start[3];
  kv_vect3 d;
  for (long a = 0; a < 3; ++a) {
    start[a] = s.xs(a + 1);
    double& da = axis_of(d, static_cast<int>(a));
    da = s.xe(a + 1) - s.xs(a + 1);
    if (std::fabs(da) < min_extent) da = fort::sign(min_extent, da);
  }
  // The box, its entry and exit, then every plane crossing between them (a Siddon trace).
  double amin, amax;
  if (!clip_to_box({start[0], start[1], start[2]}, d,
                   {m.p[0].front(), m.p[1].front(), m.p[2].front()},
                   {m.p[0].back(), m.p[1].back(), m.p[2].back()}, 0.0, amin, amax))
    return;
  double* const alpha = mesh_work.alpha;
  alpha[0] = amin;
  alpha[1] = amax;
  int64_t na = 2;
  for (int a = 0; a < 3; ++a) {
    double* list = mesh_work.axis_alpha[a];
    const int32_t count =
        listed_crossings(start[a], axis_of(d, a), m.p[a], m.inverse_width[a], amin, amax, list);
    merge_sorted(alpha, na, list, count);
    na += count;
  }
  na = drop_near_duplicates(alpha, na, merge_tol);
  if (na <= 1) return;
  const double dir[3] = {d.x, d.y, d.z},
               lo[3] = {det(det_slot::low_1), det(det_slot::low_2), det(det_slot::low_3)};
  deposit_pieces(idet, bin, alpha, na, start, dir, lo, width, value, crossing, per_volume);
}

void mshscrline1(det_view det, idet_view idet, bin_view bin, const double& value,
                 const int32_t& crossing, const int32_t& per_volume) {
  const auto& s = legacy_step;
  double start[3], d[3], lo[3], hi[3], width[3];
  int32_t planes[3];
  for (long a = 0; a < 3; ++a) {
    start[a] = s.xs(a + 1);
    d[a] = s.xe(a + 1) - s.xs(a + 1);
    if (std::fabs(d[a]) < min_extent) d[a] = fort::sign(min_extent, d[a]);
    lo[a] = det(det_slot::low_1 + a);
    hi[a] = det(det_slot::high_1 + a);
    planes[a] = idet(idet_slot::bins_1 + a) + 1;
    width[a] = (hi[a] - lo[a]) / idet(idet_slot::bins_1 + a);
  }
  // The uniform grid's planes come from the tracer itself instead of explicit lists.
  int32_t nmax = max_mesh_planes + 2, nax = 0, nay = 0, naz = 0, na = 0;
  double* const alpha = mesh_work.alpha;
  if (!siddon(start[0], d[0], start[1], d[1], start[2], d[2], lo[0], hi[0], lo[1], hi[1], lo[2],
              hi[2], planes[0], planes[1], planes[2], nmax, nax, mesh_work.axis_alpha[0], nay,
              mesh_work.axis_alpha[1], naz, mesh_work.axis_alpha[2], na, alpha) ||
      na <= 1)
    return;
  deposit_pieces(idet, bin, alpha, na, start, d, lo, width, value, crossing, per_volume);
}

void mshscrlinez(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& value,
                 const int32_t& crossing, const int32_t& per_volume) {
  const long nz = idet(idet_slot::bins_3);
  if (zgrid(1) != det(det_slot::low_3)) kv_err("zgrid(1) .NE. det(3)", ex::software);
  if (zgrid(nz + 1) != det(det_slot::high_3)) kv_err("zgrid(idet(3)+1) .NE. det(6)", ex::software);
  const auto& s = legacy_step;
  const long slot = (det.first - &detector_tables.det(det_slot::low_1, 1)) / det_slots;
  const mesh_planes& m = planes_of(det, idet, slot >= 0 && slot < max_detectors ? slot : 0);
  double start[3], d[3];
  for (long a = 0; a < 3; ++a) {
    start[a] = s.xs(a + 1);
    d[a] = s.xe(a + 1) - s.xs(a + 1);
    if (std::fabs(d[a]) < min_extent) d[a] = fort::sign(min_extent, d[a]);
  }
  int32_t nxp = static_cast<int32_t>(m.p[0].size()), nyp = static_cast<int32_t>(m.p[1].size());
  int32_t nzp = static_cast<int32_t>(nz + 1);
  int32_t nmax = max_mesh_planes + 2, nax = 0, nay = 0, naz = 0, na = 0;
  double* const alpha = mesh_work.alpha;
  if (!siddonxyz(start[0], d[0], start[1], d[1], start[2], d[2], nxp,
                 const_cast<double*>(m.p[0].data()), nyp, const_cast<double*>(m.p[1].data()), nzp,
                 const_cast<double*>(&zgrid(1)), nmax, nax, mesh_work.axis_alpha[0], nay,
                 mesh_work.axis_alpha[1], naz, mesh_work.axis_alpha[2], na, alpha) ||
      na <= 1)
    return;
  const double* const width = m.width;
  const double v = per_volume ? value / (width[0] * width[1] * width[2]) : value;
  const long n1 = idet(idet_slot::bins_1), n2 = idet(idet_slot::bins_2);
  for (int32_t q = 0; q + 1 < na; ++q) {
    const double mid = 0.5 * (alpha[q] + alpha[q + 1]);
    long ij[2];
    for (int a = 0; a < 2; ++a)
      ij[a] = idet(idet_slot::bins_1 + a) == 1
                  ? 1
                  : fort::int_((start[a] + mid * d[a] - det(det_slot::low_1 + a)) / width[a]) + 1;
    // The slice by bisection in the depth grid: zgrid(k) <= z < zgrid(k + 1).
    const double z = start[2] + mid * d[2];
    long lo = 1, hi = nz + 1;
    while (hi - lo > 1) {
      const long c = lo + (hi - lo) / 2;
      if (z >= zgrid(c))
        lo = c;
      else
        hi = c;
    }
    add(bin, element(ij[0], ij[1], lo, n1, n2, nz), crossing ? v : (alpha[q + 1] - alpha[q]) * v);
  }
}

// Unlike mshscrline2, the first slice is that of the first point, as the column and the row
// are, so that a segment entering through a side face from below or above the mesh is not
// charged with the depth planes it passes outside; a segment entering through a depth face
// starts just outside it, so that crossing mode counts that entry. The slice-1 and top-slice
// refusals of the depth-grid scorer belong to its fragment slices and are not kept here.
void mshscrlineold(det_view det, idet_view idet, bin_view bin, const double& value,
                   const int32_t& crossing, const int32_t& per_volume) {
  old_line_totals_block& t = old_line_totals;
  if (!t.started) {
    t.total(1) = t.total(2) = 0.0;
    t.started = true;
  }
  const auto& s = legacy_step;
  const long n[3] = {idet(idet_slot::bins_1), idet(idet_slot::bins_2), idet(idet_slot::bins_3)};
  double start[3], d[3], width[3], first_face[3];
  int32_t dir[3];
  double amin = 0.0, amax = 1.0;
  int entry_axis = -1;  // the axis whose face the segment enters through, -1 when it starts in
  for (int a = 0; a < 3; ++a) {
    start[a] = s.xs(a + 1);
    d[a] = s.xe(a + 1) - s.xs(a + 1);
    if (std::fabs(d[a]) < flat_limit) d[a] = flat_extent;
    width[a] = (det(det_slot::high_1 + a) - det(det_slot::low_1 + a)) / n[a];
    dir[a] = start[a] <= s.xe(a + 1) ? 1 : -1;
    const double t1 = (det(det_slot::low_1 + a) - start[a]) / d[a],
                 t2 = (det(det_slot::high_1 + a) - start[a]) / d[a];
    first_face[a] = std::min(t1, t2);
    if (first_face[a] > amin) {
      amin = first_face[a];
      entry_axis = a;
    }
    amax = std::min(amax, std::max(t1, t2));
  }
  if (!(amin < amax)) return;
  const double v = per_volume ? value / (width[0] * width[1] * width[2]) : value;
  const double ac = amin + start_offset;
  long idx[3];
  double next[3], step[3];
  for (int a = 0; a < 3; ++a) {
    idx[a] = fort::int_((start[a] + ac * d[a] - det(det_slot::low_1 + a)) / width[a]) + 1;
    if (a == 2 && entry_axis == 2) idx[a] = dir[a] > 0 ? 0 : n[a] + 1;
    next[a] = std::fabs(
        (det(det_slot::low_1 + a) + (idx[a] - 1 + (dir[a] + 1) / 2) * width[a] - start[a]) / d[a]);
    step[a] = std::fabs(width[a] / d[a]);
  }
  auto here = [&] { return element(idx[0], idx[1], idx[2], n[0], n[1], n[2]); };
  double previous = amin;
  for (;;) {
    int a = 0;
    for (int b = 1; b < 3; ++b)
      if (next[b] < next[a]) a = b;
    if (!(next[a] < amax)) break;
    // Crossing mode counts the bin left at a column or row face and the slice entered at a
    // depth plane; track mode gives the piece to the bin left.
    if (crossing && a == 2) {
      idx[a] += dir[a];
      add(bin, here(), v);
    } else {
      add(bin, here(), crossing ? v : (next[a] - previous) * v);
      idx[a] += dir[a];
    }
    previous = next[a];
    next[a] += step[a];
  }
  if (crossing) return;
  const long e = here();
  if (e == 0) return;
  const double last = (amax - previous) * v;
  bin(e) += last;
  if (idet(idet_slot::type) != score_type::energy) return;
  // Only the first total is added to; the second is cleared and kept.
  t.total(1) += last;
}

void mshscrline2(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& value,
                 const int32_t& crossing, const int32_t&) {
  const auto& s = legacy_step;
  const long nx = idet(idet_slot::bins_1), ny = idet(idet_slot::bins_2),
             nz = idet(idet_slot::bins_3);
  double start[3], d[3];
  double amin = 0.0, amax = 1.0;
  const double lo[3] = {det(det_slot::low_1), det(det_slot::low_2), zgrid(1)},
               hi[3] = {det(det_slot::high_1), det(det_slot::high_2), zgrid(nz)};
  for (long a = 0; a < 3; ++a) {
    start[a] = s.xs(a + 1);
    d[a] = s.xe(a + 1) - s.xs(a + 1);
    if (std::fabs(d[a]) < flat_limit) d[a] = flat_extent;
    const double t1 = (lo[a] - start[a]) / d[a], t2 = (hi[a] - start[a]) / d[a];
    amin = std::max(amin, std::min(t1, t2));
    amax = std::min(amax, std::max(t1, t2));
  }
  if (!(amin < amax)) return;
  const int32_t sx = start[0] <= s.xe(1) ? 1 : -1;
  const int32_t sy = start[1] > s.xe(2) ? -1 : 1;
  const int32_t sz = start[2] <= s.xe(3) ? 1 : -1;
  const double ac = amin + start_offset;
  long k;
  if (start[2] < det(det_slot::low_3)) {
    k = 0;  // enters through the lower face
  } else if (start[2] > det(det_slot::high_3)) {
    k = nz;
    if (nz == 1 && sz == -1) return;
  } else {
    const double zc = start[2] + ac * d[2];
    long lower = 1, upper = nz;
    while (upper - lower > 1) {
      const long mid = lower + (upper - lower) / 2;
      if (zc > zgrid(mid))
        lower = mid;
      else
        upper = mid;
    }
    k = lower;
    if (k == 1 && sz == -1) return;
  }
  const double dxw = (det(det_slot::high_1) - det(det_slot::low_1)) / nx,
               dyw = (det(det_slot::high_2) - det(det_slot::low_2)) / ny;
  long i = fort::int_((start[0] + ac * d[0] - det(det_slot::low_1)) / dxw) + 1;
  long j = fort::int_((start[1] + ac * d[1] - det(det_slot::low_2)) / dyw) + 1;
  double nextx = std::fabs((det(det_slot::low_1) + (i - 1 + (sx + 1) / 2) * dxw - start[0]) / d[0]);
  double nexty = std::fabs((det(det_slot::low_2) + (j - 1 + (sy + 1) / 2) * dyw - start[1]) / d[1]);
  const double stepx = std::fabs(dxw / d[0]), stepy = std::fabs(dyw / d[1]);
  auto next_depth = [&](long slice) {
    const long b = slice + (sz + 1) / 2;
    return b >= 1 && b <= nz ? std::fabs((zgrid(b) - start[2]) / d[2]) : never;
  };
  double nextz = next_depth(k);
  double previous = amin;
  for (;;) {
    const double next = std::min({nextx, nexty, nextz});
    if (!(next < amax)) break;
    if (next == nextx) {
      add(bin, element(i, j, k, nx, ny, nz), crossing ? value : (next - previous) * value);
      i += sx;
      nextx += stepx;
    } else if (next == nexty) {
      add(bin, element(i, j, k, nx, ny, nz), crossing ? value : (next - previous) * value);
      j += sy;
      nexty += stepy;
    } else {
      if (crossing) {
        k += sz;
        add(bin, element(i, j, k, nx, ny, nz), value);
      } else {
        add(bin, element(i, j, k, nx, ny, nz), (next - previous) * value);
        k += sz;
      }
      nextz = next_depth(k);
    }
    previous = next;
  }
  if (!crossing) add(bin, element(i, j, k, nx, ny, nz), (amax - previous) * value);
}

double slvmax(const double& a, const double& b, const double& c, const double& r) {
  const double disc = std::sqrt(std::max(b * b - 4.0 * a * (c - r * r), 0.0));
  return (-b + disc) / (2.0 * a);
}

double slvmin2(const double& a, const double& b, const double& c, const double& r) {
  const double disc = std::sqrt(std::max(b * b - 4.0 * a * (c - r * r), 0.0));
  return (-b - disc) / (2.0 * a);
}

double dmingz(const double& p, const double& q) {
  if (p >= 0.0 && (q < 0.0 || p < q)) return p;
  if (q >= 0.0) return q;
  return 0.0;
}

double slvmin(const double& a, const double& b, const double& c, const double& r,
              const double& amin) {
  // A line that never reaches the radius has no root.
  if (a == 0.0 || b * b - 4.0 * a * (c - r * r) < 0.0) return never;
  const double r1 = slvmin2(a, b, c, r), r2 = slvmax(a, b, c, r);
  const bool first = r1 > amin + root_margin, second = r2 > amin + root_margin;
  if (!second) return never;
  if (!first) return r2 < 0.0 || r2 > never ? never : r2;
  return dmingz(r1, r2);
}

double dnextat(const double& phi) {
  const auto& s = legacy_step;
  const double t = std::tan(phi);
  return (s.xs(1) * t - s.xs(2)) / ((s.xe(2) - s.xs(2)) - (s.xe(1) - s.xs(1)) * t);
}

// The segment is cut at every ring circle and depth plane it crosses and each piece goes to
// the ring and slice of its middle, so that pieces moving toward the axis and pieces inside the
// hole (which score nothing) are handled alike; the sector is that of the first point.
void cylscrline(det_view det, idet_view idet, bin_view bin, const double& value,
                const int32_t& crossing, const int32_t& per_volume) {
  const auto& s = legacy_step;
  const double xs = s.xs(1), ys = s.xs(2), zs = s.xs(3);
  const double dx = s.xe(1) - xs, dy = s.xe(2) - ys;
  double dz = s.xe(3) - zs;
  if (std::fabs(dz) < flat_limit) dz = flat_extent;
  const double rmin = det(det_slot::low_1), rmax = det(det_slot::high_1),
               zlo = det(det_slot::low_3), zhi = det(det_slot::high_3);
  const double rs = std::hypot(xs, ys), re = std::hypot(s.xe(1), s.xe(2));
  if ((zs < zlo && s.xe(3) < zlo) || (zs > zhi && s.xe(3) > zhi)) return;
  if (rs < rmin && re < rmin) return;
  const long nr = idet(idet_slot::bins_1), nphi = idet(idet_slot::bins_2),
             nz = idet(idet_slot::bins_3);
  const double dr = (rmax - rmin) / nr,
               dphi = (det(det_slot::high_2) - det(det_slot::low_2)) / nphi, dzw = (zhi - zlo) / nz;

  const double a = dx * dx + dy * dy, b = 2.0 * (xs * dx + ys * dy), c = xs * xs + ys * ys;
  const bool radial = a >= min_radial && b * b - 4.0 * a * (c - rmax * rmax) >= 0.0;
  double amin = 0.0, amax = 1.0;
  if (radial) {
    amin = std::max(0.0, slvmin2(a, b, c, rmax));
    amax = std::min(1.0, slvmax(a, b, c, rmax));
  } else if (a < min_radial && !(rmin <= rs && rs < rmax)) {
    return;  // no radial motion, outside the rings; otherwise the line stays inside rmax
  }
  const double t1 = (zlo - zs) / dz, t2 = (zhi - zs) / dz;
  amin = std::max(amin, std::min(t1, t2));
  amax = std::min(amax, std::max(t1, t2));
  if (!(amin < amax)) return;

  const double ac = amin + start_offset;
  const long sector =
      fort::int_((azimuth(xs + ac * dx, ys + ac * dy) - det(det_slot::low_2)) / dphi) + 1;
  if (sector < 1 || sector > nphi) return;

  // Crossings strictly inside (amin, amax): ring circles (both roots) and depth planes.
  double* const cut = mesh_work.alpha;
  long ncut = 0;
  cut[ncut++] = amin;
  auto keep = [&](double t) {
    if (t > amin && t < amax) cut[ncut++] = t;
  };
  if (a >= min_radial) {
    for (long m = 0; m < nr; ++m) {
      const double r = rmin + m * dr;
      if (b * b - 4.0 * a * (c - r * r) < 0.0) continue;
      keep(slvmin2(a, b, c, r));
      keep(slvmax(a, b, c, r));
    }
  }
  if (std::fabs(s.xe(3) - zs) >= flat_limit)
    for (long m = 1; m < nz; ++m) keep((zlo + m * dzw - zs) / dz);
  std::sort(cut + 1, cut + ncut);
  cut[ncut++] = amax;

  for (long q = 0; q + 1 < ncut; ++q) {
    const double len = cut[q + 1] - cut[q];
    if (!(len > 0.0)) continue;
    // The last piece counts in crossing mode only when it is more than a touch.
    if (crossing && q + 2 == ncut && !(len > root_margin)) continue;
    const double mid = 0.5 * (cut[q] + cut[q + 1]);
    const double r = std::hypot(xs + mid * dx, ys + mid * dy);
    if (r < rmin) continue;
    const long ring = fort::int_((r - rmin) / dr) + 1;
    const long slice = fort::int_((zs + mid * (s.xe(3) - zs) - zlo) / dzw) + 1;
    const long e = element(ring, sector, slice, nr, nphi, nz);
    if (e == 0) continue;
    double v = value;
    if (per_volume) {
      const double ri = rmin + (ring - 1) * dr, ro = rmin + ring * dr;
      v /= 0.5 * (ro * ro - ri * ri) * dphi * dzw;
    }
    bin(e) += crossing ? v : len * v;
  }
}

}  // namespace kv
