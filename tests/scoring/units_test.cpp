// Unit texts of quantities and axes and their joining.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scoring/keyword/keyword_detectors.hpp"

namespace {

std::string take(char* s) {
  std::string r = s;
  std::free(s);
  return r;
}

TEST(ScoringUnits, TextsAndJoins) {
  const struct {
    int id;
    const char* text;
  } texts[] = {{0, ""},
               {-2, ""},
               {1, "a.u."},
               {3, "%%"},
               {32, "MeV cm^2/g"},
               {42, "Gy(RBE)"},
               {71, "MeV/nucleon"},
               {80, ""},
               {84, "e^2"},
               {85, ""}};
  for (const auto& t : texts) EXPECT_EQ(take(kv::_lookup_unit(t.id)), t.text) << t.id;

  const struct {
    int a, b, c;
    const char* sep;
    const char* joined;
  } joins[] = {
      {70, 70, 71, "/", "MeV/MeV/MeV/nucleon"},  // 19 characters
      {14, -1, 70, "/", "/cm^2/MeV"},            // an empty middle text is skipped
      {-1, 70, -1, "/", "/MeV"},                 // an empty first text leaves the separator
      {10, 10, 10, ";", "cm;cm;cm"},
      {-1, -1, -1, ";", ""},
  };
  for (const auto& j : joins)
    EXPECT_EQ(take(kv::_make_dunit(j.a, j.b, j.c, j.sep)), j.joined) << j.joined;

  EXPECT_EQ(kv::_quantity_unit(0), -1);
  EXPECT_EQ(kv::_quantity_unit(63), -1);
  EXPECT_EQ(kv::_quantity_unit(45), 84);  // ids without a keyword keep their units
  EXPECT_EQ(kv::_quantity_unit(37), 10);
}

}  // namespace
