// Reading of fixed-column input cards from numbered units, skipping comment and blank lines.
//
// A card is the caller's blank-padded text field (4096 characters for the main readers). Lines
// that start with "*" or "<" are comments and blank lines are skipped, except that a blank line
// directly after a comment line is handed out as a (blank) card. At the end of the file the card
// is blank; that is not an error.
#pragma once

#include <span>

namespace kv {

constexpr int card_field_width = 4096;  // a line is read as one field of this many characters

// The next meaningful line of the unit into card; adds to count the number of physical lines
// read (blank and comment lines included). A line longer than the card gives its last
// characters; a shorter one is padded with blanks. A read failure other than the end of the
// file ends the run (status 74).
void skipcommlc(const int& unit, std::span<char> card, int& count);
// skipcommlc without the count.
void skipcomm(const int& unit, std::span<char> card);

}  // namespace kv
