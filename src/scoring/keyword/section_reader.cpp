#include "scoring/keyword/section_reader.hpp"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "scoring/keyword/keyword_detectors.hpp"

namespace kv {

key_line::~key_line() { std::free(line); }

bool key_line::next(input_file& kvf) {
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

bool read_numbers(const char* text, int n, double* out) {
  return scan::numbers(text, out, n, nullptr, scan::nonfinite::accept) == n;
}

char* copy_text(const char* text, const char* what) {
  char* s = strdup(text);
  if (!s) kv_error_malloc(what);
  return s;
}

}  // namespace kv
