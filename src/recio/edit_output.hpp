// Output editing of single values: I, F, E, D, ES, EN, G, L and A fields, and list-directed items.
//
// Each function appends exactly one field to `out`. Rounding is to nearest on the exact binary
// value (ties to even), as the C library's conversions do. A value that does not fit its width
// gives w asterisks. A negative value, negative zero included, keeps its minus sign even when it
// rounds to zero ("-0.00"). `plus` asks for a "+" on positive values (SP).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recio/record_items.hpp"

namespace kv::recio {

// Iw and Iw.m (m = -1 when absent); w = 0 gives the minimal width.
void put_int(std::string& out, int64_t v, int w, int m = -1, bool plus = false);

// Fw.d with scale factor k (the value is multiplied by 10**k); w = 0 gives the minimal width
// without the optional leading zero.
void put_f(std::string& out, double x, int w, int d, int scale = 0, bool plus = false);

// Ew.d, Ew.dEe (e = -1 when absent) and Dw.d (letter 'D'), mantissa in the "0.ddd" form under
// scale factor 0. An exponent beyond 99 without Ee drops the letter ("0.1000+101").
void put_e(std::string& out, double x, int w, int d, int e = -1, char letter = 'E', int scale = 0,
           bool plus = false);

// ESw.d[Ee]: one non-zero digit before the point. ENw.d[Ee]: exponent a multiple of 3.
void put_es(std::string& out, double x, int w, int d, int e = -1, bool plus = false);
void put_en(std::string& out, double x, int w, int d, int e = -1, bool plus = false);

// Gw.d[Ee] of a real: F form in w - (e+2) columns followed by e+2 blanks when the value,
// rounded to d digits, lies in [0.1, 10**d), else Ew.d[Ee] under the scale factor.
void put_g_real(std::string& out, double x, int w, int d, int e = -1, int scale = 0,
                bool plus = false);

// Lw: w-1 blanks and T or F.
void put_logical(std::string& out, bool v, int w);

// Aw of a text: the leftmost w characters, or the text right-justified in w columns;
// w = -1 writes the whole text.
void put_text(std::string& out, std::string_view s, int w);

// A real as list-directed output lays it out, the separating blank not included: REAL*4 in
// 16 columns with 9 significant digits ("  1.00000000    ", "  9.99900028E-02"), REAL*8 in 25
// columns with 17 digits and a 3-digit exponent; F form for magnitudes in [0.1, 10**d).
void put_list_real(std::string& out, double x, bool single);

}  // namespace kv::recio
