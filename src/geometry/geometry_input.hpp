// The geometry reader: geo.dat cards into bodies, zones and media, with the echo file for017.
#pragma once

#include <cstdint>

namespace kv {

constexpr int geo_unit = 16;   // geo.dat
constexpr int echo_unit = 17;  // for017

// The ROT card: ends the run.
[[noreturn]] void gbrot();

}  // namespace kv
