// Line input of the geometry converter: bounded line reads, whole cards and the integer lists.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kv {

// The line buffer holds 99 characters of a line and the terminator.
constexpr int line_limit = 100;

// Longest line the converter reads (newline not included): a longer one, or one that never ends,
// is refused instead of taking all memory.
constexpr std::size_t max_line_length = 1 << 20;

// Reads one line into buf. With limit below 2 buf becomes empty and the result is 0. Otherwise
// the result is the number of characters stored including the newline, limit - 1 when limit - 1
// characters came without a newline, or -1 at the end of the file (the characters read so far
// stay in buf).
int mygetline(std::FILE* file, char* buf, int limit);

// One physical line of the input. Only its first 99 characters count as the card; the rest of a
// longer line is carried along unchanged so that the copy loses nothing.
struct card_line {
  std::string head;       // first piece, as mygetline reads it (with the newline if it fits)
  std::string tail;       // the rest of a longer line, with its newline
  bool complete = false;  // false for a last line without a newline
  // Characters of the card before its line end ("\n" or "\r\n").
  std::size_t card_length() const;
  bool is_comment() const { return !head.empty() && (head[0] == '*' || head[0] == '<'); }
  bool is_blank() const;
  std::string first_word() const;
};

class card_reader {
 public:
  explicit card_reader(std::FILE* file) : file_(file) {}
  // Reads the next line; false at the end of the file when nothing was left, and false with
  // line_too_long() set for a line longer than max_line_length.
  bool next(card_line& line);
  // Reads the first card the way the main program reads its cards: blank lines and lines that
  // start with "*" or "<" are skipped, but a blank line right after such a comment is a card.
  bool next_significant(card_line& line);
  int line_number() const { return line_number_; }
  bool line_too_long() const { return too_long_; }

  // Result of reading the zone and medium numbers.
  struct integer_list {
    std::vector<int> values;
    std::vector<int> lines;  // line of each value
    bool overflow = false;   // more values than the capacity; reading stopped there
    int stop_line = 0;       // line of the item that ended the list (0: end of the file)
    std::string stop_item;   // that item
  };
  // Reads decimal integers in free format up to the end of the file or the first item that is not
  // one, skipping comment lines; at most capacity values are kept. A line longer than
  // max_line_length ends the list with line_too_long() set.
  integer_list read_integers(std::size_t capacity);

 private:
  std::FILE* file_;
  int line_number_ = 0;
  bool too_long_ = false;
};

}  // namespace kv
