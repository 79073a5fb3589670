// Range, optical-depth and stopping-power tables on the fixed energy grid, per particle row, ion
// and medium.
#pragma once

#include <cstdint>

#include "media/media_blocks.hpp"

namespace kv {

// Range (cm) and optical depth between total kinetic energies t1 and t2.
double rt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2);
double opt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2);

// Range and optical depth gained between energies per nucleon t1 and t2 by the ion in
// projectile_az, from a stopping-power row s(1..n) on tr.
double rt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                const int32_t& n);
double opt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                 const int32_t& n);

// 1 when tr(j) is one of the 53 print energies.
int32_t nw(const int32_t& j);

}  // namespace kv
