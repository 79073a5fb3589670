// Zone of a point, next zone after a crossing, distance to the zone boundary, medium, density.
#pragma once

#include <cstdint>

namespace kv {

// Zone holding the point (x, y, z) moving along (u, v, w); sets the current track state.
void gzone(double& x, double& y, double& z, double& u, double& v, double& w, int32_t& zone);
// Zone entered after the current track crossed the boundary of `zone` (updated in place).
void gnextz(int32_t& zone);
// Distance along the current track from the current position to the boundary of `zone`.
void gcurzl(int32_t& zone, double& dist);
// Medium of `zone` (in a zone with a CT volume body, that of the voxel at the current
// position); 0 when zone is not a zone.
int32_t gzmed(int32_t& zone);
// Medium at the point (x, y, z) in `zone`: the CT voxel's inside the CT grid, else the zone's.
int32_t gzmedxyz(double& x, double& y, double& z, int32_t& zone);
// Medium at the current track position in `zone`.
int32_t gzmedcurpos(int32_t& zone);
// Density (g/cm3) at the point (x, y, z) in `zone`: 0 in vacuum, from the CT voxel's Hounsfield
// number inside the CT grid, else the medium's.
float gzrhoxyz(double& x, double& y, double& z, int32_t& zone);
// Density (g/cm3) at the current track position in the current zone.
float gzrhocurpos();

}  // namespace kv
