/*
 * Checks text helpers that work in place on character fields of fixed length, padded with blanks
 * or NULs, along with a few numeric helpers. The fields never grow: a result that is too long is
 * either cut, as in padnumber and fixsuffix, or ends the program, as in dirfilename. Most tests
 * run a table of cases on a copy of the input and compare the whole field, padding included.
 */
#include "run/text_utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/directions.hpp"

namespace {

// A blank-padded field of n characters holding s.
std::string field(const std::string& s, std::size_t n) {
  std::string f = s;
  f.resize(n, ' ');
  return f;
}
std::span<char> sp(std::string& s) { return {s.data(), s.size()}; }
// The explicit length keeps embedded and trailing NULs, at which a plain conversion from a C
// string would stop.
std::string nul(const char* s, std::size_t n) { return std::string(s, n); }

TEST(TextUtils, Measurement) {
  struct Case {
    std::string text;
    int length, lengthzero, lenspace;
  };
  // length drops trailing blanks but counts NULs, lengthzero does not count the trailing NULs
  // either, and lenspace stops at the first blank not preceded by a backslash. In the third row
  // the field holds ab, two NULs and two blanks, which gives 4, 2 and 2.
  const Case cases[] = {
      {"          ", 0, 0, 0},        {field("abc", 8), 3, 3, 3},
      {nul("ab\0\0  ", 6), 4, 2, 2},  {nul("\0\0\0", 3), 3, 0, 0},
      {field("a\\ b c", 9), 6, 6, 4},  // escaped blank skipped, stop at the next one
      {field("a\\  b", 9), 5, 5, 5},   // the backslash stays the preceding character
      {field("  lead", 8), 6, 6, 0},  {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::length(c.text), c.length) << '"' << c.text << '"';
    EXPECT_EQ(kv::lengthzero(c.text), c.lengthzero) << '"' << c.text << '"';
    EXPECT_EQ(kv::lenspace(c.text), c.lenspace) << '"' << c.text << '"';
  }
}

TEST(TextUtils, CaseAndEditing) {
  struct Case {
    void (*op)(std::span<char>);
    std::string in, out;
  };
  // Each operation keeps the field length: removing leading blanks and tabs pads the end with
  // blanks, and a field of nothing else stays as it is. nulltrmstr turns only trailing blanks into
  // NULs, so the blank before an existing NUL survives.
  const Case cases[] = {
      {kv::toupper, field("beam.dat_1", 12), field("BEAM.DAT_1", 12)},
      {kv::toupper, nul("ab\0cd ", 6), nul("AB\0CD ", 6)},
      {kv::tolower, field("Geo.DAT", 9), field("geo.dat", 9)},
      {kv::remleadspace, field(" \t  x y", 9), field("x y", 9)},
      {kv::remleadspace, " \t \t", " \t \t"},
      {kv::remleadspace, field("x", 3), field("x", 3)},
      {kv::nulltrmstr, field("ab", 5), nul("ab\0\0\0", 5)},
      {kv::nulltrmstr, "    ", nul("\0\0\0\0", 4)},
      {kv::nulltrmstr, nul("ab \0 ", 5), nul("ab \0\0", 5)},
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    c.op(sp(t));
    EXPECT_EQ(t, c.out) << '"' << c.in << '"';
  }
}

TEST(TextUtils, PadnumberAppendsFourDigits) {
  struct Case {
    std::string in;
    int number;
    std::string out;
  };
  // The digits go right after the last nonblank character, zero-padded to four. A negative number
  // adds nothing, and in a field of five abc takes just the first two digits of 0012.
  const Case cases[] = {
      {field("korvesta_", 16), 7, field("korvesta_0007", 16)},
      {field("for017", 12), 0, field("for0170000", 12)},
      {field("x", 6), 9999, field("x9999", 6)},
      {field("x", 6), -1, field("x", 6)},
      {field("abc", 5), 12, "abc00"},  // cut to the field
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    kv::padnumber(sp(t), c.number);
    EXPECT_EQ(t, c.out) << c.number;
  }
  std::string t = field("x", 8);
  // Five digits do not fit the tag, and the program ends with status 70 instead of shortening the
  // number.
  EXPECT_EXIT(kv::padnumber(sp(t), 10000), testing::ExitedWithCode(70), "Ioffset too long");
}

TEST(TextUtils, DirfilenameJoinsRelativeNames) {
  struct Case {
    std::string dir, name, out;
  };
  const std::string wd = nul("/work/run/\0", 11);
  // The directory counts only up to its NUL, so an empty one or one without a NUL leaves the name
  // unchanged. Leading blanks are dropped before joining, and a name starting with a slash is kept
  // as absolute.
  const Case cases[] = {
      {wd, field("  geo.dat", 20), field("/work/run/geo.dat", 20)},
      {wd, nul("mat.dat\0   ", 11) + std::string(9, ' '),
       nul("/work/run/mat.dat\0   ", 21).substr(0, 20)},
      {wd, field("/abs/beam.dat", 20), field("/abs/beam.dat", 20)},
      {nul("\0/ignored", 9), field("beam.dat", 20), field("beam.dat", 20)},
      {"no-nul-dir", field("beam.dat", 20), field("beam.dat", 20)},
  };
  for (const Case& c : cases) {
    std::string t = c.name;
    kv::dirfilename(c.dir, sp(t));
    EXPECT_EQ(t, c.out) << c.name;
  }
}

TEST(TextUtilsDeathTest, DirfilenameRefusesPathsThatDoNotFit) {
  const std::string long_dir = std::string(4000, 'd') + '\0';
  // Directory and name together make 4000 + 101 = 4101 characters, too many for a path.
  std::string name = nul("n", 1) + std::string(100, 'x') + '\0' + std::string(10, ' ');
  EXPECT_EXIT(kv::dirfilename(long_dir, sp(name)), testing::ExitedWithCode(74),
              "File paths are too long");
  // A join that would be cut by a shorter name field is refused as well.
  std::string short_field = field("ct_cube.ctx", 16);
  // The joined path would need 15 + 11 = 26 characters in a field of 16. Unlike a cut number or
  // suffix, a cut path would name another file, so this ends the program.
  EXPECT_EXIT(kv::dirfilename(nul("/data/patients/\0", 16), sp(short_field)),
              testing::ExitedWithCode(74), "DIRECTORY:/data/patients/");
}

TEST(TextUtils, FixsuffixAppendsUnlessPresent) {
  struct Case {
    std::string name, suffix, out;
  };
  // A suffix is recognized when it is wholly lower or wholly upper case, whichever way the
  // argument is written; mixed case such as .Bdo is not, and gets a second one. What is appended
  // is in lower case, so .Txt becomes .txt.
  const Case cases[] = {
      {field("dose", 12), ".bdo", field("dose.bdo", 12)},
      {field("dose.BDO", 12), ".bdo", field("dose.BDO", 12)},
      {field("dose.bdo", 12), ".BDO", field("dose.bdo", 12)},
      {field("dose.Bdo", 12), ".bdo", field("dose.Bdo.bdo", 12)},
      {field(".bdo", 12), ".bdo", field(".bdo.bdo", 12)},  // four characters always get it
      {nul("out\0\0\0\0\0", 8), ".Txt", nul("out.txt\0", 8)},
      {field("abcdefgh", 10), ".bdo", "abcdefgh.b"},
  };
  for (const Case& c : cases) {
    std::string t = c.name;
    kv::fixsuffix(sp(t), c.suffix);
    EXPECT_EQ(t, c.out) << c.name << " + " << c.suffix;
  }
}

TEST(TextUtils, SectimeLayout) {
  struct Case {
    int seconds;
    const char* text;
  };
  // Hours are not split into days, so 90061 seconds give 25 hours, 1 minute and 1 second. The
  // singular words are padded to keep the columns aligned, and 10000 hours overflow the four
  // columns and print as asterisks.
  const Case cases[] = {
      {0, "   0 hours  0 minutes  0 seconds"},        {61, "   0 hours  1 minute   1 second "},
      {3725, "   1 hour   2 minutes  5 seconds"},     {90061, "  25 hours  1 minute   1 second "},
      {36000000, "**** hours  0 minutes  0 seconds"},
  };
  for (const Case& c : cases) {
    // Filling the field with x first shows that sectime blanks the rest of it.
    std::string t(40, 'x');
    kv::sectime(c.seconds, sp(t));
    EXPECT_EQ(t, field(c.text, 40)) << c.seconds;
  }
}

TEST(TextUtils, Fatan2) {
  EXPECT_EQ(kv::fatan2(0.0f, -1.0f), 3.1415927f);
  EXPECT_EQ(kv::fatan2(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(kv::fatan2(1.0f, 0.0f), 1.5707964f);
  EXPECT_EQ(kv::fatan2(-1.0f, 0.0f), -1.5707964f);
  // The sweep covers all quadrants in steps of one degree within 2e-4 radians, whereas the axis
  // directions above must be exact.
  for (int k = -179; k <= 180; ++k) {
    const double a = k * M_PI / 180.0;
    const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
    EXPECT_NEAR(kv::fatan2(s, c), a, 2e-4) << k;
  }
}

TEST(TextUtils, Numbers) {
  // Tangents per unit of x: on a line with node spacing 2 the result departs from the line.
  EXPECT_FLOAT_EQ(kv::cspline(2.5f, 0, 2, 4, 6, 0, 2, 4, 6), 2.40625f);
  // On unit spacing a quadratic is reproduced exactly.
  EXPECT_FLOAT_EQ(kv::cspline(1.3f, 0, 1, 2, 3, 0, 1, 4, 9), 1.69f);
  EXPECT_DOUBLE_EQ(kv::rad(180.0), 3.141592653589793);
  EXPECT_DOUBLE_EQ(kv::deg(3.141592653589793 / 2), 90.0);

  // Three logarithmic bins from 1 to 1000 are one decade each, so 50 falls into bin 1, which
  // starts at 10. Passing the bin count 3 to bin2log gives the upper end of the range.
  const int bins[][2] = {{5, 0}, {50, 1}, {999, 2}, {1, 0}};
  for (auto [x, bin] : bins) EXPECT_EQ(kv::log2bin(x, 1.0, 1000.0, 3), bin) << x;
  EXPECT_NEAR(kv::bin2log(1, 1.0, 1000.0, 3), 10.0, 1e-12);
  EXPECT_NEAR(kv::bin2log(3, 1.0, 1000.0, 3), 1000.0, 1e-9);

  std::int16_t v = 0x1234;
  kv::byteswapi2(v);
  EXPECT_EQ(v, 0x3412);
  // A negative value checks the sign after the swap: -2 is 0xFFFE, which becomes 0xFEFF, or -257.
  v = -2;
  kv::byteswapi2(v);
  EXPECT_EQ(v, -257);

  double x = 1, y = 2, z = 0;
  // A quarter turn about y takes the x axis to +z, and about z it takes x to -y, both opposite to
  // the right-hand rule. The tolerance is there because the cosine of M_PI / 2 is not exactly
  // zero.
  kv::roty(M_PI / 2, x, y, z);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_EQ(y, 2);
  EXPECT_NEAR(z, 1, 1e-15);
  x = 1, y = 0, z = 3;
  kv::rotz(M_PI / 2, x, y, z);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_NEAR(y, -1, 1e-15);
  EXPECT_EQ(z, 3);
}

}  // namespace
