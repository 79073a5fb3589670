/*
 * Checks the table that ties unit numbers to input files, and the helper that opens a unit or ends
 * the run. The table test walks over the rows and looks each one up again by number; the others
 * open a real file and two missing ones.
 */
#include "run/file_units.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "recio/units.hpp"
#include "support/test_support.hpp"

namespace {

TEST(FileUnits, TableHasOneRowPerUnitClearOfTheStandardUnits) {
  std::set<int> seen;
  for (const kv::program_unit& u : kv::program_units) {
    // insert reports false in second if the number was already in the set.
    EXPECT_TRUE(seen.insert(u.number).second) << "unit " << u.number << " listed twice";
    EXPECT_NE(u.number, 0);
    EXPECT_NE(u.number, 5);
    EXPECT_NE(u.number, 6);
    // Compares addresses: the lookup must return the table row itself, not an equal copy.
    EXPECT_EQ(kv::find_program_unit(u.number), &u);
  }
  EXPECT_EQ(kv::find_program_unit(99), nullptr);
  EXPECT_STREQ(kv::find_program_unit(kv::unit_geo)->file, "geo.dat");
  EXPECT_STREQ(kv::find_program_unit(kv::unit_mat)->file, "mat.dat");
}

TEST(FileUnits, OpensAnExistingFile) {
  kvtest::temp_dir dir("kv-units");
  const std::string path = (dir.path() / "geo.dat").string();
  kvtest::write_file(path, "card\n");
  kv::open_unit_or_end(kv::unit_geo, path);
  std::string line;
  EXPECT_TRUE(kv::recio::read_line(kv::unit_geo, line).ok());
  EXPECT_EQ(line, "card");
  kv::recio::close_unit(kv::unit_geo);
}

TEST(FileUnitsDeathTest, MissingFileEndsTheRunNamingFileAndUnit) {
  // The threadsafe style starts the test program afresh for the child instead of continuing from a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(kv::open_unit_or_end(kv::unit_mat, "/nonexistent/dir/mat.dat"),
              testing::ExitedWithCode(74),
              "Cannot open the media file /nonexistent/dir/mat.dat on unit 22");
  // Unit 99 has no table row, so the message says just "the file", but the exit status is the
  // same.
  EXPECT_EXIT(kv::open_unit_or_end(99, "/nonexistent/dir/x.dat"), testing::ExitedWithCode(74),
              "Cannot open the file /nonexistent/dir/x.dat on unit 99");
}

}  // namespace
