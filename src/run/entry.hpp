// Program entry: start-up of the run-control layer, export to the run blocks, end of the run.
#pragma once

#include "run/workspace.hpp"

namespace kv {

// Start-up steps 1 to 7: allocates the top workspace, parses the command line, resolves the
// paths, opens the log at the chosen level, prints the banner, runs the update check, logs the
// run information and prints the working directory (and, with -v or -s, both records).
kv_workspace& kv_startup(int argc, char** argv);

// Message level for a verbosity byte: 0 with -s, 5 with -v, else 4.
int kv_log_level(unsigned char verbose);

// Copies the workspaces, the angle constants, the paths and the command-line settings into the
// run blocks read by the physics core.
void _export_run_blocks(kv_workspace& ws);

// First two steps of the finalizer: closes the log (with the warning summary) and removes the
// geometry scratch file; a failure to remove it is ignored.
void kv_finalize_files(kv_workspace& ws);

}  // namespace kv
