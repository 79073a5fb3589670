// Numbered units: open statuses, line records, positioning, unformatted, direct and stream.
#include "recio/units.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace {

using namespace kv::recio;

// Runs the open statuses first, then one long session on unit 21 in which each read depends on the
// records written before it, and last the append and CRLF cases on a second file.
TEST(Units, OpenStatusesAndLineRecords) {
  kvtest::temp_dir dir("units");
  const std::string p = (dir / "a.txt").string();
  struct open_case {
    file_status status;
    bool exists_before;
    io_code expected;
  } cases[] = {
      {file_status::old, false, io_code::open_failed},
      {file_status::new_file, false, io_code::ok},
      {file_status::new_file, true, io_code::open_failed},
      {file_status::old, true, io_code::ok},
      {file_status::unknown, true, io_code::ok},
      {file_status::replace, true, io_code::ok},
  };
  for (const auto& c : cases) {
    // Removing the file first makes each row depend only on its own exists_before, not on what the
    // previous row left behind.
    std::filesystem::remove(p);
    if (c.exists_before) dir.write("a.txt", "x\n");
    io_status st = open_unit(20, p, {.status = c.status});
    EXPECT_EQ(st.code, c.expected) << static_cast<int>(c.status) << " " << st.message;
    if (st.ok()) {
      EXPECT_TRUE(close_unit(20).ok());
    }
    // Holds for the failed opens as well: a refused open must not leave the unit connected.
    EXPECT_FALSE(unit_is_open(20));
  }

  ASSERT_TRUE(open_unit(21, p, {.status = file_status::replace}).ok());
  EXPECT_TRUE(unit_is_open(21));
  EXPECT_EQ(unit_path(21), p);
  ASSERT_TRUE(write_line(21, "first").ok());
  // The repeat count is far larger than the data. Output stops at the first I2 without a value,
  // but the literal before it is still written, hence the trailing "  MED " in the record.
  ASSERT_TRUE(write_unit(21, "(' GR',1000('  MED ',I2))", 1, 2).ok());
  // The slash ends a record, so this one call writes two lines, "  7" and "  8".
  ASSERT_TRUE(write_unit(21, "(I3/I3)", 7, 8).ok());
  ASSERT_TRUE(write_unit_list(21, "n=", 5, 1.0f).ok());
  ASSERT_TRUE(rewind_unit(21).ok());
  std::string line;
  ASSERT_TRUE(read_line(21, line).ok());
  EXPECT_EQ(line, "first");
  int a = 0, b = 0;
  // 17X steps over " GR" (3 columns), "  MED " (6), " 1" (2) and "  MED " (6), which leaves I2 on
  // the second number.
  ASSERT_TRUE(read_unit(21, "(17X,I2)", a).ok());  // " GR  MED  1  MED  2  MED ": columns 18-19
  EXPECT_EQ(a, 2);
  ASSERT_TRUE(read_unit(21, "(I3/I3)", a, b).ok());
  EXPECT_EQ(a + b, 15);
  std::string key;
  int n = 0;
  float f = 0;
  ASSERT_TRUE(read_unit_list(21, key, n, f).ok());
  EXPECT_EQ(key, "n=");
  EXPECT_EQ(n, 5);
  io_status st = read_line(21, line);
  EXPECT_TRUE(st.eof());
  // The four reads after "first" is taken consume five records in total: one line, one for the 17X
  // format, two for the slash format and one list record. The attempt that met the end of file is
  // not counted.
  EXPECT_EQ(unit_records_read(21), 5);
  // Backspace over the end of file, then over the last record.
  ASSERT_TRUE(backspace_unit(21).ok());
  ASSERT_TRUE(backspace_unit(21).ok());
  ASSERT_TRUE(read_line(21, line).ok());
  // List output starts the record with a blank and pads the numbers to fixed widths, so the raw
  // line differs from the values that read_unit_list gave back.
  EXPECT_EQ(line, " n=           5   1.00000000    ");
  // Writing after a rewind and a read makes that record the last one.
  ASSERT_TRUE(rewind_unit(21).ok());
  ASSERT_TRUE(read_line(21, line).ok());
  ASSERT_TRUE(write_line(21, "second").ok());
  ASSERT_TRUE(close_unit(21).ok());
  // The GR record, the two I3 records and the list record are gone: a sequential write cuts off
  // whatever followed it.
  EXPECT_EQ(dir.read("a.txt"), "first\nsecond\n");

  // Append, CRLF and a last line without newline.
  dir.write("b.txt", "one\r\ntwo");
  const std::string pb = (dir / "b.txt").string();
  ASSERT_TRUE(
      open_unit(22, pb, {.status = file_status::old, .position = file_position::append}).ok());
  // The file ends in "two" without a newline. The append has to finish that line before it adds
  // the empty record; otherwise the empty text would merely complete "two" and the loop below
  // would find two records instead of three.
  ASSERT_TRUE(write_line(22, "").ok());
  ASSERT_TRUE(rewind_unit(22).ok());
  for (const char* want : {"one", "two", ""}) {
    ASSERT_TRUE(read_line(22, line).ok());
    // "one" comes back without its carriage return.
    EXPECT_EQ(line, want);
  }
  EXPECT_TRUE(read_line(22, line).eof());
  // Closing with remove deletes the file, which the next check confirms.
  ASSERT_TRUE(close_unit(22, close_mode::remove).ok());
  EXPECT_FALSE(file_exists(pb));

  // Unit 23 is never opened here, so the error must come from the unit lookup and not from the
  // file.
  EXPECT_EQ(read_line(23, line).code, io_code::not_open);
  EXPECT_EQ(write_record(6, "x", 1).code, io_code::not_open);  // unit 6 is formatted
}

TEST(Units, UnformattedDirectStreamAndScratch) {
  kvtest::temp_dir dir("units");
  const std::string p = (dir / "u.bin").string();
  ASSERT_TRUE(
      open_unit(30, p, {.status = file_status::replace, .form = file_form::unformatted}).ok());
  record_packer rp;
  // The record holds 4 bytes of integer, 4 of float and the text padded with blanks to 4, so 12
  // bytes.
  rp.put(int32_t{7}).put(2.5f).put_text("ab", 4);
  ASSERT_TRUE(rp.write(30).ok());
  // An empty record is still a record: it takes 8 bytes, two length markers of zero.
  ASSERT_TRUE(write_record(30, "", 0).ok());
  ASSERT_TRUE(close_unit(30).ok());
  const std::string raw = dir.read("u.bin");
  // The explicit length 8 is needed because the text contains zero bytes, at which a plain C
  // string would end.
  const std::string want_head("\x0c\x00\x00\x00\x07\x00\x00\x00", 8);
  // Leading marker, 12 bytes of data and trailing marker, then the 8 bytes of the empty record: 28
  // in all.
  ASSERT_EQ(raw.size(), 4u + 12 + 4 + 8);
  EXPECT_EQ(raw.substr(0, 8), want_head);
  // Offset 12 lies past the marker, the integer and the float (4 + 4 + 4). There the padded text
  // is followed by the trailing marker, which repeats the length 12.
  EXPECT_EQ(raw.substr(12, 8), std::string("ab  \x0c\x00\x00\x00", 8));

  ASSERT_TRUE(open_unit(30, p, {.status = file_status::old, .form = file_form::unformatted}).ok());
  std::string rec;
  ASSERT_TRUE(read_record(30, rec).ok());
  // Steps back over the whole record including both markers, so that the next read returns the
  // same 12 bytes.
  ASSERT_TRUE(backspace_unit(30).ok());
  ASSERT_TRUE(read_record(30, rec).ok());
  record_unpacker ru(rec);
  int32_t i = 0;
  float f = 0;
  char t[4];
  ASSERT_TRUE(ru.get(i).ok());
  ASSERT_TRUE(ru.get(f).ok());
  ASSERT_TRUE(ru.get(t).ok());
  EXPECT_EQ(i, 7);
  EXPECT_EQ(f, 2.5f);
  // The three values used up the 12 bytes, so a further get reports an error instead of reading
  // past the record.
  EXPECT_EQ(ru.get(i).code, io_code::bad_record);
  ASSERT_TRUE(read_record(30, rec).ok());
  EXPECT_TRUE(rec.empty());
  EXPECT_TRUE(read_record(30, rec).eof());
  ASSERT_TRUE(close_unit(30).ok());
  // The marker promises 8 bytes but only 4 follow. The literal is split because a, b, c and d are
  // hex digits and would otherwise be taken into the last \x00 escape.
  dir.write("bad.bin", std::string("\x08\x00\x00\x00"
                                   "abcd",
                                   8));
  ASSERT_TRUE(open_unit(31, (dir / "bad.bin").string(),
                        {.status = file_status::old, .form = file_form::unformatted})
                  .ok());
  EXPECT_EQ(read_record(31, rec).code, io_code::bad_record);
  close_unit(31);

  const std::string pd = (dir / "d.bin").string();
  ASSERT_TRUE(open_unit(32, pd,
                        {.status = file_status::replace,
                         .form = file_form::unformatted,
                         .access = file_access::direct,
                         .recl = 8})
                  .ok());
  const double x3 = 3.0, x1 = 1.0;
  // Record 3 is written before 1 and 2 exist; direct access places it at byte (3 - 1) * 8 = 16.
  ASSERT_TRUE(write_direct(32, 3, &x3, sizeof x3).ok());
  ASSERT_TRUE(write_direct(32, 1, &x1, 4).ok());  // padded with zeros
  double y = 0;
  ASSERT_TRUE(read_direct(32, 3, &y, sizeof y).ok());
  EXPECT_EQ(y, 3.0);
  // Record 4 would start at byte 24, the end of the file.
  EXPECT_EQ(read_direct(32, 4, &y, sizeof y).code, io_code::bad_record);
  // Nine bytes do not fit the record length of 8 and are refused, not cut.
  EXPECT_EQ(write_direct(32, 2, "123456789", 9).code, io_code::bad_record);
  close_unit(32);
  // Three records of 8 bytes: record 2 takes up its place although its only write was refused.
  EXPECT_EQ(std::filesystem::file_size(pd), 24u);

  // A scratch unit does not use the given name, so no file called "ignored" may appear.
  ASSERT_TRUE(open_unit(33, "ignored",
                        {.status = file_status::scratch,
                         .form = file_form::unformatted,
                         .access = file_access::stream})
                  .ok());
  EXPECT_FALSE(file_exists("ignored"));
  ASSERT_TRUE(write_stream(33, "hello", 5).ok());
  // The last argument is a position counted from 1, so this overwrites the "h" and leaves the
  // other four bytes.
  ASSERT_TRUE(write_stream(33, "J", 1, 1).ok());
  char buf[5];
  ASSERT_TRUE(read_stream(33, buf, 5, 1).ok());
  EXPECT_EQ(std::string(buf, 5), "Jello");
  // Without a position the read goes on where the last one stopped, after byte 5, which is the
  // end.
  EXPECT_TRUE(read_stream(33, buf, 1).eof());
  ASSERT_TRUE(close_unit(33).ok());
}

}  // namespace
