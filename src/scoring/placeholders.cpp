// placeholder until scoring is built
#include <string>

#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "transport/scoring_services.hpp"

namespace kv {

void scorefrag() {}
int32_t kv_score_stack_f() { return 1; }
namespace {
// The saves report themselves in the log, so that whole runs can be checked before the
// detectors exist.
void saved(int32_t n, const char* by) {
  kv_log("   Saved detectors after primary " + std::to_string(n) + " (" + by + ")");
}
}  // namespace

int32_t kv_score_save_f(int32_t& n) {
  saved(n, "kv_score_save_f");
  return 1;
}
void kv_score_prepare_f(int32_t&, double&, double&, double&, int32_t&) {}
void kv_score_step_f(double&, double&, double&, double&, double&, double&, double&, double&) {}
void kv_score_point_f(double&, double&, double&, double&, int32_t&, int32_t&) {}

}  // namespace kv
