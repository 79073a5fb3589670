// The geometry reader: geo.dat cards into bodies, zones and media, with the echo file for017.
#pragma once

#include <cstdint>

namespace kv {

// The ROT card: ends the run.
[[noreturn]] void gbrot();

}  // namespace kv
