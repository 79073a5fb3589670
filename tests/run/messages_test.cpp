/*
 * Checks the text, the destination and the exit status of the program's messages. A test opens a
 * log with a level, sends messages and closes the log, which also writes the summary of warnings.
 * The console is captured from before the opening until after the closing, so that the summary is
 * caught. One group of functions takes printf formats, the other takes finished text in which a
 * percent sign means nothing. The level is state shared by all tests in the process.
 */
#include "run/messages.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

TEST(Messages, WarningRepeatsAreCountedAndSuppressed) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  kv::kv_setup_logger(log.c_str(), 4);
  // Twelve calls go two past the limit: ten are printed and the last two are just counted.
  for (int i = 1; i <= 12; ++i) kv::kv_warning("value %d out of range\n", i);
  kv::kv_close_logger();
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  std::string text = dir.read("t.log");
  EXPECT_NE(text.find("*** Warning: value 10 out of range"), std::string::npos);
  EXPECT_EQ(text.find("*** Warning: value 11 out of range"), std::string::npos);
  auto notice = text.find("has been repeated 10 times");
  ASSERT_NE(notice, std::string::npos);
  // The notice of suppression stands before the tenth warning, not after it.
  EXPECT_LT(text.find("value 9 out"), notice);
  EXPECT_LT(notice, text.find("value 10 out"));
  // The summary counts all 12 calls under the format, with %d unfilled, so different numbers make
  // one entry. The line end of the format shows as a blank.
  EXPECT_NE(text.find("\"*** Warning: value %d out of range \" - count:12 \n"), std::string::npos);
  EXPECT_NE(err.find("value 10 out of range"), std::string::npos);
  EXPECT_NE(out.find("Warning messages summary:"), std::string::npos);
}

TEST(Messages, PhysicsTextsArePrintedLiterally) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  testing::internal::CaptureStdout();
  kv::kv_setup_logger(log.c_str(), 4);
  // The text is no format: %s stays as it is. Trailing blanks are cut and a line end is added.
  // kv_info() indents by two blanks and prints to console and log, kv_log() writes to the log
  // without indent.
  kv::kv_info("100% of %s done   ");
  kv::kv_log("only %d in the log");
  kv::kv_close_logger();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "  100% of %s done\n");
  EXPECT_EQ(dir.read("t.log"), "  100% of %s done\nonly %d in the log\n");
}

TEST(MessagesDeathTest, ErrorEndsWithStatusAndAddsNewline) {
  EXPECT_EXIT(kv::kv_error(78, "bad value %d", 3), testing::ExitedWithCode(78),
              "\\*\\*\\* Error: bad value 3");
  // kv_err() takes the text first and the status second, the reverse of kv_error(), and does not
  // format it.
  EXPECT_EXIT(kv::kv_err("core %s text   ", 70), testing::ExitedWithCode(70), "core %s text");
}

}  // namespace

namespace {

// Where each kind of message goes at each level: console stream and log.
TEST(Messages, LevelsDecideConsoleAndLog) {
  struct row {
    int level;
    const char* out;
    const char* err;
    const char* log;
  };
  // At level 0 the console is silent but the log is complete except for debug text. Level 4 adds
  // the console, with warnings on standard error. Level 5 adds debug lines to standard error and
  // the log.
  const row rows[] = {
      {0, "", "", "*** Warning: w 1\n  i 2\nl 3\n"},
      {4, "  i 2\n", "*** Warning: w 1\n", "*** Warning: w 1\n  i 2\nl 3\n"},
      {5, "  i 2\n", "*** Warning: w 1\nDebug: d 4\n",
       "*** Warning: w 1\n  i 2\nl 3\nDebug: d 4\n"},
  };
  for (const auto& r : rows) {
    kvtest::temp_dir dir("msg");
    std::string log = (dir / "t.log").string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kv::kv_setup_logger(log.c_str(), r.level);
    EXPECT_EQ(kv::kv_message_get_level(), r.level);
    kv::kv_warning("w %d\n", 1);
    kv::kv_message("i %d\n", 2);
    kv::kv_log_only("l %d\n", 3);
    kv::kv_debug("d %d\n", 4);
    kv::kv_message_db_init();  // no summary for this table
    kv::kv_close_logger();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.out) << r.level;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.err) << r.level;
    EXPECT_EQ(dir.read("t.log"), r.log) << r.level;
  }
  EXPECT_EQ(kv::kv_message_set_level(3), 1);  // log closed: nothing changes
  // Still the 5 of the last row above: closing the log keeps the level, and the refused change has
  // not touched it.
  EXPECT_EQ(kv::kv_message_get_level(), 5);
}

TEST(Messages, PhysicsWarningsCountByFinishedTextAndQuoteItInTheSummary) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  kv::kv_setup_logger(log.c_str(), 4);
  // The text is the key of the count here, so the %s and %d texts make two entries, with 11 and 1.
  for (int i = 0; i < 11; ++i) kv::kv_warn("50% of %s done  ");
  kv::kv_warn("50% of %d done");
  kv::kv_close_logger();
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  std::string text = dir.read("t.log");
  EXPECT_NE(out.find("\"*** Warning: 50% of %s done \" - count:11 \n"), std::string::npos);
  EXPECT_NE(out.find("\"*** Warning: 50% of %d done \" - count:1 \n"), std::string::npos);
  // Counts the printed copies; stepping p by one moves the search past the match just found.
  std::size_t printed = 0;
  for (std::size_t p = 0; (p = err.find("*** Warning: 50% of %s done\n", p)) != std::string::npos;
       ++p)
    ++printed;
  EXPECT_EQ(printed, 10u);
}

TEST(Messages, LongTextIsCutAndNoWarningMeansNoSummary) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  testing::internal::CaptureStdout();
  kv::kv_setup_logger(log.c_str(), 4);
  kv::kv_log(std::string(5000, 'x') + "   ");
  kv::kv_close_logger();
  testing::internal::GetCapturedStdout();
  // The text is cut inside the row of x, so the trailing blanks are gone with the rest. The exact
  // comparison also shows that no summary was written.
  EXPECT_EQ(dir.read("t.log"), std::string(4092, 'x') + "\n");
}

TEST(MessagesDeathTest, FatalPathsAtEveryLevel) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  // At level 0 the error reaches only the log, and still ends the run with its status.
  EXPECT_EXIT(
      {
        kv::kv_setup_logger(log.c_str(), 0);
        kv::kv_error(65, "bad card %s\n", "X");
      },
      testing::ExitedWithCode(65), "^$");
  // The child process wrote this file and the parent reads it afterwards. The second line end is
  // added by kv_error() to the one in the format.
  EXPECT_EQ(dir.read("t.log"), "*** Error: bad card X\n\n");
  EXPECT_EXIT(
      kv::kv_error_malloc("main() *kv_workspace"), testing::ExitedWithCode(69),
      "\\*\\*\\* Error:  Could not allocate memory. malloc\\(\\) main\\(\\) \\*kv_workspace\n");
  EXPECT_EXIT(kv::kv_setup_logger((dir / "no" / "t.log").c_str(), 4), testing::ExitedWithCode(74),
              "\\*\\*\\* Error: cannot open >.*t.log< for writing. No such file or directory\n");
  // With no log open, closing is itself an error, and the place of the file name in the message is
  // blank.
  EXPECT_EXIT(kv::kv_close_logger(), testing::ExitedWithCode(74), "cannot close  for writing.");
  EXPECT_EXIT(kv::kv_exit_f(3), testing::ExitedWithCode(3), "^$");
}

}  // namespace
