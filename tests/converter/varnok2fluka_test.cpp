// Whole-program tests of varnok2fluka: usage, file errors, the deck and its edge cases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_support.hpp"

#ifdef KV_VARNOK2FLUKA

namespace {

namespace fs = std::filesystem;

// Part of the expected deck and also the text by which assignments() finds its cards: if the
// converter's ruler changes by one character, that helper returns "<no GEOEND>" or runs past the
// cards.
const std::string ruler =
    "*---+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8\n";
// The converter writes this line twice, before the first zone card and after the zones' END card.
const std::string region_comment =
    "*-reg-----or-----or-----or-----or-----or-----or-----or-----or-----or-----\n";
// The trailing blanks belong to the card: geometry_block() searches for the whole line, newline
// included.
const std::string geobegin =
    "GEOBEGIN                                                              COMBINAT  \n";
// The first 20 columns hold the numbers, which the converter blanks; the title text starts in
// column 21.
const std::string title = "    0    0          Test\n";
const std::string bodies = "  SPH    1       0.0       0.0       0.0     100.0\n  END\n";
const std::string zones = "  AAA    5     +1\n  END\n";

// Outcome of one run. The flag tells a deck that was never created from one that is empty, since
// the text is empty in both cases.
struct conversion {
  kvtest::run_result run;
  bool has_deck = false;
  std::string deck;
};

// Each call works in a directory of its own, so an output.inp found there was written by this run
// and not left by an earlier row.
conversion convert(const std::string& geo) {
  kvtest::temp_dir dir("v2f");
  dir.write("geo.dat", geo);
  conversion c;
  c.run = kvtest::run_program(KV_VARNOK2FLUKA, {"geo.dat"}, dir.path(), 30.0);
  c.has_deck = fs::exists(dir / "output.inp");
  if (c.has_deck) c.deck = dir.read("output.inp");
  return c;
}

// The lines after the GEOBEGIN card up to and including GEOEND.
std::string geometry_block(const std::string& deck) {
  // A missing marker gives a readable placeholder, so the caller's comparison fails with a clear
  // text instead of substr throwing.
  std::size_t from = deck.find(geobegin);
  std::size_t to = deck.find("GEOEND\n");
  if (from == std::string::npos || to == std::string::npos) return "<no geometry block>";
  from += geobegin.size();
  // The 7 is the length of "GEOEND\n", which keeps that card in the result.
  return deck.substr(from, to + 7 - from);
}

// The ASSIGNMAT cards between the two rulers that follow GEOEND.
std::string assignments(const std::string& deck) {
  // Requires the ruler directly after GEOEND. The result is empty when the second ruler follows at
  // once, which is the deck of an input without zone and medium numbers.
  std::size_t from = deck.find("GEOEND\n" + ruler);
  if (from == std::string::npos) return "<no GEOEND>";
  from += 7 + ruler.size();
  return deck.substr(from, deck.find(ruler, from) - from);
}

TEST(Varnok2fluka, DeckOfEveryBodyTypeMatchesExpected) {
  kvtest::temp_dir dir("v2f");
  dir.copy_fixture("converter/all_bodies.dat", "geo.dat");
  // The second argument shows that the program uses the first one and accepts others without
  // complaint.
  auto run = kvtest::run_program(KV_VARNOK2FLUKA, {"geo.dat", "ignored"}, dir.path(), 30.0);
  EXPECT_EQ(run.status, 0);
  // The first figure counts the numbers read, the second the zones: 12 numbers are 6 zone numbers
  // and 6 medium numbers.
  EXPECT_EQ(run.out, "got 12 zones  - 6\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("output.inp"),
            kvtest::read_file(kvtest::test_data("converter/all_bodies.inp")));
}

TEST(Varnok2fluka, WithoutArgumentPrintsUsage) {
  kvtest::temp_dir dir("v2f");
  auto run = kvtest::run_program(KV_VARNOK2FLUKA, {}, dir.path(), 30.0);
  // A call without argument is no error: the status is 0 and the text goes to standard output.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "This is varnok2fluka v.1.1\n"
            "Please report problems with it to the korvesta project.\n"
            "\n"
            "Please specify input filename as argument, e.g.:\n"
            "\n"
            "  varnok2fluka pasin.dat\n");
  EXPECT_FALSE(fs::exists(dir / "output.inp"));
}

// The exit status tells the kinds of failure apart in these tests: 255 for a file that cannot be
// opened or is its own output, 65 for contents that cannot be converted, 74 for an input that is
// no regular file.
TEST(Varnok2fluka, FileThatCannotBeOpenedEndsWith255) {
  {
    kvtest::temp_dir dir("v2f");
    auto run = kvtest::run_program(KV_VARNOK2FLUKA, {"missing.dat"}, dir.path(), 30.0);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "ERROR: could not find file missing.dat\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir / "output.inp"));
  }
  {
    // A directory in the place of the deck cannot be opened for writing, not even by root.
    kvtest::temp_dir dir("v2f");
    dir.write("geo.dat", title + bodies + zones);
    fs::create_directory(dir / "output.inp");
    auto run = kvtest::run_program(KV_VARNOK2FLUKA, {"geo.dat"}, dir.path(), 30.0);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "ERROR: could not open output file\n");
    EXPECT_EQ(run.out, "");
  }
  {
    // The deck itself as input would be truncated before it is read: refused, left intact.
    kvtest::temp_dir dir("v2f");
    dir.write("output.inp", title + bodies + zones);
    // The leading "./" makes the two names differ as text, so comparing the names alone would miss
    // that they are the same file.
    auto run = kvtest::run_program(KV_VARNOK2FLUKA, {"./output.inp"}, dir.path(), 30.0);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "ERROR: input file ./output.inp is the output file output.inp\n");
    EXPECT_EQ(dir.read("output.inp"), title + bodies + zones);
  }
}

// Each row compares the whole geometry block. A card in the zone section that starts with a name
// and reaches column 10 gets a 5 in column 9, so "  AAA    1" becomes "  AAA   51"; even "  END
// 0" becomes "  END   50". Continuation cards without a name, comments and cards too short for
// that column stay as they are. A carriage return at the end of a line is dropped.
TEST(Varnok2fluka, GeometryCardsAreCopiedWithTheirEdits) {
  const std::string blank20(20, ' ');
  // The card's 10 characters and 89 blanks make 99. A reader taking lines in pieces of 99
  // characters would see "  END  x" as a card of its own and end the bodies too early.
  const std::string long_body = "  SPH    1" + std::string(89, ' ') + "  END  x\n";
  // Again 99 characters, 17 and 82, before the second name. Taken as a separate card, the BBB part
  // would wrongly get a 5 as well.
  const std::string long_zone = "  AAA    5     +1" + std::string(82, ' ') + "  BBB    1     +1\n";
  // The NUL is added as a counted string because a literal converted to std::string would end at
  // it.
  const std::string nul_body = "  SPH    1" + std::string(1, '\0') + "x\n";
  struct row {
    const char* what;
    std::string geo;
    std::string block;
  } rows[] = {
      {"comments and blank lines before the title are skipped",
       "\n* comment\n< comment\n    1    3          Title text\n" + bodies + zones,
       blank20 + "Title text\n" + bodies + region_comment + "  AAA   55     +1\n  END\n" +
           region_comment + "GEOEND\n"},
      {"a blank line right after a comment is the title", "* comment\n\n" + bodies + zones,
       "\n" + bodies + region_comment + "  AAA   55     +1\n  END\n" + region_comment + "GEOEND\n"},
      {"a short title blanks only its own characters", "  1  2\r\n" + bodies + zones,
       "      \n" + bodies + region_comment + "  AAA   55     +1\n  END\n" + region_comment +
           "GEOEND\n"},
      {"only the first word END ends the bodies",
       title + "  ENDX\n  end\n\n* END\nEND  of the bodies\n" + zones,
       blank20 + "Test\n  ENDX\n  end\n\n* END\nEND  of the bodies\n" + region_comment +
           "  AAA   55     +1\n  END\n" + region_comment + "GEOEND\n"},
      {"zone cards: names get a 5 in column 9, other cards stay",
       title + bodies +
           "  AAA    1     +1\n               +1\n  BB\n  CCC  1\n* zone comment\n"
           "  DDD    1\r\n  END    0\n",
       blank20 + "Test\n" + bodies + region_comment +
           "  AAA   51     +1\n               +1\n  BB\n  CCC  1\n* zone comment\n"
           "  DDD   51\n  END   50\n" +
           region_comment + "GEOEND\n"},
      {"lines longer than the buffer are copied whole",
       title + long_body + bodies + long_zone + zones,
       blank20 + "Test\n" + long_body + bodies + region_comment + "  AAA   55" +
           long_zone.substr(10) + "  AAA   55     +1\n  END\n" + region_comment + "GEOEND\n"},
      {"a NUL byte inside a card neither cuts it nor joins it to the next card",
       title + nul_body + bodies + zones,
       blank20 + "Test\n" + nul_body + bodies + region_comment + "  AAA   55     +1\n  END\n" +
           region_comment + "GEOEND\n"},
      {"a last line without a newline gets one", title + bodies + "  AAA    5     +1\n  END",
       blank20 + "Test\n" + bodies + region_comment + "  AAA   55     +1\n  END\n" +
           region_comment + "GEOEND\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto c = convert(r.geo);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(geometry_block(c.deck), r.block);
    // These inputs have no numbers after the zones, so the two rulers must stand next to each
    // other. A deck without GEOEND would give the placeholder and fail here.
    EXPECT_EQ(assignments(c.deck), "");
    EXPECT_EQ(c.run.out, "got 0 zones  - 0\n");
  }
}

// The first half of the numbers are zones, the second half their media, however they are spread
// over lines. The card holds the medium number plus 2, except that 1000 becomes 1: "1 2 3 4 5 6"
// pairs zone 1 with medium 4 and writes 6.0 and 1.0, while medium 998 gives 1000.0. Leading zeros
// do not mean octal, so 010 is zone 10. Zone numbers may be negative or large; only media have a
// range.
TEST(Varnok2fluka, ZoneAndMediumNumbersBecomeAssignmentCards) {
  struct row {
    const char* numbers;
    const char* console;
    const char* cards;
  } rows[] = {
      {"1 2 3 4 5 6\n", "got 6 zones  - 3\n",
       "ASSIGNMAT        6.0       1.0\nASSIGNMAT        7.0       2.0\n"
       "ASSIGNMAT        8.0       3.0\n"},
      {"    1    2    3\n    4    5    6\n", "got 6 zones  - 3\n",
       "ASSIGNMAT        6.0       1.0\nASSIGNMAT        7.0       2.0\n"
       "ASSIGNMAT        8.0       3.0\n"},
      {"010 08 0020 1000\n", "got 4 zones  - 2\n",
       "ASSIGNMAT       22.0      10.0\nASSIGNMAT        1.0       8.0\n"},
      {"* zones\n    1    2\n\n< media\n    3 1000\n", "got 4 zones  - 2\n",
       "ASSIGNMAT        5.0       1.0\nASSIGNMAT        1.0       2.0\n"},
      {"+1 -2 3 4\n", "got 4 zones  - 2\n",
       "ASSIGNMAT        5.0       1.0\nASSIGNMAT        6.0      -2.0\n"},
      {"123456 1 998 1000\n", "got 4 zones  - 2\n",
       "ASSIGNMAT     1000.0   123456.0\nASSIGNMAT        1.0       1.0\n"},
      {"", "got 0 zones  - 0\n", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.numbers);
    auto c = convert(title + bodies + zones + r.numbers);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.out, r.console);
    EXPECT_EQ(assignments(c.deck), r.cards);
    EXPECT_EQ(c.run.err, "");
    // The closing cards must follow the assignments in each row, also when there are none.
    EXPECT_TRUE(c.deck.ends_with(ruler + "RANDOMIZE        1.0\n" + ruler +
                                 "START         20000.\nSTOP\n"));
  }
}

// The deck is written while the input is read, so an error leaves the part finished by then. The
// end of each deck shows how far the converter came: lines that are too long are not copied, and
// problems in the number list leave GEOEND as the last card.
TEST(Varnok2fluka, BadInputEndsWithErrorAndKeepsTheDeckSoFar) {
  // Expected even for an empty input, so these lines are written before the title card is looked
  // for.
  const std::string head = "TITLE\nVARNOK2FLUKA ver.1.1 generated .inp file.\n";
  std::string many;
  for (int i = 0; i <= 10000; ++i) many += "1\n";
  // With "1 2" and "1000 0" the medium of zone 1 is valid, yet no card is written for it: the
  // whole list is checked before the first assignment. 2147483647 fits a 32-bit integer and must
  // fail the range check, as adding 2 first would overflow; 4294967296 does not fit and must be
  // refused as a number instead of wrapping to 0.
  struct row {
    std::string geo;
    std::string error;
    std::string deck_end;
  } rows[] = {
      {"", "ERROR: geo.dat ends after line 0, before the title card\n", geobegin},
      {"\n* only comments\n", "ERROR: geo.dat ends after line 2, before the title card\n",
       geobegin},
      {title + "  SPH    1\n",
       "ERROR: geo.dat ends after line 2, before the END card of the bodies\n", "  SPH    1\n"},
      {title + bodies + "  AAA    5     +1\n",
       "ERROR: geo.dat ends after line 4, before the END card of the zones\n",
       "  AAA   55     +1\n"},
      {title + bodies + zones + many,
       "ERROR: geo.dat line 10006: zone or medium number \"1\" is one more than the 10000 numbers "
       "of 5000 zones\n",
       "GEOEND\n"},
      {title + bodies + zones + "    1    2    3\n    4    5    6    7\n",
       "ERROR: geo.dat line 7: the 7 numbers after the zone cards cannot be as many zone "
       "numbers as medium numbers\n",
       "GEOEND\n"},
      {title + bodies + zones + "1 2\n1000 0\n",
       "ERROR: geo.dat line 7: medium number 0 of zone 2 is not within 1 to 1000\n", "GEOEND\n"},
      {title + bodies + zones + "5 2147483647\n",
       "ERROR: geo.dat line 6: medium number 2147483647 of zone 5 is not within 1 to 1000\n",
       "GEOEND\n"},
      // A list cut short by a word would pair the zones with the wrong media.
      {title + bodies + zones + "1 2\n0x10 5\n",
       "ERROR: geo.dat line 7: \"0x10\" is not a decimal integer; the zone and medium numbers "
       "must be integers up to the end of the file\n",
       "GEOEND\n"},
      {title + bodies + zones + "1 2 1.5 4\n",
       "ERROR: geo.dat line 6: \"1.5\" is not a decimal integer; the zone and medium numbers "
       "must be integers up to the end of the file\n",
       "GEOEND\n"},
      {title + bodies + zones + "1 2 inf 4\n",
       "ERROR: geo.dat line 6: \"inf\" is not a decimal integer; the zone and medium numbers "
       "must be integers up to the end of the file\n",
       "GEOEND\n"},
      {title + bodies + zones + "1 2 4294967296\n",
       "ERROR: geo.dat line 6: \"4294967296\" is not a decimal integer; the zone and medium "
       "numbers must be integers up to the end of the file\n",
       "GEOEND\n"},

      {title + bodies + zones + "1 3\n" + std::string((1 << 20) + 1, '7') + "\n",
       "ERROR: geo.dat line 7: the line is longer than 1048576 characters\n", "GEOEND\n"},
      {title + "  SPH    1" + std::string(1 << 20, ' ') + "\n" + bodies + zones,
       "ERROR: geo.dat line 2: the line is longer than 1048576 characters\n", "Test\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.error);
    auto c = convert(r.geo);
    EXPECT_EQ(c.run.status, 65);
    EXPECT_EQ(c.run.err, r.error);
    // The "got ... zones" line belongs to successful runs only.
    EXPECT_EQ(c.run.out, "");
    EXPECT_TRUE(c.deck.starts_with(head));
    EXPECT_TRUE(c.deck.ends_with(r.deck_end)) << c.deck.substr(0, 2000);
  }
}

// Inputs the converter cannot take are named with the reason, and no deck is started.
TEST(Varnok2fluka, UnusableInputIsNamedWithItsReason) {
  struct row {
    const char* what;
    int status;
    std::string err;
  } rows[] = {
      {"symlink loop", 255,
       "ERROR: could not open file geo.dat: Too many levels of symbolic links\n"},
      {"byte-order mark", 65,
       "ERROR: geo.dat line 1 starts with a UTF-8 byte-order mark (bytes EF BB BF): save the "
       "file without it\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    kvtest::temp_dir dir("v2f");
    // The status also selects how the input is made: 255 builds the symlink loop, any other value
    // writes the file with the mark. A new row with another kind of input needs its own branch.
    if (r.status == 255) {
      // The two links point at each other, so opening fails whatever the user's permissions are,
      // also for root.
      fs::create_symlink("loop.dat", dir / "geo.dat");
      fs::create_symlink("geo.dat", dir / "loop.dat");
    } else {
      // Apart from the three leading bytes this is a complete input with zone 1 in medium 1, so
      // the mark alone can cause the refusal.
      dir.write("geo.dat", "\xEF\xBB\xBF" + title + bodies + zones + "1 1\n");
    }
    auto run = kvtest::run_program(KV_VARNOK2FLUKA, {"geo.dat"}, dir.path(), 30.0);
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
    // Unlike the other errors with status 65, this one is found before the output file is created.
    EXPECT_FALSE(fs::exists(dir / "output.inp"));
  }
}

// A pipe without a writer among them: refused without waiting in open() for one.
TEST(Varnok2fluka, InputThatIsNoRegularFileIsRefused) {
  kvtest::temp_dir dir("v2f-dev");
  // Must succeed before going on: without the pipe, the last name would test a missing file, which
  // ends with another status.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // An endless device, a directory and a pipe: reading the first to its end would never finish,
  // and opening the last for reading could block.
  for (const char* name : {"/dev/zero", ".", "pipe"}) {
    SCOPED_TRACE(name);
    auto run = kvtest::run_program(KV_VARNOK2FLUKA, {name}, dir.path(), 30.0);
    EXPECT_EQ(run.status, 74);
    EXPECT_EQ(run.err, std::string("ERROR: ") + name + " is not a regular file\n");
    EXPECT_FALSE(fs::exists(dir / "output.inp"));
  }
}

}  // namespace

#endif
