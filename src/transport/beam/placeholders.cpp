// placeholder until the beam model is built
#include <cstdlib>

#include "run/messages.hpp"
#include "transport/beam/beam_setup.hpp"

namespace kv {

// Carries just a seed offset from allocation in init to deletion in free; setup ignores its
// arguments and returns 1.
struct beam_workspace {
  int seed_offset = -1;
};

int kv_beam_workspace_init(kv_workspace& ws) {
  // The old pointer is overwritten, so free an earlier workspace before calling again.
  ws.beam = new beam_workspace{};
  return 1;
}
int kv_beam_setup(const char*, const char*, beam_workspace&) { return 1; }
void kv_beam_set_seed_offset(beam_workspace& wb, int seed_offset) { wb.seed_offset = seed_offset; }
void kv_beam_workspace_free(beam_workspace* wb) { delete wb; }

}  // namespace kv
