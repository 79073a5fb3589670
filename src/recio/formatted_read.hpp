// Fixed-column input: variables read from records through a format text.
//
//   std::string name; int n; double v[6];
//   io_status st = kv::recio::read_format(card, "(2X,A3,1X,I4,6D10.3)", name, n, v);
//   if (!st) report(file, line, st.message, st.value);
//
// Numeric fields: blanks are ignored (BZ makes embedded and trailing blanks zeros), an all-blank
// field is 0, a real without a decimal point takes its last d digits as decimals ("12345" under
// F10.3 is 12.345), the exponent may be written with E, D or Q or as a bare sign ("1.5+3"); a
// scale factor kP divides a real without exponent by 10**k. A record shorter than the format
// is padded with blanks. "/" and format reversion go on to the next record; a read that needs
// a record past the last one returns end_of_file. A literal text in an input format skips its
// length. Reading stops at the first bad field, which is returned with its text and column.
//
// Text items: Aw reads w columns; an A without width reads the rest of the record into a
// std::string and N columns into a char[N]. A char[N] is blank-padded, not NUL-terminated; a
// field wider than N gives its rightmost N characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/format_text.hpp"
#include "recio/record_items.hpp"

namespace kv::recio {

// Where records come from: a unit, a text, a list of lines.
class record_source {
 public:
  virtual ~record_source() = default;
  // The next record without its line end; end_of_file after the last.
  virtual io_status next(std::string& record) = 0;
  // Number of records delivered so far (the number of the current record).
  virtual long records_read() const = 0;
};

// The lines of a text (split at '\n', a final newline ending the last line), as an internal
// file; a text without any newline is one record.
class text_records : public record_source {
 public:
  explicit text_records(std::string_view text) : text_(text) {}
  io_status next(std::string& record) override;
  long records_read() const override { return count_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long count_ = 0;
};

io_status read_records(const parsed_format& f, record_source& src, std::span<const fref> vars);

template <class... Args>
io_status read_format(record_source& src, std::string_view format_text, Args&&... vars) {
  ref_list refs = make_refs(vars...);
  try {
    return read_records(cached_format(format_text), src, refs);
  } catch (const format_error& e) {
    return io_error(io_code::bad_format, e.what(), std::string(format_text));
  }
}

template <class... Args>
io_status read_format(std::string_view text, std::string_view format_text, Args&&... vars) {
  text_records src(text);
  return read_format(src, format_text, vars...);
}

// One numeric field as fixed-column input reads it. `d` is the field's decimals (-1: none),
// `scale` the P factor, `blank_zero` the BZ mode. A value that does not fit its type is an
// error. The returned status carries the message; the caller sets value and column.
io_status parse_integer_field(std::string_view field, int64_t& v, bool blank_zero = false);
io_status parse_real_field(std::string_view field, int d, int scale, bool blank_zero, bool single,
                           double& v);

// Stores an integer or real into a variable of any numeric kind, checking its range.
io_status store_integer(const fref& r, int64_t v);
void store_real(const fref& r, double v);

}  // namespace kv::recio
