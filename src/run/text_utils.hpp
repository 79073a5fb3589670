// Fixed-length text fields of the physics core: measuring, case, editing, file names, durations,
// and a few small numeric helpers (spline, angles, log grids, byte swap).
//
// A text field is a blank-padded character array passed as a span (a char array of any size
// converts to it); positions are 1-based as in the field's layout. Some callers place NUL
// characters in a field; each procedure says how it treats them.
#pragma once

#include <cstdint>
#include <span>

namespace kv {

// The position of the last character that is not a blank (a NUL counts); 0 when all blank.
int length(std::span<const char> text);
// The position of the last character that is neither a blank nor a NUL; 0 when there is none.
int lengthzero(std::span<const char> text);
// Scans from the start to the first blank or NUL not preceded by a backslash and returns the
// position of the last character before it that was not an escaped blank. The backslash stays
// the preceding character after an escaped blank.
int lenspace(std::span<const char> text);

// ASCII letters to upper (lower) case in positions 1 to lengthzero; other characters unchanged.
void toupper(std::span<char> text);
void tolower(std::span<char> text);

// Removes leading blanks and TABs, shifting the rest to the start and padding with blanks; a
// text of blanks and TABs only is left as it is.
void remleadspace(std::span<char> text);
// Turns the trailing blanks into NULs (all NULs for an all-blank text); a NUL at the end stops
// it at once.
void nulltrmstr(std::span<char> text);
// Appends number as four digits with leading zeros ("0007") after the name without its trailing
// blanks, cut to the field. A negative number leaves the name unchanged; above 9999 ends the
// run with "Ioffset too long" (status 70).
void padnumber(std::span<char> name, const int& number);
// Puts the directory (text up to its first NUL) in front of the name (after removing its
// leading blanks) unless the name is absolute or the directory is empty or has no NUL. A joined
// path that is too long ends the run with status 74.
void dirfilename(std::span<const char> directory, std::span<char> name);
// Appends the first four characters of suffix in lower case after the name's lengthzero
// characters, unless the name is longer than four characters and already ends in the suffix
// in all lower or all upper case.
void fixsuffix(std::span<char> name, std::span<const char> suffix);
// Writes a duration as "(I4,A7,I2,A8,I3,A8)": hours, minutes and seconds each followed by its
// unit word (singular for exactly 1), 32 characters; the rest of the field is blanked.
void sectime(const int& seconds, std::span<char> text);

// Single-precision cubic Hermite interpolation at x between (x1, y1) and (x2, y2), with
// tangents per unit of x from the neighbours (x0, y0) and (x3, y3).
float cspline(const float& x, const float& x0, const float& x1, const float& x2, const float& x3,
              const float& y0, const float& y1, const float& y2, const float& y3);
// Radians to degrees and back (double precision).
double deg(const double& radians);
double rad(const double& degrees);
// Single-precision angle in (-pi, pi] of the point (c, s) on the unit circle, by a polynomial.
float fatan2(const float& s, const float& c);
// The 0-based bin of x on a logarithmic grid of n bins from xmin to xmax (truncated).
int log2bin(const double& x, const double& xmin, const double& xmax, const int& n);
// The lower edge of bin i of that grid.
double bin2log(const int& i, const double& xmin, const double& xmax, const int& n);
// Swaps the two bytes of a 16-bit integer in place.
void byteswapi2(std::int16_t& value);

}  // namespace kv
