// Whole runs: the media set-up as it reaches the log.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace {

void copy_media_fixture(const kvtest::temp_dir& dir) {
  for (const char* f : {"beam.dat", "detect.dat", "geo.dat", "mat.dat"})
    dir.copy_fixture(std::string("media/") + f, f);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(MediaRun, WaterThreeWaysInTheLog) {
  kvtest::temp_dir dir("mediarun");
  copy_media_fixture(dir);
  auto r = kvtest::run_korvesta({"-n", "0", "."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = dir.read("korvesta.log");
  // Three media: two agree to the last digit and one differs, while all 3 share the radiation
  // length below.
  EXPECT_EQ(count(log, "      Average <Z/A>                  :    0.555082\n"), 2);
  EXPECT_EQ(count(log, "      Average <Z/A>                  :    0.555079\n"), 1);
  EXPECT_EQ(count(log, "      Radiation length               :      36.083 cm\n"), 3);
  // The text stops after 75.3, so further digits may follow.
  EXPECT_EQ(count(log, "      Mean excitation potential I    :      75.3"), 2);
  EXPECT_EQ(count(log, "      Mean excitation potential I    :      68.998 eV\n"), 1);
  // The element table: heading and one line per nuclide id 1 to 110.
  const auto head = log.find(" NUCLID    Z   SYMBOL  ATWEIGHT   DENSITY   I(eV)  RL(g/cm^2)\n");
  ASSERT_NE(head, std::string::npos);
  std::size_t at = log.find('\n', head) + 1;
  for (int id = 1; id <= 110; ++id) {
    const std::size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    // The field widths add up: 7+6+4+2+2+10+10+8+10 = 59. The F10.5 field ends in column 31, which
    // puts its point in 26.
    EXPECT_EQ(line.size(), 59u) << line;
    // (I7,F6.0,4X,A2,2X,F10.5,F10.4,F8.1,F10.4): decimal points in their columns.
    for (std::size_t col : {13u, 26u, 37u, 48u, 55u}) EXPECT_EQ(line[col - 1], '.') << line;
    EXPECT_EQ(std::stoi(line.substr(0, 7)), id);
    at = end + 1;
  }
  EXPECT_NE(log.find("      6    6.     C    12.01115    2.2600    78.0   42.6983\n"),
            std::string::npos);
  for (int m = 1; m <= 3; ++m)
    EXPECT_NE(log.find("MACROSCOPICAL CROSS SECTIONS (1/CM) FOR MEDIUM NO. " + std::to_string(m)),
              std::string::npos);
}

TEST(MediaRun, CtTissueMediaAndZoneMedia) {
  kvtest::temp_dir dir("mediarun");
  copy_media_fixture(dir);
  dir.write("mat.dat", "MEDIUM 1\nICRU 276\nEND\nMEDIUM 2\nVOXMED\nEND\n");
  auto r = kvtest::run_korvesta({"-n", "0", "."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = dir.read("korvesta.log");
  // Medium 1 plus the 24 that the single VOXMED entry expands into.
  EXPECT_NE(log.find("Total number of media found          :          25\n"), std::string::npos);
  EXPECT_EQ(count(log, ":       VOX\n"), 24);
  EXPECT_NE(log.find("MACROSCOPICAL CROSS SECTIONS (1/CM) FOR MEDIUM NO.25"), std::string::npos);

  std::string geo = dir.read("geo.dat");
  // Both strings are 15 characters long, so the columns after them stay in place. Medium 30 lies
  // beyond the 25 defined.
  geo.replace(geo.find(" 1000    1 1000"), 15, " 1000   30 1000");
  dir.write("geo.dat", geo);
  r = kvtest::run_korvesta({"-n", "0", "."}, dir.path());
  EXPECT_EQ(r.status, 78);
  EXPECT_NE(r.err.find("medium           30  in geo.dat was not specified in mat.dat."),
            std::string::npos)
      << r.err;
}

}  // namespace
