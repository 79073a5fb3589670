// Diagnostic accumulators of the cascade and the entries of the strange-particle add-on, as the
// cascade calls them. None of them changes the cascade or draws a random number.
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

// tevolv: event-time histogram of a tested collision (e GeV above the two masses, t fm/c).
void tevolv(const double& e, const double& t, const int32_t& kind);
// htforl: formation-time histogram of product p (tf fm/c).
void htforl(const int32_t& p, const double& tf);
// kinemr: proper-time quantity of product p before its formation time is set; out3 and tk out.
void kinemr(const double* vcm, const int32_t& p, double* out3, double& tk);
// htforp: proper-time histogram of product p.
void htforp(const int32_t& p, const double& tk);
// shockf: snapshot of the cascade state between the clock values t1 and t2 (never when flag 1).
void shockf(const double& t1, const double& t2, const int32_t& na1, const int32_t& na2,
            const int32_t& mv, const int32_t& flag);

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
