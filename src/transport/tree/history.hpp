// One history: taking particles from the tree, copying their steps, closing the history.
#pragma once

#include <cstdint>

#include "transport/particle_tree.hpp"

namespace kv {

constexpr int32_t max_history_restarts = 1000;  // restarts of one primary before the run ends

// Restarts of the run's histories, for the end-of-run lines.
struct history_restarts_block {
  int64_t total;  // restarts of every history of the run
};
inline history_restarts_block history_restarts;

// Sets every word of the tree, the stores, the track store and the working particle to 0.
void clear();
// Sets the pointers and counts of tree_control for an empty history.
void establ();
// Moves the oldest waiting row to the end of the rows in use; empty = 1 when none waits.
void takpar(int32_t& empty);
// Appends the step records of the particle just transported to the track store; failed = 1
// when the store would overflow.
void sens(int32_t& failed);
// Writes the header rows and end markers of the tree, the stores and the track store.
void close(const int32_t& marker);
// Logs the overfilling summary and closes the history with marker 1.
void closac();

}  // namespace kv
