// Interfaces of this subsystem that lower subsystems call.
// placeholder until hadron is built
#include "hadron/decays.hpp"

namespace kv {

void setcon() {}
void setdky(const int32_t&) {}

}  // namespace kv
