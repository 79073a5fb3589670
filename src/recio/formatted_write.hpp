// Formatted output: items written through a format text into records.
//
//   std::string s = kv::recio::format("(2X,A3,1X,I4,6D10.3)", "H2O", 5, span_of_six_doubles);
//
// gives the records joined by '\n' (no newline after the last). Literal texts before the first
// data descriptor that finds no item are still written; "()" gives one empty record. An item
// whose kind does not suit its descriptor (a real under I, an integer under F, a number under A)
// is a programming error and throws format_error, as does a bad format text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/format_text.hpp"
#include "recio/record_items.hpp"

namespace kv::recio {

// Appends the records to `records`.
void write_records(const parsed_format& f, std::span<const fitem> items,
                   std::vector<std::string>& records);

// The records joined by '\n'.
std::string format_items(std::string_view format_text, std::span<const fitem> items);

template <class... Args>
std::string format(std::string_view format_text, const Args&... args) {
  item_list items = make_items(args...);
  return format_items(format_text, items);
}

template <class... Args>
std::vector<std::string> format_lines(std::string_view format_text, const Args&... args) {
  item_list items = make_items(args...);
  std::vector<std::string> records;
  write_records(cached_format(format_text), items, records);
  return records;
}

}  // namespace kv::recio
