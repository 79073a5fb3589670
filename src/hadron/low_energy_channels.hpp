// Low-energy diffractive, cylinder, undeveloped-cylinder and planar channels built from strings.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

// Hadron k of the collision frame: constituents fa, fb, diquark spin s, index ik, mass m (GeV);
// p is the CM momentum of hadron 1 (hadron 2 has -p). j4 = 1 hands the pass to binale.
// difsca: small-mass diffraction (one hadron excited into a string, the other recoils).
void difsca(const int32_t& fa1, const int32_t& fb1, const int32_t& s1, const int32_t& ik1,
            const double& m1, const int32_t& fa2, const int32_t& fb2, const int32_t& s2,
            const int32_t& ik2, const double& m2, const farray<double, 3>& p, int32_t& j4);
// diftle: high-mass diffraction (one hadron excited into two chains).
void diftle(const int32_t& fa1, const int32_t& fb1, const int32_t& s1, const int32_t& ik1,
            const double& m1, const int32_t& fa2, const int32_t& fb2, const int32_t& s2,
            const int32_t& ik2, const double& m2, const farray<double, 3>& p, int32_t& j4);
// xcorle: one chain of diftle between partons of fractions x1 (+z) and x2 (sgn z) of pcm.
void xcorle(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& px1,
            const double& py1, const double& px2, const double& py2, const double& x1,
            const double& x2, const double& sgn, int32_t& nmade, int32_t& ifail);
// cylle: two strings stretched between the hadrons.
void cylle(const int32_t& ik1, const int32_t& ibar1, const double& m1, const int32_t& ik2,
           const int32_t& ibar2, const double& m2, const farray<double, 3>& p, int32_t& j4);
// uncyle: one string and one hadron made directly of two constituents.
void uncyle(const int32_t& ik1, const int32_t& ibar1, const double& m1, const int32_t& ik2,
            const int32_t& ibar2, const double& m2, const farray<double, 3>& p, int32_t& j4);
// planle: the meson's antiquark annihilates with a quark of the baryon, leaving one string.
void planle(const int32_t& ik1, const int32_t& ibar1, const int32_t& ik2, const int32_t& ibar2,
            const double& s, int32_t& ielas);

}  // namespace kv
