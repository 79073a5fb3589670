// Services of the nuclear reaction generator that the transport calls; defined in reaction/.
#pragma once

#include <cstdint>

namespace kv {

void genorx(int32_t& failed);
void casevp(int32_t& flag);
void initam();
void decars(float& px, float& py, float& pz, float& p, float& cth, float& sph, float& cph);
void subrot(float& cth, float& sph, float& cph, float& ct, float& sa, float& ca, float& cthn,
            float& sphn, float& cphn, float& sthn);

}  // namespace kv
