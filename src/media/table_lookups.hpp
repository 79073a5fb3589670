// Lookups in the stopping-power, range and optical-depth tables: bisection, three-point
// quadratic interpolation, and the stopping power and range the scoring asks for.
#pragma once

#include <cstdint>

namespace kv {

// Bracketing nodes of x in the ascending table are(1..n): are(klo) < x <= are(khi).
void searchdp(double& x, const double* are, int32_t& n, int32_t& klo, int32_t& khi);
// The same along the first index of are(., j, k) with extents n1, n2, n3.
void serch3dp(double& x, const double* are, int32_t& n1, int32_t& n2, int32_t& n3, int32_t& j,
              int32_t& k, int32_t& klo, int32_t& khi);
void serch3(double& x, const float* are, int32_t& n1, int32_t& n2, int32_t& n3, int32_t& j,
            int32_t& k, int32_t& klo, int32_t& khi);
// Value at x of the quadratic through three consecutive nodes of (rx, ry), n >= 3.
double fquint(double& x, const double* rx, const double* ry, int32_t& n);

// Mass stopping power (MeV cm2/g) and range (cm at rhomed) of a particle of kinetic energy e
// (MeV; MeV per nucleon times a for kinds above 20) in a medium; z and a of an ion.
double kv_mdedx_wrap(double& e, int32_t& jpart, int32_t& medium, int32_t& z, int32_t& a);
double kv_range_wrap(double& e, int32_t& jpart, int32_t& medium, int32_t& z, int32_t& a);

// Energy per nucleon for a range, and range for an energy, on the straggling table copy.
double range2e(double& r);
double energy2r(double& t);

}  // namespace kv
