// Coalescence of cascade nucleons into light clusters, a geometric cross section and the impact
// distance of the two nuclei; complete procedures that the event flow does not call.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// Result of cinemc: a momentum seen from a moving frame.
struct moving_frame_momentum {
  double p[3];    // GeV/c
  double t;       // GeV, kinetic energy, at least 1e-6
  double pmod;    // GeV/c
  double ct, st;  // polar cosine and sine
  double cf, sf;  // azimuth cosine and sine (1, 0 along z)
};

// cinemc(p, v, m, out): the momentum p of a particle of mass m in the frame moving with v (c).
void cinemc(const double* p, const double* v, const double& m, moving_frame_momentum& out);
// codir(ind, n): the n nucleons of memorx entries ind(1..n) merged into entry ind(1).
void codir(const farray<int32_t, 4>& ind, const int32_t& n);
// coales(mv): light clusters of free cascade nucleons become fragments of memorx; mv is the
// count of entries before and after (the other members leave the memory).
void coales(int32_t& mv);
// sigeom(sig, a1, z1, a2, z2): geometric cross section (mb) of the current projectile and target,
// with their atomic weights and charges.
void sigeom(double& sig, double& a1, double& z1, double& a2, double& z2);
// impact(): transverse distance (fm) between the centres of the projectile's and the target's
// nucleons.
double impact();

}  // namespace kv
