#include "run/card_reader.hpp"

#include <algorithm>
#include <string>

#include "recio/units.hpp"
#include "run/messages.hpp"
#include "run/text_utils.hpp"

namespace kv {

namespace {

// Reads the next line into the card as the field "(A4096)" does; false at the end of the file,
// with the card blanked.
bool read_card(int unit, std::span<char> card) {
  std::string line;
  const recio::io_status st = recio::read_line(unit, line);
  if (!st.ok()) {
    if (st.code == recio::io_code::bad_record)
      kv_error(ex::dataerr, "%s line %ld: %s\n", recio::unit_path(unit).c_str(), st.record,
               st.message.c_str());
    if (!st.eof())
      kv_error(ex::ioerr, "Cannot read an input card from unit %d (%s): %s\n", unit,
               recio::unit_path(unit).c_str(), st.message.c_str());
    std::fill(card.begin(), card.end(), ' ');
    return false;
  }
  // The text of a line ends at a NUL byte, as in the keyword files; what follows it is lost, so
  // say so.
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) {
    kv_warning("File %s, line %ld: a NUL byte ends the line's text; what follows it is not read.\n",
               recio::unit_path(unit).c_str(), recio::unit_records_read(unit));
    line.resize(nul);
  }
  if (line.size() > static_cast<std::size_t>(card_field_width)) line.resize(card_field_width);
  if (line.size() > card.size()) line.erase(0, line.size() - card.size());
  std::copy(line.begin(), line.end(), card.begin());
  std::fill(card.begin() + static_cast<std::ptrdiff_t>(line.size()), card.end(), ' ');
  return true;
}

bool is_comment(std::span<const char> card) {
  return !card.empty() && (card[0] == '*' || card[0] == '<');
}

}  // namespace

void skipcommlc(const int& unit, std::span<char> card, int& count) {
  do {
    if (!read_card(unit, card)) return;
    ++count;
  } while (length(card) == 0);
  while (is_comment(card)) {
    if (!read_card(unit, card)) return;
    ++count;
  }
}

void skipcomm(const int& unit, std::span<char> card) {
  int count = 0;
  skipcommlc(unit, card, count);
}

}  // namespace kv
