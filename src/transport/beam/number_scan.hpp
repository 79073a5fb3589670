// Number scanning of the beam inputs: "%f" and "%i" reads that count what they found.
#pragma once

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "run/keyword_reader.hpp"

namespace kv::beam_scan {

// Up to n numbers read one after the other as "%f" reads them; returns the count read and sets
// end after the last one. A value that is not finite counts as not read.
template <typename T>
int numbers(const char* s, T* out, int n, const char** end = nullptr) {
  int count = 0;
  while (count < n) {
    char* e = nullptr;
    T v;
    if constexpr (sizeof(T) == sizeof(float))
      v = std::strtof(s, &e);
    else
      v = std::strtod(s, &e);
    if (e == s || !std::isfinite(v)) break;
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

// The line number of a line handed out by the reader; the last line of a file without a final
// newline has no entry in the line map and is numbered after the last newline.
inline long line_of(const input_file& f, int lineno) {
  return lineno > 0 ? lineno : static_cast<long>(f.nl) + 1;
}

}  // namespace kv::beam_scan
