// Fixed-column scoring of steps and points: the step being scored, the step and point
// scorers, and the geometry scorers of meshes, cylinders, zones, planes, voxels and traces.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "recio/farray.hpp"

namespace kv {

constexpr int32_t max_mesh_planes = 20000;  // plane positions and crossings of one box mesh

// The segment being scored, written by prepscr and scoreline.
struct legacy_step_block {
  double cts, sfs, cfs;  // direction at the step start: cos theta, sin phi, cos phi
  farray<double, 3> xs;  // cm, start of the segment being scored
  farray<double, 3> xe;  // cm, end of the segment being scored
  farray<double, 3> x0;  // cm, the point given to prepscr
  int32_t medsc;         // medium given to prepscr; 1000 vacuum, 0 before the first step
  int32_t jpsc;          // particle kind given to prepscr
};
inline legacy_step_block legacy_step;

// Running totals of mshscrlineold for ENERGY detectors, cleared on its first call; nothing
// reads them.
struct old_line_totals_block {
  bool started = false;     // set by the first call, which clears the totals
  farray<double, 2> total;  // value of the detector times the segment share
};
inline old_line_totals_block old_line_totals;

// A 1-based view of a detector's description column or of its placeholders.
template <class T>
struct column_view {
  T* first = nullptr;  // element 1
  long size = 0;
  T& operator()(long i) const {
    assert(i >= 1 && i <= size);
    return first[i - 1];
  }
};
using det_view = column_view<const double>;
using idet_view = column_view<const int32_t>;
using bin_view = column_view<double>;

// Records where a step starts: medium, position and particle kind.
void prepscr(const int32_t& medium, const double& x, const double& y, const double& z,
             const int32_t& jpart);
// Scores one segment of the prepared step (energies per nucleon, a the nucleon number) into
// every detector.
void scoreline(const double& a, const double& de, const double& t, const double& len,
               const double& disp, const double& u, const double& v, const double& w);
// Scores a point event of kinetic energy e (whole particle) in `zone` into every detector that
// accepts points.
void scorepoint(const double& x, const double& y, const double& z, const double& e,
                const int32_t& jpart, const int32_t& zone);
// The displacement direction (u, v, w), given relative to the step-start direction, in the
// laboratory frame.
void muldi3(const double& u, const double& v, const double& w, double& cx, double& cy, double& cz);
// True when (z, a) is one of the 47 positron emitters scored by PET detectors.
bool petiso(const int32_t& a, const int32_t& z);
// Relative efficiency of alanine for kind jpart at e MeV per nucleon.
double realanine(const double& e, const int32_t& jpart);

// Checks at set-up that detector n can be scored, naming `where` in the refusal, and puts
// its cylinder azimuth range into [0, 2 pi].
void check_detector_scoring(long n, const std::string& where);

// Line scorers: the segment xs..xe of legacy_step into the bins of one detector, by the
// fraction inside each bin (crossing 0) or once per bin passed (crossing 1); per_volume 1
// divides by the volume of one bin first.
void mshscrline(det_view det, idet_view idet, bin_view bin, const double& value,
                const int32_t& crossing, const int32_t& per_volume);
// mshscrline1: mshscrline with the plane crossings of the uniform grid from the tracer siddon.
void mshscrline1(det_view det, idet_view idet, bin_view bin, const double& value,
                 const int32_t& crossing, const int32_t& per_volume);
// mshscrlinez: mshscrline with the depth planes of the detector's zgrid column, which must
// start at det(3) and end at det(6).
void mshscrlinez(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& value,
                 const int32_t& crossing, const int32_t& per_volume);
// mshscrlineold: the boundary-to-boundary traversal of mshscrline2 over uniform depth slices.
void mshscrlineold(det_view det, idet_view idet, bin_view bin, const double& value,
                   const int32_t& crossing, const int32_t& per_volume);
void mshscrline2(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& value,
                 const int32_t& crossing, const int32_t& per_volume);
void cylscrline(det_view det, idet_view idet, bin_view bin, const double& value,
                const int32_t& crossing, const int32_t& per_volume);
// Roots of a alpha^2 + b alpha + (c - r^2) = 0: the smallest beyond amin + 1e-6 (1e12 when
// none), the larger and the smaller.
double slvmin(const double& a, const double& b, const double& c, const double& r,
              const double& amin);
double slvmax(const double& a, const double& b, const double& c, const double& r);
double slvmin2(const double& a, const double& b, const double& c, const double& r);
// The smaller non-negative of p and q; 0 when both are negative.
double dmingz(const double& p, const double& q);
// Segment parameter where the segment meets the half-plane through the z axis at azimuth phi.
double dnextat(const double& phi);
// Azimuth of (x, y) in [0, 2 pi).
double azimuth(double x, double y);

// Zone, plane and voxel scorers of a segment (the zone scorer serves points too).
void zonescrline(idet_view idet, bin_view bin, const double& value, const int32_t& zone);
void planescrline(det_view det, idet_view idet, bin_view bin, const double& value);
// crosser: true when the segment from s to e crosses the plane through p with normal n, ending
// off it (the test of planescrline).
bool crosser(const double (&p)[3], const double (&n)[3], const double (&s)[3],
             const double (&e)[3]);
void voxscoreline(det_view det, idet_view idet, bin_view bin, const double& value,
                  const int32_t& crossing, const int32_t& per_volume);
// Point scorers: the bin holding (x, y, z) gets value, divided by the bin's volume when
// per_volume is 1.
void voxscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume);
void mshscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume);
void mshzscrpoint(det_view det, idet_view idet, bin_view bin, det_view zgrid, const double& x,
                  const double& y, const double& z, const double& value);
void cylscrpoint(det_view det, idet_view idet, bin_view bin, const double& x, const double& y,
                 const double& z, const double& value, const int32_t& per_volume);

// The particle a trace record names.
struct traced_particle {
  int32_t jpart;
  float z, a;  // charge and nucleon number
};
// Writes one record of the trace file of TRACE detector n (mode 1 the segment of legacy_step
// with e and de per nucleon, mode 2 the point p); opens the file on the first call.
void tracescr(const double& e, const double& de, const int32_t& n, const std::string& file,
              const int32_t& mode, const double& px, const double& py, const double& pz,
              const traced_particle& who);
// Closes the trace file so that a later run starts a new one.
void close_trace_file();
// Hands what the trace file holds to the system, at the end of a history.
void flush_trace_file();

}  // namespace kv
