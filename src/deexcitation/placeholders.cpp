// Interfaces of this subsystem that lower subsystems call.
// placeholder until deexcitation is built
#include "deexcitation/reaction_blocks.hpp"
#include "deexcitation/residue_stages.hpp"

namespace kv {

// placeholder until pre-equilibrium emission is built: no ejectile, the residue goes on as it
// came (excitation in MeV).
void preco(float& u, float& a, float& z, float&, float&, float&, const float&, const float&,
           const float&, int32_t& knext, const int32_t&, const float&, const float&, const float&,
           int32_t& kstart) {
  kstart = knext;
  interaction_scalars.res_uaz(1) = 1000.0f * u;
  interaction_scalars.res_uaz(2) = a;
  interaction_scalars.res_uaz(3) = z;
}

// placeholder until the de-excitation is built: the residue cannot be filed, the reaction fails.
void deex(const float&, const float&, const float&, const float&, const float&, const float&,
          int32_t&, int32_t&, int32_t& iret) {
  iret = 1;
}

}  // namespace kv
