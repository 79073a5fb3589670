// Whole runs on the files a run writes: each output is checked at set-up (its folder, inputs and
// the log it must not overwrite, other outputs of the same file), the temporaries of a save are
// named after their output and removed by the next run when a kill left them, a file-size limit
// ends the run like a full disk, and a trace file ends with a complete history.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = kvtest::fs;
using kvtest::temp_dir;

const fs::path example = fs::path(KV_SOURCE_DIR) / "examples/water_proton";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The example's water phantom with a short proton beam and the given detect.dat.
void prepare(const temp_dir& dir, const std::string& detect, int histories = 2, int nsave = 0) {
  for (const char* f : {"geo.dat", "mat.dat"}) fs::copy_file(example / f, dir / f);
  dir.write("beam.dat",
            "JPART0 2\nTMAX0 100.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nNUCRE 0\n"
            "RNDSEED 89736501\nNSTAT " +
                std::to_string(histories) + " " + std::to_string(nsave) + "\n");
  dir.write("detect.dat", detect);
}

const std::string mesh =
    "Geometry Mesh\n Name Depth\n X -10.0 10.0 1\n Y -10.0 10.0 1\n"
    " Z 0.0 30.0 30\n\n";
std::string output(const std::string& file, const std::string& quantity = "Dose") {
  return "Output\n Filename " + file + "\n Geo Depth\n Quantity " + quantity + "\n\n";
}

// Polls the log of a running program until it holds the text.
bool log_holds(const temp_dir& dir, const std::string& text, double seconds = 60.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    if (fs::exists(dir / "korvesta.log", ec) && has(dir.read("korvesta.log"), text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Names of the files in the directory.
std::set<std::string> files_in(const temp_dir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  return names;
}

// A file name is refused at set-up, before any history, and every input stays as it was.
TEST(OutputFiles, NamesThatWouldLoseWorkAreRefusedAtSetUp) {
  struct refused {
    const char* name;
    std::string detect;
    int status;
    std::string message;
    std::vector<std::string> options = {};
  } cases[] = {
      {"missing folder", mesh + output("none/dose.bdo"), 74,
       "in ./detect.dat line 7: the output file './none/dose.bdo' could not be saved: cannot "
       "create './none/.dose.bdo.tmp."},
      {"trace file in a missing folder", mesh + output("none/trace.dat", "trace"), 74,
       "*** Error: "},
      {"a folder", mesh + output("sub.bdo"), 74, "the output file './sub.bdo' is a directory"},
      {"the media file", mesh + output("mat.dat"), 78,
       "in ./detect.dat line 7: Output section writes the file 'mat.dat', which is the media "
       "file ./mat.dat."},
      {"the beam file", mesh + output("./beam.dat"), 78, "which is the beam file ./beam.dat."},
      {"the log", mesh + output("korvesta.log"), 78, "which is the log ./korvesta.log."},
      {"the detector file", mesh + output("sub/../detect.dat"), 78, "which is the detector file"},
      {"one file written twice", mesh + output("dose.bdo") + output("./dose.bdo"), 78,
       "in ./detect.dat line 12: Output section writes the file './dose.bdo', which Output "
       "section 1 writes too."},
      {"one new file written twice", mesh + output("sub/x.bdo") + output("sub/../sub/./x.bdo"), 78,
       "which Output section 1 writes too."},
      {"fixed-column detector in a missing folder",
       "MSH               0.        0.        0.        1.        1.       10.\n"
       "                   1         1        10         2      DOSEnone/dose\n",
       74, "In ./detect.dat line 2: the output file './none/dose.bdo' could not be saved"},
      {"fixed-column detector writing the media file",
       "MSH               0.        0.        0.        1.        1.       10.\n"
       "                   1         1        10         2      DOSEmedia\n",
       78,
       "detector 1 writes the file './media.bdo', which is the input or log file media.bdo",
       {"-m", "media.bdo"}},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir("kv-out");
    prepare(dir, c.detect);
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "sub.bdo");
    fs::copy_file(dir / "mat.dat", dir / "media.bdo");
    const std::string mat = dir.read("mat.dat"), beam = dir.read("beam.dat");
    std::vector<std::string> args = c.options;
    args.push_back(".");
    const kvtest::run_result r = kvtest::run_korvesta(args, dir.path(), 60.0);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_FALSE(has(r.out, "Primary particle no.")) << r.out;
    EXPECT_EQ(dir.read("mat.dat"), mat);
    EXPECT_EQ(dir.read("media.bdo"), mat);
    EXPECT_EQ(dir.read("beam.dat"), beam);
    EXPECT_EQ(dir.read("detect.dat"), c.detect);
    EXPECT_TRUE(has(dir.read("korvesta.log"), "KORVESTA"));
    for (const std::string& f : files_in(dir)) EXPECT_FALSE(has(f, ".tmp.")) << f;
  }
  // A folder that cannot be written is found as a missing one is (not for root, who may write
  // anywhere).
  if (geteuid() != 0) {
    temp_dir dir("kv-out");
    prepare(dir, mesh + output("ro/dose.bdo"));
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path(), 60.0);
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(r.status, 74) << r.err;
    EXPECT_TRUE(has(r.err, "the output file './ro/dose.bdo' could not be saved")) << r.err;
  }
}

// A temporary is named after its output and this run; the temporaries of this run's outputs
// that dead processes left are removed at the start, those of running processes and of other
// files stay.
TEST(OutputFiles, StaleTemporariesOfThisRunsOutputsAreRemoved) {
  temp_dir dir("kv-out");
  // A name of 250 bytes is saved too: its temporary must still fit the 255 bytes of a name.
  const std::string long_name = std::string(246, 'd') + ".bdo";
  prepare(dir, mesh + output("dose.bdo") + output("dose.bdz") + output(long_name));
  const std::string alive = std::to_string(getpid());
  const std::vector<std::string> stale = {".dose.bdo.tmp.999999999", ".dose.bdz.tmp.999999998",
                                          ".dose.bdz.tmp.999999998.raw"};
  const std::vector<std::string> kept = {".dose.bdo.tmp." + alive, ".other.bdo.tmp.999999999",
                                         ".dose.bdo.tmp.12x", "temp_abc123"};
  for (const auto& f : stale) dir.write(f, "partial");
  for (const auto& f : kept) dir.write(f, "kept");
  const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path(), 60.0);
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> want = {"beam.dat",     "geo.dat",  "mat.dat",  "detect.dat",
                                "korvesta.log", "dose.bdo", "dose.bdz", long_name};
  want.insert(kept.begin(), kept.end());
  EXPECT_EQ(files_in(dir), want);
  EXPECT_TRUE(has(r.out, "Removed './.dose.bdo.tmp.999999999', left by an earlier run"));
}

// Killed during its saves, a run leaves at most temporaries named after their outputs; the next
// run removes them.
TEST(OutputFiles, KilledRunLeavesOnlyNamedTemporariesThatTheNextRunRemoves) {
  temp_dir dir("kv-out");
  const std::string big_mesh =
      "Geometry Mesh\n Name Depth\n X -10.0 10.0 50\n Y -10.0 10.0 50\n"
      " Z 0.0 30.0 100\n\n";
  prepare(dir, big_mesh + output("dose.bdo") + output("dose.bdz"), 100000, 1);
  kvtest::spawned p(kvtest::korvesta_path(), {"."}, dir.path());
  ASSERT_TRUE(log_holds(dir, "Saving zipped estimator"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  p.signal(SIGKILL);
  p.wait(30.0);
  // ".dose.bdo.tmp.PID" or ".dose.bdz.tmp.PID" with an optional ".raw".
  auto named = [](const std::string& f) {
    for (const char* prefix : {".dose.bdo.tmp.", ".dose.bdz.tmp."}) {
      const std::string p = prefix;
      if (f.compare(0, p.size(), p) != 0) continue;
      std::string rest = f.substr(p.size());
      if (rest.ends_with(".raw")) rest.resize(rest.size() - 4);
      return !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
    }
    return false;
  };
  for (const std::string& f : files_in(dir)) EXPECT_TRUE(f[0] != '.' || named(f)) << f;
  const kvtest::run_result r = kvtest::run_korvesta({"-n", "0", "."}, dir.path(), 60.0);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& f : files_in(dir)) EXPECT_FALSE(has(f, ".tmp.")) << f;
}

// A file-size limit makes the writes fail as a full disk does: status 74 naming the file, no
// temporary left behind, instead of a kill by SIGXFSZ.
TEST(OutputFiles, FileSizeLimitEndsTheRunLikeAFullDisk) {
  const std::string big_mesh =
      "Geometry Mesh\n Name Depth\n X -10.0 10.0 100\n Y -10.0 10.0 100\n"
      " Z 0.0 30.0 100\n\n";
  struct limited {
    const char* name;
    int blocks;  // of 512 bytes
    std::string message;
  } cases[] = {
      {"the log", 4, "*** Error: cannot write the log ./korvesta.log: File too large"},
      {"an output", 8000,
       "Could not save './dose.bdo': write failed (File too large); the previous file is kept."},
  };
  for (const limited& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir("kv-out");
    prepare(dir, big_mesh + output("dose.bdo"), 1);
    const kvtest::run_result r =
        kvtest::run_program("/bin/sh",
                            {"-c", "ulimit -f " + std::to_string(c.blocks) + "; exec " +
                                       kvtest::korvesta_path() + " ."},
                            dir.path(), 120.0);
    EXPECT_EQ(r.status, 74) << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    for (const std::string& f : files_in(dir)) EXPECT_FALSE(has(f, ".tmp.")) << f;
  }
}

// The trace of the first primaries is complete on disk once they are done, even when the run is
// killed much later: the keyword trace of the first ten, the fixed-column TRACE card of 1 to 5.
TEST(OutputFiles, TraceFileEndsWithACompleteHistoryAfterAKill) {
  struct traced {
    std::string detect;
    const char* file;
    int last;
  } cases[] = {
      {mesh + output("trace.dat", "trace"), "trace.dat", 10},
      {"TRACE              1         5                                  trace\n", "trace.csv", 5},
  };
  for (const traced& c : cases) {
    SCOPED_TRACE(c.file);
    temp_dir dir("kv-out");
    prepare(dir, c.detect, 1000000);
    kvtest::spawned p(kvtest::korvesta_path(), {"."}, dir.path());
    // The progress line of primary 100, long after the traced ones.
    ASSERT_TRUE(log_holds(dir, "Primary particle no." + std::string(9, ' ') + "100"));
    p.signal(SIGKILL);
    p.wait(30.0);
    const std::string trace = dir.read(c.file);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    std::istringstream in(trace);
    std::string line;
    int last = 0;
    while (std::getline(in, line)) {
      if (line.find('#') != std::string::npos) continue;
      int prim = 0;
      double v[6];
      ASSERT_EQ(std::sscanf(line.c_str(), "%d, %lf, %lf, %lf, %lf, %lf, %lf", &prim, &v[0], &v[1],
                            &v[2], &v[3], &v[4], &v[5]),
                7)
          << line;
      last = prim;
    }
    EXPECT_EQ(last, c.last);
  }
}

}  // namespace
