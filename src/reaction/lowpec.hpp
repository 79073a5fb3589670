// The string-model collision of two cascade particles and its stand-alone driver.
#pragma once

#include <cstdint>

#include "reaction/cascade.hpp"

namespace kv {

// actnam(ev, offset, count, rejected): one string-model collision of the pair of ev, its
// products filed in memorx from offset + 1 (count of them).
void actnam(const cascade_event& ev, const int32_t& offset, int32_t& count, int32_t& rejected);
// lowpec(a, unused, b): ten string-model collisions of the two particles, filed from entry 1.
void lowpec(const particle_record& a, const particle_record& unused, const particle_record& b);

}  // namespace kv
