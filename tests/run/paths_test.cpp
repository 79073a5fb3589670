/*
 * Checks how the names of input and output files are built from the run options, and the small
 * string helpers for paths. With a seed offset of zero or more, the log, for017 and for028 names
 * get a four-digit tag so that parallel runs do not share them; names given by option stay as they
 * are.
 */
#include "run/paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "run/options.hpp"
#include "support/test_support.hpp"

namespace {

// kv_getpaths returns an object that the caller must delete. Copying it to a value first lets the
// tests return early without leaking it.
kv::paths build(const kv::options& o) {
  kv::paths* p = kv::kv_getpaths(o);
  kv::paths copy = *p;
  delete p;
  return copy;
}

TEST(Paths, DefaultNamesInTheWorkingDirectory) {
  kv::options o;
  kv::paths p = build(o);
  EXPECT_EQ(p.workdir, "./");
  EXPECT_EQ(p.beam, "./beam.dat");
  EXPECT_EQ(p.geo, "./geo.dat");
  EXPECT_EQ(p.mat, "./mat.dat");
  EXPECT_EQ(p.detect, "./detect.dat");
  EXPECT_EQ(p.neutron, "./for028");
  EXPECT_EQ(p.for017, "./for017");
  EXPECT_EQ(p.log, "./korvesta.log");
  EXPECT_STREQ(p.coffset, "");
  EXPECT_EQ(p.endian, '<');
}

TEST(Paths, SeedOffsetNamesTheFilesOfParallelRuns) {
  kvtest::temp_dir dir("paths");
  kv::options o;
  // The directory needs its trailing slash, since the file names are appended to it directly.
  o.wdir = dir.path().string() + "/";
  o.fname_beam = "other/beam.dat";
  const std::pair<int, const char*> offsets[] = {
      {7, "0007"}, {42, "0042"}, {0, "0000"}, {9999, "9999"}};
  for (auto [offset, text] : offsets) {
    o.ioffset = offset;
    kv::paths p = build(o);
    EXPECT_STREQ(p.coffset, text);
    EXPECT_EQ(p.log, o.wdir + "korvesta_" + text + ".log");
    EXPECT_EQ(p.for017, o.wdir + "for017_" + text);
    EXPECT_EQ(p.neutron, o.wdir + "for028_" + text);
    EXPECT_EQ(p.beam, "other/beam.dat");  // a name given by option is never changed
  }
  // A negative offset means none, whereas 0 is a real offset and gives the tag 0000.
  o.ioffset = -3;
  kv::paths p = build(o);
  EXPECT_STREQ(p.coffset, "");
  EXPECT_EQ(p.log, o.wdir + "korvesta.log");
  EXPECT_EQ(p.for017, o.wdir + "for017");
  EXPECT_EQ(p.neutron, o.wdir + "for028");
}

TEST(Paths, InsertBeforeSuffix) {
  struct row {
    const char* path;
    const char* text;
    const char* result;
    int returned;
  };
  // The return value is one more than the new length, 20 for the 19 characters of
  // ./korvesta_0042.log, and 0 means the path was left alone. A dot counts as a suffix only inside
  // the last path component and with something before it, so ./for017 and dir.d/file have none.
  const row rows[] = {
      {"./korvesta.log", "0042", "./korvesta_0042.log", 20},
      {"./for017", "0042", "./for017", 0},
      {"a.bdo", "x", "a_x.bdo", 8},
      {".bdo", "x", ".bdo", 0},
      {"dose.bdo", "", "dose.bdo", 0},
      {"dir.d/file", "7", "dir.d/file", 0},
  };
  for (const auto& r : rows) {
    std::string p = r.path;
    EXPECT_EQ(kv::kv_path_insert_before_suffix(p, r.text), r.returned) << r.path;
    EXPECT_EQ(p, r.result);
  }
}

TEST(Paths, SmallPathHelpers) {
  std::string dest;
  // The helper adds its own slash even after one, and again returns the length plus one: 12 + 1 =
  // 13.
  EXPECT_EQ(kv::kv_relative_path_to_file(dest, "./", "spots.dat"), 13);
  EXPECT_EQ(dest, ".//spots.dat");
  EXPECT_EQ(kv::kv_str_ends_with("detect.dat", ".dat"), 1);
  // A name that consists of the suffix alone does not count as ending with it.
  EXPECT_EQ(kv::kv_str_ends_with(".dat", ".dat"), 0);
  EXPECT_EQ(kv::kv_str_ends_with("dat", ".dat"), 0);
  kvtest::temp_dir dir("paths");
  dir.write("geo.dat", "");
  kv::kv_file_must_exist((dir / "geo.dat").c_str());
  std::string missing = (dir / "mat.dat").string();
  EXPECT_EXIT(kv::kv_file_must_exist(missing.c_str()), testing::ExitedWithCode(74),
              "\\*\\*\\* Error: File not found .*mat.dat\n");
}

}  // namespace
