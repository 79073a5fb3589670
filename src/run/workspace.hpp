// The top workspace of the run-control layer and the records it holds.
#pragma once

namespace kv {

struct beam_workspace;    // beam model (transport/beam)
struct workspace_scorer;  // keyword detectors (scoring)
struct options;           // parsed command line (run)
struct paths;             // resolved file names (run)

struct kv_workspace {
  beam_workspace* beam = nullptr;
  workspace_scorer* scorer = nullptr;  // null for the fixed-column detectors
  options* opts = nullptr;
  paths* pth = nullptr;
};

}  // namespace kv
