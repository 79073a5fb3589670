// Diagnostic writers of the geometry: zone cards and medium lists, the geometry state, user hook.
#pragma once

#include <cstdint>

namespace kv {

// Mode 1: one zone card on the unit, a zone's first card when name is not three blanks, else a
// continuation card, with the operator and body pairs up to the first body number 0 (at most
// nine; operators are texts in 8-character words). Any other mode: the two medium lists (one
// value per zone, numzon values each).
void gzwrt(int32_t& unit, int32_t& mode, const char (&name)[3], int32_t& count,
           const char (&ops)[9][8], const int32_t (&bodies)[9], const int32_t* med1,
           const int32_t* med2);

// The body and zone counts, the track state and the per-body results on standard output.
void gclcer();

// User hook of the diagnostics.
void guseri();

}  // namespace kv
