// Procedures of the cascade that no event path calls: the names of a pair, the force between the
// residues, the Coulomb deflection of an incoming projectile, a strangeness exchange and the
// direct decay of a Delta.
#pragma once

#include <cstdint>

#include "reaction/hadron_table.hpp"

namespace kv {

// namij(i, j, n1, n2): the hadron-table names of memorx entries i and j.
void namij(const int32_t& i, const int32_t& j, hadron_name& n1, hadron_name& n2);
// forcen(r1, r2): force between the two residues, GeV/fm, from the potential at r1 and r2 (fm).
double forcen(const double& r1, const double& r2);
// coldev(x, y, z, t, a1, a2, z1, z2, u, w, flag): Coulomb deflection of a projectile (a1 <= 0.5
// a pion) of kinetic energy t (GeV, per nucleon) at (x, y, z) fm by a target a2, z2. u, w: unit
// vectors of the deflected direction in the laboratory and in the centre of momentum; flag 0
// deflected, 1 unchanged.
void coldev(double& x, double& y, double& z, const double& t, const double& a1, const double& a2,
            const double& z1, const double& z2, double* u, double* w, int32_t& flag);
// strex(s1, q1, q2, m1, m2, s1out, s2out, q1out, q2out): a strangeness exchange of particle 1
// (strangeness s1, charge q1) on a nucleon of charge q2: final masses (GeV), strangenesses and
// charges.
void strex(const int32_t& s1, const int32_t& q1, const int32_t& q2, double& m1, double& m2,
           int32_t& s1out, int32_t& s2out, int32_t& q1out, int32_t& q2out);
// decdvm(i, n): the Delta of memorx entry i decays into a nucleon (entry n+1) and a pion (n+2).
void decdvm(const int32_t& i, const int32_t& n);

}  // namespace kv
