// The de-excitation driver: the choice of mechanism for a nucleus and every hot piece of it, and
// the filing of the products into the event tables.
#pragma once

#include <cstdint>

#include "deexcitation/kinematics.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr int32_t partition_resample_cap = 1000;  // partitions drawn for one nucleus
constexpr int32_t findt_failure_limit = 10;       // failed temperature fits before exclusion

// State of the dispatcher that lives from call to call.
struct zvezd1_state_block {
  bool cached = false;       // the key below holds a set-up
  float key_a = 0.0f;        // key: mass number
  float key_z = 0.0f;        // key: charge
  float key_ua = 0.0f;       // key: MeV per nucleon
  float t = 0.0f;            // MeV, temperature of the set-up
  float dz = 0.0f;           // MeV, charge chemical potential
  float m = 0.0f;            // mean multiplicity
  float p3 = 0.0f;           // three-fragment share
  farray<float, 500> srn1;   // multiplicities of the partition sums
  farray<float, 500> srn2;   // grand-canonical multiplicities
  float m1 = 0.0f;           // mean multiplicity of the partition sums
  float m2 = 0.0f;           // grand-canonical mean multiplicity
  farray<float, 500> fra;    // statistics: mass numbers entering a mechanism
  float nuclei = 0.0f;       // statistics: nuclei counted
  int32_t attempts = 0;      // statistics: multifragmentation attempts
  int32_t framik_calls = 0;  // set-ups computed by framik
  int32_t fragte_calls = 0;  // set-ups computed by fragte
};
inline zvezd1_state_block zvezd1_state;

// Per call: the partition drawn and the fragment momenta.
struct zvezd1_partition_block {
  int32_t nf = 0;
  farray<float, 500> pa;   // mass numbers, largest first
  farray<float, 500> paz;  // charges
  farray<float, 500> amp;  // GeV, reordered masses
  farray<float, 500> zmp;  // charges of amp
  vec3f p[500];            // GeV/c, fragment momenta
};
inline zvezd1_partition_block zvezd1_partition;

// zvezd1: breaks up the nucleus (U GeV, P GeV/c) into sptu from k.
void zvezd1(float& u, float& a, float& z, vec3f& p, int32_t& k);

}  // namespace kv
