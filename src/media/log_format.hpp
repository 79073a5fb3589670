// Fortran edit descriptors for the set-up tables that the media code writes to the log.
#pragma once

#include <string>

namespace kv::media_fmt {

// Ew.d: 0.ddddE+xx, right-aligned in w columns; asterisks when it does not fit.
std::string e(double x, int w, int d);
// Fw.d (F w.0 keeps the decimal point); asterisks when it does not fit.
std::string f(double x, int w, int d);
// Iw.
std::string i(long v, int w);
// A single-precision value as list-directed output writes it (one blank in front).
std::string list(float x);

}  // namespace kv::media_fmt
