// Sampling of the primaries from the beam model, the beam model's random helpers and the beam
// modulator applied while particles are transported.
#pragma once

#include <cstdint>

#include "transport/beam/beam_model.hpp"

namespace kv {

struct particle_record;

// Coordinate-system codes of a sampled state.
constexpr int8_t state_final = 1;       // in the laboratory frame, complete
constexpr int8_t state_beam_frame = 2;  // still expressed in the beam frame

// A sampled primary (or a deflection applied to it).
struct particle_state {
  double x, y, z;  // cm
  double t;        // MeV, total kinetic energy
  double ct;       // cos theta of the direction
  double sf, cf;   // sin phi and cos phi of the direction
  int8_t code;     // state_final or state_beam_frame
};

// Position 0, direction +z, code state_beam_frame; the energy is left as it is.
void _particle_state_init(particle_state& s);

// Draws one primary for history ntree and places it into the track state, the working particle
// and the first waiting row of the tree (or the neutron store). Returns 1. Without a beam
// workspace nothing is placed and the history stays empty.
int kv_beam_next_primary(const int32_t& ntree);

// After a zone change into the modulator's zone, shifts z by the modulator thickness at (x, y).
// Returns 0 without a modulator, else 1.
int kv_beam_apply_rifi();

// Draws one primary from the workspace: spot choice, energy, shape, divergence, SAD, beam frame
// and spot position, in this order of random draws. spot receives the copy of the spot used
// (its particle record is the primary's particle).
void _beam_sample_primary(const beam_workspace& wb, particle_state& state, beam_spot& spot);

// Writes the state as the primary of history ntree into the track state, the working particle
// and tree row ntake; a neutron below 14.5 MeV goes into the neutron store instead.
void _beam_put_primary(const particle_state& state, const particle_record& particle,
                       const int32_t& ntree);

// Random helpers of the beam model; u is one uniform number of the program's generator.
void _beam_seed(const int& seed);                  // init_ran with the seed
float _rand_uniform();                             // one u (grn)
float _rand_symmetric();                           // 2u - 1 from ranshi with n = 1
void _rand_symmetric2(float& a, float& b);         // 2u1 - 1, 2u2 - 1 from one ranshi(2)
void _rand_uniform_n(const int& n, float* out);    // n numbers u from one ranshi(n)
void _rand_symmetric_n(const int& n, float* out);  // n numbers 2u - 1 from one ranshi(n)
// One Gaussian number (polar method; the first of the accepted pair).
float _rand_gauss(const float& mean, const float& sigma);
// Two Gaussian numbers from one accepted pair.
void _rand_gauss2(const float* means, const float* sigmas, float* out);
// A uniform point on the unit sphere.
void _rand_sphere_point(double* p);
// The pair (2 pi u1, acos(2 u2 - 1)) from two grn calls.
void _rand_iso_angles(double& a1, double& a2);

}  // namespace kv
