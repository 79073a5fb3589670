/*
 * Checks how cards are read from an input unit: which lines are skipped as comments or blanks, how
 * the line count advances and how a line is fitted to the card. A helper writes the content to a
 * temporary file, opens it on one fixed unit and calls the reader a given number of times, passing
 * the same counter along. Each test then compares the cards and counts with a table. The unit is
 * closed before the helper returns, so that the next case can open it again.
 */
#include "run/card_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/units.hpp"
#include "support/test_support.hpp"

namespace {

constexpr int unit = 74;

struct Card {
  std::string text;  // without its trailing blanks
  int count;         // running count after the call
};

// Reads `calls` cards of `width` characters from a file holding content.
std::vector<Card> cards(const std::string& content, int calls, std::size_t width = 4096) {
  kvtest::temp_dir dir("card");
  dir.write("in.dat", content);
  EXPECT_TRUE(
      kv::recio::open_unit(unit, (dir / "in.dat").string(), {.status = kv::recio::file_status::old})
          .ok());
  std::vector<Card> out;
  int count = 0;
  // Filled with x so that characters the reader fails to overwrite show up in the comparison.
  std::vector<char> card(width, 'x');
  for (int k = 0; k < calls; ++k) {
    kv::skipcommlc(unit, card, count);
    std::string t(card.begin(), card.end());
    // For a blank card find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    t.erase(t.find_last_not_of(' ') + 1);
    out.push_back({t, count});
  }
  kv::recio::close_unit(unit);
  return out;
}

bool operator==(const Card& a, const Card& b) { return a.text == b.text && a.count == b.count; }
std::ostream& operator<<(std::ostream& os, const Card& c) {
  return os << "{\"" << c.text << "\", " << c.count << "}";
}

TEST(CardReader, CommentAndBlankRules) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Card> want;
  };
  // The count includes skipped lines. In "1", two blank lines, "2" the second card is therefore
  // number 4. After a comment a blank line is returned as a card, and at the end of the file the
  // card is blank and the count stays.
  const Case cases[] = {
      {"only comments and blanks", "\n  \n* one\n<two\n", {{"", 4}, {"", 4}}},
      {"blank after a comment is a card", "* c\n\n12\n", {{"", 2}, {"12", 3}, {"", 3}}},
      {"blank after data is skipped", "1\n\n   \n2\n", {{"1", 1}, {"2", 4}}},
      {"comments in a row", "*a\n<b\n*c\nRPP 1 2\n", {{"RPP 1 2", 4}}},
      {"leading blank is no comment", " * x\n", {{" * x", 1}}},
      {"crlf and no final newline", "* c\r\nSPH  1\r\nEND", {{"SPH  1", 2}, {"END", 3}}},
      {"empty file", "", {{"", 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cards(c.content, static_cast<int>(c.want.size()), 4096), c.want) << c.name;
}

TEST(CardReader, LongLinesAndShortCards) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  // A card of 30 characters keeps the last 30 of a 40-character line, so the text starts at offset
  // 10.
  EXPECT_EQ(cards(forty + "\nct.hed\n", 2, 30),
            (std::vector<Card>{{forty.substr(10), 1}, {"ct.hed", 2}}));
  // A line past the field width is read as its first 4096 characters.
  const std::string huge = std::string(4096, 'a') + "tail";
  EXPECT_EQ(cards(huge + "\n", 1, 4096), (std::vector<Card>{{std::string(4096, 'a'), 1}}));
}

TEST(CardReader, SkipcommReadsTheSameCards) {
  kvtest::temp_dir dir("card");
  dir.write("in.dat", "* head\nA\n\nB\n");
  ASSERT_TRUE(
      kv::recio::open_unit(unit, (dir / "in.dat").string(), {.status = kv::recio::file_status::old})
          .ok());
  char card[8];
  kv::skipcomm(unit, card);
  // The array has no terminator, so its length is given; the card is padded with blanks to its
  // full size.
  EXPECT_EQ(std::string(card, 8), "A       ");
  kv::skipcomm(unit, card);
  EXPECT_EQ(std::string(card, 8), "B       ");
  kv::recio::close_unit(unit);
}

}  // namespace
