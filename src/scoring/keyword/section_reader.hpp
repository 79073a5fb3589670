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

// True for a key that starts a section: Geometry, Output, Quantity, Settings, Filter (any case).
bool _is_section_key(const char* key);

// Hands each key line of the section that starts at the current file position to handle, up to
// the next section key or the end of the file. The line of that section key is given back (the
// file goes back to its start) so that the section loop reads it; own_key names a section key
// that the handler takes itself (Quantity in an Output section). what names the parser in the
// status-70 text. Returns true when a section key ended the section, false at the end of file.
template <class Handler>
bool read_section(input_file& kvf, const char* what, Handler&& handle,
                  const char* own_key = nullptr) {
  section_position pos(kvf, what);
  key_line l;
  while (l.next(kvf)) {
    if (!key_is(l.key, own_key) && _is_section_key(l.key)) {
      pos.restore();
      return true;
    }
    handle(l);
    pos.save();
  }
  return false;
}

// The value text, or the parse error of the line when it is absent.
const char* need_value(const key_line& l);

// Reads exactly n numbers (blank separated) into out and sets end (when given) after the last
// one; false when fewer than n read.
bool read_numbers(const char* text, int n, double* out, const char** end = nullptr);

// True when text holds nothing but blanks.
bool only_blanks(const char* text);

// Ends the run (78) with the file, the line and the value when rest holds more than blanks.
void refuse_trailing_text(const input_file& kvf, const key_line& l, const char* rest);

// Reads exactly n numbers as read_numbers does; fewer than n is the parse error of the line, and
// a number that is not finite or text after the numbers ends the run with the file, the line and
// the value text.
void read_finite(const input_file& kvf, const key_line& l, int n, double* out);

// Ends the run (78) for a value the key does not take: "in FILE line N: what 'value'".
[[noreturn]] void refuse_value(const input_file& kvf, const key_line& l, const char* what);

// Warns of a key that the section does not know; the line is otherwise ignored.
void warn_unknown_key(const input_file& kvf, const key_line& l, const char* section);

// Owned copy of a text; an allocation failure ends the run with the message naming what.
char* copy_text(const char* text, const char* what);

}  // namespace kv
