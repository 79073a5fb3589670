// Zone of a point, next zone after a crossing, distance to the zone boundary, medium, density.
#pragma once

#include <cstdint>

namespace kv {

void gzone(double& x, double& y, double& z, double& u, double& v, double& w, int32_t& zone);
void gnextz(int32_t& zone);
void gcurzl(int32_t& zone, double& dist);
int32_t gzmed(int32_t& zone);
int32_t gzmedxyz(double& x, double& y, double& z, int32_t& zone);
int32_t gzmedcurpos(int32_t& zone);
float gzrhoxyz(double& x, double& y, double& z, int32_t& zone);
float gzrhocurpos();

}  // namespace kv
