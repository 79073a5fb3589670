// Line handling shared by the section parsers of the keyword detectors file.
#pragma once

#include <cstdint>

#include "run/keyword_reader.hpp"

namespace kv {

// One key line handed out by kv_readline_key; owns the line buffer.
struct key_line {
  char* line = nullptr;
  char* key = nullptr;
  char* value = nullptr;  // null when a comment directly follows the key
  int lineno = 0;
  key_line() = default;
  key_line(const key_line&) = delete;
  key_line& operator=(const key_line&) = delete;
  ~key_line();
  // Reads the next key line; false at the end of the file.
  bool next(input_file& kvf);
};

// File position of a section parser, saved after each line it consumes so that the line of the
// next section keyword can be given back to the section loop. what names the parser in the
// status-70 text when the position cannot be had or restored.
class section_position {
 public:
  section_position(input_file& kvf, const char* what);
  void save();
  void restore();

 private:
  input_file& kvf_;
  const char* what_;
  int64_t pos_ = 0;
};

// Case-insensitive equality.
bool key_is(const char* key, const char* word);

// The value text, or the parse error of the line when it is absent.
const char* need_value(const key_line& l);

// Reads exactly n numbers (blank separated, extra text after them ignored) into out; false when
// fewer than n read.
bool read_numbers(const char* text, int n, double* out);

// A decimal integer (leading zeros are not octal); false when the text holds none.
bool read_decimal(const char* text, long& out);

// Owned copy of a text; an allocation failure ends the run with the message naming what.
char* copy_text(const char* text, const char* what);

}  // namespace kv
