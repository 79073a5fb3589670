#include "run/signals_timers.hpp"

#include <bit>
#include <csignal>
#include <ctime>

#include "run/run_blocks.hpp"

namespace kv {
namespace {

static_assert(sizeof(std::sig_atomic_t) == 4, "signal flags are 32-bit words");
static_assert(CLOCKS_PER_SEC == 1000000, "the processor-time marks count microseconds");

void _on_sigusr1(int) { signal_flags.sigusr1 = 1; }
void _on_sigint(int) { signal_flags.sigint = 1; }

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

int64_t& mark(int n) { return n == 0 ? workspace_slots.timer_slot0 : workspace_slots.timer_slot1; }

}  // namespace

void kv_install_signals() {
  signal_flags.sigusr1 = 0;
  signal_flags.sigint = 0;
  install(SIGUSR1, _on_sigusr1);
  install(SIGINT, _on_sigint);
  // A file-size limit then makes a write fail with EFBIG, which ends the run with status 74 and
  // a message naming the file, instead of killing it in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
}

void kv_timer_start(int n) { mark(n) = static_cast<int64_t>(std::clock()); }

void kv_timer_reset() { kv_timer_start(1); }

float kv_timer_elapsed(int n) {
  return static_cast<float>(static_cast<int64_t>(std::clock()) - mark(n)) / 1000000.0f;
}

int _is_big_endian() { return std::endian::native == std::endian::big ? 1 : 0; }

}  // namespace kv
