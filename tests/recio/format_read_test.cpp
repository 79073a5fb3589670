// Fixed-column input through format texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recio/formatted_read.hpp"

namespace {

using kv::recio::io_code;
using kv::recio::read_format;

// Feeds fixed-column records to read_format with a format text and destination variables, then
// checks the stored values and the returned status. Descriptors consume columns from left to right
// and fill the destinations in argument order, with array elements taken one by one. Real-number
// spellings come first as a table, then mixed types, record changes and column moves, and last the
// failures, where the status has to identify the field that stopped the read.
struct real_case {
  const char* fmt;
  const char* field;
  double expected;
};

TEST(FormatRead, RealFields) {
  const real_case cases[] = {
      {"(F10.3)", "     12345", 12.345},  // no point: last d digits are decimals
      {"(F10.3)", "   12.5   ", 12.5},
      {"(F10.3)", "          ", 0.0},    // all blank
      {"(F10.3)", "  1 2 3 4 ", 1.234},  // blanks inside are ignored
      {"(F10.3)", "", 0.0},              // short record is padded
      {"(D10.3)", " 1.5D2    ", 150.0},
      {"(E10.3)", " 1.5+3    ", 1500.0},  // exponent without its letter
      {"(E10.3)", " -15E1    ", -0.15},   // implied decimals, then exponent
      {"(E10.3)", "  .5e-1   ", 0.05},
      {"(F10.3)", "-0.5e0", -0.5},
      {"(BZ,F5.1)", " 1 5 ", 105.0},       // BZ: embedded and trailing blanks are zeros
      {"(2PF10.3)", "    1.5   ", 0.015},  // scale factor without exponent
      {"(G10.3)", "     12345", 12.345},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a blank or empty field really stores 0.0 and does not leave the
    // variable alone.
    double v = -1;
    auto st = read_format(c.field, c.fmt, v);
    ASSERT_TRUE(st.ok()) << c.fmt << " [" << c.field << "] " << st.message;
    EXPECT_DOUBLE_EQ(v, c.expected) << c.fmt << " [" << c.field << "]";
  }
  float f = 0;
  ASSERT_TRUE(read_format("0.1", "(F10.0)", f).ok());
  EXPECT_EQ(f, 0.1f);  // decimal converted straight to single precision
}

TEST(FormatRead, GeometryCardsAndMixedItems) {
  std::string name;
  int n = 0;
  double v[6] = {};
  // The prefix fills ten columns: two skipped, RPP, one skipped, then "  12" for I4. Five
  // ten-column fields follow, so the sixth D10.3 lies wholly past the end of the card and reads as
  // blank, giving the last 0.0 in want.
  const std::string card = std::string("  RPP   12") + "  1.0     " + "    -2.5  " + "     12345" +
                           "          " + "     3.0D1";
  auto st = read_format(card, "(2X,A3,1X,I4,6D10.3)", name, n, v);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(name, "RPP");
  EXPECT_EQ(n, 12);
  const double want[6] = {1.0, -2.5, 12.345, 0.0, 30.0, 0.0};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(v[k], want[k]) << k;

  int a = 0, b = 0, c = 0;
  std::string tail;
  // The slash moves to the second record before the second I3; the third record is not needed and
  // does not cause an error.
  ASSERT_TRUE(read_format("  1\n  2 abc\n  3", "(I3/I3,A)", a, b, tail).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(tail, " abc");  // A without width: the rest of the record
  // Reversion reads the next record; T and X position within a record.
  int r[4] = {};
  ASSERT_TRUE(read_format("1 2\n3 4", "(2I2)", r).ok());
  EXPECT_EQ(r[2], 3);
  EXPECT_EQ(r[3], 4);
  // T7 and I2 read 12 and leave the position at column 9; TL8 goes back to column 1, where I1
  // meets the letter a.
  ASSERT_TRUE(read_format("abcdef12", "(T7,I2,TL8,I1,1X,I1)", a, b, c).code == io_code::bad_value);
  // T6 and I2 read 45 from columns 6 and 7. TL4 then moves from column 8 to 4 for the 2, and 1X
  // skips column 5, so the last I1 reads the 4 again.
  ASSERT_TRUE(read_format("xx12345", "(T6,I2,TL4,I1,1X,I1)", a, b, c).ok());
  EXPECT_EQ(a, 45);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 4);

  // The array has no room for a terminator, so the checks build the string from an explicit length
  // of 5.
  char cell[5];
  ASSERT_TRUE(read_format("abcdefgh", "(A8)", cell).ok());
  EXPECT_EQ(std::string(cell, 5), "defgh");  // wider field: rightmost characters
  ASSERT_TRUE(read_format("ab", "(A2)", cell).ok());
  EXPECT_EQ(std::string(cell, 5), "ab   ");
  // The starting values are the opposites of the expected ones, so both fields must actually be
  // stored.
  bool l1 = false, l2 = true;
  ASSERT_TRUE(read_format("  .TRUE. f", "(L8,L2)", l1, l2).ok());
  EXPECT_TRUE(l1);
  EXPECT_FALSE(l2);
}

TEST(FormatRead, ErrorsNameTheFieldAndColumn) {
  struct bad_case {
    const char* fmt;
    const char* record;
    io_code code;
    const char* value;
    int column;
  } cases[] = {
      {"(I5,I5)", "    1  1x2", io_code::bad_value, "  1x2", 6},
      {"(F10.3)", "   1.2.3  ", io_code::bad_value, "   1.2.3  ", 1},
      {"(E10.3)", "   1.5E   ", io_code::bad_value, "   1.5E   ", 1},
      {"(I3)", "  -", io_code::bad_value, "  -", 1},
      {"(I12)", " 99999999999", io_code::bad_value, " 99999999999", 1},  // beyond INTEGER*4
      {"(F10.3)", "1e999", io_code::bad_value, "1e999     ", 1},
  };
  for (const auto& c : cases) {
    int i1 = 0, i2 = 0;
    double d = 0;
    auto st = std::strchr(c.fmt, 'I') ? read_format(c.record, c.fmt, i1, i2)
                                      : read_format(c.record, c.fmt, d);
    EXPECT_EQ(st.code, c.code) << c.fmt << " [" << c.record << "]";
    EXPECT_EQ(st.value, c.value) << c.fmt;
    // The column is where the field starts, not where the bad character stands: for "  1x2" it is
    // 6, although the x is in column 9.
    EXPECT_EQ(st.column, c.column) << c.fmt;
    EXPECT_EQ(st.record, 1) << c.fmt;
  }
  int i = 0;
  double d = 0;
  EXPECT_EQ(read_format("1.5", "(I3)", d).code, io_code::type_mismatch);
  EXPECT_EQ(read_format("abc", "(A3)", i).code, io_code::type_mismatch);
  EXPECT_EQ(read_format("1", "(I3", i).code, io_code::bad_format);
  // The slash asks for a second record that does not exist, so the read ends with end of file and
  // count holds the one item already read.
  auto st = read_format("  1", "(I3/I3)", i, i);
  EXPECT_TRUE(st.eof());
  EXPECT_EQ(st.count, 1);
}

}  // namespace
