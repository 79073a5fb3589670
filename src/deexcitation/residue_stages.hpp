// The two stages the reaction generator runs for each excited residue: pre-equilibrium emission
// and de-excitation.
#pragma once

#include <cstdint>

namespace kv {

// preco(u, a, z, px, py, pz, alev, a8, r0, knext, n, p, h, pz_count, kstart): pre-equilibrium
// emission of a residue (u GeV, momentum GeV/c, updated to the recoil); ejectiles go to memorx
// from knext on, knext comes back past them; the residue is left in res_uaz.
void preco(float& u, float& a, float& z, float& px, float& py, float& pz, const float& alev,
           const float& a8, const float& r0, int32_t& knext, const int32_t& n, const float& p,
           const float& h, const float& pz_count, int32_t& kstart);

// deex(u, a, z, px, py, pz, kstart, nstart, iret): de-excites a nucleus (u MeV, momentum MeV/c);
// light fragments go to spt from kstart, nuclei to snu from nstart, both advanced; iret := 1
// when a table would overflow.
void deex(const float& u, const float& a, const float& z, const float& px, const float& py,
          const float& pz, int32_t& kstart, int32_t& nstart, int32_t& iret);

}  // namespace kv
