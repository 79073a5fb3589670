/*
 * Brings a run up, hands its settings to the global blocks and tidies up its files at the end.
 * kv_startup creates the one workspace that the other steps take by reference. _export_run_blocks
 * dereferences its options and paths, so it must follow kv_startup, and it takes scorer and beam
 * as they stand at that moment.
 */
#include "run/entry.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "run/banner.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/run_blocks.hpp"
#include "run/signals_timers.hpp"

namespace kv {
namespace {

void set_slot(char (&slot)[path_slot_size], const std::string& text) {
  // Clearing the whole slot leaves nothing of a longer earlier path behind the text. A path longer
  // than path_slot_size - 1 characters is cut, still with its final NUL.
  std::memset(slot, 0, sizeof slot);
  std::snprintf(slot, sizeof slot, "%s", text.c_str());
}

}  // namespace

int kv_log_level(unsigned char verbose) {
  if (verbose == 255) return 0;
  if (verbose == 1) return 5;
  return 4;
}

kv_workspace& kv_startup(int argc, char** argv) {
  // The nothrow form returns null on failure, so the program's own error report is reached instead
  // of an exception. Nothing here deletes the workspace.
  kv_workspace* ws = new (std::nothrow) kv_workspace{};
  if (!ws) kv_error_malloc("main() *kv_workspace");

  // The order is fixed by the data: the paths need the options, and the logger needs both.
  ws->opts = kv_getopt(argc, argv);
  ws->pth = kv_getpaths(*ws->opts);
  kv_setup_logger(ws->pth->log.c_str(), kv_log_level(ws->opts->verbose));

  kv_print_banner();
  kv_check_for_update(0);
  kv_print_run_info();

  kv_message("See %s --help for command line options.\n", argc > 0 ? argv[0] : "korvesta");
  kv_message("\n");
  kv_message("Working directory: %s\n\n", ws->pth->workdir.c_str());

  if (ws->opts->verbose != 0) {
    kv_options_print(*ws->opts);
    kv_paths_print(*ws->pth);
  }
  return *ws;
}

void _export_run_blocks(kv_workspace& ws) {
  workspace_slots.score_ws = ws.scorer;
  workspace_slots.beam_ws = ws.beam;

  angle_constants.pi = pi;
  angle_constants.twopi = twopi;

  const paths& p = *ws.pth;
  set_slot(input_file_paths.wdir, p.workdir);
  set_slot(input_file_paths.fname_beam, p.beam);
  set_slot(input_file_paths.fname_geo, p.geo);
  set_slot(input_file_paths.fname_mat, p.mat);
  set_slot(input_file_paths.fname_det, p.detect);
  set_slot(input_file_paths.fname_for017, p.for017);
  set_slot(input_file_paths.fname_neutron, p.neutron);

  const options& o = *ws.opts;
  run_options.nstat_override = o.nstat;
  // A limit beyond 32 bits of seconds (68 years) is as good as none; cutting it to its low bits
  // would give a short or negative limit instead.
  run_options.timer = o.timer > INT32_MAX   ? INT32_MAX
                      : o.timer < INT32_MIN ? INT32_MIN
                                            : static_cast<int32_t>(o.timer);
  // The quiet value 255 becomes -1 in the signed byte.
  run_options.verbose = static_cast<int8_t>(o.verbose);
  run_options.legacybdo = o.legacybdo;
  run_options.legacydet = o.legacydet;

  endian_symbol.endian[0] = _is_big_endian() == 1 ? '>' : '<';
  endian_symbol.endian[1] = '\0';
}

void kv_finalize_files(kv_workspace& ws) {
  kv_close_logger();
  // pth is null if the run ends before the paths are resolved.
  if (ws.pth) unlink(ws.pth->for017.c_str());
}

}  // namespace kv
