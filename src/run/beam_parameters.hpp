// Settings of the beam and the physics switches that the beam model exports to the physics core.
#pragma once

#include <cstdint>

namespace kv {

struct beam_parameters_block {
  int64_t dose_particles;  // total weight of the spot list, truncated; 0 without one
  float neutrlcut;         // MeV, low-energy neutron cut-off
  float deltae;            // relative energy-loss step control
  float demin;             // MeV, minimum energy loss per step control
  float target_dose;       // Gy; -1 unless the geometry sets it
  int32_t stragg;          // 0 off, 1 Gaussian, 2 Vavilov
  int32_t mscat;           // 0 off, 1 Gaussian, 2 Moliere
  int32_t nucre;           // nuclear reactions on
  int32_t emtrans;
  int32_t beam_word11;
  int32_t neutrfast;  // transport of fast neutrons
  int32_t beam_word13;
  int32_t apcorr;
  int32_t ioffset;  // the -N seed offset, negative when not given
  int32_t bmodmc;
  int32_t bmodtrans;
  int32_t bmod_zone;  // zone of the beam modulator, -1 without one
  int32_t makeln;     // 1 lists the stored low-energy neutron sources after each history
};
inline beam_parameters_block beam_parameters;

// A and Z of the particle being transported when it is a heavy ion (kind 25), else 0.
struct projectile_az_block {
  float aproj;
  float zproj;
};
inline projectile_az_block projectile_az;

}  // namespace kv
