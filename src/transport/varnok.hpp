// Main transport routine: set-up of the physics core, the history loop, saving and signals.
#pragma once

namespace kv {

// Called once by the program entry after the run blocks are filled.
void varnok();

}  // namespace kv
