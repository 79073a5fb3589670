// Target choice, elastic scattering and nuclear reactions of a particle that met a nucleus.
#pragma once

#include <cstdint>

#include "transport/reaction_services.hpp"

namespace kv {

// Element id of hydrogen: its nucleus is the target of hadron-nucleon collisions and of ions in
// inverse kinematics.
constexpr int32_t hydrogen_id = 1;

// Chooses the target of the particle at tree row LINE2 + 1 and whether it scatters elastically
// or reacts; may set a new end state there.
void prepar();
// Elastic scattering of the particle at tree row LINE2 + 1; products in spt and snu.
void elscat();
// Nuclear reaction of the particle at tree row LINE2 + 1; failed = 1 when the event failed.
void react(int32_t& failed);
// Turns spt and snu of an ion-on-hydrogen event generated in inverse kinematics into the
// laboratory frame.
void labant();
// (e', px', py', pz'): the four-vector (e, px, py, pz) in the rest frame of the system of total
// energy E and momentum (Px, Py, Pz).
void lorenz(float& e_sys, float& px_sys, float& py_sys, float& pz_sys, float& e, float& px,
            float& py, float& pz, float& e_out, float& px_out, float& py_out, float& pz_out);

// momsfe: total energy E, momentum p and its components from the direction (cos theta,
// sin phi, cos phi), the kinetic energy T and the mass m.
void momsfe(const float& ct, const float& sf, const float& cf, const float& t, const float& m,
            float& e, float& p, float& px, float& py, float& pz);
// prilor: lists the four-vector (E, Px, Py, Pz), its momentum, mass and kinetic energy on the
// interaction listing unit.
void prilor(const float& e, const float& px, const float& py, const float& pz);

// The same transformation in double precision, on arrays (E, Px, Py, Pz) and (e, px, py, pz).
void boost_to_rest_frame(const double (&system)[4], const double (&v)[4], double (&out)[4]);

// The generator react hands every inelastic event to (genorx); a test may put another one in
// its place to follow the transport around it.
struct reaction_generator_block {
  void (*generate)(int32_t& failed);
};
inline reaction_generator_block reaction_generator{genorx};

// Two-body kinematics of an elastic collision of a projectile of mass m and kinetic energy k
// on a nucleus of mass n at rest (GeV), scattered to the polar cosine c.
struct elastic_kinematics {
  double e1;  // GeV, total energy of the scattered projectile
  double p1;  // GeV/c, its momentum
  double p2;  // GeV/c, momentum of the recoil
  double cr;  // polar cosine of the recoil relative to the projectile's direction
};
elastic_kinematics elastic_two_body(double m, double n, double k, double c);

// Transport mass (MeV) of a product of kind jpart (kind 25: the ion that came in; 0 for
// photons and neutrinos).
double product_mass_mev(int32_t jpart);

// Total energy (MeV) of an event's products and residues as the filing gives them: every
// product's kinetic energy and transport mass, every residue's energy from its momentum and the
// mass it is filed with, and the residues' excitation, which the filing drops.
struct reaction_energy {
  double total = 0.0;
  double photons = 0.0;     // photons' energy (in total)
  double excitation = 0.0;  // the residues' excitation (in total)
};
reaction_energy reaction_energy_after();

// Total energy and momentum (MeV, MeV/c) before the reaction of the input record: the
// projectile with its transport mass, the target nucleus of snu column 1 at rest.
void reaction_state_before(double (&before)[4]);

// Closes the energy and momentum of the event's products and residues on `before` (E, px, py,
// pz): their momenta scaled by one factor in their centre-of-mass frame and boosted back with
// the velocity of what they carry; photons and excitation keep their energy. Leaves the event as
// it was when the products' masses alone exceed what they must carry.
void close_reaction(const double (&before)[4]);
// The closure react runs last (a probe may wrap it) and what it did to the last reaction.
struct reaction_closure_block {
  void (*close)(const double (&before)[4]);
  double correction;   // MeV, energy before less the filed energy the closure found
  int32_t closed;      // 1 when the last reaction closed, 0 when it was left as it was
  int64_t unclosable;  // reactions left as they were, since the start
};
inline reaction_closure_block reaction_closure{close_reaction, 0.0, 0, 0};

}  // namespace kv
