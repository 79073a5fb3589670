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
  for (int i = 1; i <= 12; ++i) kv::kv_warning("value %d out of range\n", i);
  kv::kv_close_logger();
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  std::string text = dir.read("t.log");
  EXPECT_NE(text.find("*** Warning: value 10 out of range"), std::string::npos);
  EXPECT_EQ(text.find("*** Warning: value 11 out of range"), std::string::npos);
  auto notice = text.find("has been repeated 10 times");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_LT(text.find("value 9 out"), notice);
  EXPECT_LT(notice, text.find("value 10 out"));
  EXPECT_NE(text.find("\"*** Warning: value %d out of range \" - count:12 \n"), std::string::npos);
  EXPECT_NE(err.find("value 10 out of range"), std::string::npos);
  EXPECT_NE(out.find("Warning messages summary:"), std::string::npos);
}

TEST(Messages, PhysicsTextsArePrintedLiterally) {
  kvtest::temp_dir dir("msg");
  std::string log = (dir / "t.log").string();
  testing::internal::CaptureStdout();
  kv::kv_setup_logger(log.c_str(), 4);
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
  EXPECT_EXIT(kv::kv_err("core %s text   ", 70), testing::ExitedWithCode(70), "core %s text");
}

}  // namespace
