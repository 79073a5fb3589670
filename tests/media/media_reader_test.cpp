// Reading mat.dat into the media tables, the medium summaries, the report and the CT media.
#include "media/media_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"
#include "support/test_support.hpp"

namespace {

using namespace kv;

// Reads the text as mat.dat, logging to a file of the directory; returns the log.
std::string read_media(const kvtest::temp_dir& dir, const std::string& text) {
  dir.write("mat.dat", text);
  // inmacr2 takes no argument and reads through unit_mat, so the unit must be open before the
  // call. The check is EXPECT because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(
      recio::open_unit(unit_mat, (dir / "mat.dat").string(), {.status = recio::file_status::old})
          .ok());
  kv_setup_logger((dir / "media.log").c_str(), 2);
  // The results land in the global media tables, which the tests inspect after this returns.
  inmacr2();
  kv_close_logger();
  return dir.read("media.log");
}

// For tests that need no log: it makes its own directory, so it can be called inside an exit test
// as well as directly.
void read_media_only(const std::string& text) {
  kvtest::temp_dir dir("mat");
  read_media(dir, text);
}

// The first index selects the quantity: 1 the element id, 2 the atom concentration, 3 the partial
// density, 5 the atomic mass, 6 the element density and 7 the I-value. The second counts the
// elements of a medium and the third the media, all from 1. Being a reference, it shows the result
// of the latest read.
const auto& elmix = medium_tables.elmix;

// A death-test pattern that matches the text as it stands.
std::string literal(const char* text) {
  // Puts a backslash before each regex metacharacter, so that "2*1" becomes "2\*1" and no longer
  // means a repeated 2.
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (std::string_view(".()*+?[]{}|^$\\").find(*p) != std::string_view::npos) out += '\\';
    out += *p;
  }
  return out;
}

class MediaReader : public testing::Test {
 protected:
  void SetUp() override { beam_parameters.apcorr = 0; }
  kvtest::temp_dir dir{"mat"};
};

// The same water is given by atom counts as a condensed medium, by its ICRU id, and by atom counts
// with STATE 0. Composition, density and radiation length have to agree; only the I-value may
// depend on the state.
TEST_F(MediaReader, WaterThreeWays) {
  const std::string log = read_media(dir,
                                     "* water given three ways\n"
                                     "MEDIUM 1\nSTATE 2\nRHO 1.0\nNUCLID 1 2\nNUCLID 8 1\n"
                                     "TITLE 'liquid water'\nEND\n"
                                     "MEDIUM 2\nICRU 276\nLOADDEDX\nEND\n"
                                     "MEDIUM 7\nSTATE 0\nRHO 1.0\nNUCLID 1 2\nNUCLID 8 1\nEND\n");
  // Media are numbered in the order they appear, so the one labelled 7 becomes medium 3.
  ASSERT_EQ(medium_tables.nummed, 3);
  // STATE 0 leads to 69.0 eV, while the condensed medium and the ICRU one both reach 75.3 eV.
  const float ivalue[] = {75.3f, 75.3f, 69.0f};
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    // Mean charge over mean mass: 10 electrons over 2 * 1.00797 + 15.9994 = 18.01534 gives
    // 0.55508.
    EXPECT_NEAR(medium_summary(1, m) / medium_summary(2, m), 0.55508f, 2e-5f);
    EXPECT_NEAR(medium_summary(3, m), ivalue[m - 1], 0.1f);
    // In cm. The weight fractions over the element radiation lengths add up to 0.1119 / 63.047 +
    // 0.8881 / 34.2381 = 0.027714, and the inverse is 36.08.
    EXPECT_NEAR(medium_summary(4, m), 36.08f, 0.01f);
    EXPECT_FLOAT_EQ(medium_tables.rhomed(m), 1.0f);
    EXPECT_EQ(medium_tables.nelemd(2, m), 2);
    // Partial densities add up to the density; hydrogen holds 11.19 % of the mass.
    EXPECT_NEAR(elmix(3, 1, m) + elmix(3, 2, m), 1.0f, 1e-6f);
    EXPECT_NEAR(elmix(3, 1, m), 0.1119f, 1e-4f);
    // The tolerance is relative because concentrations are small numbers, about 6.7e-5 for
    // hydrogen here.
    EXPECT_NEAR(elmix(2, 1, m), 2 * elmix(2, 2, m), 1e-4f * elmix(2, 1, m));
  }
  EXPECT_EQ(istate(2), 2);  // from the ICRU table
  // LOADDEDX without a number takes the id from the ICRU line of its medium; a medium without
  // LOADDEDX keeps 0.
  EXPECT_EQ(icru_dedx(2), 276);
  EXPECT_EQ(icru_dedx(1), 0);
  EXPECT_EQ(std::string(medium_titles.title(1).data(), 12), "liquid water");
  EXPECT_EQ(std::string(medium_titles.title(3).data(), 16), "(no title given)");
  // The report is compared with its column blanks, so a change of field width fails here as well
  // as a wrong value.
  EXPECT_NE(log.find("--- MEDIA COMPOSITION ---\n"
                     "Total number of media found          :           3\n"
                     "    Medium number  1:       liquid water"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("      ICRU ID (0 = none specified)   :         276\n"), std::string::npos);
  EXPECT_NE(log.find("      Density                        :     1.00000 g/cm**3\n"),
            std::string::npos);
  EXPECT_NE(log.find("      Average <Z/A>                  :    0.555082\n"
                     "      Mean excitation potential I    :      75.319 eV\n"
                     "      Radiation length               :      36.083 cm\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("           1  1.   1.0080   0.0808   19.2     0.66856E-04"
                     "       0.11190E+00\n"),
            std::string::npos)
      << log;
}

// Each medium tests how keywords act on one another: what a later line overrides, what it leaves
// alone, and which value wins when two are given. The labels x, y, z and w show that the text
// after MEDIUM need not be a number.
TEST_F(MediaReader, KeywordRules) {
  const std::string log =
      read_media(dir,
                 "MEDIUM x\nstate 1\nSTATE 2\nRHO 2.0\nNUCLID 6 1\nAMASS 12.5\nIVALUE 80\nEND\n"
                 "MEDIUM y\nICRU 104\nRHO 0.5\nSTATE 2\nLOADDEDX 5\nEND\n"
                 "MEDIUM z\nSTATE 2\nRHO 1.0\nNUCLID 1 0.667\nNUCLID 8 0.333\nEND\n"
                 "MEDIUM w\nRHO 2e9\nICRU 906\nEND\n"
                 "*\n\nMEDIUM 5\nICRU 276\nEND\n");
  ASSERT_EQ(medium_tables.nummed, 4);  // a comment followed by a blank line ends the file
  // One element: its own density in slot 6, AMASS and IVALUE on the last NUCLID.
  EXPECT_EQ(elmix(6, 1, 1), 2.0f);
  EXPECT_EQ(elmix(5, 1, 1), 12.5f);
  EXPECT_EQ(elmix(7, 1, 1), 80.0f);
  // AMASS enters the concentration too: 2.0 is divided by the given 12.5, not by the table mass
  // 12.01115.
  EXPECT_FLOAT_EQ(elmix(2, 1, 1), 2.0f / 12.5f * avogadro_e27);
  EXPECT_EQ(istate(1), 2);
  // ICRU air: gaseous I-values chosen at ICRU, STATE afterwards changes only the state; RHO
  // overrides the table density; LOADDEDX takes the ICRU id.
  EXPECT_EQ(istate(2), 2);
  // Oxygen is the third element of air after carbon and nitrogen. Its gas value is 97, while the
  // condensed one would be 106, so a STATE 2 that reselected I-values would show here.
  EXPECT_EQ(elmix(7, 3, 2), elivc(8, 1));
  EXPECT_FLOAT_EQ(medium_tables.rhomed(2), 0.5f);
  // Nitrogen's weight fraction times the new density, 0.5 * 0.755267 = 0.3776, shows that RHO
  // after ICRU rescales the partial densities as well.
  EXPECT_FLOAT_EQ(elmix(3, 2, 2), 0.5f * 0.755267f);
  // The id of the medium wins over the 5 written after LOADDEDX.
  EXPECT_EQ(icru_dedx(2), 104);
  // Relative numbers of atoms need not be whole.
  EXPECT_NEAR(elmix(2, 1, 3), 2 * elmix(2, 2, 3), 1e-2f * elmix(2, 1, 3));
  // Graphite: one element at the density given.
  EXPECT_FLOAT_EQ(medium_tables.rhomed(4), 2e9f);
  // Without a STATE line graphite keeps state 0. Its huge density is accepted and only brings the
  // warning checked below.
  EXPECT_EQ(istate(4), 0);
  EXPECT_NE(log.find("*** Wow, what a large RHO:"), std::string::npos) << log;
  EXPECT_NE(log.find("Are you simulating stellar objects?"), std::string::npos);
}

// RHO 0 is "no density": an ICRU medium keeps its ICRU density (water 1.0, graphite 1.7), also
// when a RHO before it gave another one.
TEST_F(MediaReader, RhoZeroLeavesTheIcruDensity) {
  // In medium 2 the zero also wipes out the 2.5 before it, so ICRU finds no density set and uses
  // its own. Medium 4 has no RHO at all and is the baseline for medium 3.
  read_media(dir,
             "MEDIUM 1\nICRU 276\nRHO 0\nEND\n"
             "MEDIUM 2\nRHO 2.5\nRHO 0\nICRU 276\nEND\n"
             "MEDIUM 3\nRHO 0\nICRU 906\nEND\n"
             "MEDIUM 4\nICRU 906\nEND\n");
  ASSERT_EQ(medium_tables.nummed, 4);
  EXPECT_FLOAT_EQ(medium_tables.rhomed(1), 1.0f);
  EXPECT_FLOAT_EQ(medium_tables.rhomed(2), 1.0f);
  EXPECT_FLOAT_EQ(medium_tables.rhomed(3), medium_tables.rhomed(4));
  // Equality with medium 4 alone would also hold if both had a wrong value in common, such as 0 or
  // 1.0.
  EXPECT_GT(medium_tables.rhomed(3), 1.0f);
  // The concentrations follow the density: hydrogen's partial density in water.
  EXPECT_NEAR(elmix(3, 1, 1), 0.111894f, 1e-4f);
}

// VOXMED turns its medium into 24 tissue classes. They take the numbers from that medium on, so
// one ordinary medium and the tissues make 25, and tissue class t is medium nvoxoff + t.
TEST_F(MediaReader, CtTissueMedia) {
  const std::string log = read_media(dir,
                                     "MEDIUM 1\nSTATE 2\nRHO 1.0\nNUCLID 1 2\nNUCLID 8 1\nEND\n"
                                     "MEDIUM 2\nVOXMED\nEND\n");
  ASSERT_EQ(medium_tables.nummed, 25);
  EXPECT_EQ(medium_tables.nvoxoff, 1);
  EXPECT_EQ(medium_tables.medium_scratch, 1);
  for (int t = 1; t <= 24; ++t) {
    const int m = 1 + t;
    SCOPED_TRACE(m);
    EXPECT_EQ(std::string(medium_titles.title(m).data(), 4), "VOX ");
    EXPECT_EQ(medium_tables.rhomed(m), ct_sch01r(t));
    // A class lighter than 0.5 g/cm3 counts as a gas, the others as condensed.
    EXPECT_EQ(istate(m), ct_sch01r(t) < 0.5f ? 1 : 2);
    // Partial densities must add up to the density of the class, whatever its number of elements.
    float rho = 0;
    for (int k = 1; k <= medium_tables.nelemd(2, m); ++k) rho += elmix(3, k, m);
    EXPECT_NEAR(rho, medium_tables.rhomed(m), 1e-5f * rho);
  }
  // Soft tissue (class 7): 10.6 % hydrogen by mass; air: N, O and Ar only.
  EXPECT_EQ(elmix(1, 1, 8), 1.0f);
  // Slot 3 holds a partial density, so it is divided by the density to get the weight fraction.
  // Class 7 is medium 1 + 7 = 8.
  EXPECT_NEAR(elmix(3, 1, 8) / medium_tables.rhomed(8), 0.106f, 1e-4f);
  ASSERT_EQ(medium_tables.nelemd(2, 2), 3);
  EXPECT_NEAR(elmix(3, 1, 2) / medium_tables.rhomed(2), 0.755f, 1e-4f);
  EXPECT_EQ(elmix(1, 3, 2), 18.0f);
  EXPECT_NE(log.find("Total number of media found          :          25"), std::string::npos);
  // Small densities print in exponent form: air at 0.0012 appears as 0.12000E-02, while water
  // above prints as 1.00000.
  EXPECT_NE(log.find("      Density                        : 0.12000E-02 g/cm**3"),
            std::string::npos);
}

// One faulty mat.dat, the text expected on standard error, and a name that is only used to trace a
// failing case.
struct error_case {
  const char* name;
  const char* text;
  const char* message;
};

// Many texts stop right after the faulty line, without an END. The message must then come from
// that line itself and not from the check for a missing END. Boundary cases stand next to valid
// values: STATE 3, nuclide 108, ICRU id 279, IVALUE 1001.
const error_case error_cases[] = {
    {"state", "MEDIUM 1\nSTATE 3\n", "Invalid STATE."},
    {"rho negative", "MEDIUM 1\nRHO -1\n", "Invalid RHO specified:  -1.00000000"},
    {"rho zero before nuclid", "MEDIUM 1\nRHO 0\nSTATE 1\nNUCLID 1 1\n",
     "Specify RHO before first NUCLID"},
    {"rho zero clears an earlier rho", "MEDIUM 1\nSTATE 1\nRHO 1\nRHO 0\nNUCLID 1 1\n",
     "Specify RHO before first NUCLID"},
    {"rho minus infinity", "MEDIUM 1\nRHO -inf\n", "line 2, keyword RHO: value"},
    {"nuclid id", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 0 1\n", "Invalid NUCLID specified:"},
    {"nuclid placeholder", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 108 1\n",
     "Invalid NUCLID specified:         108"},
    {"fraction", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 0\n",
     "In MEDIUM Fraction must be larger than 0.0"},
    {"state first", "MEDIUM 1\nRHO 1\nNUCLID 1 1\n", "Specify STATE before first NUCLID"},
    {"rho first", "MEDIUM 1\nSTATE 1\nNUCLID 1 1\n", "Specify RHO before first NUCLID"},
    {"amass", "MEDIUM 1\nSTATE 1\nRHO 1\nNUCLID 1 1\nAMASS 0.5\n", "AMASS out of bounds."},
    {"ivalue", "MEDIUM 1\nSTATE 1\nRHO 1\nNUCLID 1 1\nIVALUE 1001\n", "IVALUE out of bounds."},
    {"ivalue zero", "MEDIUM 1\nSTATE 1\nRHO 1\nNUCLID 1 1\nIVALUE 0\n", "IVALUE out of bounds."},
    {"ivalue icru", "MEDIUM 1\nICRU 276\nIVALUE 75\n", "IVALUE not allowed for ICRU medium."},
    {"icru id", "MEDIUM 1\nICRU 279\n", "Invalid ICRU_ID."},
    {"icru zero", "MEDIUM 1\nICRU 0\n", "Invalid ICRU_ID."},
    {"loaddedx missing", "MEDIUM 1\nLOADDEDX\n", "Invalid ICRU_DEDX in LOADDEDX."},
    {"loaddedx range", "MEDIUM 1\nLOADDEDX 300\n", "Invalid ICRU_DEDX. in LOADDEDX"},
    {"no elements", "MEDIUM 1\nEND\n", "No elements specified."},
    {"icru after nuclid", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 1\nICRU 276\n",
     "ICRU cannot be mixed with NUCLID"},
    {"nuclid after icru", "MEDIUM 1\nSTATE 2\nRHO 1\nICRU 276\nNUCLID 1 1\n",
     "NUCLID cannot be mixed with ICRU"},
    {"voxmed not last", "MEDIUM 1\nVOXMED\nEND\nMEDIUM 2\n", "VOXMED must stand in the last"},
    {"voxmed outside", "VOXMED\n", "VOXMED must stand inside the last MEDIUM"},
    {"before medium", "RHO 1\n", "line 1, keyword RHO: no MEDIUM before it"},
    {"amass first", "MEDIUM 1\nAMASS 2\n", "line 2, keyword AMASS: no NUCLID or ICRU"},
    {"unreadable", "* media\nMEDIUM 1\nRHO abc\n",
     "line 3, keyword RHO: value cannot be read: 'abc'"},
    {"missing value", "MEDIUM 1\nSTATE\n", "line 2, keyword STATE: value missing"},
    {"integer expected", "MEDIUM 1\nSTATE 1.5\n", "keyword STATE: value cannot be read"},
    {"no end", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 1\n", "the last medium has no END"},
    {"end twice", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 1\nEND\nEND\n", "no MEDIUM opened"},
    {"rho not a number", "MEDIUM 1\nRHO nan\n", "line 2, keyword RHO: value"},
    {"rho too small", "MEDIUM 1\nRHO 1e-30\n", "line 2, keyword RHO: density"},
    {"rho too large", "MEDIUM 1\nRHO 1e30\n", "line 2, keyword RHO: density"},
    {"fraction not finite", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 inf\n", "line 4, keyword NUCLID"},
    {"fraction 1e38", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 1e38\nEND\n",
     "line 4, keyword NUCLID: NUCLID count 1e+38 is beyond 1e20"},
    {"fraction just beyond the bound", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 1.5e20\n",
     "NUCLID count 1.5e+20 is beyond 1e20"},
    {"amass not finite", "MEDIUM 1\nSTATE 1\nRHO 1\nNUCLID 1 1\nAMASS nan\n",
     "line 5, keyword AMASS"},
};

// The reader's own texts, as they stand, carry the file, the line and the keyword.
const error_case located_cases[] = {
    {"nuclid id", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 0 1\n",
     "line 4, keyword NUCLID: Invalid NUCLID specified:"},
    {"state first", "MEDIUM 1\nRHO 1\nNUCLID 1 1\n",
     "line 3, keyword NUCLID: Specify STATE before first NUCLID"},
    {"state", "* x\nMEDIUM 1\nSTATE 3\n", "line 3, keyword STATE: Invalid STATE."},
    {"amass", "MEDIUM 1\nSTATE 1\nRHO 1\nNUCLID 1 1\nAMASS 0.5\n",
     "line 5, keyword AMASS: AMASS out of bounds."},
};

// A number followed by anything but blanks is a data error.
const error_case trailing_cases[] = {
    {"comma", "MEDIUM 1\nRHO 1,5\n", "line 2, keyword RHO: not a number followed by blanks: '1,5'"},
    {"word after", "MEDIUM 1\nSTATE 2 gas\n",
     "line 2, keyword STATE: not a number followed by blanks: 'gas'"},
    {"third number", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 1 2 3\n", "line 4, keyword NUCLID"},
    {"repeat count", "MEDIUM 1\nSTATE 2\nRHO 1\nNUCLID 2*1\n", "'2*1'"},
    {"loaddedx", "MEDIUM 1\nLOADDEDX 104 x\n", "line 2, keyword LOADDEDX"},
};

// Every case runs in its own child process, so half-filled tables or an open unit left by one
// error do not reach the next case.
TEST(MediaReaderErrors, EveryKeywordError) {
  for (const auto& c : error_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(read_media_only(c.text), testing::ExitedWithCode(78), literal(c.message));
  }
}

TEST(MediaReaderErrors, MessagesNameFileLineAndKeyword) {
  for (const auto& c : located_cases) {
    SCOPED_TRACE(c.name);
    // The directory changes from run to run, so the path is matched by a pattern and only the rest
    // goes through literal.
    EXPECT_EXIT(read_media_only(c.text), testing::ExitedWithCode(78),
                "Error in mat\\.dat \\(.*mat\\.dat\\), " + literal(c.message));
  }
  for (const auto& c : trailing_cases) {
    SCOPED_TRACE(c.name);
    // Text left over after a number ends the run with 65, while a value that cannot be read at
    // all, such as "RHO abc", ends it with 78.
    EXPECT_EXIT(read_media_only(c.text), testing::ExitedWithCode(65), literal(c.message));
  }
}

TEST_F(MediaReader, MisspeltKeywordIsNamedInAWarning) {
  const std::string log = read_media(dir, "MEDIUM 1\nICRU 276\nIVALEU 80\n\nRH0 5\nEND\n");
  EXPECT_EQ(medium_tables.nummed, 1);
  for (const char* want : {"line 3: unknown keyword IVALEU", "line 5: unknown keyword RH0"})
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
}

TEST(MediaReaderErrors, Capacities) {
  std::string many;
  for (int m = 1; m <= 101; ++m) many += "MEDIUM 1\nICRU 276\nEND\n";
  EXPECT_EXIT(read_media_only(many), testing::ExitedWithCode(78),
              literal("line 301, keyword MEDIUM: *** Error: No more than          100  media "
                      "supported."));
  std::string elements = "MEDIUM 1\nSTATE 2\nRHO 1\n";
  for (int k = 1; k <= 101; ++k) elements += "NUCLID 1 1\n";
  EXPECT_EXIT(read_media_only(elements), testing::ExitedWithCode(78),
              literal("line 104, keyword NUCLID: Too many elements specified"));
  std::string ct;
  // 77 ordinary media and 24 tissues would make 101, one above the limit.
  for (int m = 1; m <= 77; ++m) ct += "MEDIUM 1\nICRU 276\nEND\n";
  EXPECT_EXIT(read_media_only(ct + "MEDIUM 78\nVOXMED\nEND\n"), testing::ExitedWithCode(78),
              literal("past 100"));
  std::string fits;
  // The largest count that still fits: 76 + 24 = 100. This read runs in the test process itself,
  // as nummed is checked afterwards.
  for (int m = 1; m <= 76; ++m) fits += "MEDIUM 1\nICRU 276\nEND\n";
  read_media_only(fits + "MEDIUM 77\nVOXMED\nEND\n");
  EXPECT_EQ(medium_tables.nummed, 100);
}

}  // namespace
