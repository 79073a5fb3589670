// Zone, plane and voxel scorers of segments, the point scorers of meshes, cylinders and
// voxels, the trace file, and the set-up checks of the scored detectors.
#include <cmath>
#include <numbers>
#include <string>

#include "geometry/ct_tracking.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/file_units.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_scoring.hpp"

namespace kv {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Bin index (from 1) of coordinate c on n bins of width w from lo: a coordinate on a bin's
// upper face belongs to the next bin.
long point_index(double c, double lo, double w) { return fort::nint((c - lo) / w + 0.5); }

// point_index does not clamp, so a coordinate outside the detector shows up as an index out of
// range. With lo = 0, w = 2 and n = 5, c = 0 gives 1 and is kept, while c = 10 gives 6 and is
// rejected.
bool inside(long i, long n) { return i >= 1 && i <= n; }

// The voxel of a point, or false (with a counted warning when the CT lookup gives a voxel
// beyond the detector's CT dimensions).
bool voxel_of(idet_view idet, double x, double y, double z, long& e) {
  int32_t i = 0, j = 0, k = 0;
  gvoxindex(x, y, z, i, j, k);
  if (i < 1 || j < 1 || k < 1) return false;
  // The lookup's index range need not match the detector's bins. Without this test the flat index
  // below could land in a wrong voxel or past the detector's last bin.
  if (i > idet(idet_slot::bins_1) || j > idet(idet_slot::bins_2) || k > idet(idet_slot::bins_3)) {
    kv_warning(
        "VOXSCORE: voxel (%d, %d, %d) lies beyond the %d x %d x %d voxels of the "
        "detector; not scored\n",
        i, j, k, idet(idet_slot::bins_1), idet(idet_slot::bins_2), idet(idet_slot::bins_3));
    return false;
  }
  // The first index runs fastest, and the products are formed in long. With 10 x 20 x 5 voxels,
  // (3, 2, 2) gives 3 + 10 + 200 = 213.
  e = i + static_cast<long>(idet(idet_slot::bins_1)) * (j - 1) +
      static_cast<long>(idet(idet_slot::bins_1)) * idet(idet_slot::bins_2) * (k - 1);
  return true;
}

// The trace file: the detector that owns it, 0 before the first record.
int32_t trace_owner = 0;

}  // namespace

// Bins follow the zone numbers without gaps: with first_zone 5 and three bins, zones 5, 6 and 7 go
// to bins 1, 2 and 3, and other zones add nothing. Steps and points both use it.
void zonescrline(idet_view idet, bin_view bin, const double& value, const int32_t& zone) {
  if (zone >= idet(idet_slot::first_zone) &&
      zone < idet(idet_slot::first_zone) + idet(idet_slot::bins_1))
    bin(zone - idet(idet_slot::first_zone) + 1) += value;
}

// Slots 1 to 3 hold a point of the plane and 4 to 6 its normal, so ss and se tell on which side
// the step starts and ends. A step that ends exactly on the plane is not counted; the next one,
// which starts there with ss = 0 and leaves it, is. A passage cut in two at the plane therefore
// counts once.
void planescrline(det_view det, idet_view, bin_view bin, const double& value) {
  const auto& s = legacy_step;
  double se = 0.0, ss = 0.0;
  for (long a = 1; a <= 3; ++a) {
    se += (s.xe(a) - det(a)) * det(a + 3);
    ss += (s.xs(a) - det(a)) * det(a + 3);
  }
  if (se != 0.0 && se * ss <= 0.0) bin(1) += value;
}

// The same side test as in planescrline, for plain arrays: point p and normal n of the plane,
// start s and end e of the step. The normal need not have unit length, as only signs and zeros
// matter.
bool crosser(const double (&p)[3], const double (&n)[3], const double (&s)[3],
             const double (&e)[3]) {
  double se = 0.0, ss = 0.0;
  for (int a = 0; a < 3; ++a) {
    se += (e[a] - p[a]) * n[a];
    ss += (s[a] - p[a]) * n[a];
  }
  return se != 0.0 && se * ss <= 0.0;
}

// The whole value goes to the voxel that holds the start of the step; it is not shared among the
// voxels the step passes through.
void voxscoreline(det_view det, idet_view idet, bin_view bin, const double& value, const int32_t&,
                  const int32_t& per_volume) {
  // Leaving before the lookup also keeps steps with nothing to add from raising the warning in
  // voxel_of.
  if (value == 0.0) return;
  const auto& s = legacy_step;
  long e = 0;
  if (!voxel_of(idet, s.xs(1), s.xs(2), s.xs(3), e)) return;
  bin(e) += per_volume ? value * det(det_slot::inverse_volume) : value;
}

void voxscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume) {
  long e = 0;
  if (!voxel_of(idet, x, y, z, e)) return;
  bin(e) += per_volume ? value * det(det_slot::inverse_volume) : value;
}

void mshscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume) {
  const double p[3] = {x, y, z};
  long ijk[3];
  double volume = 1.0;
  for (long a = 0; a < 3; ++a) {
    // The low, high and bin-count slots of the three axes are consecutive, so adding a moves from
    // one axis to the next. The product of the widths becomes the bin volume.
    const double w =
        (det(det_slot::high_1 + a) - det(det_slot::low_1 + a)) / idet(idet_slot::bins_1 + a);
    ijk[a] = point_index(p[a], det(det_slot::low_1 + a), w);
    if (!inside(ijk[a], idet(idet_slot::bins_1 + a))) return;
    volume *= w;
  }
  const long nx = idet(idet_slot::bins_1), ny = idet(idet_slot::bins_2);
  bin(ijk[0] + nx * (ijk[1] - 1) + nx * ny * (ijk[2] - 1)) += per_volume ? value / volume : value;
}

// The depth bins have unequal widths, so the slice is searched for in zgrid, which must ascend.
// The nz boundaries enclose nz - 1 slices. The value is added as it comes, with no division by
// volume.
void mshzscrpoint(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& x,
                  const double& y, const double& z, const double& value) {
  const long nx = idet(idet_slot::bins_1), ny = idet(idet_slot::bins_2),
             nz = idet(idet_slot::bins_3);
  const long i =
      point_index(x, det(det_slot::low_1), (det(det_slot::high_1) - det(det_slot::low_1)) / nx);
  const long j =
      point_index(y, det(det_slot::low_2), (det(det_slot::high_2) - det(det_slot::low_2)) / ny);
  if (!inside(i, nx) || !inside(j, ny)) return;
  // Slice k holds zgrid(k) <= z < zgrid(k + 1).
  if (!(z >= zgrid(1) && z < zgrid(nz))) return;
  // The loop keeps zgrid(lower) <= z < zgrid(upper) and stops when the two are neighbours. For
  // boundaries 0, 1, 2, 4, 8 and z = 3, lower moves to 3, then upper to 4, which gives slice 3.
  long lower = 1, upper = nz;
  while (upper - lower > 1) {
    const long mid = lower + (upper - lower) / 2;
    if (z >= zgrid(mid))
      lower = mid;
    else
      upper = mid;
  }
  bin(i + nx * (j - 1) + nx * ny * (lower - 1)) += value;
}

void cylscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume) {
  const long nr = idet(idet_slot::bins_1), nphi = idet(idet_slot::bins_2),
             nz = idet(idet_slot::bins_3);
  const double dr = (det(det_slot::high_1) - det(det_slot::low_1)) / nr,
               dphi = (det(det_slot::high_2) - det(det_slot::low_2)) / nphi;
  const double dz = (det(det_slot::high_3) - det(det_slot::low_3)) / nz;
  // Rings are counted from the z axis through the origin, and sectors by azimuth in radians.
  const long ring = point_index(std::hypot(x, y), det(det_slot::low_1), dr);
  const long sector = point_index(azimuth(x, y), det(det_slot::low_2), dphi);
  const long slice = point_index(z, det(det_slot::low_3), dz);
  if (!inside(ring, nr) || !inside(sector, nphi) || !inside(slice, nz)) return;
  double v = value;
  if (per_volume) {
    // The bin volume grows with the ring: for low_1 = 0 and dr = 1, ring 1 has 0.5 dphi dz and
    // ring 2 has 1.5 dphi dz.
    const double ri = det(det_slot::low_1) + (ring - 1) * dr, ro = det(det_slot::low_1) + ring * dr;
    v /= 0.5 * (ro * ro - ri * ri) * dphi * dz;
  }
  bin(ring + nr * (sector - 1) + nr * nphi * (slice - 1)) += v;
}

void tracescr(const double& e, const double& de, const int32_t& n, const std::string& file,
              const int32_t& mode, const double& px, const double& py, const double& pz,
              const traced_particle& who) {
  // The first call creates the file and its heading even if the primary is then outside the window
  // below, and makes n the owner for as long as the file stays open.
  if (trace_owner == 0) {
    kv_info(recio::free_list().t("  Creating trace file: ").t(file).str());
    open_unit_or_end(unit_trace, file, recio::file_status::unknown);
    recio::rewind_unit(unit_trace);
    recio::write_line(unit_trace, " #PRIM, XS, YS, ZS, XS2, YS2, ZS2, JPART, Z, A, E, DE");
    trace_owner = n;
  } else if (n != trace_owner) {
    kv_err("no more than one TRACE detector allowed.", ex::config);
  }
  const int32_t iprim = primary_counts.iprim;
  const auto& t = detector_tables;
  // A TRACE detector has no bins; its first two bin slots hold the first and last primary to
  // record, both included.
  if (iprim < t.idet(idet_slot::bins_1, n) || iprim > t.idet(idet_slot::bins_2, n)) return;
  const auto& s = legacy_step;
  // A point has no extent, so its position fills both the start and end columns. Only mode 1
  // replaces them with the ends of the current step.
  double p[6] = {px, py, pz, px, py, pz};
  if (mode == 1)
    for (long a = 1; a <= 3; ++a) p[a - 1] = s.xs(a), p[a + 2] = s.xe(a);
  recio::write_unit(unit_trace, "(I12,6(',',F12.5),',',I3,2(',',F3.0),2(',',F12.3))", iprim, p[0],
                    p[1], p[2], p[3], p[4], p[5], who.jpart, who.z, who.a, e, de);
}

void flush_trace_file() {
  if (trace_owner != 0) recio::flush_unit(unit_trace);
}

void close_trace_file() {
  if (trace_owner != 0) recio::close_unit(unit_trace);
  // With the owner cleared, a later record would open the file and write its heading again.
  trace_owner = 0;
}

void check_detector_scoring(long n, const std::string& where) {
  auto& t = detector_tables;
  const std::string kind(field_text(t.geotyp(n)));
  const auto refuse = [&](const std::string& why) {
    kv_err("In " + where + ": detector " + std::to_string(n) + " (" + kind + ") " + why,
           ex::config);
  };
  if (kind == "TRACE") {
    // Only lower numbers are searched, so the second of two TRACE detectors is the one that is
    // refused.
    for (long m = 1; m < n; ++m)
      if (geotyp_is(m, "TRACE")) kv_err("no more than one TRACE detector allowed.", ex::config);
    return;
  }
  if (t.idet(idet_slot::type, n) == score_type::none) return;
  const long n1 = t.idet(idet_slot::bins_1, n), n2 = t.idet(idet_slot::bins_2, n),
             n3 = t.idet(idet_slot::bins_3, n);
  if (kind == "MSH" || kind == "DMSH") {
    // An axis of n bins has n + 1 planes: 10 x 10 x 100 bins make 123.
    if (n1 + n2 + n3 + 3 > max_mesh_planes)
      refuse("has " + std::to_string(n1 + n2 + n3 + 3) + " bin planes; at most " +
             std::to_string(max_mesh_planes) + " can be scored.");
    // Written as a negation so that equal corners, which would give bins of zero width to divide
    // by, and NaN are refused too.
    for (long a = 1; a <= 3; ++a)
      if (!(t.det(a + 3, n) > t.det(a, n)))
        refuse("has its upper corner not above its lower corner along axis " + std::to_string(a) +
               ".");
  }
  if (kind == "CYL" || kind == "DCYL") {
    // A straight line can cross each ring surface twice and each of the n3 + 1 slice planes once:
    // 20 rings and 50 slices give 91.
    if (2 * n1 + n3 + 1 > max_mesh_planes)
      refuse("has " + std::to_string(2 * n1 + n3 + 1) + " ring and slice crossings; at most " +
             std::to_string(max_mesh_planes) + " can be scored.");
    // The table itself is changed, so the sector width is later computed from at most one full
    // turn.
    if (t.det(det_slot::high_2, n) > two_pi) t.det(det_slot::high_2, n) = two_pi;
  }
}

}  // namespace kv
