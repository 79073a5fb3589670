// List-directed (free-form) input and output, and the free list form of the physics-core messages.
//
// Output lays items out as the common Fortran compiler does: the record starts with one blank;
// every number or logical is preceded by one blank; a text follows a text directly and a
// number or logical after one blank; integers right-aligned in 11 columns (20 for 8-byte
// values), logicals as "T"/"F", REAL*4 as "   1.00000000    " and REAL*8 as
// "   1.0000000000000000     " (see put_list_real). A record is never broken.
//
//   kv_err(kv::recio::free_list().t("medium ").i(5).t(" in geo.dat was not specified").str(), 78);
//   gives " medium            5 in geo.dat was not specified".
//
// Input reads values separated by blanks, commas or the end of a record, across as many records
// as the variables need: r*value repeats a value, r* or an empty place between commas is a null
// value that leaves its variable unchanged, "/" ends the read leaving the rest unchanged, texts
// may be quoted with ' or " (a doubled quote stands for one) and may then contain blanks,
// commas and slashes, or unquoted (ending at a blank, comma or slash). A text longer than a
// char[N] gives its leftmost N characters; a char[N] is blank-padded. Integers accept no
// decimal point; reals are read as F fields without implied decimals; logicals as T, F, .TRUE.
// or .FALSE. (the first letter after an optional point counts).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "recio/formatted_read.hpp"
#include "recio/record_items.hpp"

namespace kv::recio {

// One record of list-directed output.
std::string list_record(std::span<const fitem> items);

template <class... Args>
std::string list_write(const Args&... args) {
  item_list items = make_items(args...);
  return list_record(items);
}

// Builder of one list-directed record, the free list form of the physics-core messages.
class free_list {
 public:
  free_list() = default;
  free_list& t(std::string_view s);  // a text
  free_list& i(int64_t v);           // an INTEGER*4 (20 columns if the value needs 8 bytes)
  free_list& i8(int64_t v);          // an INTEGER*8
  free_list& r(float v);             // a REAL*4
  free_list& d(double v);            // a REAL*8
  free_list& l(bool v);              // a logical
  free_list& item(const fitem& it);
  template <class... Args>
  free_list& add(const Args&... args) {
    item_list items = make_items(args...);
    for (const fitem& it : items) item(it);
    return *this;
  }
  const std::string& str() const { return rec_; }
  operator std::string_view() const { return rec_; }

 private:
  std::string rec_;
  bool after_text_ = true;  // the record's leading blank stands in for the first separator
  bool empty_ = true;
};

io_status read_list_items(record_source& src, std::span<const fref> vars);

template <class... Args>
io_status read_list(record_source& src, Args&&... vars) {
  ref_list refs = make_refs(vars...);
  return read_list_items(src, refs);
}

// Reads from a text (its lines are the records), e.g. the value part of a keyword line.
template <class... Args>
io_status read_list(std::string_view text, Args&&... vars) {
  text_records src(text);
  return read_list(src, vars...);
}

}  // namespace kv::recio
