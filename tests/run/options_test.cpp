/*
 * Checks the command line at two depths. The first tests call the parser and its text helpers
 * inside the test process, with an argument list built by argv_list. The OptionsProgram tests
 * start korvesta itself, because a refused option, the help or the version ends the process. Those
 * runs are judged by status, by console text and by what they leave in the directory.
 */
#include "run/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

// Mutable argv for the parser, which may permute it.
struct argv_list {
  // Owns the characters that ptrs points to, so a list must outlive any options parsed from it.
  std::vector<std::string> texts;
  std::vector<char*> ptrs;
  explicit argv_list(std::vector<std::string> args) : texts(std::move(args)) {
    // The program name goes in before the pointers are taken, since inserting moves the strings
    // and would leave earlier pointers invalid.
    texts.insert(texts.begin(), "korvesta");
    for (auto& t : texts) ptrs.push_back(t.data());
    // argv ends in a null pointer, as in main(); argc() does not count it.
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts.size()); }
  char** argv() { return ptrs.data(); }
};

// Parses args and returns the options by value. The caller of kv_getopt() owns the object, so it
// is deleted here. The file names point into the local list, which is gone after the return, so
// they are cleared in the copy.
kv::options parse(std::vector<std::string> args) {
  argv_list a(std::move(args));
  kv::options* o = kv::kv_getopt(a.argc(), a.argv());
  kv::options copy = *o;
  copy.fname_beam = copy.fname_geo = copy.fname_mat = copy.fname_det = nullptr;
  delete o;
  return copy;
}

TEST(Options, DefaultsAndValues) {
  // Unset options have their own values: nstat is -2, so that -1 can be given on the command line,
  // as below.
  kv::options d = parse({});
  EXPECT_EQ(d.timer, -1);
  EXPECT_EQ(d.wdir, "./");
  EXPECT_EQ(d.ioffset, -1);
  EXPECT_EQ(d.nstat, -2);
  EXPECT_EQ(d.verbose, 0);
  EXPECT_EQ(d.legacybdo + d.legacydet + d.progress, 0);

  // A repeated -v still gives 1. Values that start with a minus sign, such as -3 after -N, are
  // taken as values. 1:30:00 is 3600 + 1800 = 5400 seconds. The first free argument becomes the
  // directory, trimmed and closed with a slash, and the second is not used.
  kv::options o = parse({"-v", "-v", "-p", "-l", "-n", "5", "--nstat=-1", "-t", "1:30:00", "-N",
                         "-3", "run1 ", "ignored"});
  EXPECT_EQ(o.verbose, 1);
  EXPECT_EQ(o.progress, 1);
  EXPECT_EQ(o.legacybdo, 1);
  EXPECT_EQ(o.nstat, -1);  // a later value replaces an earlier one
  EXPECT_EQ(o.timer, 5400);
  EXPECT_EQ(o.ioffset, -3);
  EXPECT_EQ(o.wdir, "run1/");
  EXPECT_EQ(parse({"-s"}).verbose, 255);
}

TEST(Options, FileOptionsPointIntoTheCommandLine) {
  argv_list a({"-b", "my beam.dat", "--geofile=g.dat", "-m", "m.dat", "-d", "d.dat"});
  kv::options* o = kv::kv_getopt(a.argc(), a.argv());
  // The list a is still alive here, so the pointers can be read, which parse() does not allow.
  EXPECT_STREQ(o->fname_beam, "my beam.dat");
  EXPECT_STREQ(o->fname_geo, "g.dat");
  EXPECT_STREQ(o->fname_mat, "m.dat");
  EXPECT_STREQ(o->fname_det, "d.dat");
  delete o;
}

TEST(Options, WorkingDirectoryArgument) {
  // Trailing blanks and tabs are cut and a slash is added unless there is one. The trimming stops
  // at the first character, so a single blank becomes " /" and not "/".
  const std::pair<const char*, const char*> cases[] = {
      {"run1", "run1/"}, {"run1/", "run1/"}, {"run1 \t", "run1/"},
      {"/", "/"},        {"", "./"},  // an empty argument means the current directory
      {" ", " /"},                    // the first character is always kept
  };
  for (auto [arg, expected] : cases) EXPECT_EQ(parse({arg}).wdir, expected) << "'" << arg << "'";
}

TEST(Options, IntegerAndTimeTexts) {
  // Digits with an optional minus sign are accepted; a plus sign, a blank, a fraction or an empty
  // text is not.
  const std::pair<const char*, bool> ints[] = {{"0", true},   {"-1", true},  {"123", true},
                                               {"", false},   {"-", false},  {"+1", false},
                                               {"1a", false}, {" 1", false}, {"1.0", false}};
  for (auto [t, ok] : ints) EXPECT_EQ(kv::_is_integer_text(t), ok) << "'" << t << "'";

  // Blanks before a number and text after the seconds are passed over: " 1: 2: 3" is 3600 + 120 +
  // 3 = 3723. A blank before a colon is refused with -1. A minus sign counts for its own part
  // alone, so "-1:59:58" is -3600 + 3540 + 58 = -2.
  const std::pair<const char*, long> times[] = {
      {"1:30:00", 5400},       {"0:0:0", 0},    {" 1: 2: 3", 3723},
      {"0:1:5xyz", 65},        {"90", -1},      {"1:30", -1},
      {"a:b:c", -1},           {"0:0:-1", -1},  {"1 :0:0", -1},
      {"99999999999:0:0", -1}, {"-1:59:58", -2}};
  for (auto [t, s] : times) EXPECT_EQ(kv::_parse_time_text(t), s) << "'" << t << "'";
}

// Every refused command line ends before any log exists, with its message and status.
TEST(OptionsProgram, RefusedCommandLines) {
  struct refused {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Options are taken from left to right, so -x is refused before -V is reached. A missing value
  // is reported as an unknown option. 10000 is the first seed offset above the limit.
  const refused cases[] = {
      {{"-x"}, 78, "*** Error: Unknown option -x.\n\n"},
      {{"--frobnicate"}, 78, "*** Error: Unknown option --frobnicate.\n"},
      {{"-n"}, 78, "*** Error: Unknown option -n.\n"},
      {{"-x", "-V"}, 78, "Unknown option -x."},
      {{"-n", "abc"}, 78, "*** Error: Error: -n option needs an integer as argument.\n"},
      {{"--nstat="}, 78, "-n option needs an integer"},
      {{"-n", "99999999999"}, 78, "-n option needs an integer"},
      {{"-v", "-s"}, 78, "*** Error: -s option cannot be used together with -v option.\n"},
      {{"-s", "-v"}, 78, "*** Error: -v option cannot be used together with -s option.\n"},
      {{"-t", "90"}, 78, "-t option needs time format in the form HH:MM:SS. Got: '90'\n"},
      {{"-t", "0:0:-1"}, 78, "Got: '0:0:-1'"},
      {{"-N", "abc"}, 78, "*** Error: -N option not a number.\n"},
      {{"-N", "10000"}, 78, "*** Error: RNDSEED offset can be no more than 9999.\n"},
      {{"-N", "99999999999"}, 78, "RNDSEED offset can be no more than 9999."},
      {{"missing_dir"}, 74, "*** Error:  Working directory missing_dir/ doesn't exist.\n"},
      {{"beam.dat"}, 74, "*** Error:  While opening beam.dat/: Not a directory\n"},
  };
  kvtest::temp_dir dir("opt");
  // Gives the last case a file where a directory is expected.
  dir.write("beam.dat", "");
  for (const auto& c : cases) {
    auto r = kvtest::run_korvesta(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  // One directory serves all cases, so a log left by one of them would show here.
  EXPECT_FALSE(kvtest::fs::exists(dir / "korvesta.log"));
}

TEST(OptionsProgram, HelpAndVersionTexts) {
  const std::string usage =
      "Usage: korvesta [OPTIONS]... [WORKDIR]\n\n"
      "KORVESTA is a Monte Carlo particle transport code, which simulates transport of ions and "
      "neutrons.\n\n"
      "Options:\n"
      "  -h, --help              Print this screen.\n"
      "  -V, --version           Print version and exit.\n"
      "  -v, --verbose           Show debug output.\n"
      "  -s, --silent            No stdout and no logfiles are generated.\n"
      "  -p, --progress          Add a timestamp to each saved filename.\n"
      "  -l, --legacy-bdo        Legacy BDO file format.\n\n"
      "  -n, --nstat=NUM         Override NSTAT using NUM amount of particles instead.\n"
      "                          Useful for testing with short runs or dry runs, -n0.\n"
      "  -t, --time=\"HH:MM:SS\"   Set maximum total simluation time in HH:MM:SS (including "
      "initialization).\n"
      "  -N, --seedoffset=NUM    Add NUM to the random seed. Max 9999.\n\n"
      "  -b, --beamfile=FILE     Load FILE instead of WORKDIR/beam.dat\n"
      "  -g, --geofile=FILE      Load FILE instead of WORKDIR/geo.dat\n"
      "  -m, --matfile=FILE      Load FILE instead of WORKDIR/mat.dat\n"
      "  -d, --detectfile=FILE   Load FILE instead of WORKDIR/detect.dat\n\n\n";
  // Both texts are compared in full, so a change of the version or build date in the program has
  // to be made here too.
  const std::string version =
      "  KORVESTA\n  Version: v1.1.1\n  Build date: Wed, 11 Feb 2026 20:41:08 +0100  \n";
  // Help and version end the run when they are reached: the -x after --help is not seen. The value
  // of -N is judged after all options are read, so --version still wins over "abc".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-h"}, usage},
      {{"--help", "-x"}, usage},
      {{"-V"}, version},
      {{"-N", "abc", "--version", "missing_dir"}, version},  // ends before the later checks
  };
  kvtest::temp_dir dir("opt");
  for (const auto& [args, text] : cases) {
    auto r = kvtest::run_korvesta(args, dir.path());
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, text) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  // Neither text may leave a file behind, not even a log.
  EXPECT_TRUE(kvtest::fs::is_empty(dir.path()));
}

}  // namespace
