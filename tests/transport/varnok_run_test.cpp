// Whole runs of korvesta through the set-up and the history loop of the main transport routine.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace {

using kvtest::fs::path;

void copy_inputs(const kvtest::temp_dir& dir) {
  for (const char* f : {"beam.dat", "geo.dat", "mat.dat", "detect.dat"}) {
    dir.copy_fixture(std::string("transport/") + f);
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A line pattern: the line starts with `head`, holds `middle` after it and ends with `tail`.
struct pattern {
  std::string head, middle, tail;
  bool matches(const std::string& l) const {
    if (l.compare(0, head.size(), head) != 0) return false;
    const std::size_t m = l.find(middle, head.size());
    return m != std::string::npos && l.size() >= m + middle.size() + tail.size() &&
           l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
  }
};

int count_matching(const std::string& text, const pattern& p) {
  int n = 0;
  for (const auto& l : lines_of(text)) n += p.matches(l) ? 1 : 0;
  return n;
}

// Numbers of the histories after which the placeholder detector save reported itself.
std::vector<int> saves_in(const std::string& log) {
  const std::string head = "   Saved detectors after primary ";
  std::vector<int> out;
  for (const auto& l : lines_of(log)) {
    if (l.compare(0, head.size(), head) == 0) out.push_back(std::stoi(l.substr(head.size())));
  }
  return out;
}

// The progress line of history n, with any estimate and rate.
pattern progress_pattern(int n) {
  char num[16];
  std::snprintf(num, sizeof num, "%11d", n);
  return {std::string("     Primary particle no. ") + num + "      ETR:", "     prim/sec: ", ""};
}

const pattern run_time_line{"   Run time:", "     prim/sec: ", ""};
const pattern first_primary_line{"     Primary particle no.           1", "", ""};

constexpr const char* zero_time = "   0 hours  0 minutes  0 seconds";

struct run {
  kvtest::run_result r;
  std::string log;
};

// Runs korvesta on the fixture inputs, with any of them replaced by the given texts.
run run_in_fixture(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& replaced = {}) {
  kvtest::temp_dir dir("kv-varnok");
  copy_inputs(dir);
  for (const auto& [name, text] : replaced) dir.write(name, text);
  std::vector<std::string> a = args;
  a.push_back(".");
  run out;
  out.r = kvtest::run_korvesta(a, dir.path(), 60.0);
  out.log = dir.read("korvesta.log");
  return out;
}

TEST(VarnokRun, SetUpLogAndThreeHistories) {
  const run x = run_in_fixture({"-n", "3"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  const std::string& out = x.r.out;
  // The set-up messages in their order on the console.
  const char* in_order[] = {"  Initializing geometry...",
                            "   Setting up stopping power tables...",
                            "     Calculation of dE/dX(E) completed.",
                            "  Starting transport engine...",
                            "     Particle number overridden to     :           3",
                            "     Primary particle no.           1\n",
                            "  Transport completed."};
  std::size_t at = 0;
  for (const char* t : in_order) {
    const std::size_t p = out.find(t, at);
    ASSERT_NE(p, std::string::npos) << "missing or out of order: " << t << "\n" << out;
    at = p;
  }
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(count_matching(out, progress_pattern(n)), 1) << n;
  EXPECT_EQ(count_matching(out, run_time_line), 1);
  // The log holds the geometry file as it stands and the end of the set-up.
  const std::string geo = kvtest::read_file(kvtest::test_data("transport/geo.dat"));
  const std::size_t g = x.log.find("--- CG-GEOMETRY INPUT FILE ---\n");
  ASSERT_NE(g, std::string::npos);
  EXPECT_EQ(x.log.compare(g + 31, geo.size(), geo), 0) << x.log.substr(g, 600);
  EXPECT_NE(x.log.find("--- INPUT DATA FOR VARNOK TRANSPORT CALCULATION ---"), std::string::npos);
  EXPECT_NE(x.log.find("\nEND OF SETUP\n"), std::string::npos);
  EXPECT_EQ(saves_in(x.log), std::vector<int>({3}));
}

TEST(VarnokRun, ProgressLinesFollowTheNumberOfHistories) {
  struct row {
    int nstat;
    std::vector<int> with_line, without_line;
  } rows[] = {
      {1000, {1, 2, 100, 999, 1000}, {}},
      {1001, {100, 1000}, {1, 2, 99, 101, 999, 1001}},
      {2500, {100, 1000, 2000}, {1, 1500, 2500}},
  };
  for (const auto& r : rows) {
    const run x = run_in_fixture({"-n", std::to_string(r.nstat)});
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    for (int n : r.with_line) EXPECT_EQ(count_matching(x.r.out, progress_pattern(n)), 1) << n;
    for (int n : r.without_line) EXPECT_EQ(count_matching(x.r.out, progress_pattern(n)), 0) << n;
    int first = 0;
    for (const auto& l : lines_of(x.r.out)) first += l == first_primary_line.head;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(saves_in(x.log), std::vector<int>({r.nstat}));
  }
}

TEST(VarnokRun, NoHistoriesSavesOnceWithNumberZero) {
  const run x = run_in_fixture({"-n", "0"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(x.r.out.find("Primary particle no."), std::string::npos);
  EXPECT_EQ(saves_in(x.log), std::vector<int>({0}));
  EXPECT_NE(x.r.out.find("  Transport completed."), std::string::npos);
  EXPECT_EQ(count_matching(x.r.out, {"   Run time:", "", "     prim/sec:           0"}), 1);
}

TEST(VarnokRun, TimeLimitOfZeroStopsAfterTheFirstHistory) {
  const run x = run_in_fixture({"-n", "5", "-t", "00:00:00"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  const std::string& out = x.r.out;
  EXPECT_NE(out.find(std::string("     Total max. runtime limited to     :") + zero_time + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(std::string("      ETR:") + zero_time + "     prim/sec:"), std::string::npos)
      << out;
  EXPECT_NE(out.find("     Reached time limit specified by -t option.\n"), std::string::npos);
  EXPECT_EQ(count_matching(out, progress_pattern(2)), 0);
  EXPECT_EQ(saves_in(x.log), std::vector<int>({1}));
}

TEST(VarnokRun, InfiniteRunShowsInfiniteEstimate) {
  // -n -1 with a time limit of zero: the override text and the first history only.
  const run x = run_in_fixture({"-n", "-1", "-t", "00:00:00"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_NE(x.r.out.find("     Particle number overridden to     :  -1 (infinite)\n"),
            std::string::npos)
      << x.r.out;
  EXPECT_EQ(saves_in(x.log), std::vector<int>({1}));
}

TEST(VarnokRun, MediaFileAndZoneMediaAreChecked) {
  const std::string geo = kvtest::read_file(kvtest::test_data("transport/geo.dat"));
  const std::string mat = kvtest::read_file(kvtest::test_data("transport/mat.dat"));
  std::string geo_medium2 = geo;
  geo_medium2.replace(geo_medium2.find(" 1000    1 1000"), 15, " 1000    2 1000");
  // A CT cube of four voxels of 1 cm in a box of vacuum; the voxel values are big-endian.
  const std::string ct_geo = kvtest::ct_box_geo;
  const std::string ct_mat = mat + "MEDIUM 2\nVOXMED\nEND\n";  // CT tissue media after medium 1
  const std::string ct_hed =
      "version 1.4\ndimx 4\ndimy 1\ndimz 1\npixel_size 10.0\nslice_distance 10.0\n"
      "num_bytes 2\nbyte_order aix\n";
  auto cube = [](std::initializer_list<int16_t> hu) {
    std::string c;
    for (int16_t h : hu) {
      c += static_cast<char>((static_cast<uint16_t>(h) >> 8) & 0xff);
      c += static_cast<char>(static_cast<uint16_t>(h) & 0xff);
    }
    return c;
  };
  using files = std::vector<std::pair<std::string, std::string>>;
  struct row {
    files replaced;
    int status;
    const char* message;  // on standard error and in the log
  } rows[] = {
      {{{"mat.dat", ""}}, 78, "mat.dat seems to be empty."},
      {{{"mat.dat", "* only comments\n\n* and blank lines\n  \n"}},
       78,
       "mat.dat seems to be empty."},
      {{{"mat.dat", "* old form\nNUMMED 1\n"}},
       78,
       "mat.dat is in legacy format, please update it."},
      {{{"geo.dat", geo_medium2}},
       78,
       " medium            2  in geo.dat was not specified in mat.dat."},
      {{{"mat.dat", "\n\n" + mat}}, 0, nullptr},  // blank lines before the first card are skipped
      // CT voxel values 10001 to 10100 name the user media of mat.dat, here only medium 1:
      // the first voxel that names another is the one refused
      {{{"geo.dat", ct_geo},
        {"mat.dat", ct_mat},
        {"ct.hed", ct_hed},
        {"ct.ctx", cube({0, 10001, 10005, 10007})}},
       65,
       " CT cube: voxel           3 holds the value       10005 , medium           5 , which "
       "mat.dat does not define."},
      // Hounsfield values need the CT tissue media of VOXMED; a cube of user media and vacuum
      // does not
      {{{"geo.dat", ct_geo},
        {"mat.dat", mat},
        {"ct.hed", ct_hed},
        {"ct.ctx", cube({10001, 10001, 0, 10001})}},
       78,
       "the VOX body of ./geo.dat holds Hounsfield values (voxel 3: 0), but ./mat.dat has no "
       "VOXMED medium for its tissues."},
      {{{"geo.dat", ct_geo},
        {"mat.dat", mat},
        {"ct.hed", ct_hed},
        {"ct.ctx", cube({10001, 11000, 10001, 10001})}},
       0,
       nullptr},
  };
  for (const auto& r : rows) {
    const run x = run_in_fixture({"-n", "1"}, r.replaced);
    EXPECT_EQ(x.r.status, r.status) << r.replaced[0].first << ":\n"
                                    << r.replaced[0].second << x.r.err;
    if (!r.message) continue;
    EXPECT_NE(x.r.err.find(std::string("*** Error: ") + r.message + "\n"), std::string::npos)
        << x.r.err;
    EXPECT_NE(x.log.find(r.message), std::string::npos);
  }
  // Lower case is not the legacy form: the media reader itself judges the card.
  const run lower = run_in_fixture({"-n", "1"}, {{"mat.dat", "nummed 1\n"}});
  EXPECT_EQ(lower.r.err.find("legacy format"), std::string::npos) << lower.r.err;
}

// Every line the message system shows on the console is in the log too, in the same order, from
// the banner to the end of the run.
TEST(VarnokRun, LogHoldsEveryConsoleLine) {
  const run x = run_in_fixture({"-n", "2"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  const std::vector<std::string> console = lines_of(x.r.out);
  ASSERT_GT(console.size(), 10u);
  std::size_t at = 0;
  for (const auto& l : console) {
    const std::size_t p = x.log.find(l, at);
    ASSERT_NE(p, std::string::npos) << "not in the log after position " << at << ": '" << l << "'";
    at = p + l.size();
  }
  EXPECT_NE(x.log.find("KORVESTA"), std::string::npos);
  EXPECT_NE(x.log.find(" Run started at : "), std::string::npos);
}

// Polls the log of a running program until it holds the text.
bool wait_for(const kvtest::temp_dir& dir, const std::string& text, double seconds = 20.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    if (kvtest::fs::exists(dir / "korvesta.log", ec) &&
        dir.read("korvesta.log").find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(VarnokRun, SigusrSavesAndGoesOnSigintSavesAndEnds) {
  kvtest::temp_dir dir("kv-varnok-sig");
  copy_inputs(dir);
  kvtest::spawned p(kvtest::korvesta_path(), {"-n", "-1", "."}, dir.path());
  ASSERT_TRUE(wait_for(dir, "Primary particle no.           1"));
  p.signal(SIGUSR1);
  ASSERT_TRUE(wait_for(dir, " Caught SIGUSR1. Saving data."));
  p.signal(SIGINT);
  const kvtest::run_result r = p.wait(30.0);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = dir.read("korvesta.log");
  const std::size_t usr = log.find(" Caught SIGUSR1. Saving data.");
  const std::size_t intr = log.find(" Caught SIGINT. Save data and exit.");
  const std::size_t done = log.find("Transport completed.");
  ASSERT_NE(intr, std::string::npos);
  EXPECT_LT(usr, intr);
  EXPECT_LT(intr, done);
  const std::vector<int> saves = saves_in(log);
  ASSERT_EQ(saves.size(), 2u) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  EXPECT_LT(saves[0], saves[1]);
  // Each save follows its message directly.
  EXPECT_LT(log.find("Saved detectors after primary", usr), intr);
  EXPECT_GT(log.find("Saved detectors after primary", intr), intr);
}

// A signal during the set-up does not end the process: a SIGUSR1 is served by the save after
// the first history, a SIGINT ends the run before the first history and saves nothing.
TEST(VarnokRun, SignalsDuringTheSetUp) {
  struct row {
    int sig;
    const char* message;
    std::vector<int> saves;
  } rows[] = {
      {SIGUSR1, " Caught SIGUSR1. Saving data.", {1, 2}},
      {SIGINT, " Caught SIGINT during the set-up: no history run, nothing saved.", {}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.message);
    kvtest::temp_dir dir("kv-varnok-sig");
    copy_inputs(dir);
    kvtest::spawned p(kvtest::korvesta_path(), {"-n", "2", "."}, dir.path());
    ASSERT_TRUE(wait_for(dir, "Working directory:"));
    p.signal(w.sig);
    const kvtest::run_result r = p.wait(60.0);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = dir.read("korvesta.log");
    EXPECT_NE(log.find(w.message), std::string::npos) << log;
    EXPECT_NE(log.find("Transport completed."), std::string::npos);
    EXPECT_EQ(saves_in(log), w.saves);
  }
}

}  // namespace
