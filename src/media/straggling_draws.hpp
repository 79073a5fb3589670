// The random draws of the straggling and scattering samplers, counted during a trial run so that
// the generator can be brought to its state before any piece of that run without the piece
// being computed again.
#pragma once

#include <cstdint>

#include "run/random.hpp"

namespace kv::straggling_draws {

// Draws in order as runs of one kind: a positive entry counts grn calls, a negative one ran
// calls of three numbers (one call of three differs from three grn calls).
constexpr int max_runs = 16384;
struct draw_log {
  int32_t run[max_runs];
  int32_t runs = 0;
  bool recording = false;
  bool overflow = false;
  bool open = false;  // the last run may be extended
};
inline draw_log draws;

inline void note(int32_t kind) {
  auto& d = draws;
  if (!d.recording) return;
  if (d.open && (d.run[d.runs - 1] > 0) == (kind > 0)) {
    d.run[d.runs - 1] += kind;
  } else if (d.runs < max_runs) {
    d.run[d.runs++] = kind;
    d.open = true;
  } else {
    d.overflow = true;
  }
}

// grn(), counted.
inline float single() {
  note(1);
  return grn();
}
// ran(values, 3), counted.
inline void triple(float* values) {
  note(-1);
  ran(values, 3);
}

// Starts a new log (recording on) or stops recording.
inline void start(bool recording) {
  draws.runs = 0;
  draws.recording = recording;
  draws.overflow = false;
  draws.open = false;
}
// Position in the log: the runs so far; the next draw opens a new run.
inline int32_t mark() {
  draws.open = false;
  return draws.runs;
}
// Draws the runs before position m again.
inline void repeat_to(int32_t m) {
  float r[3];
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = draws.run[i];
    if (k > 0)
      for (int32_t j = 0; j < k; ++j) grn();
    else
      for (int32_t j = 0; j < -k; ++j) ran(r, 3);
  }
}

}  // namespace kv::straggling_draws
