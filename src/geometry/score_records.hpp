// Records of the keyword scorer that the geometry's grid tracers and CT tracking read.
#pragma once

#include <cstdint>

namespace kv {

// Work record of one gridded scoring geometry: the pieces of the last traced step.
struct mesh_tracer {
  double binw[3];         // cm (rad for the cylinder angle), bin width per axis; 0 without bins
  uint32_t nplane[3];     // planes per axis: bins + 1
  double* axis_alpha[3];  // per-axis crossing parameters, nplane values each (Siddon variant)
  uint64_t naxis[3];      // lengths of those lists
  double* alpha;          // merged crossing parameters, capacity + 2 values
  double* frac;           // length of each piece as a fraction of the segment
  uint64_t* ibin;         // bin number of each piece, from 0, first axis fastest
  uint64_t npiece;        // number of pieces of the last trace
  uint64_t capacity;      // capacity of frac and ibin
};

// Geometry types of the keyword scorer that the tracers tell apart.
namespace score_geo {
constexpr int32_t mesh = 1, cylinder = 2, plane = 4, voxel = 5, dddspc = 6;
}  // namespace score_geo

// One Geometry section of the keyword detectors file.
struct score_geometry {
  double transform[4][4];          // placement of a voxel geometry
  double inverse_transform[4][4];  // its inverse
  double start[3];                 // lower limit per axis (cylinder: radius, angle, z); plane point
  double stop[3];                  // upper limit per axis; plane normal
  double binw[3];                  // (stop - start) / n per axis
  double theta, phi;               // deg, orientation
  double inverse_volume;           // 1/cm3; 0 when not given
  double crossing_point[3];        // cm, where the last step crossed a plane geometry
  double crossing_dir[3];          // unit vector of that step
  double plane_d;                  // normal . point of a plane geometry
  int32_t axis_unit[3];            // unit id per axis
  int32_t nbin[3];                 // bins per axis
  uint64_t data_elements;          // number of bins
  uint64_t current_bin;            // bin touched when the hit state is 1
  uint64_t nvol;                   // entries of the inverse volumes table
  int32_t zone_range[2];           // first and last zone
  mesh_tracer* tracer;             // grid work record (mesh, cylinder, voxel, dddspc)
  char* name;                      // Name value; null when not given
  double* inverse_volumes;         // nvol per-bin inverse volumes
  double* zplanes;                 // cm, listed z planes (used when uniform is 0)
  uint64_t nzplanes;               // their count
  int32_t index;                   // position among the Geometry sections
  int32_t type;                    // geometry type id
  int8_t uniform;                  // 1 unless the z planes are listed
  int8_t hit_state;                // 0 untouched, 1 one bin, 2 a list in the tracer
  int8_t used;                     // 1 when an estimator scores here
  int8_t scoring_frame;            // 1 world coordinates, 3 CT grid coordinates
};

// One transport step as the keyword scorer receives it (lengths cm, energies MeV).
struct score_step {
  double x0, y0, z0;  // start point
  double e0;          // kinetic energy at the start
  double x1, y1, z1;  // end point
  double e1;          // kinetic energy at the end
  double cx, cy, cz;  // unit vector of the chord
  double length;      // path length
  double de;          // energy lost
  double rho;         // g/cm3 at the start; 0 in vacuum
  int32_t medium;     // medium at the start; 1000 vacuum
  int32_t zone;       // zone at the start
  int8_t csys;        // coordinate-system code
};

// One point event as the keyword scorer receives it (lengths cm, energies MeV).
struct score_point {
  double x, y, z;     // position
  double e;           // kinetic energy deposited at the point
  double cx, cy, cz;  // direction, (0, 0, 1) as the bridges fill it
  double rho;         // g/cm3 at the point; 0 in vacuum
  int32_t medium;     // medium of the zone at the point; 1000 vacuum
  int32_t zone;       // zone of the point
  int8_t csys;        // coordinate-system code
};

// The scorer's voxel geometry, set when the keyword detectors define one; null otherwise.
inline score_geometry* voxel_record = nullptr;

// Prints a step on standard output, one item per line (diagnostics of the tracers).
void _print_step(const score_step& step);

}  // namespace kv
