// Inside tests, exit and entry distances of single bodies along the current track.
#pragma once

#include <cstdint>

namespace kv {

// Root of a t^2 + 2 b t + c = 0: n = 0 none, 1 touching, 2 two roots (t the nearer one ahead).
void gsqrts(double& a, double& b, double& c, int32_t& n, double& t);

// Side of xn for one surface: out = +1 inner, -1 outer, 0 on the surface.
void gsurfn(int32_t& kind, int32_t& k, int32_t& out, int32_t& body, int32_t& surface);

// Inside test of body b at x along cx: jflsuf word 1 := +1 or -1.
void gtbodn(int32_t& b);

// Distance from xn along cxn to one surface; mode >= 0 first places the point (exit search).
void gtsurf(int32_t& kind, int32_t& k, int32_t& mode, int32_t& out, double& dist);

// Exit distance of a body the point is inside.
void gtbody(int32_t& b);

// Entry distance of a body the point is outside.
void gtoutb(int32_t& b);

}  // namespace kv
