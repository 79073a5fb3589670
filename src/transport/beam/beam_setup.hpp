// Beam model entry points called by the program entry: workspace and beam.dat set-up.
#pragma once

#include "run/workspace.hpp"

namespace kv {

int kv_beam_workspace_init(kv_workspace& ws);
int kv_beam_setup(const char* beam_file, const char* wdir, beam_workspace& wb);
void kv_beam_set_seed_offset(beam_workspace& wb, int seed_offset);
void kv_beam_workspace_free(beam_workspace* wb);

}  // namespace kv
