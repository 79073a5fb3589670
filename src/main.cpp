// korvesta: Monte Carlo transport of hadron and ion beams in matter.
#include <new>

#include "run/entry.hpp"
#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/signals_timers.hpp"
#include "scoring/keyword/format_detect.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "transport/beam/beam_setup.hpp"
#include "transport/varnok.hpp"

namespace kv {
namespace {

// Closes the log, removes the scratch file and releases the two layer workspace records.
int kv_finalize(kv_workspace& ws) {
  kv_finalize_files(ws);
  kv_beam_workspace_free(ws.beam);
  if (ws.scorer) kv_score_workspace_free(ws.scorer);
  ws.beam = nullptr;
  ws.scorer = nullptr;
  return 1;
}

}  // namespace
}  // namespace kv

int main(int argc, char** argv) {
  using namespace kv;
  // Before the set-up: a SIGUSR1 or SIGINT during it would otherwise end the process.
  kv_install_signals();
  // The top workspace and its options and paths live until the process ends; the static
  // reference keeps them reachable for the leak checker.
  static kv_workspace& ws = kv_startup(argc, argv);

  kv_beam_workspace_init(ws);
  kv_beam_set_seed_offset(*ws.beam, ws.opts->ioffset);
  kv_beam_setup(ws.pth->beam.c_str(), ws.pth->workdir.c_str(), *ws.beam);
  kv_message("\n");

  if (kv_score_is_new_format(ws.pth->detect.c_str()) != 0) {
    ws.opts->legacydet = 0;
    kv_message("Using new detector format.\n");
    ws.scorer = new (std::nothrow) workspace_scorer{};
    if (!ws.scorer) kv_error_malloc("main() *workspace_scorer");
    kv_score_setup(*ws.pth, *ws.opts, *ws.scorer);
  } else {
    kv_message("Using legacy detector format.\n");
    ws.opts->legacydet = 1;
  }

  _export_run_blocks(ws);
  varnok();
  kv_finalize(ws);
  return 0;
}
