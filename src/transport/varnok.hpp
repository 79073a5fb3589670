// Main transport routine: set-up of the physics core, the history loop, saving and signals.
#pragma once

namespace kv {

// Called once by the program entry after the run blocks are filled.
void varnok();

// Set-up of the physics core that varnok runs before its first history: geometry, media and
// their tables, cut-offs and detectors.
void set_up_physics();

}  // namespace kv
