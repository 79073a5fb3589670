// Target choice, elastic scattering and nuclear reactions of a particle that met a nucleus.
#pragma once

#include <cstdint>

namespace kv {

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
extern reaction_generator_block reaction_generator;

// Two-body kinematics of an elastic collision of a projectile of mass m and kinetic energy k
// on a nucleus of mass n at rest (GeV), scattered to the polar cosine c.
struct elastic_kinematics {
  double e1;  // GeV, total energy of the scattered projectile
  double p1;  // GeV/c, its momentum
  double p2;  // GeV/c, momentum of the recoil
  double cr;  // polar cosine of the recoil relative to the projectile's direction
};
elastic_kinematics elastic_two_body(double m, double n, double k, double c);

}  // namespace kv
