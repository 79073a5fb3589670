// Lookups in the stopping-power, range and optical-depth tables: bisection, three-point
// quadratic interpolation, and the stopping power and range the scoring asks for.
#pragma once

#include <cstdint>

namespace kv {

// The node j of the energy grid with tr(j) < x <= tr(j + 1) (1 for x up to tr(2), 431 above
// the grid), computed from the grid's uniform segments: what a bisection of tr gives.
int32_t tr_node_below(const double& x);

// Bracketing nodes of x in the ascending table are(1..n): are(klo) < x <= are(khi).
void searchdp(const double& x, const double* are, const int32_t& n, int32_t& klo, int32_t& khi);
// The same along the first index of are(., j, k) with extents n1, n2, n3.
void serch3dp(const double& x, const double* are, const int32_t& n1, const int32_t& n2,
              const int32_t& n3, const int32_t& j, const int32_t& k, int32_t& klo, int32_t& khi);
void serch3(const double& x, const float* are, const int32_t& n1, const int32_t& n2,
            const int32_t& n3, const int32_t& j, const int32_t& k, int32_t& klo, int32_t& khi);
// Value at x of the quadratic through three consecutive nodes of (rx, ry), n >= 3.
double fquint(const double& x, const double* rx, const double* ry, const int32_t& n);

// fquint on the energy grid tr (432 nodes) as abscissae, its node found without a search.
double fquint_tr(const double& x, const double* ry);

// Mass stopping power (MeV cm2/g) and range (cm at rhomed) of a particle of kinetic energy e
// (MeV; MeV per nucleon times a for kinds above 20) in a medium; z and a of an ion.
double kv_mdedx_wrap(const double& e, const int32_t& jpart, const int32_t& medium, const int32_t& z,
                     const int32_t& a);
double kv_range_wrap(const double& e, const int32_t& jpart, const int32_t& medium, const int32_t& z,
                     const int32_t& a);

// Energy per nucleon for a range, and range for an energy, in the straggling's range column.
double range2e(const double& r);
double energy2r(const double& t);

}  // namespace kv
