// Services of the nuclear reaction generator that the transport calls; defined in reaction/.
#pragma once

#include <cstdint>

namespace kv {

void genorx(int32_t& failed);
void casevp(int32_t& flag);
void initam();
// Refuses de-excitation settings of parlev that would divide by zero (defined in deexcitation/).
void check_deex_settings();
// Modulus p and direction (ct, sf, cf) of the vector (px, py, pz); a zero vector gets a random
// direction (two draws of grn).
void decars(float& px, float& py, float& pz, float& p, float& ct, float& sf, float& cf);
// The direction (ct1, sf1, cf1), given in the frame whose z axis is (ct, sf, cf), in the outer
// frame: (ct2, sf2, cf2) and sin theta st2.
void subrot(float& ct, float& sf, float& cf, float& ct1, float& sf1, float& cf1, float& ct2,
            float& sf2, float& cf2, float& st2);

}  // namespace kv
