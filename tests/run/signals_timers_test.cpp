/*
 * Checks that installing the signal handlers clears their flags, that a raised signal sets only
 * its own flag, and that processor time marks advance.
 */
#include "run/signals_timers.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "run/run_blocks.hpp"

namespace {

TEST(Signals, HandlersOnlySetTheirFlag) {
  // The flags start at 1 so that the zeros below prove the installation cleared them.
  kv::signal_flags.sigusr1 = 1;
  kv::signal_flags.sigint = 1;
  kv::kv_install_signals();
  EXPECT_EQ(kv::signal_flags.sigusr1, 0);
  EXPECT_EQ(kv::signal_flags.sigint, 0);
  std::raise(SIGUSR1);
  EXPECT_EQ(kv::signal_flags.sigusr1, 1);
  EXPECT_EQ(kv::signal_flags.sigint, 0);
  std::raise(SIGINT);
  EXPECT_EQ(kv::signal_flags.sigint, 1);
  std::signal(SIGUSR1, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
}

TEST(Timers, ProcessorTimeMarks) {
  kv::kv_timer_reset();
  volatile double x = 0;
  // The volatile variable keeps the work from being optimized away, and the bound ends the loop
  // even if the clock stands still.
  for (int i = 0; i < 20000000 && kv::kv_timer_elapsed(1) < 0.01f; ++i) x = x + 1.0 / (i + 1);
  float loop = kv::kv_timer_elapsed(1);
  EXPECT_GT(loop, 0.0f);
  EXPECT_GE(kv::kv_timer_elapsed(0), loop);  // mark 0 is never set: time since the start
  EXPECT_EQ(kv::_is_big_endian(), 0);
}

}  // namespace
