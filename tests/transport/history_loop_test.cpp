// Saving in the history loop: periodic saves, the final save and the choice of the save call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/run_blocks.hpp"
#include "support/test_support.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/varnok.hpp"

namespace {

struct save_case {
  int32_t nstat, nsave, legacybdo, legacydet;
  std::vector<int> saves;
  const char* saver;
};

void set_path(char* slot, const kvtest::fs::path& p) {
  std::snprintf(slot, kv::path_slot_size, "%s", p.string().c_str());
}

// Runs the whole routine in this process and reports what the log shows as a text.
std::string saves_of_one_run(const save_case& c, const kvtest::temp_dir& dir) {
  for (const char* f : {"geo.dat", "mat.dat", "detect.dat"}) {
    dir.copy_fixture(std::string("transport/") + f);
  }
  set_path(kv::input_file_paths.fname_geo, dir / "geo.dat");
  set_path(kv::input_file_paths.fname_mat, dir / "mat.dat");
  set_path(kv::input_file_paths.fname_det, dir / "detect.dat");
  set_path(kv::input_file_paths.fname_for017, dir / "for017");
  set_path(kv::input_file_paths.fname_neutron, dir / "for028");
  set_path(kv::input_file_paths.wdir, dir.path() / "");
  kv::run_options.nstat_override = -2;
  kv::run_options.timer = -1;
  kv::run_options.legacybdo = c.legacybdo;
  kv::run_options.legacydet = c.legacydet;
  kv::primary_counts.nstat = c.nstat;
  kv::primary_counts.nsave = c.nsave;
  kv::inlevr();  // the generator defaults, which a run's beam file always loads
  const std::string log = (dir / "run.log").string();
  kv::kv_setup_logger(log.c_str(), 0);
  kv::varnok();
  kv::kv_close_logger();
  std::ostringstream out;
  std::istringstream in(kvtest::read_file(log));
  // The fixed-column saves still log through their placeholders; the keyword saves log their
  // own line.
  const std::string head = "   Saved detectors after primary ";
  const std::string keyword = "   Saved keyword estimators after primary ";
  for (std::string l; std::getline(in, l);) {
    if (l.compare(0, head.size(), head) == 0) out << l.substr(head.size()) << ";";
    if (l.compare(0, keyword.size(), keyword) == 0)
      out << l.substr(keyword.size()) << " (kv_score_save_f);";
  }
  return out.str();
}

std::string expected(const save_case& c) {
  std::ostringstream out;
  for (int n : c.saves) out << n << " (" << c.saver << ");";
  return out.str();
}

TEST(HistoryLoopDeathTest, SavesPeriodicallyAndAtTheEndThroughTheChosenCall) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const save_case cases[] = {
      {7, 3, 0, 1, {3, 6, 7}, "kv_legacy_save_f"},
      {6, 3, 0, 1, {3, 6}, "kv_legacy_save_f"},  // one save when the last history is due
      {4, 1, 0, 0, {1, 2, 3, 4}, "kv_score_save_f"},
      {5, 0, 0, 0, {5}, "kv_score_save_f"},
      {5, -2, 1, 1, {5}, "savedet"},
      {4, 2, 1, 1, {2, 4}, "savedet"},
      {4, 2, 1, 0, {2, 4}, "kv_score_save_f"},  // -l leaves the keyword form's saves as they are
      {0, 3, 0, 0, {0}, "kv_score_save_f"},
  };
  for (const auto& c : cases) {
    // Each run gets a process of its own: the routine is entered once per process.
    EXPECT_EXIT(
        {
          kvtest::temp_dir dir("kv-loop");
          const std::string got = saves_of_one_run(c, dir);
          std::fprintf(stderr, "saves: %s\n", got.c_str());
          std::exit(got == expected(c) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "nstat " << c.nstat << " nsave " << c.nsave << " -l " << c.legacybdo << " form "
        << c.legacydet << " want " << expected(c);
  }
}

}  // namespace
