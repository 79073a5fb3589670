// Number scanning of the text inputs: "%f", "%i" and "%ld" reads that count what they found.
#pragma once

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kv::scan {

// Whether a value that is not finite ("inf", "nan") counts as read. The beam inputs refuse such
// values; the keyword detectors take them as strtod gives them.
enum class nonfinite { stop, accept };

// Up to n numbers read one after the other as "%f" reads them; returns the count read and sets
// end after the last one.
template <typename T>
int numbers(const char* s, T* out, int n, const char** end = nullptr,
            nonfinite rule = nonfinite::stop) {
  int count = 0;
  while (count < n) {
    char* e = nullptr;
    T v;
    if constexpr (sizeof(T) == sizeof(float))
      v = std::strtof(s, &e);
    else
      v = std::strtod(s, &e);
    if (e == s || (rule == nonfinite::stop && !std::isfinite(v))) break;
    out[count++] = v;
    s = e;
  }
  if (end) *end = s;
  return count;
}

// Up to n integers read as "%i" reads them (the base from the prefix: 0x hexadecimal, 0 octal);
// an integer beyond the range of long ends the scan.
inline int longs(const char* s, long* out, int n, const char** end = nullptr) {
  int count = 0;
  while (count < n) {
    char* e = nullptr;
    errno = 0;
    const long v = std::strtol(s, &e, 0);
    if (e == s || errno == ERANGE) break;
    out[count++] = v;
    s = e;
  }
  if (end) *end = s;
  return count;
}

// One 32-bit integer; false when there is none or it does not fit.
inline bool int32(const char* s, int& out, const char** end = nullptr) {
  long v = 0;
  if (longs(s, &v, 1, end) != 1 || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// A decimal integer as "%ld" reads it: leading zeros are not octal, and a value beyond the range
// of long gives the nearest end of that range. False when the text holds none; end (when given)
// is set after the digits.
inline bool decimal(const char* s, long& out, const char** end = nullptr) {
  char* e = nullptr;
  out = std::strtol(s, &e, 10);
  if (end) *end = e;
  return e != s;
}

}  // namespace kv::scan
