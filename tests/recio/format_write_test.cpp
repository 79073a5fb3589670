// Formatted output through format texts; expected layouts observed from a Fortran compiler.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "recio/edit_output.hpp"
#include "recio/formatted_write.hpp"

namespace {

using kv::recio::fitem;
using kv::recio::format_items;
using kv::recio::item_list;
using kv::recio::make_items;

// Renders item lists through format texts and compares the whole result, blanks and newlines
// included, with a literal. Each table row pairs a format with the items made by make_items, and
// format_items walks the descriptors, emitting texts and taking an item at each data descriptor.
// The tables go from complete message layouts to the rules for too few or too many items, then to
// the editing of single fields. Malformed formats and items of the wrong type must throw
// format_error, and the last test checks that equal format texts share one parsed form.
struct write_case {
  const char* fmt;
  item_list items;
  const char* expected;
};

TEST(FormatWrite, LayoutsOfTheQuotedFormats) {
  // The array, like the vector below, is flattened by make_items into separate items, so six
  // values feed 6D10.3 after the text and the integer.
  const double six[] = {1.5, -2.25, 1234.5, 0.0, 1e-5, 3e12};
  const std::vector<int> media = {1, 2, 3};
  // The group repeated 1000 times stops when the three media are used up, but its text is written
  // once more before the fourth I2 finds no item, hence the trailing MED. 1e100 is 0.1E+101, and a
  // three-digit exponent takes the place of the letter E, giving 0.1000+101. A closing 70X adds no
  // blanks to the output.
  const write_case cases[] = {
      {"(2X,A3,1X,I4,6D10.3)", make_items("H2O", 17, six),
       "  H2O   17 0.150D+01-0.225D+01 0.123D+04 0.000D+00 0.100D-04 0.300D+13"},
      {"(' GR',1000('  MED ',I2))", make_items(media), " GR  MED  1  MED  2  MED  3  MED "},
      {"(E12.4,3E12.4)", make_items(1234.5, -0.5, 1e100, -0.0),
       "  0.1234E+04 -0.5000E+00  0.1000+101 -0.0000E+00"},
      {"(10X,6F10.3)", make_items(1.0f, 2.0005, -0.0001),
       "               1.000     2.001    -0.000"},
      {"(E10.3,1000(XE9.3))", make_items(1.0, 2.0, -2.0), " 0.100E+01 0.200E+01 -.200E+01"},
      {"(//10X,28H...CHECK YOUR INPUT..SIGEVT=,E11.4)", make_items(0.5),
       "\n\n          ...CHECK YOUR INPUT..SIGEVT= 0.5000E+00"},
      {"(1H1,30(1H*))", {}, "1******************************"},
      {"(5HABCDE,2X,3Ha'b)", {}, "ABCDE  a'b"},
      {"(' MICROD DIAGNOSTIC: PARTICLE TYPE JPART=',I2,' DON''T ESTABLISHED')", make_items(7),
       " MICROD DIAGNOSTIC: PARTICLE TYPE JPART= 7 DON'T ESTABLISHED"},
      {"(5X,'AND'    ' OPT',I2)", make_items(3), "     AND OPT 3"},
      {"(' RANDOM GENERATOR STATUS: IXFIRS=',I12/26X,'LASTIX=',I12)", make_items(1, 2),
       " RANDOM GENERATOR STATUS: IXFIRS=           1\n                          LASTIX=           "
       "2"},
      {"(10X,'A'/          ,' B ',I6)", make_items(4), "          A\n B      4"},
      {"(5X,' NOTRE=',L5,' NOETA=',L5)", make_items(true, false), "      NOTRE=    T NOETA=    F"},
      {"(I2.1,A2)", make_items(7, "ab"), " 7ab"},
      {"(4I4, 4F9.5, F10.3)", make_items(1, 2, 3, 4, 0.5, 1.0, 2.0, 3.0, 12.5),
       "   1   2   3   4  0.50000  1.00000  2.00000  3.00000    12.500"},
      {"(12X,10('-'),' PROTON ',    10('-'))", {}, "            ---------- PROTON ----------"},
      {"(2X,A3,70X)", make_items("abc"), "  abc"},
      {"()", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_items(c.fmt, c.items), c.expected) << c.fmt;
}

TEST(FormatWrite, ItemsRunningOutAndReversion) {
  // In the row with twelve items, the first pass uses seven and writes "  123 456  7". The restart
  // is at 2(I2,2(I1)), neither at the nested 2(I1) nor at the leading 1X, so the other five give "
  // 891 23". A final slash still takes effect after the last item, because only a data descriptor
  // without an item, or a colon, stops the output.
  const write_case cases[] = {
      // Output stops at the first data descriptor without an item; texts before it appear.
      {"(I3,' and ',I3,' end')", make_items(1), "  1 and "},
      {"(I3,:,' and ',I3,' end')", make_items(1), "  1"},
      {"('x',I3,' y')", {}, "x"},
      {"(I3/)", make_items(1), "  1\n"},
      // Reversion restarts at the last top-level group with its repeat count.
      {"(2I5)", make_items(1, 2, 3, 4, 5), "    1    2\n    3    4\n    5"},
      {"(I3,2(I2,1X))", make_items(1, 2, 3, 4, 5, 6, 7), "  1 2  3\n 4  5\n 6  7"},
      {"(1X,2(I2,2(I1)),I3)", make_items(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3),
       "  123 456  7\n 891 23"},
      {"(I3/I3//I3)", make_items(1, 2, 3), "  1\n  2\n\n  3"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_items(c.fmt, c.items), c.expected) << c.fmt;
}

TEST(FormatWrite, FieldEditing) {
  // Width is judged after rounding: -99.96 in F5.1 becomes -100.0, six characters, and so turns
  // into asterisks. A rounding carry can also change the form: 0.099996 rounds to 0.1000 and
  // therefore gets the F form under G12.4. A scale factor stays in force for later descriptors, so
  // after 1P the value 1.5 prints as 15.000 in F10.3. In the tab row, TL3 goes back from column 13
  // to 10, X replaces the d, and TR2 returns to column 13 for Y.
  const write_case cases[] = {
      // Overflow gives w asterisks.
      {"(I3)", make_items(1234), "***"},
      {"(F5.1)", make_items(-99.96), "*****"},
      {"(F8.3)", make_items(1e30), "********"},
      {"(E12.4E1)", make_items(1.2345e13), "************"},
      {"(I3,I3)", make_items(-12, 0), "-12  0"},
      {"(I4.3,I4.3,I4.0)", make_items(5, -5, 0), " 005-005    "},
      {"(I0,A,I0)", make_items(42, "|", -7), "42|-7"},
      // Rounding is to nearest on the exact binary value, ties to even.
      {"(F5.2,F5.2,F3.0,F4.0)", make_items(0.125, 0.375, 2.5, 3.5), " 0.12 0.38 2.  4."},
      // The optional leading zero is dropped only when the field is full.
      {"(F4.2,F4.2,F3.2,F0.3,A,F0.3)", make_items(0.5, -0.5, 0.5, 1.5, "|", -0.25),
       "0.50-.50.501.500|-.250"},
      {"(F6.2,F6.2)", make_items(-0.0001, -0.0), " -0.00 -0.00"},
      {"(E10.4,E10.4,E11.4)", make_items(1234.5, -1234.5, -1234.5),
       "0.1234E+04-.1234E+04-0.1234E+04"},
      {"(E12.4,D10.3,E12.4E3,E13.4E4)", make_items(1e-300, 1e100, 1234.5, 1e-300),
       "  0.1000-299 0.100+101 0.1234E+004 0.1000E-0299"},
      {"(E12.4)", make_items(9.99995), "  0.1000E+02"},
      // Scale factor: E keeps the value and moves the point, F multiplies.
      {"(1PE12.4,2PE12.4,-1PE12.4)", make_items(1234.5, 1234.5, 1234.5),
       "  1.2345E+03  12.345E+02  0.0123E+05"},
      {"(1P,E12.4,F10.3)", make_items(1234.5, 1.5), "  1.2345E+03    15.000"},
      {"(1PE12.4,1PD12.4)", make_items(0.0, -1234.5), "  0.0000E+00 -1.2345D+03"},
      {"(ES12.4,ES12.4,ES10.3,EN12.4)", make_items(1234.5, 0.0, 1e100, 1234.5),
       "  1.2345E+03  0.0000E+00 1.000+100  1.2345E+03"},
      {"(EN12.3,EN13.3)", make_items(0.00012345, 9999.5), " 123.450E-06   10.000E+03"},
      // G: F form in w-4 columns and four blanks within [0.1, 10**d), else E.
      {"(G12.4,G12.4,G12.4)", make_items(1234.5, 12345.5, 0.01),
       "   1234.      0.1235E+05  0.1000E-01"},
      {"(G12.4,G12.4,G12.4)", make_items(0.1, 0.0, 0.099996),
       "  0.1000       0.000      0.1000    "},
      {"(G10.3,G10.3,G10.3)", make_items(5, "ab", true), "         5        ab         T"},
      {"(1PG12.4)", make_items(12345.5), "  1.2346E+04"},
      // Texts: Aw keeps the leftmost w characters or right-justifies.
      {"(A3,A6,A)", make_items("abcdef", "abc", "xy"), "abc   abcxy"},
      // Tabs overwrite; X only moves, so trailing X writes nothing.
      {"(A,T10,A,TL3,A,TR2,A)", make_items("abc", "def", "X", "Y"), "abc      XefY"},
      {"(T5,A,T1,A)", make_items("xyz", "q"), "q   xyz"},
      {"(A,5X)", make_items("ab"), "ab"},
      {"(i3,1x,f6.2,2x,a)", make_items(5, 1.5, "ok"), "  5   1.50  ok"},
      {"(SP,I3,F6.2,SS,I3)", make_items(5, 1.5, 5), " +5 +1.50  5"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_items(c.fmt, c.items), c.expected) << c.fmt;
}

TEST(FormatWrite, SpecialValues) {
  const double inf = HUGE_VAL;
  const double nan = std::nan("");
  // Ten columns hold the full word Infinity, while five get the short form. -Inf exactly fills
  // F4.1, but Inf needs three columns and overflows F2.0.
  EXPECT_EQ(format_items("(F10.3,F5.1,E12.4,F4.1,F2.0)", make_items(inf, -inf, nan, -inf, inf)),
            "  Infinity -Inf         NaN-Inf**");
}

TEST(FormatWrite, BadFormatsAndMismatchesThrow) {
  // The rows break the syntax in different ways, among them missing or extra parentheses, an
  // unknown letter, F without decimals, a Hollerith count running past the end of the text, a zero
  // repeat count, a repeated literal and a tab to column 0, since columns count from 1.
  const char* bad[] = {"I3",     "(I3",      "(I3))", "(Q5)",   "(F10)",  "(5HAB)",
                       "('abc)", "(E10.3E)", "(0I3)", "(3'x')", "(T0,I3)"};
  for (const char* f : bad)
    EXPECT_THROW(format_items(f, make_items(1)), kv::recio::format_error) << f;
  // Numbers are not converted to suit the descriptor: a real under I, an integer under F and a
  // number under A are each refused.
  EXPECT_THROW(format_items("(I5)", make_items(1.5)), kv::recio::format_error);
  EXPECT_THROW(format_items("(F5.1)", make_items(1)), kv::recio::format_error);
  EXPECT_THROW(format_items("(A5)", make_items(1)), kv::recio::format_error);
  // Items left but no data descriptor to take them after reversion.
  EXPECT_THROW(format_items("('x')", make_items(1)), kv::recio::format_error);
}

TEST(FormatWrite, CachedFormatIsParsedOnce) {
  const auto& a = kv::recio::cached_format("(I3,2(I2,1X))");
  // The second key is a separately built string, so equal addresses show that the lookup goes by
  // content and not by pointer. The first reference must also stay valid across the second call.
  const auto& b = kv::recio::cached_format(std::string("(I3,2(I2,1X))"));
  EXPECT_EQ(&a, &b);
  // reversion is an index into nodes; here it must point at the opening of 2(I2,1X), the place
  // where output restarts when items are left over.
  EXPECT_EQ(a.nodes[a.reversion].op, kv::recio::fop::group_open);
}

}  // namespace
