// Counters and switches of the main transport routine that every subsystem may read.
#pragma once

#include <cstdint>

namespace kv {

// Number of primaries, saving period and the primary being run.
struct primary_counts_block {
  int32_t nstat;  // histories to run; negative runs until stopped, 0 runs none
  int32_t nsave;  // save after every history whose number is a multiple (none when <= 0)
  int32_t iprim;  // primary being run; 0 before the loop
};
inline primary_counts_block primary_counts;

// Generator words that diagnostics print and the history routine keeps.
struct history_counters_block {
  int32_t ixseed;  // argument handed to grn (ignored by it)
  int32_t ixinit;  // copy of ixseed at the start of every history
  int32_t numtre;  // number of the current history
  int32_t ixfirs;  // first generator word of the run
  int32_t lastix;
};
inline history_counters_block history_counters;

struct debug_switches_block {
  int32_t idebug = 0;     // trace switch, fixed at build time
  int32_t dbgword = 1;    // not read
  int32_t genprint = 0;   // printout level of the reaction generator
  int32_t reactflag = 0;  // 1 sends medium-energy events to casevp
};
inline debug_switches_block debug_switches;

}  // namespace kv
