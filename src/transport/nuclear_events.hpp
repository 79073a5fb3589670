// Target choice, elastic scattering and nuclear reactions of a particle that met a nucleus.
#pragma once

#include <cstdint>

namespace kv {

// Chooses the target of the particle at tree row LINE2 + 1 and whether it scatters elastically
// or reacts; may set a new end state there.
void prepar();
// Elastic scattering of the particle at tree row LINE2 + 1; products in spt and snu.
void elscat();
// Nuclear reaction of the particle at tree row LINE2 + 1; failed = 1 when the event failed.
void react(int32_t& failed);

}  // namespace kv
