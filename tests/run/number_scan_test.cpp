/*
 * Checks the functions that read numbers from text, at the points where reading stops. The list
 * readers return how many values they took and stop at the first one they cannot use; the
 * single-value readers return true or false. Overflow is the main difference between them: it may
 * give infinity, end the scan, or be held at the largest value.
 */
#include "run/number_scan.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using kv::scan::nonfinite;

TEST(NumberScan, RealsCountWhatTheyRead) {
  struct row {
    const char* text;
    // Says whether inf and nan end the scan or count as numbers.
    nonfinite rule;
    int want;          // numbers read out of at most 3
    const char* rest;  // text left after the last number read
  };
  const row rows[] = {
      {"1 2.5 -3e2 4", nonfinite::stop, 3, " 4"}, {"  7", nonfinite::stop, 1, ""},
      {"1 x 3", nonfinite::stop, 1, " x 3"},      {"", nonfinite::stop, 0, ""},
      {"1 inf 3", nonfinite::stop, 1, " inf 3"},  {"nan", nonfinite::stop, 0, "nan"},
      {"1 inf nan", nonfinite::accept, 3, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    double d[3] = {};
    const char* end = nullptr;
    EXPECT_EQ(kv::scan::numbers(r.text, d, 3, &end, r.rule), r.want);
    EXPECT_EQ(std::string(end), r.rest);
    float f[3] = {};
    // The float version must count alike, and a null end pointer means the rest is not wanted.
    EXPECT_EQ(kv::scan::numbers(r.text, f, 3, nullptr, r.rule), r.want);
  }
  double d[2] = {};
  kv::scan::numbers("1e400 2", d, 2, nullptr, nonfinite::accept);
  EXPECT_TRUE(std::isinf(d[0]));
  float f = 0.0f;
  // Beyond the float range the value is infinite and so not read by the beam inputs.
  EXPECT_EQ(kv::scan::numbers("1e39", &f, 1), 0);
}

TEST(NumberScan, IntegersTakeTheirBaseOrStayDecimal) {
  long v[3] = {};
  EXPECT_EQ(kv::scan::longs("0x10 010 -7", v, 3), 3);
  EXPECT_EQ(v[0], 16);
  EXPECT_EQ(v[1], 8);
  EXPECT_EQ(v[2], -7);
  // The second number does not fit a long, so the scan ends there and the 6 is not reached.
  EXPECT_EQ(kv::scan::longs("5 99999999999999999999 6", v, 3), 1);

  int i = 0;
  EXPECT_TRUE(kv::scan::int32("2147483647", i));
  EXPECT_EQ(i, INT_MAX);
  EXPECT_FALSE(kv::scan::int32("2147483648", i));
  EXPECT_FALSE(kv::scan::int32("z", i));

  long d = 0;
  // decimal() reads 010 as 10, where longs() reads octal 8. A number too large still succeeds and
  // gives LONG_MAX.
  EXPECT_TRUE(kv::scan::decimal("010", d));
  EXPECT_EQ(d, 10);
  EXPECT_TRUE(kv::scan::decimal("99999999999999999999", d));
  EXPECT_EQ(d, LONG_MAX);
  EXPECT_FALSE(kv::scan::decimal(" x", d));
}

}  // namespace
