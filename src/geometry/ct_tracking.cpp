/*
 * Finds the CT voxel that holds a point and the distance along a ray to a voxel wall. The lookup
 * goes from a zone's entry list to its CT body record, whose axes and offsets turn a global point
 * into grid indices. The two distance functions take points already in CT coordinates and read no
 * zone list. siddongmc writes to work arrays shared by the whole process, so two calls must not
 * overlap.
 */
#include "geometry/ct_tracking.hpp"

#include <cmath>

#include "geometry/ct_volume.hpp"
#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/grid_tracers.hpp"
#include "geometry/siddon.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Work lists of the CT tracer: the three axis lists share one, the merged list has its own.
double axis_work[ct_plane_limit];
double merged_work[ct_plane_limit + 2];

int body_type(int32_t b) {
  return static_cast<int>(geometry_bodies_zones.bodydb(geometry_bodies_zones.bodyda(b)));
}

}  // namespace

// A zone record starts with three words, so entry i is at w + 2 + i. Later matches overwrite
// earlier ones: with entries 4, -7, 9, where 4 and 9 are CT bodies, the result is 3.
int32_t indvoxinzone(int32_t& zone) {
  const auto& g = geometry_bodies_zones;
  if (zone < 1 || zone > g.numzon) return -1;
  const int32_t w = g.zoneda(zone);
  const int32_t n = g.zonedb(w);
  int32_t pos = -1;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t e = g.zonedb(w + 2 + i);
    if (e > 0 && body_type(e) == body::vox) pos = i;
  }
  return pos;
}

// The sign of an entry is dropped. pos is not checked, so callers must first rule out the -1 of
// indvoxinzone.
int32_t zone_entry_body(int32_t zone, int32_t pos) {
  const auto& g = geometry_bodies_zones;
  const int32_t e = g.zonedb(g.zoneda(zone) + 2 + pos);
  return e < 0 ? -e : e;
}

int64_t ct_voxel_number(int32_t b, const kv_vect3& x) {
  const auto& h = ct_header;
  if (h.ctloaded == 0) return 0;
  const auto& db = geometry_bodies_zones.bodydb;
  const int32_t w = geometry_bodies_zones.bodyda(b);
  // The header sizes are in mm, the geometry in cm.
  const double size[3] = {h.ctpxsize / 10.0, h.ctpxsize / 10.0, h.ctsldist / 10.0};
  const int32_t dim[3] = {h.ctdimx, h.ctdimy, h.ctdimz};
  int64_t idx[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t r = w + 1 + 4 * i;
    const double u = db(r) * x.x + db(r + 1) * x.y + db(r + 2) * x.z - db(r + 3);
    // Written as a negation so that a NaN coordinate also counts as outside. The lower wall
    // belongs to the grid, the upper one does not.
    if (!(u >= 0.0)) return 0;
    const double q = u / size[i];
    if (q >= dim[i]) return 0;
    idx[i] = static_cast<int64_t>(q);
  }
  return idx[0] + dim[0] * (idx[1] + static_cast<int64_t>(dim[1]) * idx[2]) + 1;
}

void gvoxindex(double& x, double& y, double& z, int32_t& i, int32_t& j, int32_t& k) {
  i = j = k = 0;
  const auto& p = geo_ct_placement;
  if (p.voxzone < 1) return;
  int32_t zone = p.voxzone;
  const int32_t pos = indvoxinzone(zone);
  if (pos < 0) return;
  const int64_t n = ct_voxel_number(zone_entry_body(zone, pos), {x, y, z});
  if (n == 0) return;
  // Undoes the numbering of ct_voxel_number: on a 10 by 10 grid n = 13 gives i = 3, j = 2, k = 1.
  const int64_t nx = ct_header.ctdimx, ny = ct_header.ctdimy;
  i = static_cast<int32_t>((n - 1) % nx) + 1;
  j = static_cast<int32_t>(((n - 1) / nx) % ny) + 1;
  k = static_cast<int32_t>((n - 1) / (nx * ny)) + 1;
}

void kv_gettvoxelct(int32_t& zone, double (&t)[16]) {
  const int32_t pos = indvoxinzone(zone);
  if (pos < 0) return;
  const int32_t w = geometry_bodies_zones.bodyda(zone_entry_body(zone, pos));
  // The twelve words after the type code are three rows of axis and offset, the same ones
  // ct_voxel_number reads.
  for (int i = 0; i < 12; ++i) {
    t[i] = geometry_bodies_zones.bodydb(w + 1 + i);
    kv_console("%s\n", (message_line() << static_cast<int32_t>(i) << t[i]).str().c_str());
  }
  t[12] = t[13] = t[14] = 0.0;
  t[15] = 1.0;
}

double siddongmc(double& x, double& y, double& z, double& u, double& v, double& w, int32_t& hit) {
  const auto& p = geo_ct_placement;
  const auto& h = ct_header;
  double d[3] = {u, v, w};
  // Keeps each component away from zero but preserves its sign: -1e-9 becomes -1e-7.
  for (double& c : d)
    if (std::fabs(c) < 1e-7) c = std::copysign(1e-7, c);
  double x0 = 0.0, y0 = 0.0, z0 = 0.0;
  double xmax = p.ctlenx, ymax = p.ctleny, zmax = p.ctlenz;
  int32_t nx = h.ctdimx + 1, ny = h.ctdimy + 1, nz = h.ctdimz + 1;
  int32_t nmax = ct_plane_limit + 2;
  int32_t nax = 0, nay = 0, naz = 0, na = 0;
  // The three axis lists lie end to end in axis_work; check_header keeps their total within
  // ct_plane_limit.
  hit = siddon(x, d[0], y, d[1], z, d[2], x0, xmax, y0, ymax, z0, zmax, nx, ny, nz, nmax, nax,
               axis_work, nay, axis_work + nx, naz, axis_work + nx + ny, na, merged_work);
  // Only this trace's list counts: a list that collapsed to one value gives no wall.
  if (hit != 1 || na < 2) {
    hit = 0;
    return 0.0;
  }
  // The list holds fractions of d, so the adjusted vector's length scales them, not that of (u, v,
  // w).
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * merged_work[1];
}

int32_t kv_voxel_trace(double& x, double& y, double& z, double& u, double& v, double& w,
                       double& dist) {
  dist = 0.0;
  score_step step{};
  step.x0 = x;
  step.y0 = y;
  step.z0 = z;
  step.x1 = x + u;
  step.y1 = y + v;
  step.z1 = z + w;
  const int32_t hit = kv_jacobs_msh(*voxel_record, step);
  const mesh_tracer& t = *voxel_record->tracer;
  if (hit == 0 || t.npiece == 0) return 0;
  // The traced segment is exactly (u, v, w) long, so its length turns the first fraction into a
  // distance.
  dist = std::sqrt(u * u + v * v + w * w) * t.frac[0];
  return hit;
}

}  // namespace kv
