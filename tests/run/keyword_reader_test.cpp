/*
 * Runs the two line readers on files written for each case and compares all the lines they return.
 * data_lines() and key_lines() open a file, call one reader until it reports the end, and collect
 * text, line number and length. The two readers differ in who owns the line: the plain one is
 * given the same buffer again and again, while the key reader hands out a line that is freed after
 * each call. Death tests cover input that ends the program, and the last test covers rewinding and
 * closing.
 */
#include "run/keyword_reader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

// One line as the plain reader returns it; lineno is -1 for a last line without a newline.
struct Line {
  std::string text;
  int lineno;
};

// Returns every data line of content, in order, as kv_readline() gives them.
std::vector<Line> data_lines(const std::string& content) {
  kvtest::temp_dir dir("kvr");
  dir.write("in.dat", content);
  kv::input_file f{};
  kv::kv_fopen(f, (dir / "in.dat").c_str());
  std::vector<Line> out;
  // A null pointer makes the reader supply the buffer. The same pointer goes into the later calls,
  // so one free after the loop is enough.
  char* line = nullptr;
  int lineno = 0;
  int n;
  while ((n = kv::kv_readline(f, line, lineno)) > 0) {
    // The length returned is that of the text left after comments, outer blanks and the line end
    // are removed.
    EXPECT_EQ(n, static_cast<int>(std::string(line).size()));
    out.push_back({line, lineno});
    if (out.size() > 50) break;  // a reader that loops would otherwise hang the test
  }
  std::free(line);
  kv::kv_fclose(&f);
  return out;
}

// One line as the key reader returns it. value is empty text when nothing follows the key, and
// absent when a comment follows it. raw_length counts the line as it stands in the file, with its
// comment and line end.
struct KeyLine {
  std::string key;
  std::optional<std::string> value;
  int lineno;
  int raw_length;
};

std::vector<KeyLine> key_lines(const std::string& content) {
  kvtest::temp_dir dir("kvr");
  dir.write("in.dat", content);
  kv::input_file f{};
  kv::kv_fopen(f, (dir / "in.dat").c_str());
  std::vector<KeyLine> out;
  for (;;) {
    // The pointers start without a value on each round, so the reader has to set all three, at the
    // end of the file too.
    char *line, *key, *value;
    int lineno = 0;
    const int n = kv::kv_readline_key(f, line, key, value, lineno);
    if (n < 0) {
      EXPECT_EQ(line, nullptr);
      EXPECT_EQ(key, nullptr);
      EXPECT_EQ(value, nullptr);
      break;
    }
    // Key and value are copied before the line is freed, and the line is the one pointer freed
    // here. A null value is turned into nullopt, since a std::string must not be built from null.
    out.push_back({key, value ? std::optional<std::string>(value) : std::nullopt, lineno, n});
    std::free(line);
    if (out.size() > 50) break;
  }
  kv::kv_fclose(&f);
  return out;
}

// The comparison and print operators let EXPECT_EQ compare whole vectors and show the lines that
// differ.
bool operator==(const Line& a, const Line& b) { return a.text == b.text && a.lineno == b.lineno; }
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{\"" << l.text << "\", " << l.lineno << "}";
}
bool operator==(const KeyLine& a, const KeyLine& b) {
  return a.key == b.key && a.value == b.value && a.lineno == b.lineno &&
         a.raw_length == b.raw_length;
}
std::ostream& operator<<(std::ostream& os, const KeyLine& l) {
  return os << "{" << l.key << ", " << (l.value ? "\"" + *l.value + "\"" : "null") << ", "
            << l.lineno << ", " << l.raw_length << "}";
}

TEST(KeywordReader, DataLinesSkipCommentsAndBlanks) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Line> want;
  };
  const Case cases[] = {
      {"comments and blanks",
       "! head\n\n   \t\n  12 34  # note\n# x\n*y\n2*3\n  !z\n",
       {{"12 34", 4}, {"2", 7}}},
      {"comment as last line", "a\n* end", {{"a", 1}}},
      {"last line without newline", "x 1\ny 2", {{"x 1", 1}, {"y 2", -1}}},
      {"no newline at all", "only", {{"only", -1}}},
      {"ends in blank lines", "v\n\n\n", {{"v", 1}}},
      {"crlf line ends", "a b\r\n\r\nc\r\n", {{"a b", 1}, {"c", 3}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(data_lines(c.content), c.want) << c.name;
}

TEST(KeywordReader, LineFillingTheBufferIsKept) {
  // 4095 characters are the longest line accepted. The line after it must come out whole, with
  // number 3, and the long line must also work as the last one without a newline.
  const std::string full(4095, 'q');
  auto got = data_lines("first\n" + full + "\nlast\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], (Line{full, 2}));
  EXPECT_EQ(got[2], (Line{"last", 3}));
  EXPECT_EQ(data_lines("a\n" + full), (std::vector<Line>{{"a", 1}, {full, -1}}));
}

TEST(KeywordReaderDeathTest, BadInputsEndTheRunNamingFileAndLine) {
  kvtest::temp_dir dir("kvr");
  const std::string long_path = dir.path().string() + "/long.dat";
  kvtest::write_file(long_path, "first\nsecond\n" + std::string(4096, 'q') + "\nlast\n");
  const std::string nul_path = dir.path().string() + "/nul.dat";
  // Seen as a C string, the second line ends after the 10 characters of "DELTAE 0.1". The limit
  // must hold for the bytes in the file, so the line is refused.
  kvtest::write_file(nul_path, "KEY 1\nDELTAE 0.1" + std::string(5000, '\0') + " junk\n");
  struct Case {
    const char* name;
    std::string path;
    bool keyed;
    int status;
    std::string message;
  };
  // Too long a line gives 65. A path that is not a regular file gives 74; reading /dev/zero would
  // never come to an end.
  const Case cases[] = {
      {"over-long data line", long_path, false, 65,
       "File " + long_path + ", line 3: the line is longer than 4095 characters"},
      {"over-long key line", long_path, true, 65,
       "File " + long_path + ", line 3: the line is longer than 4095 characters"},
      {"long line hidden by NUL bytes", nul_path, true, 65,
       "File " + nul_path + ", line 2: the line is longer than 4095 characters"},
      {"endless device", "/dev/zero", false, 74, "/dev/zero is not a regular file"},
      {"directory", dir.path().string(), true, 74, dir.path().string() + " is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is opened inside the statement because the device and the directory are meant to
    // end the run there. If nothing is refused, the child exits with 0 and the status check fails.
    EXPECT_EXIT(
        {
          kv::input_file f{};
          kv::kv_fopen(f, c.path.c_str());
          char* line = nullptr;
          char* key = nullptr;
          char* value = nullptr;
          int n = 0;
          if (c.keyed)
            while (kv::kv_readline_key(f, line, key, value, n) > 0) std::free(line);
          else
            while (kv::kv_readline(f, line, n) > 0) {
            }
          std::exit(0);
        },
        testing::ExitedWithCode(c.status), c.message);
  }
}

TEST(KeywordReader, KeyLinesSplitKeyAndValue) {
  const std::string content =
      "! comment\n"
      "  DELTAE   0.05   ! remark\n"  // 27 characters with the newline
      "\n"
      "ALONE\n"
      "KEY ! only a comment\n"
      "  #NOTKEY 1\n"
      "Mixed  a b\tc  \n"
      "MULT 2*3\n"
      "CR 7\r\n"
      "LAST";
  const std::vector<KeyLine> want = {
      {"DELTAE", "0.05", 2, 27},  {"ALONE", "", 4, 6}, {"KEY", std::nullopt, 5, 21},
      {"Mixed", "a b\tc", 7, 15}, {"MULT", "2", 8, 9}, {"CR", "7", 9, 6},
      {"LAST", "", -1, 4},
  };
  EXPECT_EQ(key_lines(content), want);
}

TEST(KeywordReaderDeathTest, FailuresEndTheRun) {
  EXPECT_EXIT(
      {
        kv::input_file f{};
        kv::kv_fopen(f, "/nonexistent/dir/beam.dat");
      },
      testing::ExitedWithCode(69), "kv_fopen\\(\\) cannot open file /nonexistent/dir/beam.dat");
  // A file that was never opened ends the run with 70, apart from the 69 of a failed open.
  EXPECT_EXIT(
      {
        kv::input_file f{};
        char* line = nullptr;
        int n = 0;
        kv::kv_readline(f, line, n);
      },
      testing::ExitedWithCode(70), "kv_readline\\(\\): kvf->fp is NULL");
}

TEST(KeywordReader, RewoundFileReadsAgainWithSameNumbers) {
  kvtest::temp_dir dir("kvr");
  dir.write("in.dat", "\nA 1\nB 2\n");
  kv::input_file f{};
  kv::kv_fopen(f, (dir / "in.dat").c_str());
  // The line count is known right after opening, before any line is read.
  EXPECT_EQ(f.nl, 3);
  char buf[kv::kv_line_buffer_size];
  char* line = buf;
  int n1 = 0, n2 = 0;
  kv::kv_readline(f, line, n1);
  std::rewind(f.fp);
  kv::kv_readline(f, line, n2);
  EXPECT_EQ(line, buf);  // the caller's buffer is used
  EXPECT_STREQ(buf, "A 1");
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 2);
  EXPECT_EQ(kv::kv_line_number(f), 2);
  kv::kv_fclose(&f);
  // Closing clears both pointers, so a closed file can be told from an open one.
  EXPECT_EQ(f.fp, nullptr);
  EXPECT_EQ(f.map, nullptr);
}

}  // namespace
