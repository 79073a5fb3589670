/*
 * Runs the whole program in temporary directories and checks its exit status, output, log and
 * scratch files, then calls two entry functions directly. The program tests copy a standard set of
 * four input files and vary the command line or replace a single input. The direct tests cover the
 * mapping from verbosity to log level and the export of options and paths into global run blocks.
 * Those blocks are shared by the whole process, so the export test sets up what it needs before it
 * reads them.
 */
#include "run/entry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/run_blocks.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = kvtest::fs;

// Puts the four inputs into dir itself, or into a new subdirectory if sub is given, for runs that
// get a working directory argument.
void copy_inputs(const kvtest::temp_dir& dir, const std::string& sub = "") {
  if (!sub.empty()) fs::create_directory(dir / sub);
  for (const char* f : {"beam.dat", "geo.dat", "mat.dat", "detect.dat"})
    dir.copy_fixture(std::string("run/") + f, sub.empty() ? f : sub + "/" + f);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(EntryProgram, RunWritesTheLogAndRemovesTheScratchFile) {
  kvtest::temp_dir dir("entry");
  copy_inputs(dir);
  // A leftover scratch file must neither stop the run nor survive it.
  dir.write("for017", "stale scratch file\n");
  auto r = kvtest::run_korvesta({}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = dir.read("korvesta.log");
  for (const char* line :
       {"  KORVESTA - Monte Carlo particle transport - 2026\n", "  Version: v1.1.1\n",
        "  Build date: Wed, 11 Feb 2026 20:41:08 +0100  \n", " Run started at : ",
        " on host        : ", " by user        : ", "  See ", " --help for command line options.\n",
        "  Working directory: ./\n\n", "  Using legacy detector format.\n"})
    EXPECT_TRUE(has(log, line)) << line;
  EXPECT_TRUE(has(r.out, "  Working directory: ./\n\n"));
  EXPECT_FALSE(has(r.out, "Run started at"));  // the run information is for the log only
  EXPECT_FALSE(fs::exists(dir / "for017"));
  // The dump of the options, which the silent and verbose runs further down do print, is absent at
  // the default verbosity.
  EXPECT_FALSE(has(r.out, "timer        :"));
}

TEST(EntryProgram, SeedOffsetNamesLogAndScratchFileOfParallelRuns) {
  kvtest::temp_dir dir("entry");
  copy_inputs(dir);
  // The name without a suffix stands for a run going on in the same directory. The run with -N 7
  // may only touch for017_0007, so this file has to be there afterwards.
  dir.write("for017", "scratch file of another run\n");
  dir.write("for017_0007", "stale\n");
  auto r = kvtest::run_korvesta({"-N", "7"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The offset is padded with zeros to four digits.
  EXPECT_TRUE(fs::exists(dir / "korvesta_0007.log"));
  EXPECT_FALSE(fs::exists(dir / "korvesta.log"));
  EXPECT_FALSE(fs::exists(dir / "for017_0007"));
  EXPECT_TRUE(fs::exists(dir / "for017"));
}

TEST(EntryProgram, VerbosityAndWorkingDirectoryArgument) {
  kvtest::temp_dir dir("entry");
  copy_inputs(dir, "run1");
  // The directory is given without a slash here and with one in the verbose run below; both must
  // be reported as "run1/".
  auto silent = kvtest::run_korvesta({"-s", "run1"}, dir.path());
  ASSERT_EQ(silent.status, 0) << silent.err;
  EXPECT_EQ(silent.err, "");
  EXPECT_FALSE(has(silent.out, "KORVESTA"));  // nothing of the message system
  // The option dump still reaches standard output in a silent run, as it does not pass through the
  // message system. The timer shows -1 because no limit was given.
  EXPECT_TRUE(has(silent.out, "timer        : -1 seconds\n"));
  EXPECT_TRUE(has(silent.out, "verbose      : 255\n"));
  EXPECT_TRUE(has(silent.out, "log      : 'run1/korvesta.log'\n"));
  EXPECT_TRUE(has(silent.out, "endian symbol : '<'\n"));
  // Silence applies to the terminal only: the log still gets the messages.
  std::string log = kvtest::read_file(dir / "run1" / "korvesta.log");
  EXPECT_TRUE(has(log, "  Working directory: run1/\n"));
  EXPECT_TRUE(has(log, "  Using legacy detector format.\n"));

  auto verbose = kvtest::run_korvesta({"-v", "-n", "0", "run1/"}, dir.path());
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_TRUE(has(verbose.out, "  Working directory: run1/\n"));
  EXPECT_TRUE(has(verbose.out, "nstat        : 0\n"));
  EXPECT_TRUE(has(verbose.out, "verbose      : 1\n"));
  // No beam file was named on the command line, so the option itself is null, although the run
  // uses the beam.dat in its directory.
  EXPECT_TRUE(has(verbose.out, "fname_beam   : (null)\n"));
}

TEST(EntryProgram, DetectorsFileFormIsDecidedBeforeTheTransport) {
  kvtest::temp_dir dir("entry");
  copy_inputs(dir);
  struct row {
    const char* text;
    const char* message;
  } rows[] = {
      {"Output\n  Quantity Dose\n",
       "No 'Geometry' keyword found in detector configuration file.\n"},
      // neither form: no section key of the keyword form, no card of the fixed-column form
      {"Filter\n  Name f\n  Z == 6\n", "Unknown format of detect.dat"},
  };
  for (const row& w : rows) {
    dir.write("odd.dat", w.text);
    auto r = kvtest::run_korvesta({"-d", "odd.dat", "-n", "1"}, dir.path());
    // A file that exists but cannot be understood ends with 78, a missing one, checked below, with
    // 69.
    EXPECT_EQ(r.status, 78) << w.text;
    EXPECT_TRUE(has(r.err, w.message)) << r.err;
    EXPECT_TRUE(has(dir.read("korvesta.log"), w.message));
  }
  auto missing = kvtest::run_korvesta({"-d", "none.dat"}, dir.path());
  EXPECT_EQ(missing.status, 69);
}

// An input that never ends (a device, a pipe) is refused at once, whichever input it is; a pipe
// without a writer is refused without waiting in open() for one.
TEST(EntryProgram, EndlessInputIsRefusedPromptly) {
  kvtest::temp_dir dir("entry");
  copy_inputs(dir);
  // Nothing ever opens the pipe for writing, so a plain blocking open() for reading would hang.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string vox_geo = kvtest::ct_box_geo_named("   ENDLESS\n");
  for (const char* endless : {"/dev/zero", "pipe"}) {
    const std::string e = endless;
    // Each of these beam files is itself a regular file and names the endless input in one card,
    // so the refusal has to come when the second file is opened.
    dir.write("side.dat", "JPART0 2\nTMAX0 100\nUSEPARLEV " + e + "\n");
    dir.write("spots.dat", "JPART0 2\nTMAX0 100\nUSECBEAM " + e + "\n");
    dir.write("modulator.dat", "JPART0 2\nTMAX0 100\nUSEBMOD 1 " + e + "\n");
    dir.write("vox.dat", vox_geo);
    std::error_code ec;
    // The link of the previous round has to go first, since create_symlink fails on an existing
    // name. remove takes away the link and not its target.
    fs::remove(dir / "ENDLESS.hed", ec);
    fs::create_symlink(e[0] == '/' ? e : (dir / e).string(), dir / "ENDLESS.hed");
    // Four runs give the endless input directly as an option; the other four reach it through a
    // beam or geometry file.
    const std::vector<std::vector<std::string>> runs = {
        {"-b", e},
        {"-g", e},
        {"-m", e},
        {"-d", e},
        {"-b", "side.dat"},
        {"-b", "spots.dat"},
        {"-b", "modulator.dat"},
        {"-g", "vox.dat"},
    };
    for (const auto& args : runs) {
      SCOPED_TRACE(args[0] + " " + args[1] + " with " + e);
      std::vector<std::string> a = args;
      // No particles are asked for, so a run that gets past its inputs would end at once with
      // another status instead of 74.
      a.insert(a.end(), {"-n", "0", "."});
      auto r = kvtest::run_korvesta(a, dir.path(), 30.0);
      EXPECT_EQ(r.status, 74) << r.err;
      // The message names the file with quotes, without quotes or, for the voxel header, by the
      // name of the link.
      EXPECT_TRUE(has(r.err, e + "\" is not a regular file") ||
                  has(r.err, e + " is not a regular file") ||
                  has(r.err, "ENDLESS.hed is not a regular file"))
          << r.err;
    }
  }
}

TEST(Entry, LogLevelOfTheVerbosity) {
  EXPECT_EQ(kv::kv_log_level(0), 4);
  // The silent setting 255 is a special value that gives level 0, not a step up from 1.
  EXPECT_EQ(kv::kv_log_level(1), 5);
  EXPECT_EQ(kv::kv_log_level(255), 0);
}

TEST(Entry, ExportFillsTheRunBlocks) {
  kv::options o;
  o.nstat = 12;
  o.timer = 5400;
  o.verbose = 255;
  o.legacybdo = 1;
  o.legacydet = 1;
  kv::paths p;
  p.workdir = "wd/";
  p.beam = "wd/beam.dat";
  // Longer than the 4096 bytes of its slot, to force the cut that is checked below.
  p.geo = std::string(5000, 'g');
  p.mat = "wd/mat.dat";
  p.detect = "wd/detect.dat";
  p.neutron = "wd/for028";
  p.for017 = "wd/for017";
  kv::kv_workspace ws;
  // The workspace keeps pointers to o and p, so both must outlive it. This is also why the later
  // change to o.timer reaches the second export without setting ws again.
  ws.opts = &o;
  ws.pth = &p;
  // Fills the slot with junk, so a missing terminator cannot pass unnoticed because the memory
  // happened to be zero.
  std::memset(kv::input_file_paths.fname_geo, 'z', sizeof kv::input_file_paths.fname_geo);
  kv::_export_run_blocks(ws);

  const auto& f = kv::input_file_paths;
  EXPECT_EQ(std::strlen(f.fname_geo), 4095u);  // cut to the slot
  EXPECT_EQ(f.fname_geo[4095], '\0');
  EXPECT_STREQ(f.wdir, "wd/");
  EXPECT_STREQ(f.fname_beam, "wd/beam.dat");
  EXPECT_STREQ(f.fname_mat, "wd/mat.dat");
  EXPECT_STREQ(f.fname_det, "wd/detect.dat");
  EXPECT_STREQ(f.fname_neutron, "wd/for028");
  EXPECT_STREQ(f.fname_for017, "wd/for017");
  // The slot is zero well past its short text, not just at the terminator.
  EXPECT_EQ(f.wdir[100], '\0');
  EXPECT_EQ(kv::run_options.nstat_override, 12);
  EXPECT_EQ(kv::run_options.timer, 5400);
  // 255 becomes -1 in the block, the value that the same bits have in a signed byte.
  EXPECT_EQ(kv::run_options.verbose, -1);
  EXPECT_EQ(kv::run_options.legacybdo, 1);
  EXPECT_EQ(kv::run_options.legacydet, 1);
  EXPECT_EQ(kv::angle_constants.pi, 3.141592653589793);
  EXPECT_EQ(kv::angle_constants.twopi, 6.283185307179586);
  EXPECT_STREQ(kv::endian_symbol.endian, "<");
  EXPECT_EQ(kv::workspace_slots.beam_ws, nullptr);
  EXPECT_EQ(kv::workspace_slots.score_ws, nullptr);

  // The product is 315360000000, far above 2147483647. The LL suffix keeps the multiplication
  // itself in 64 bits. Keeping only the low 32 bits would give 1827387392, so the export has to
  // stop at the largest value instead.
  o.timer = 10000LL * 3600 * 24 * 365;  // beyond 32 bits: no short limit by truncation
  kv::_export_run_blocks(ws);
  EXPECT_EQ(kv::run_options.timer, INT32_MAX);
}

}  // namespace
