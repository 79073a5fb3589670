// A whole run of the example working directory with its keyword detectors file.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace {

// Works on a copy in a temporary directory, so the output of the run does not land among the
// example's own files.
TEST(KeywordDetectorsRun, ExampleIsParsedFinishedAndReachesTheHistoryLoop) {
  kvtest::temp_dir dir("kwrun");
  const kvtest::fs::path example = kvtest::fs::path(KV_SOURCE_DIR) / "examples/water_proton";
  for (const char* f : {"beam.dat", "geo.dat", "mat.dat", "detect.dat"})
    kvtest::fs::copy_file(example / f, dir / f);
  // The directory is passed as a dot, which is why the parsing message reads ./detect.dat.
  const kvtest::run_result r = kvtest::run_korvesta({"-n", "2", "."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string& o = r.out;
  const size_t format = o.find("  Using new detector format.\n");
  const size_t parsing = o.find("  Parsing ./detect.dat...\n");
  const size_t parsed = o.find("    detector parsing completed.\n");
  const size_t estimator = o.find("    Estimator 0 : water_proton_dose.bdo with 1 page(s)\n");
  const size_t setup = o.find("    detector setup completed.\n");
  const size_t loop = o.find("Primary particle no.");
  // Checked before the order, because a text that is not found has the largest possible position
  // and would pass as coming last.
  for (size_t at : {format, parsing, parsed, estimator, setup, loop})
    ASSERT_NE(at, std::string::npos) << o;
  EXPECT_LT(format, parsing);
  EXPECT_LT(parsing, parsed);
  EXPECT_LT(parsed, estimator);
  EXPECT_LT(estimator, setup);
  EXPECT_LT(setup, loop);
}

}  // namespace
