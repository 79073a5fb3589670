// Line reader of the keyword and data text inputs: comment skipping, key/value split, line numbers.
//
// Comment lines start with "!", "#" or "*" (after optional white space); the same characters
// also end the meaningful part of a line. kv_fopen maps the line starts of a file once so that
// every line handed out carries its physical line number.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kv {

constexpr int kv_line_buffer_size = 4096;  // bytes of a line buffer (4095 characters and a NUL)

// One open input text file. Value-initialise it (input_file f{};) and fill it with kv_fopen.
// Used by one reader at a time: the stream position is the reader's position.
struct input_file {
  std::FILE* fp = nullptr;      // the open stream (mode "rb")
  char* filename = nullptr;     // owned copy of the path, for messages
  std::int64_t* map = nullptr;  // owned: per newline, the offset of the byte just after it
  std::int64_t nl = 0;          // number of newline characters in the file
};

// Opens path and builds the line map; returns 1. A file that cannot be opened ends the run
// (status 69), and so does one that is not a regular file (status 74); a file without newlines
// is used with a warning (its line numbers are all -1).
int kv_fopen(input_file& kvf, const char* path);

// Closes the stream and releases the name and the line map (not the record); returns 1.
int kv_fclose(input_file* kvf);

// Hands out the next meaningful line of a data file: comment and blank lines are skipped, the
// text runs from the first non-blank character to the first comment character and loses its
// trailing white space. line must be a buffer of kv_line_buffer_size bytes; when it is null, one
// is allocated with std::malloc (the caller frees it). Returns the length of the text (> 0) and
// stores its line number, or returns 0 at the end of the file with an empty text; callers stop
// at any result of 0 or less. A null stream ends the run (status 70), a line longer than
// kv_line_buffer_size - 1 characters ends it with status 65 (both readers).
int kv_readline(input_file& kvf, char*& line, int& lineno);

// Hands out the next key line of a keyword file. line receives a new buffer of
// kv_line_buffer_size bytes from std::malloc that the caller frees; key and value point into it.
// The key is the first word; value is null when a comment follows the key, an empty text when
// nothing follows it, else the rest of the line up to the first comment character without
// trailing white space. Lines without a word or whose first word starts a comment are skipped.
// Returns the length of the raw line read (newline included), or -1 at the end of the file,
// where line, key and value are set to null. Keys keep their case.
int kv_readline_key(input_file& kvf, char*& line, char*& key, char*& value, int& lineno);

// The line number of the current stream position: 1 + the index of the first map entry not below
// the position, or -1 when none qualifies (after the last line when it has no newline).
int kv_line_number(const input_file& kvf);

// The line number of a line handed out by the reader; the last line of a file without a final
// newline has no entry in the line map and is numbered after the last newline.
inline long kv_line_of(const input_file& f, int lineno) {
  return lineno > 0 ? lineno : static_cast<long>(f.nl) + 1;
}

}  // namespace kv
