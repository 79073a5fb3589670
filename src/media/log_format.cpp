// Fortran edit descriptors for the set-up tables that the media code writes to the log.
#include "media/log_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv::media_fmt {

namespace {

std::string fit(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return std::string(w - s.size(), ' ') + s;
}

}  // namespace

std::string e(double x, int w, int d) {
  char digits[64];
  int expo = 0;
  if (x != 0.0) {
    // d significant digits of |x| = 0.ddd x 10^expo.
    std::snprintf(digits, sizeof digits, "%.*e", d - 1, std::fabs(x));
    // C writes one digit before the point and Fortran none, hence the extra 1: 1234 with d=4
    // prints as 1.234e+03 and becomes .1234E+04. Reading the exponent after rounding keeps 9.9996
    // right, as 0.1000E+02.
    expo = std::atoi(std::strchr(digits, 'e') + 1) + 1;
  }
  std::string mant;
  if (x == 0.0) {
    mant = std::string(d, '0');
  } else {
    for (const char* p = digits; *p && *p != 'e'; ++p)
      if (*p != '.') mant += *p;
  }
  char ex[16];
  // A three-digit exponent drops the letter E to keep the width, as in .1000-119.
  if (std::abs(expo) <= 99)
    std::snprintf(ex, sizeof ex, "E%c%02d", expo < 0 ? '-' : '+', std::abs(expo));
  else
    std::snprintf(ex, sizeof ex, "%c%03d", expo < 0 ? '-' : '+', std::abs(expo));
  std::string body = "." + mant + ex;
  const bool neg = x < 0.0;
  std::string s = (neg ? "-" : "") + body;
  // The leading zero is optional and appears only if a column is free: .1234E+04 gains it at w=10
  // but not at w=9.
  if (static_cast<int>(s.size()) < w) s = (neg ? "-0" : "0") + body;
  return fit(s, w);
}

std::string f(double x, int w, int d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%#.*f", d, x);
  std::string s = buf;
  // The zero is given up only when the field is too narrow, so 0.25 in F3.2 becomes .25.
  if (static_cast<int>(s.size()) > w && s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (static_cast<int>(s.size()) > w && s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return fit(s, w);
}

std::string i(long v, int w) { return fit(std::to_string(v), w); }

std::string list(float x) {
  const double v = static_cast<double>(x);
  const double a = std::fabs(v);
  const std::string lead = x < 0.0f ? "  " : "   ";
  char buf[64];
  if (x == 0.0f || (a >= 0.1 && a < 1e8)) {
    // Nine significant digits in total: 123.5 has 3 before the point and gets 6 after it,
    // 123.500000.
    const int before = a < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    std::snprintf(buf, sizeof buf, "%.*f", 9 - before, v);
    return lead + buf + "    ";
  }
  std::snprintf(buf, sizeof buf, "%.8E", v);
  return lead + buf;
}

}  // namespace kv::media_fmt
