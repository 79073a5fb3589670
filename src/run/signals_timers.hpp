// Signal handlers of the history loop, processor-time marks and the byte-order query.
#pragma once

namespace kv {

// Clears both signal flags, then installs the SIGUSR1 and the SIGINT handler; each handler only
// stores 1 into its flag. SIGXFSZ is ignored, so that a write beyond the file-size limit fails
// like one to a full disk. Called once, before the set-up.
void kv_install_signals();

// Stores the process clock in processor-time mark n (0 or 1).
void kv_timer_start(int n);
// Stores the process clock in mark 1 (called right before the history loop).
void kv_timer_reset();
// Seconds of processor time since mark n; mark 0 is never set, so n = 0 gives the time since the
// process started.
float kv_timer_elapsed(int n);

// 1 on a big-endian build, 0 on a little-endian one.
int _is_big_endian();

}  // namespace kv
