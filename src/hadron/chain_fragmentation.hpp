// Chain fragmentation: one chain of a high-energy diagram into hadrons in the collision frame.
#pragma once

#include <cstdint>

namespace kv {

// xcorr: fragments the chain of end flavours ifl1, ifl2, end transverse momenta (px1, py1),
// (px2, py2) and light-cone fractions x1, x2 of pcm (end 2 along zsign); nout rows added,
// iret 1 on failure.
void xcorr(const int32_t& ifl1, const int32_t& ifl2, const double& px1, const double& py1,
           const double& px2, const double& py2, const double& x1, const double& x2,
           const double& zsign, int32_t& nout, int32_t& iret);
// tifill: formation points and leading weights of the two hadrons n1, n2 of a cluster of mass
// w with end flavours ifl1 (row n1) and ifl2 (row n2).
void tifill(const int32_t& n1, const int32_t& n2, const double& w, const int32_t& ifl1,
            const int32_t& ifl2);
// orient_rows: turns rows f..l built with end 1 along +z onto the direction of the end-1
// parton (momentum q, energy e in the frame where the system moves with v) and boosts them
// with v; momenta are turned too when turn_momenta is set.
void orient_rows(const int32_t& f, const int32_t& l, const double (&v)[3], const double (&q)[3],
                 const double& e, bool turn_momenta);

}  // namespace kv
