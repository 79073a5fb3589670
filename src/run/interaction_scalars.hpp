// Scalars of one nuclear interaction, shared by the reaction generator, the string model and the
// de-excitation (which sit side by side above the transport).
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// Scalars of one interaction; index 1 is the projectile, 2 the target. Double precision unless
// marked. Units: GeV, GeV/c, fm.
struct interaction_scalars_block {
  float usum;                       // MeV, run-long sum of residue excitations
  float trsum;                      // MeV, run-long sum of residue recoil energies
  farray<int32_t, 12> rtype_flags;  // (k + 1): reaction type k occurred; (1) unused
  double sighn1;                    // mb, total cross section of the last h-N collision
  double sighn0;                    // mb, elastic cross section of the same
  int32_t cmode1;                   // 1 probabilistic, 2 geometric collision criterion
  farray<float, 6> deex_in;         // last input of deex: U MeV, A, Z, p MeV/c
  farray<double, 2> anucl;          // mass number; baryon number of a hadron
  farray<double, 2> znucl;          // charge number
  double t0;                        // GeV, projectile kinetic energy (per nucleon)
  farray<double, 2> eps;            // GeV, binding energy of each nucleus
  double vpi;                       // GeV, nuclear potential of mesons
  farray<double, 2> rnucl;          // fm, Gaussian or half-density radius
  farray<double, 2> c;              // fm, surface diffuseness
  farray<double, 2> d;              // fraction of the central density at the cut-off
  farray<double, 2> r0n;            // fm, radius parameter
  farray<double, 2> tfermi0;        // GeV, Fermi kinetic energy at the centre
  farray<double, 2> rmax;           // fm, cut-off radius of the density
  farray<float, 3> res_uaz;         // residue after pre-equilibrium: U MeV, A, Z
  double rscale;                    // scale of the impact range
  int32_t irxyz;                    // 1 random impact point, 0 the largest distance
  farray<double, 2> acas;           // residue mass numbers after the cascade
  farray<double, 2> zcas;           // residue charges after the cascade
  farray<double, 2> ucas;           // GeV, residue excitation energies
  farray<double, 3, 2> pcas;        // GeV/c, residue momenta
  farray<double, 3, 2> lcas;        // residue angular momenta (GeV fm, then hbar)
  int32_t cmode2;                   // >1 string model above 1 GeV; >2 keep formation
  int32_t cmode3;                   // 1 allows collisions of two cascade particles
  int32_t cmode4;                   // non-zero: string-model products decay
  int32_t ntrans_sum;               // run-long sum of attempts without excitation
  int32_t cmode5;                   // non-zero: elastic pi-N may form a Delta
  int32_t inverse_flag;             // 1: a light ion on hydrogen turned around
  farray<double, 2> exn;            // exciton number of each residue
  farray<double, 2> exh;            // holes of each residue
  farray<double, 2> expz;           // charged particle excitons of each residue
  double strproj;                   // strangeness of a hadron projectile
  double amproj;                    // GeV, mass of a hadron projectile
  int32_t iframe;                   // 1 target rest, 2 NN, 3 nucleus-nucleus frame
  // State words of the string model's fragmentation, cleared by the generator's set-up.
  int32_t iseamode;  // 1 while sea chains are fragmented
  int32_t idifmode;  // 1 while a diffractive event is built
};
inline interaction_scalars_block interaction_scalars;

}  // namespace kv
