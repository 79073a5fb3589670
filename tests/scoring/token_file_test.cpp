// Token writers, safe saves and compression of the output files.
#include "scoring/output/token_file.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "scoring/output/compress.hpp"
#include "scoring/output/safe_save.hpp"
#include "support/test_support.hpp"

namespace {

using kvtest::temp_dir;

// Bytes written by a writer into a memory file.
template <class F>
std::string bytes_of(F write) {
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  write(f);
  // The stream brings buf and size up to date only on a flush or close, so the string is built
  // after this line. The buffer then belongs to the caller and has to be released with free.
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

uint64_t u64_at(const std::string& s, size_t at) {
  // Copying the bytes avoids an unaligned or aliasing read. The value comes out in native byte
  // order, and the caller must make sure that at + 8 does not pass the end of s.
  uint64_t v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

TEST(TokenFile, TextTokensArePaddedToTheNextMultipleOfEightAboveTheLength) {
  struct text_case {
    std::string text;
    const char* type;
    size_t payload;
  };
  // The payload is (length / 8 + 1) * 8 bytes, so at least one NUL always follows the text: 7
  // characters fit in 8 bytes, but 8 need 16 and 16 need 24.
  const text_case cases[] = {{"", "S8", 8},
                             {"abcdef", "S8", 8},
                             {"abcdefg", "S8", 8},
                             {"abcdefgh", "S16", 16},
                             {std::string(16, 'n'), "S24", 24}};
  for (const auto& c : cases) {
    const std::string s =
        bytes_of([&](std::FILE* f) { kv::write_token_string(f, 0xE001, c.text.c_str()); });
    // The 24 bytes before the payload are three fields of 8: the tag at 0, the type text at 8 and
    // the element count at 16.
    ASSERT_EQ(s.size(), 24 + c.payload) << c.text;
    EXPECT_EQ(u64_at(s, 0), 0xE001u);
    EXPECT_STREQ(s.data() + 8, c.type);
    // A text counts as one element whatever its length, because the width is already in the type.
    EXPECT_EQ(u64_at(s, 16), 1u);
    EXPECT_EQ(s.substr(24, c.text.size()), c.text);
    for (size_t i = 24 + c.text.size(); i < s.size(); ++i) EXPECT_EQ(s[i], '\0');
  }
}

TEST(TokenFile, NumericTokensCarryEndianTypeCountAndNativeValues) {
  const double d[3] = {1.5, -2.0, 1e300};
  const int32_t i32[3] = {-1, 7, 2147483647};
  const std::string sd = bytes_of([&](std::FILE* f) { kv::wf(f, 0xE002, d, 3); });
  // The 32-bit inputs are widened to 8 bytes each on writing, so three of them fill 24 bytes just
  // as the three doubles do.
  const std::string si = bytes_of([&](std::FILE* f) { kv::write_token_int(f, 0xE004, i32, 3); });
  ASSERT_EQ(sd.size(), 24u + 24u);
  ASSERT_EQ(si.size(), 24u + 24u);
  EXPECT_STREQ(sd.data() + 8, "<f8");  // the test machines are little-endian
  EXPECT_STREQ(si.data() + 8, "<i8");
  EXPECT_EQ(u64_at(sd, 16), 3u);
  double back[3];
  std::memcpy(back, sd.data() + 24, 24);
  EXPECT_EQ(back[2], 1e300);
  int64_t iback[3];
  std::memcpy(iback, si.data() + 24, 24);
  EXPECT_EQ(iback[0], -1);  // sign-extended
  EXPECT_EQ(iback[2], 2147483647);
}

TEST(TokenFile, FileStartHoldsMagicByteOrderAndMajorMinorVersion) {
  const std::string s = bytes_of([](std::FILE* f) { kv::write_token_file_start(f); });
  ASSERT_EQ(s.size(), 24u);
  EXPECT_EQ(s.substr(0, 8), "xKRV7TII");
  EXPECT_EQ(std::string(s.data() + 8), "1.1");
  // The version text takes bytes 8 to 10, and the rest of the 24 must be zero.
  for (size_t i = 8 + 3; i < 24; ++i) EXPECT_EQ(s[i], '\0');
}

TEST(SafeSave, CommitReplacesTheFileAndLeavesNoTemporary) {
  temp_dir dir("safesave");
  const std::string path = (dir / "out.txt").string();
  dir.write("out.txt", "old");
  {
    kv::safe_save s(path);
    std::fputs("new content", s.file());
    EXPECT_EQ(kvtest::read_file(path), "old");  // untouched until the commit
    s.commit();
  }
  EXPECT_EQ(kvtest::read_file(path), "new content");
  {
    kv::safe_save s(path);
    std::fputs("abandoned", s.file());
  }  // never committed: the old file stays and the temporary goes
  EXPECT_EQ(kvtest::read_file(path), "new content");
  int files = 0;
  for (const auto& e : kvtest::fs::directory_iterator(dir.path())) files += !e.is_directory();
  EXPECT_EQ(files, 1);
}

TEST(SafeSave, FailedWriteEndsWith74NamingTheFileAndKeepsThePreviousOne) {
  temp_dir dir("safesave");
  const std::string path = (dir / "missing_dir" / "out.bdo").string();
  // The directory does not exist, so the constructor itself has to end the process. The exit
  // happens in a child process, and the pattern is matched against its stderr.
  EXPECT_EXIT(kv::safe_save s(path), testing::ExitedWithCode(74), "out\\.bdo");
  if (kvtest::fs::exists("/dev/full")) {
    // A full disk: the write fails at the flush; the old file must survive.
    dir.write("keep.bdo", "previous");
    const std::string keep = (dir / "keep.bdo").string();
    // Reopening the same FILE sends the object's later output to the full device. The single
    // character stays in the stdio buffer, so the error only appears during commit.
    EXPECT_EXIT(
        {
          kv::safe_save s(keep);
          std::FILE* full = std::freopen("/dev/full", "wb", s.file());
          std::fputs("x", full);
          s.commit();
        },
        testing::ExitedWithCode(74), "keep\\.bdo");
    EXPECT_EQ(kvtest::read_file(keep), "previous");
  }
}

TEST(Compress, InflateGivesBackExactlyTheSourceBytes) {
  temp_dir dir("compress");
  std::string content;
  // The bytes repeat every 251 positions, starting 0, 138, 25, and include zeros, so the data is
  // compressible and not plain text.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>((i * 7919) % 251);
  dir.write("src.bin", content);
  std::FILE* src = std::fopen((dir / "src.bin").c_str(), "rb");
  std::FILE* dst = std::fopen((dir / "dst.z").c_str(), "wb");
  EXPECT_EQ(kv::kv_file_compress(src, dst), 1);
  std::fclose(src);
  // Closing flushes the buffered tail of the compressed stream, without which the read below could
  // come up short.
  std::fclose(dst);
  const std::string z = kvtest::read_file(dir / "dst.z");
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78u);  // a zlib stream header
  // The 16 spare bytes let an output slightly too long show up as a content mismatch instead of a
  // buffer error.
  std::vector<unsigned char> out(content.size() + 16);
  // On entry this is the capacity of out; uncompress replaces it with the number of bytes
  // produced.
  uLongf out_len = out.size();
  ASSERT_EQ(uncompress(out.data(), &out_len, reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), out_len), content);
}

}  // namespace
