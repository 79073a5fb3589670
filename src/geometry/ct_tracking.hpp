// Tracking through the CT volume body: voxel lookup, exit distance, detector services.
#pragma once

#include <cstdint>

#include "run/vector_math.hpp"

namespace kv {

// Position (from 1) in the zone's list of its last positive CT volume body entry, or -1.
int32_t indvoxinzone(int32_t& zone);

// Voxel indices (from 1) of a point, or 0, 0, 0 outside the grid.
void gvoxindex(double& x, double& y, double& z, int32_t& i, int32_t& j, int32_t& k);

// Placement of the zone's CT volume body as a 4 by 4 matrix; t unchanged when there is none.
void kv_gettvoxelct(int32_t& zone, double (&t)[16]);

// Distance from a point in CT coordinates to the first voxel wall along (u, v, w).
double siddongmc(double& x, double& y, double& z, double& u, double& v, double& w, int32_t& hit);
int32_t kv_voxel_trace(double& x, double& y, double& z, double& u, double& v, double& w,
                       double& dist);

// Voxel number (from 1) of global point x in CT body b, or 0 when outside the grid.
int64_t ct_voxel_number(int32_t b, const kv_vect3& x);

// The CT body named at list position `pos` of zone `zone`.
int32_t zone_entry_body(int32_t zone, int32_t pos);

}  // namespace kv
