// Readers that no run calls (beamlet list, parameter file) and the event dump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "support/test_support.hpp"
#include "transport/beam_source.hpp"
#include "transport/capacities.hpp"
#include "transport/generator_parameters.hpp"

namespace {

// The log written while f runs, with the console silent.
template <class F>
std::string logged(F f) {
  // The logger is closed before the log is read back, and the text is returned by value, so the
  // caller needs neither the directory nor the logger.
  kvtest::temp_dir dir("kv-side");
  const std::string log = (dir / "t.log").string();
  kv::kv_setup_logger(log.c_str(), 0);
  f();
  kv::kv_close_logger();
  return kvtest::read_file(log);
}

// A line of five numbers gives form 5: the first four go to columns 1 to 4 of srcbeam, the fifth,
// the weight, goes to column 7, and column 8 holds the sum of the weights so far.
TEST(BeamSource, FixtureListIsReadWithWeightsAndRunningSum) {
  const std::string list = kvtest::test_data("transport/beamlets.dat").string();
  // Starting from 10 instead of 0 shows that readsource adds to this counter and does not
  // overwrite it.
  kv::beam_parameters.dose_particles = 10;
  const std::string log = logged([&] { kv::readsource(list.c_str()); });
  EXPECT_NE(log.find(" Found           3 beamlets in 1D FWHM format.\n"), std::string::npos) << log;
  const auto& b = kv::beam_source;
  ASSERT_EQ(b.nbeamlets, 3);
  EXPECT_EQ(b.srcform, 5);
  const float want[3][5] = {
      {150.0f, 1.0f, -2.0f, 0.5f, 100.5f},
      {160.0f, 0.0f, 0.0f, 0.6f, 200.25f},
      {170.0f, -1.0f, 2.0f, 0.7f, 300.5f},
  };
  // 100.5 + 200.25 = 300.75, and 300.75 + 300.5 = 601.25.
  const float sums[3] = {100.5f, 300.75f, 601.25f};
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(b.srcbeam(i, k), want[i - 1][k - 1]) << i << k;
    EXPECT_FLOAT_EQ(b.srcbeam(i, 7), want[i - 1][4]) << i;
    EXPECT_FLOAT_EQ(b.srcbeam(i, 8), sums[i - 1]) << i;
  }
  // The total weight 601.25 enters the integer count as 601.
  EXPECT_EQ(kv::beam_parameters.dose_particles, 10 + 601);
  EXPECT_FALSE(kv::recio::unit_is_open(71));
}

TEST(BeamSource, FormsByNumbersPerLine) {
  struct row {
    const char* text;
    int form;
    const char* report;
  } rows[] = {
      {"0.1 0.01 1 2 0.3 0.4 5\n0.2 0.02 1 2 0.3 0.4 6\n", 7, "beamlets in deltaE 2D FWHM format."},
      {"0.1 1 2 0.3 0.4 5\n", 6, "beamlets in 2D FWHM format."},
  };
  for (const auto& r : rows) {
    kvtest::temp_dir dir("kv-src");
    dir.write("list.dat", r.text);
    const std::string path = (dir / "list.dat").string();
    // The counter accumulates over calls, so each list starts again from zero.
    kv::beam_parameters.dose_particles = 0;
    const std::string log = logged([&] { kv::readsource(path.c_str()); });
    EXPECT_NE(log.find(r.report), std::string::npos) << log;
    EXPECT_EQ(kv::beam_source.srcform, r.form);
    const long last = kv::beam_source.nbeamlets;
    // The last number of a line is its weight and lands in column 7 in either form. The two lines
    // of form 7 end with weight 6 and sum 5 + 6 = 11; the single line of form 6 has 5 for both.
    EXPECT_FLOAT_EQ(kv::beam_source.srcbeam(last, 7), r.form == 7 ? 6.0f : 5.0f);
    EXPECT_FLOAT_EQ(kv::beam_source.srcbeam(last, 8), r.form == 7 ? 11.0f : 5.0f);
  }
}

// Status 74 is for a list that cannot be opened, 65 for bad contents. Comment lines count in the
// reported line number, and the first beamlet line fixes how many numbers the later ones must
// hold.
TEST(BeamSourceDeathTest, BadListsNameFileAndLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct row {
    const char* text;  // null: the file is missing
    int status;
    const char* message;
  } rows[] = {
      {nullptr, 74, "Cannot open the beamlet list .*missing.dat"},
      {"* four numbers\n0.1 1 2 3\n", 65, "list.dat, line 2: a beamlet line holds 5, 6 or 7"},
      {"0.1 1 2 3 4 5 6 7\n", 65, "line 1: a beamlet line holds 5, 6 or 7 numbers"},
      {"0.1 1 2 0.3 4\n0.1 1 2 0.3 0.4 5\n", 65, "line 2: beamlet lines of this list hold 5"},
      {"0.1 1 abc 0.3 4\n", 65, "line 1: not a number: 'abc"},
  };
  for (const auto& r : rows) {
    kvtest::temp_dir dir("kv-src");
    if (r.text) dir.write("list.dat", r.text);
    const std::string path = (dir / (r.text ? "list.dat" : "missing.dat")).string();
    // The reader ends the process, so it runs in a child; the message is a regular expression
    // matched against the child's standard error.
    EXPECT_EXIT(kv::readsource(path.c_str()), testing::ExitedWithCode(r.status), r.message)
        << (r.text ? r.text : "missing");
  }
}

// The record for index 3 begins with a blank and index 3 is expected to keep its default, so such
// a line is skipped like the one with an asterisk. A comma may follow the index, and an empty line
// is passed over.
TEST(ReadParams, RecordsSetParametersAndCommentsAreSkipped) {
  kvtest::temp_dir dir("kv-par");
  dir.write("params.dat", "* index value\n 3 99.0\n2 30.0\n23, 0.9\n\n40 1.5\n");
  const std::string path = (dir / "params.dat").string();
  // The defaults must be set before the read, because the file changes just the parameters it
  // names.
  kv::inlevr();
  kv::readparams(path.c_str());
  for (long i = 1; i <= kv::num_level_parameters; ++i) {
    const float want = i == 2    ? 30.0f
                       : i == 23 ? 0.9f
                       : i == 40 ? 1.5f
                                 : kv::level_defaults.dflt(i);
    EXPECT_EQ(kv::level_parameters.parlev(i), want) << i;
  }
  EXPECT_FALSE(kv::recio::unit_is_open(63));
}

// Both ends of the index range are tried from outside, 0 and 41. The valid first record before 41
// shows that the line number is that of the bad record.
TEST(ReadParamsDeathTest, BadRecordsNameFileAndLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct row {
    const char* text;
    int status;
    const char* message;
  } rows[] = {
      {nullptr, 74, "Cannot open the parameter file"},
      {"2 30.0\n41 1.0\n", 65, "params.dat, line 2: parameter index 41 is not 1 to 40"},
      {"0 1.0\n", 65, "line 1: parameter index 0 is not 1 to 40"},
      {"two 1.0\n", 65, "line 1: expected an index and a value: 'two 1.0'"},
  };
  for (const auto& r : rows) {
    kvtest::temp_dir dir("kv-par");
    if (r.text) dir.write("params.dat", r.text);
    const std::string path = (dir / (r.text ? "params.dat" : "none.dat")).string();
    EXPECT_EXIT(kv::readparams(path.c_str()), testing::ExitedWithCode(r.status), r.message)
        << (r.text ? r.text : "missing");
  }
}

std::vector<std::string> dump_of_event() {
  kvtest::temp_dir dir("kv-dump");
  const std::string path = (dir / "dump.txt").string();
  int32_t unit = 36;
  EXPECT_TRUE(kv::recio::open_unit(unit, path).ok());
  kv::karsjh(unit);
  // The unit is closed before the file is read back, so that the dump is complete.
  kv::recio::close_unit(unit);
  std::vector<std::string> lines;
  std::istringstream in(kvtest::read_file(path));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(EventDump, ProductsAndNucleiOfTheEvent) {
  auto& t = kv::secondary_particle_table;
  // The tables are global, so rows left by earlier events must be cleared or they would be listed
  // too.
  t.spt.fill(0.0f);
  t.snu.fill(0.0f);
  kv::history_counters.numtre = 5;
  t.in_kstate = 2;
  t.in_jpart = 2;
  t.in_t = 100.0f;
  t.in_nuclid = 6;
  kv::projectile_az = {0.0f, 0.0f};
  const std::vector<std::string> none = dump_of_event();
  // Stops the test here if the dump is too short, since the next check indexes the fifth line.
  ASSERT_GE(none.size(), 5u);
  EXPECT_EQ(none[4], " Secondary particles: NONE");

  // Row 2 is empty and row 3 is still listed; nucleus column 3 is a full disintegration.
  t.spt(4, 1) = 50.5f, t.spt(5, 1) = 1.0f, t.spt(6, 1) = 1.0f;
  t.spt(4, 3) = 10.25f, t.spt(5, 3) = 2.0f, t.spt(6, 3) = 0.5f;
  t.snu(1, 1) = 12.0f, t.snu(2, 1) = 6.0f, t.snu(4, 1) = 2.0f;
  t.snu(1, 2) = 1.0f, t.snu(2, 2) = 1.0f, t.snu(3, 2) = 2.5f, t.snu(4, 2) = 2.0f;
  // Row 7 enters as a momentum: with a mass of 940 MeV for A = 1, sqrt(100² + 940²) - 940 = 5.304
  // MeV, the T expected below.
  t.snu(7, 2) = 100.0f;
  // A and Z stay zero here, yet the column must still be listed.
  t.snu(4, 3) = 6.0f;
  const std::vector<std::string> want = {
      "",
      " KARSJH: NUMTRE=  5    Interaction KSTATE= 2",
      " Projectile: JPART= 2  TMeV= 100.000 (Ap,Zp)=  0.  0.",
      " Target: NUCLID=  6",
      " Secondary particles:",
      "  1  TMeV=  50.500  JPART= 1.0  W= 1.00",
      "  3  TMeV=  10.250  JPART= 2.0  W= 0.50",
      " Nucleus-target and Residual nuclei:",
      "  1  A= 12.  Z= 6.  U*=   0.00  KINTER= 2.  T(MeV)=   0.000",
      "  2  A=  1.  Z= 1.  U*=   2.50  KINTER= 2.  T(MeV)=   5.304",
      "  3  A=  0.  Z= 0.  U*=   0.00  KINTER= 6.  T(MeV)=   0.000",
  };
  // Comparing the whole vector also fails on extra lines, such as one for the empty row 2.
  EXPECT_EQ(dump_of_event(), want);
}

}  // namespace
