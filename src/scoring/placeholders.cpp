// placeholder until the fixed-column detectors are built
#include <string>

#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "transport/scoring_services.hpp"

namespace kv {

void initdet() {}
void scorefrag() {}
namespace {
// The saves report themselves in the log, so that whole runs can be checked before the
// detectors exist.
void saved(int32_t n, const char* by) {
  kv_log("   Saved detectors after primary " + std::to_string(n) + " (" + by + ")");
}
}  // namespace

void savedet(int32_t& n) { saved(n, "savedet"); }
int32_t kv_legacy_save_f() {
  saved(primary_counts.iprim, "kv_legacy_save_f");
  return 1;
}
void prepscr(int32_t&, double&, double&, double&, int32_t&) {}
void scoreline(double&, double&, double&, double&, double&, double&, double&, double&) {}
void scorepoint(double&, double&, double&, double&, int32_t&, int32_t&) {}

}  // namespace kv
