// Main transport routine: set-up of the physics, the history loop and the final saving.
#pragma once

namespace kv {

void varnok();

}  // namespace kv
