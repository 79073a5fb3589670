// Entries of the strange-particle add-on as the cascade calls them after a collision, and its
// switches. The add-on never changes the cascade or its random sequence while it is off.
#pragma once

#include <cstdint>

#include "reaction/reaction_stages.hpp"

namespace kv {

// Switches of the strange-particle add-on; nothing sets them, so the add-on stays off.
struct strange_controls_block {
  int32_t strange_channel = 0;  // 0 off, else the kind of particle estimated
  int32_t strange_trials = 0;   // evaluations per accepted collision
};
inline strange_controls_block strange_controls;

// The add-on entries, called after a collision: work slot, pair velocity, nucleus of the target
// nucleon, nucleon of nucleus 1, target nucleon, the two records and their codes, trials,
// channel, the pair's cross section and a second one (mb). strann has a second slot it ignores.
void strann(double& work, double& unused, const double* vcm, const int32_t& nucleus,
            const int32_t& i1, const int32_t& j2, particle_record& rec1, code_record& ime1,
            particle_record& rec2, code_record& ime2, const int32_t& trials, const int32_t& channel,
            const double& sig, const double& sig2);
void strang(double& work, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double& sig,
            const double& sig2);
void strant(double& work, const double* vcm, const int32_t& nucleus, const int32_t& i1,
            const int32_t& j2, particle_record& rec1, code_record& ime1, particle_record& rec2,
            code_record& ime2, const int32_t& trials, const int32_t& channel, const double& sig,
            const double& sig2);

}  // namespace kv
