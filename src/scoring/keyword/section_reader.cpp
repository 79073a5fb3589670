/*
 * Reads the detectors file line by line and checks the values found there. A key_line owns the
 * text of one line at a time, and a section_position marks an offset so that lines can be read a
 * second time. The number readers build on one another, from the bare scan to read_finite, which
 * also refuses non-finite numbers and leftover text.
 */
#include "scoring/keyword/section_reader.hpp"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "scoring/keyword/keyword_detectors.hpp"

namespace kv {

key_line::~key_line() { std::free(line); }

bool key_line::next(input_file& kvf) {
  // Only line is freed; key and value are reset with it, so a text needed after the next read has
  // to be copied first.
  std::free(line);
  line = key = value = nullptr;
  return kv_readline_key(kvf, line, key, value, lineno) != -1;
}

section_position::section_position(input_file& kvf, const char* what) : kvf_(kvf), what_(what) {
  save();
}

void section_position::save() {
  pos_ = ftello(kvf_.fp);
  if (pos_ < 0) kv_error(ex::software, "%s(): Failed to get file position.\n", what_);
}

// Moves the file offset only: a key_line's lineno is not set back, and the saved offset stays
// usable for another restore.
void section_position::restore() {
  if (fseeko(kvf_.fp, pos_, SEEK_SET) != 0)
    kv_error(ex::software, "%s(): Failed to get file position.\n", what_);
}

bool key_is(const char* key, const char* word) { return key && word && strcasecmp(key, word) == 0; }

bool _is_section_key(const char* key) {
  static const char* const keys[] = {"geometry", "output", "quantity", "settings", "filter"};
  for (const char* k : keys)
    if (key_is(key, k)) return true;
  return false;
}

const char* need_value(const key_line& l) {
  if (!l.value) _parse_error(l.lineno);
  return l.value;
}

// Infinities and NaNs count as numbers here, so read_finite can name them in its own message.
bool read_numbers(const char* text, int n, double* out, const char** end) {
  return scan::numbers(text, out, n, end, scan::nonfinite::accept) == n;
}

bool only_blanks(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  return *text == '\0';
}

void refuse_trailing_text(const input_file& kvf, const key_line& l, const char* rest) {
  if (!only_blanks(rest)) refuse_value(kvf, l, "text follows the numbers:");
}

// With n = 2, "4 inf" scans but fails the finite test, and "4 5 6" is refused for the " 6" left at
// end.
void read_finite(const input_file& kvf, const key_line& l, int n, double* out) {
  const char* end = nullptr;
  if (!read_numbers(need_value(l), n, out, &end)) _parse_error(l.lineno);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(out[i])) refuse_value(kvf, l, "a number is not finite:");
  // "3OO" or "1,5" would otherwise read as 3 or 1 without a word.
  refuse_trailing_text(kvf, l, end);
}

void refuse_value(const input_file& kvf, const key_line& l, const char* what) {
  kv_error(ex::config, "in %s line %li: %s '%s'\n", kvf.filename, kv_line_of(kvf, l.lineno), what,
           l.value ? l.value : "");
}

void warn_unknown_key(const input_file& kvf, const key_line& l, const char* section) {
  kv_warning("in %s line %li: unknown %s key '%s' is ignored.\n", kvf.filename,
             kv_line_of(kvf, l.lineno), section, l.key);
}

// The copy comes from strdup, so it is released with free.
char* copy_text(const char* text, const char* what) {
  char* s = strdup(text);
  if (!s) kv_error_malloc(what);
  return s;
}

}  // namespace kv
