// Reaction-type choice of one collision: partial cross sections, candidates and the draw.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/farray.hpp"

namespace kv {

// Names of the eleven reaction types, 40 characters each.
extern const char* const agh1h2[11];

// sigin: partial cross sections and candidates of the high-energy route.
void sigin();
// sigfih: appends one candidate.
void sigfih(const double& sig, const int32_t& k1, const int32_t& k2, const int32_t& itype,
            const int32_t& iconj);
// reactl: draws one candidate and leaves its switch on (reacth when ichain is set).
void reactl();
// reacth: the same draw, with the number of cut cylinders for the cylinder type.
void reacth();
// parcro: pair kinematics and the low-energy diagram cross sections.
void parcro(const int32_t& itot, farray<int32_t, 5>& idiag, const int32_t& ireac,
            const int32_t& ik1, const int32_t& ik2, const double& px1, const double& py1,
            const double& pz1, const double& am1, const double& px2, const double& py2,
            const double& pz2, const double& am2);
// crodia: the five diagram cross sections crosd and difrat.
void crodia(const pairkin_block& pk, const int32_t& itot, const farray<int32_t, 5>& idiag,
            const int32_t& kfirst);
// typre: low-energy choice between elastic scattering and the channels.
void typre(const int32_t& l1, const double& am1, const int32_t& l2, const double& am2,
           const double& w, int32_t& iel, int32_t& j1, int32_t& j2, int32_t& j3, int32_t& j4,
           double& stot, double& sel);

// ghgh00: the restriction of a pair of two mesons: types 1, 3, 5, 8, 10, 11 impossible in p
// and switched off.
void ghgh00(farray<int32_t, n_reaction_types>& p);

}  // namespace kv
