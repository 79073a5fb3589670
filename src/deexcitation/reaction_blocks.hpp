// Per-reaction state shared by the reaction generator and the de-excitation: the interaction
// scalars, the cascade particle memory and the frame rebuild used by the Coulomb expansion.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long memorx_capacity = 5999;  // particles of the cascade memory
constexpr long reaction_types = 11;     // reaction types of the string model

// The particle memory: every cascade particle that is not a bound nucleon, and the
// pre-equilibrium ejectiles appended after the cascade. The number of occupied entries is passed
// by the callers, not kept here. Pre-equilibrium and the acceptance routines call the same
// arrays pmemo and imemo.
struct memorx_block {
  // pme(1..3) position fm, (4..6) momentum GeV/c, (7) remaining formation time fm/c,
  // (8) kinetic energy GeV, (9) mass GeV.
  farray<double, 9, memorx_capacity> pme;
  // ime(1) charge, (2) identity code of a photon or lepton else 0, (3) strangeness,
  // (4) baryon number, (5) remaining lifetime of a resonance in 0.001 fm/c (0 stable).
  farray<int32_t, 5, memorx_capacity> ime;
};
inline memorx_block memorx;

// Hadron identity code of each memory particle (1120 proton, -120 pi-, ...); 0 for a nuclear
// fragment formed in the cascade.
struct idpme_table {
  farray<int32_t, memorx_capacity> idpme;
};
inline idpme_table idpme_block;

// Scalars of one interaction; index 1 is the projectile, 2 the target. Double precision unless
// marked. Units: GeV, GeV/c, fm.
struct interaction_scalars_block {
  float usum;                             // MeV, run-long sum of residue excitations
  float trsum;                            // MeV, run-long sum of residue recoil energies
  farray<int32_t, 12> rtype_flags;        // (k + 1): reaction type k occurred; (1) unused
  double sighn1;                          // mb, total cross section of the last h-N collision
  double sighn0;                          // mb, elastic cross section of the same
  int32_t cmode1;                         // 1 probabilistic, 2 geometric collision criterion
  farray<float, 6> deex_in;               // last input of deex: U MeV, A, Z, p MeV/c
  farray<double, 2> anucl;                // mass number; baryon number of a hadron
  farray<double, 2> znucl;                // charge number
  double t0;                              // GeV, projectile kinetic energy (per nucleon)
  farray<double, 2> eps;                  // GeV, binding energy of each nucleus
  double vpi;                             // GeV, nuclear potential of mesons
  farray<double, 2> rnucl;                // fm, Gaussian or half-density radius
  farray<double, 2> c;                    // fm, surface diffuseness
  farray<double, 2> d;                    // fraction of the central density at the cut-off
  farray<double, 2> r0n;                  // fm, radius parameter
  farray<double, 2> tfermi0;              // GeV, Fermi kinetic energy at the centre
  farray<double, 2> rmax;                 // fm, cut-off radius of the density
  farray<float, 3> res_uaz;               // residue after pre-equilibrium: U MeV, A, Z
  double rscale;                          // scale of the impact range
  int32_t irxyz;                          // 1 random impact point, 0 the largest distance
  farray<double, 2> acas;                 // residue mass numbers after the cascade
  farray<double, 2> zcas;                 // residue charges after the cascade
  farray<double, 2> ucas;                 // GeV, residue excitation energies
  farray<double, 3, 2> pcas;              // GeV/c, residue momenta
  farray<double, 3, 2> lcas;              // residue angular momenta (GeV fm, then hbar)
  int32_t cmode2;                         // >1 string model above 1 GeV; >2 keep formation
  int32_t cmode3;                         // 1 allows collisions of two cascade particles
  int32_t cmode4;                         // non-zero: string-model products decay
  int32_t ntrans_sum;                     // run-long sum of attempts without excitation
  int32_t cmode5;                         // non-zero: elastic pi-N may form a Delta
  int32_t inverse_flag;                   // 1: a light ion on hydrogen turned around
  farray<double, 2> exn;                  // exciton number of each residue
  farray<double, 2> exh;                  // holes of each residue
  farray<double, 2> expz;                 // charged particle excitons of each residue
  double strproj;                         // strangeness of a hadron projectile
  double amproj;                          // GeV, mass of a hadron projectile
  int32_t iframe;                         // 1 target rest, 2 NN, 3 nucleus-nucleus frame
  farray<int32_t, 2> string_state_words;  // state words of the string model's fragmentation
};
inline interaction_scalars_block interaction_scalars;

// rotord(ar, br, cr, v): v = cr(1) e2 + cr(2) e3 + cr(3) e1 in the frame whose z axis e1 is ar
// and whose x axis e2 lies in the plane of ar and br. When br is parallel to ar it reports the
// frame on the console and the log and takes any x axis perpendicular to ar.
void rotord(const farray<float, 3>& ar, const farray<float, 3>& br, const farray<float, 3>& cr,
            farray<float, 3>& v);

}  // namespace kv
