// Body surfaces: the signed surface function and the plane and frame helpers of the reader.
#pragma once

#include <cstdint>

namespace kv {

// Signed value of surface `kind` whose first coefficient is bodydb(k), at (x, y, z) in the
// body's frame: the surface function times the orientation word after the coefficients.
double gssign(int32_t& kind, int32_t& k, double& x, double& y, double& z);

// Plane a x + b y + c z = d through p with normal n.
void geqpln(const double (&p)[3], const double (&n)[3], double& a, double& b, double& c, double& d);

// n orthogonal to a and b (mode 1); any other mode first replaces b by a vector orthogonal to a.
void gvec90(int32_t& mode, const double (&a)[3], double (&b)[3], double (&n)[3]);

// One placement row: e = v / |v|, t = e . p, with |v| and |v|^2.
void gcosax(const double (&p)[3], const double (&v)[3], double (&e)[3], double& t, double& len,
            double& len2);

}  // namespace kv
