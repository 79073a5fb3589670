/*
 * Writes small detector files to a temporary directory and checks how the scoring code tells the
 * keyword form (1) from the fixed-column form (0). The decision rests on counts of section
 * keywords, which the second test reads directly. The death tests cover files with some of the
 * deciding keywords but not all three, and a file that cannot be opened.
 */
#include "scoring/keyword/format_detect.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.hpp"

namespace {

TEST(DetectorFormat, KeywordOrFixedColumnForm) {
  struct row {
    const char* text;
    int form;
  };
  const row rows[] = {
      {"Geometry\n  Name g\nOutput\n  Quantity Dose\n", 1},
      {"GEOMETRY\n\toutput   ! remark\nquantity\n", 1},
      {"* fixed-column cards\nMSH  1  2  3\nZONE 1\n", 0},
      {"! only comments\n\n# and blanks\n", 0},
      {"Filter\nSettings\n", 0},  // only Geometry, Output and Quantity decide
      {"! Geometry\n#Output\n*Quantity\n", 0},
      {"", 0},  // an empty file is used with a warning of the reader
  };
  kvtest::temp_dir dir("det");
  for (const auto& r : rows) {
    dir.write("detect.dat", r.text);
    // The capture keeps the reader's warning for the empty file out of the test output; the
    // captured text is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kv::kv_score_is_new_format((dir / "detect.dat").c_str()), r.form) << r.text;
    testing::internal::GetCapturedStderr();
  }
}

TEST(DetectorFormat, CountsEverySectionAndRewinds) {
  kvtest::temp_dir dir("det");
  dir.write("detect.dat",
            "Geometry\nGeometry\nFilter\nSettings\nOutput\nQuantity\nquantity\nOutput\nQuantity\n"
            "  Quantity  nested  # counts wherever it stands\n");
  kv::input_file f{};
  kv::kv_fopen(f, (dir / "detect.dat").c_str());
  // Starting at 9 shows that the counters are set from zero and not added to: ngeo must end at 2,
  // not 11.
  uint64_t ngeo = 9, nest = 9, nfil = 9, nset = 9, npag = 9;
  EXPECT_EQ(kv::_count_sections(f, ngeo, nest, nfil, nset, npag), 1);
  EXPECT_EQ(ngeo, 2u);
  EXPECT_EQ(nest, 2u);
  EXPECT_EQ(nfil, 1u);
  EXPECT_EQ(nset, 1u);
  EXPECT_EQ(npag, 4u);
  EXPECT_EQ(std::ftell(f.fp), 0L);
  kv::kv_fclose(&f);
}

TEST(DetectorFormatDeathTest, MixedOrMissingFilesEndTheRun) {
  struct row {
    const char* text;
    int status;
    const char* message;
  };
  // The last row lacks both Geometry and Output, and the message names Geometry, so that keyword
  // is checked before Output.
  const row rows[] = {
      {"Geometry\nQuantity\n", 78, "No 'Output' keyword found in detector configuration file.\n"},
      {"Geometry\nOutput\n", 78, "No 'Quantity' keyword found in detector configuration file.\n"},
      {"Output\nQuantity\n", 78, "No 'Geometry' keyword found in detector configuration file.\n"},
      {"MSH 1\nQuantity Dose\n", 78, "No 'Geometry' keyword found"},
  };
  kvtest::temp_dir dir("det");
  std::string path = (dir / "detect.dat").string();
  for (const auto& r : rows) {
    dir.write("detect.dat", r.text);
    EXPECT_EXIT(kv::kv_score_is_new_format(path.c_str()), testing::ExitedWithCode(r.status),
                std::string("\\*\\*\\* Error: ") + r.message)
        << r.text;
  }
  std::string missing = (dir / "none.dat").string();
  // A file that cannot be opened ends with 69, not with the 78 of a bad configuration.
  EXPECT_EXIT(kv::kv_score_is_new_format(missing.c_str()), testing::ExitedWithCode(69),
              "cannot open file .*none.dat for reading");
}

}  // namespace
