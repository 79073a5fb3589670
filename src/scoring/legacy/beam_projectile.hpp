// The beam particle as the SPC files describe it.
#pragma once

#include <cstdint>

namespace kv {

struct beam_projectile {
  int32_t jpart = 0;
  int32_t z = 0;
  int32_t a = 0;
  double energy_per_nucleon = 0.0;  // MeV per nucleon (MeV for a particle without nucleons)
};

// The particle and energy of the beam's default spot; the source-particle words of the beam
// source block when no beam has been read.
beam_projectile beam_projectile_now();
// Number of fragment detectors an SPC group gets for the beam.
int32_t spc_species();

}  // namespace kv
