// List-directed output (the free list form of messages) and list-directed input.
#include "recio/list_directed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kv::recio::free_list;
using kv::recio::io_code;
using kv::recio::list_write;
using kv::recio::read_list;

// Checks list-directed output against exact strings and list-directed input against stored values
// and status. Output is built either by list_write from a mixed argument list or by chaining typed
// calls on free_list and ending with str. Input goes through read_list, which fills its arguments
// in order and can leave some unchanged, so several tests preset their variables and rely on the
// old values.
TEST(ListWrite, LayoutOfTextsIntegersLogicalsAndReals) {
  // Default integers take 12 columns and 64-bit ones 21. Neighbouring texts join without a gap, as
  // in abcdef, while a blank separates a text from a preceding number. An empty text still yields
  // the leading blank of the record, but an empty list yields nothing.
  struct out_case {
    std::string got;
    const char* expected;
  } cases[] = {
      {list_write(5, 6), "           5           6"},
      {list_write("abc", "def", 5, "x", 7, 1.0f, "y"),
       " abcdef           5 x           7   1.00000000     y"},
      {list_write(1.0, 2.0, "z"), "   1.0000000000000000        2.0000000000000000      z"},
      {list_write(true, 5, false), " T           5 F"},
      {list_write(12345678901LL, int64_t{5}), "          12345678901                    5"},
      {list_write(""), " "},
      {list_write(), ""},
      {free_list().t("medium ").i(5).t(" in geo.dat was not specified in mat.dat.").str(),
       " medium            5  in geo.dat was not specified in mat.dat."},
      {free_list().t("  Primary particle no.").i(100).t("     ETR:").t("00:01:02").str(),
       "   Primary particle no.         100      ETR:00:01:02"},
      {free_list().i(-2147483647 - 1).str(), " -2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ListWrite, RealsSwitchToExponentFormOutsideTheFixedRange) {
  // Both forms keep a constant width, 17 columns for REAL*4 and 26 for REAL*8, because fixed
  // notation leaves blanks where the exponent would stand. The upper limit depends on the type:
  // 1e9 already needs an exponent in single precision, while 1e16 is still fixed in double.
  struct real_case {
    double v;
    const char* single;  // as REAL*4
    const char* dbl;     // as REAL*8
  } cases[] = {
      {1.0, "   1.00000000    ", "   1.0000000000000000     "},
      {0.1, "  0.100000001    ", "  0.10000000000000001     "},
      {0.09999, "   9.99900028E-02", "   9.9989999999999996E-002"},
      {123456.0, "   123456.000    ", "   123456.00000000000     "},
      {1e8, "   100000000.    ", "   100000000.00000000     "},
      {1e9, "   1.00000000E+09", "   1000000000.0000000     "},
      {-1.0, "  -1.00000000    ", "  -1.0000000000000000     "},
      {0.0, "   0.00000000    ", "   0.0000000000000000     "},
      {-0.0, "  -0.00000000    ", "  -0.0000000000000000     "},
      {1e-30, "   1.00000000E-30", "   1.0000000000000001E-030"},
      {1e16, "   1.00000003E+16", "   10000000000000000.     "},
      {1e100, "         Infinity", "   1.0000000000000000E+100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(free_list().r(static_cast<float>(c.v)).str(), c.single) << c.v;
    EXPECT_EQ(free_list().d(c.v).str(), c.dbl) << c.v;
  }
  EXPECT_EQ(free_list().d(std::nan("")).str(), "                       NaN");
}

TEST(ListRead, ValuesRepeatsNullsAndSlash) {
  int i = 0, j = 0;
  double x = 0;
  std::string s;
  // Commas and blanks both separate values. Inside quotes the comma belongs to the text, and the
  // doubled apostrophe stands for one.
  auto st = read_list(" 3, 2.5e1 'it''s, here'  4 ", i, x, s, j);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(i, 3);
  EXPECT_DOUBLE_EQ(x, 25.0);
  EXPECT_EQ(s, "it's, here");
  EXPECT_EQ(j, 4);

  // The -1 entries mark the elements that nulls or the end of input must leave alone.
  double v[5] = {-1, -1, -1, -1, -1};
  // Repeat, null between commas, r* nulls; five variables but four values: end of file.
  auto eof = read_list("2*1.5 ,, 1*", v);
  EXPECT_TRUE(eof.eof());
  // Nulls count as values: two from 2*1.5, one between the commas and one from 1* make 4.
  EXPECT_EQ(eof.count, 4);
  EXPECT_DOUBLE_EQ(v[0], 1.5);
  EXPECT_DOUBLE_EQ(v[1], 1.5);
  EXPECT_DOUBLE_EQ(v[2], -1);
  EXPECT_DOUBLE_EQ(v[3], -1);
  EXPECT_DOUBLE_EQ(v[4], -1);
  int a[4] = {9, 9, 9, 9};
  st = read_list("1 2 / 3", a);
  // The slash ends the read successfully even though two elements got no value; simply running out
  // of input would report end of file.
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(a[2], 9);  // "/" leaves the rest unchanged
  st = read_list(",5", a);
  // The 1 is left from the read before, so these two reads must stay in this order.
  EXPECT_EQ(a[0], 1);  // leading comma: first value null
  EXPECT_EQ(a[1], 5);

  // Values continue on the next records; a quoted text may span records.
  std::string k1, k2;
  bool flag = false;
  ASSERT_TRUE(read_list("TITLE\n  'two words'\n .true.", k1, k2, flag).ok());
  EXPECT_EQ(k1, "TITLE");
  EXPECT_EQ(k2, "two words");
  EXPECT_TRUE(flag);
  char key[6];
  // The slash also ends an unquoted text, and the five letters are padded with a blank to fill the
  // six characters.
  ASSERT_TRUE(read_list("NSTAT/ 5", key).ok());
  EXPECT_EQ(std::string(key, 6), "NSTAT ");
  float f = 0;
  ASSERT_TRUE(read_list("1.5+3", f).ok());
  EXPECT_EQ(f, 1500.0f);
}

TEST(ListRead, ErrorsAndEndOfFile) {
  int i = 0;
  double x = 0;
  auto st = read_list("  1.5", i);
  EXPECT_EQ(st.code, io_code::bad_value);
  EXPECT_EQ(st.value, "1.5");
  EXPECT_EQ(st.column, 3);
  st = read_list("1 abc", i, x);
  EXPECT_EQ(st.code, io_code::bad_value);
  EXPECT_EQ(st.value, "abc");
  // count gives the values stored before the failure, here the 1 that went into i.
  EXPECT_EQ(st.count, 1);
  int six[6];
  st = read_list("1 2 3 4 5", six);
  EXPECT_TRUE(st.eof());
  EXPECT_EQ(st.count, 5);
  std::string s;
  // A quote left open at the end of the input is a bad value, not an end of file.
  EXPECT_EQ(read_list("'open", s).code, io_code::bad_value);
}

}  // namespace
