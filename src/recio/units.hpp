// Numbered units connected to files: open, close, positioning, and formatted, list-directed,
// unformatted, direct-access and stream transfers.
//
//   using namespace kv::recio;
//   io_status st = open_unit(74, "geo.dat", {.status = file_status::old});
//   std::string card;
//   while ((st = read_line(74, card)).ok()) { ... }      // st.eof() after the last line
//   write_unit(6, "(' GR',1000('  MED ',I2))", media);  // one line per record
//   close_unit(74);
//
// Every call returns an io_status; nothing is printed and nothing ends the run here. Units 0,
// 5 and 6 are connected to standard error, input and output until they are opened on a file.
// Sequential files: writing a record after a read, a rewind or a backspace makes it the last
// record of the file, as sequential files behave. Formatted records are lines ended by '\n'
// (a '\r' before it is dropped on reading; a last line without '\n' is still a record).
// Unformatted sequential records are framed by their byte length as a 4-byte little-endian
// integer before and after the data. Direct-access records have the fixed length given at
// open and are numbered from 1; stream positions count bytes from 1. Direct and stream calls
// move bytes as they are, whatever the form the unit was opened with.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "recio/formatted_read.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"
#include "recio/record_items.hpp"

namespace kv::recio {

enum class file_status { old, unknown, new_file, scratch, replace };
enum class file_form { formatted, unformatted };
enum class file_access { sequential, direct, stream };
enum class file_position { asis, rewind, append };
enum class close_mode { keep, remove };

struct open_options {
  file_status status = file_status::unknown;
  file_form form = file_form::formatted;
  file_access access = file_access::sequential;
  file_position position = file_position::asis;
  long recl = 0;           // bytes per record, direct access only
  bool read_only = false;  // connect for reading only
};

// Connects the unit to the file (closing what it was connected to first). OLD needs an existing
// file, NEW one that does not exist, REPLACE empties or creates it, UNKNOWN keeps an existing
// file and creates a missing one (OLD refuses one that is not a regular file, such as a device
// or a pipe that may never end); SCRATCH ignores the path and makes a file that disappears
// with the unit. A file that cannot be written is connected for reading only.
io_status open_unit(int unit, const std::string& path, const open_options& options = {});
io_status close_unit(int unit, close_mode mode = close_mode::keep);
bool unit_is_open(int unit);
std::string unit_path(int unit);  // empty when not open or scratch
bool file_exists(const std::string& path);
bool is_regular_file(const std::string& path);
// Opens an input file for reading without waiting: a pipe or a device is opened without
// blocking, found not to be a regular file and closed again (regular set false, null
// returned). Null with regular true and errno set when the file cannot be opened.
FILE* open_regular_input(const std::string& path, bool& regular);

io_status rewind_unit(int unit);
io_status backspace_unit(int unit);
io_status flush_unit(int unit);
long unit_records_read(int unit);  // records read since open or rewind

// Formatted sequential records. read_line refuses a line of more than max_line_length characters
// (bad_record, with the record's number) and leaves the rest of it unread.
constexpr std::size_t max_line_length = 1 << 20;
io_status read_line(int unit, std::string& line);
io_status write_line(int unit, std::string_view text);

// The records of a unit as a source for formatted and list-directed reads.
class unit_records : public record_source {
 public:
  explicit unit_records(int unit) : unit_(unit) {}
  io_status next(std::string& record) override { return read_line(unit_, record); }
  long records_read() const override { return unit_records_read(unit_); }

 private:
  int unit_;
};

io_status write_unit_items(int unit, std::string_view format_text, std::span<const fitem> items);

template <class... Args>
io_status write_unit(int unit, std::string_view format_text, const Args&... args) {
  item_list items = make_items(args...);
  return write_unit_items(unit, format_text, items);
}

template <class... Args>
io_status read_unit(int unit, std::string_view format_text, Args&&... vars) {
  unit_records src(unit);
  return read_format(src, format_text, vars...);
}

template <class... Args>
io_status write_unit_list(int unit, const Args&... args) {
  return write_line(unit, list_write(args...));
}

template <class... Args>
io_status read_unit_list(int unit, Args&&... vars) {
  unit_records src(unit);
  return read_list(src, vars...);
}

// Unformatted sequential records.
io_status write_record(int unit, const void* data, std::size_t bytes);
io_status read_record(int unit, std::string& bytes);

// Direct access: record `rec` (from 1) of the unit's fixed length; a shorter write is padded
// with zero bytes, a read of a record past the end of the file is an error.
io_status write_direct(int unit, long rec, const void* data, std::size_t bytes);
io_status read_direct(int unit, long rec, void* data, std::size_t bytes);

// Stream access at byte position `pos` (from 1; 0 goes on from the current position). A read
// that meets the end of the file returns end_of_file.
io_status write_stream(int unit, const void* data, std::size_t bytes, long pos = 0);
io_status read_stream(int unit, void* data, std::size_t bytes, long pos = 0);

// Packs values into the bytes of one unformatted record, in their memory layout.
class record_packer {
 public:
  template <class T>
  record_packer& put(const T& v) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
      for (const auto& e : v) put(e);
    }
    return *this;
  }
  record_packer& put_text(std::string_view s, std::size_t width) {
    bytes_.append(s.substr(0, std::min(s.size(), width)));
    if (s.size() < width) bytes_.append(width - s.size(), ' ');
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  io_status write(int unit) const { return write_record(unit, bytes_.data(), bytes_.size()); }

 private:
  std::string bytes_;
};

// Takes values out of the bytes of one unformatted record; reading past its end is an error.
class record_unpacker {
 public:
  explicit record_unpacker(std::string_view bytes) : b_(bytes) {}
  template <class T>
  io_status get(T& v) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (sizeof v > b_.size() - at_)
        return io_error(io_code::bad_record, "unformatted record too short");
      std::memcpy(static_cast<void*>(&v), b_.data() + at_, sizeof v);
      at_ += sizeof v;
      return {};
    } else {
      for (auto& e : v) {
        io_status st = get(e);
        if (!st.ok()) return st;
      }
      return {};
    }
  }
  std::size_t remaining() const { return b_.size() - at_; }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

}  // namespace kv::recio
