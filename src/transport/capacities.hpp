// Capacities of the history blocks (dimar) and the dump of one event's products.
#pragma once

#include <cstdint>

#include "run/secondary_particle_table.hpp"

namespace kv {

// Stores the dimension words of every block that loops over its rows; once, before set-up.
void dimar();

// Dump of the current event (no caller in the program; kept for debugging sessions).
void karsjh(const int32_t& unit);

}  // namespace kv
