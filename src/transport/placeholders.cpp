// Interfaces of this subsystem that lower subsystems call.
// placeholder until transport is built
#include "transport/varnok.hpp"

namespace kv {

void varnok() {}  // placeholder until transport is built

}  // namespace kv
