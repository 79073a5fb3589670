#include "line_input.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kv {

int mygetline(std::FILE* file, char* buf, int limit) {
  if (limit < 2) {
    if (limit == 1) buf[0] = '\0';
    return 0;
  }
  int n = 0;
  while (n < limit - 1) {
    int c = std::fgetc(file);
    if (c == EOF) {
      buf[n] = '\0';
      return -1;
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return n;
}

std::size_t card_line::card_length() const {
  if (!tail.empty()) return head.size();
  std::size_t n = head.size();
  if (n > 0 && head[n - 1] == '\n') --n;
  if (n > 0 && head[n - 1] == '\r') --n;
  return n;
}

bool card_line::is_blank() const {
  std::string text = head + tail;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.find_first_not_of(' ') == std::string::npos;
}

std::string card_line::first_word() const {
  std::size_t i = 0;
  while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  std::size_t j = i;
  while (j < head.size() && !std::isspace(static_cast<unsigned char>(head[j]))) ++j;
  return head.substr(i, j - i);
}

bool card_reader::next(card_line& line) {
  // The counts of mygetline, not the terminator, give the lengths: a NUL byte inside a line must
  // neither cut it short nor join it to the next line.
  char buf[line_limit];
  int got = mygetline(file_, buf, line_limit);
  line.head.assign(buf, got == -1 ? std::strlen(buf) : static_cast<std::size_t>(got));
  line.tail.clear();
  line.complete = false;
  if (got == -1 && line.head.empty()) return false;
  ++line_number_;
  if (got == -1) return true;
  if (line.head.back() == '\n') {
    line.complete = true;
    return true;
  }
  // A line longer than the buffer: collect the rest piece by piece.
  for (;;) {
    got = mygetline(file_, buf, line_limit);
    line.tail.append(buf, got == -1 ? std::strlen(buf) : static_cast<std::size_t>(got));
    if (line.head.size() + line.tail.size() > max_line_length + 1) {
      too_long_ = true;
      return false;
    }
    if (got == -1) return true;
    if (line.tail.back() == '\n') {
      line.complete = true;
      return true;
    }
  }
}

bool card_reader::next_significant(card_line& line) {
  bool after_comment = false;
  while (next(line)) {
    if (line.is_comment()) {
      after_comment = true;
    } else if (!line.is_blank() || after_comment) {
      return true;
    }
  }
  return false;
}

namespace {

// A whole item of optional sign and decimal digits that fits a 32-bit integer.
bool parse_decimal(const std::string& item, int& value) {
  std::size_t i = (item[0] == '+' || item[0] == '-') ? 1 : 0;
  if (i == item.size()) return false;
  for (std::size_t k = i; k < item.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(item[k]))) return false;
  errno = 0;
  long long v = std::strtoll(item.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Reads one line without its newline; false at the end of the file, and false with too_long set
// for a line of more than max_line_length characters.
bool read_whole_line(std::FILE* file, std::string& text, bool& too_long) {
  text.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') return true;
    if (text.size() == max_line_length) {
      too_long = true;
      return false;
    }
    text.push_back(static_cast<char>(c));
  }
  return !text.empty();
}

}  // namespace

card_reader::integer_list card_reader::read_integers(std::size_t capacity) {
  integer_list list;
  std::string text;
  while (read_whole_line(file_, text, too_long_)) {
    ++line_number_;
    if (!text.empty() && (text[0] == '*' || text[0] == '<')) continue;
    std::size_t pos = 0;
    for (;;) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos == text.size()) break;
      std::size_t end = pos;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      std::string item = text.substr(pos, end - pos);
      pos = end;
      int value = 0;
      if (!parse_decimal(item, value) || list.values.size() == capacity) {
        list.overflow = list.values.size() == capacity && parse_decimal(item, value);
        list.stop_line = line_number_;
        list.stop_item = item;
        return list;
      }
      list.values.push_back(value);
      list.lines.push_back(line_number_);
    }
  }
  if (too_long_) ++line_number_;  // the refused line counts
  return list;
}

}  // namespace kv
