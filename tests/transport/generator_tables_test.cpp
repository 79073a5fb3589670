// Log tables of the generator parameters and the cut-offs, and the neutron-source listing.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "run/messages.hpp"
#include "run/run_blocks.hpp"
#include "support/test_support.hpp"
#include "transport/cutoffs.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/neutron_listing.hpp"
#include "transport/particle_tree.hpp"

namespace {

// The log lines written by f, with the logger open on a scratch file and the console silent.
template <class F>
std::vector<std::string> logged(F f) {
  kvtest::temp_dir dir("kv-tables");
  // The directory belongs to this call, so the log has to be read into memory before the return.
  const std::string log = (dir / "t.log").string();
  kv::kv_setup_logger(log.c_str(), 0);
  f();
  // Closing comes before reading, so the file is complete when its lines are split.
  kv::kv_close_logger();
  std::vector<std::string> lines;
  std::istringstream in(kvtest::read_file(log));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// With nothing overridden, the table is a blank line, a title and one row per printed parameter.
// Indices 35 to 38 have no row, so 40 - 4 = 36 rows follow the two heading lines.
TEST(GeneratorParameters, DefaultTable) {
  kv::inlevr();
  const auto lines = logged([] { kv::prtlevr(); });
  ASSERT_EQ(lines.size(), 2u + 36u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], "--- PARAMETERS of the VARNOK hA- and AA-GENERATOR ---");
  const char* telling[] = {
      "      1. ORX parameter PIDABS:             0.01000 (default)",
      "      2. ORX parameter TLIMIT:            25.00000 (default)",
      "      4. ORX parameter MBAR:             999.99902 (default)",
      "     19. ORX parameter R0N for C(Nat,6):   2.48000 (default)",
      "     23. DEEX parameter ICAN:                    0 (default)",
      "     24. DEEX parameter IMA:                     3 (default)",
      "     32. DEEX parameter ILEVRA:                  2 (default)",
      "     34. DEEX parameter FKAP2-Volume:     18.00000 (default)",
      "     39. SIGION AA-Renorm parameter:       1.00000 (default)",
      "     40. MICROD hA-Renorm parameter:       1.00000 (default)",
  };
  // These rows are looked up by content, not position; only the last one, parameter 40, is also
  // pinned to its place.
  for (const char* t : telling) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), t), lines.end()) << t;
  }
  EXPECT_EQ(lines.back(), telling[9]);
  for (const auto& l : lines) EXPECT_EQ(l.find("35."), std::string::npos) << l;
}

// The mark depends on the value, not on the assignment: writing 25.0 to parameter 2 still reads as
// default. The comparison uses the unrounded number, so 0.9 in an integer row prints as 0 yet
// counts as an override. 123456.00000 needs twelve characters and the field has ten, hence the
// asterisks.
TEST(GeneratorParameters, OverridesAreMarked) {
  struct row {
    int index;
    float value;
    const char* line;
  } rows[] = {
      {2, 30.0f, "      2. ORX parameter TLIMIT:            30.00000 *USER OVERRIDE*"},
      {2, 25.0f, "      2. ORX parameter TLIMIT:            25.00000 (default)"},
      {23, 0.9f, "     23. DEEX parameter ICAN:                    0 *USER OVERRIDE*"},
      {25, 123456.0f, "     25. DEEX parameter EPSIL0:         ********** *USER OVERRIDE*"},
      {35, 7.0f, nullptr},
  };
  for (const auto& r : rows) {
    // Resetting on each pass drops the previous row's override, which the count below would
    // otherwise include.
    kv::inlevr();
    kv::level_parameters.parlev(r.index) = r.value;
    const auto lines = logged([] { kv::prtlevr(); });
    int overrides = 0;
    for (const auto& l : lines) overrides += l.find("*USER OVERRIDE*") != std::string::npos;
    if (r.line == nullptr) {
      // A value set for an index without a row leaves no trace: no mark and no extra line.
      EXPECT_EQ(overrides, 0) << r.index;
      EXPECT_EQ(lines.size(), 38u);
    } else {
      // Parameter 1 is at position 2, after the two heading lines, so index 2 is found at 3. Past
      // the gap of four indices the shift becomes -3, which puts 39 at 36.
      EXPECT_EQ(lines[static_cast<std::size_t>(r.index < 35 ? r.index + 1 : r.index - 3)], r.line);
      EXPECT_EQ(overrides, std::strstr(r.line, "OVERRIDE") ? 1 : 0);
    }
  }
  // The parameters are global, so the last override must not reach later tests.
  kv::inlevr();
}

TEST(Cutoffs, LogTable) {
  const auto lines = logged([] { kv::cutoff(); });
  const std::vector<std::string> want = {
      "          CUTOFF ENERGIES for charged particles transport.",
      "                 P     PI-     PI+  Anti P      K-      K+     MU-     MU+",
      "     DFLT:   0.025   0.025   0.025   0.025   0.025   0.025   0.025   0.025",
      "     USER:   0.025   0.025   0.025   0.025   0.025   0.025   0.025   0.025",
      "             DEUTR  TRITON     He3   Alpha HEV*ION",
      "     DFLT:   0.025   0.025   0.025   0.025   0.025",
      "     USER:   0.025   0.025   0.025   0.025   0.025",
  };
  // Comparing whole vectors also fixes the order and rules out additional lines.
  EXPECT_EQ(lines, want);
}

TEST(NeutronListing, OneRecordPerStoredNeutronAcrossHistories) {
  kvtest::temp_dir dir("kv-for028");
  const std::string path = (dir / "for028").string();
  std::snprintf(kv::input_file_paths.fname_neutron, sizeof kv::input_file_paths.fname_neutron, "%s",
                path.c_str());
  // Word 7 of the store's header row 1 holds the number of stored neutrons; their data begin at
  // row 2.
  kv::isourn(7, 1) = 0;
  kv::writln(1);  // nothing stored: no file yet
  EXPECT_FALSE(kvtest::fs::exists(path));

  const float row2[9] = {1.5f, -2.25f, 30.0f, 0.6f, 0.0f, 1.0f, 12.5f, 1.0f, 2.0f};
  const float row3[9] = {0.0f, 0.0f, -1234.6f, -1.0f, 0.70710677f, 0.70710677f, 1e-5f, 0.5f, 3.0f};
  for (int w = 1; w <= 9; ++w) {
    kv::sourn(w, 2) = row2[w - 1];
    kv::sourn(w, 3) = row3[w - 1];
  }
  kv::isourn(7, 1) = 2;
  kv::writln(7);
  // Row 3 keeps its old contents, but a count of 1 limits the second history to row 2.
  kv::isourn(7, 1) = 1;
  kv::writln(123456789);
  // The second call appends to the first one's records. Only eight of the nine words are written,
  // and a negative number fills its eleven columns, so no blank separates it from its neighbour.
  // -1234.6 is rounded to four digits, -0.1235E+04.
  EXPECT_EQ(kvtest::read_file(path),
            "        7    2 0.1500E+01-0.2250E+01 0.3000E+02 0.6000E+00 0.0000E+00 0.1000E+01 "
            "0.1250E+02 0.1000E+01\n"
            "        7    3 0.0000E+00 0.0000E+00-0.1235E+04-0.1000E+01 0.7071E+00 0.7071E+00 "
            "0.1000E-04 0.5000E+00\n"
            "123456789    2 0.1500E+01-0.2250E+01 0.3000E+02 0.6000E+00 0.0000E+00 0.1000E+01 "
            "0.1250E+02 0.1000E+01\n");
}

}  // namespace
