/*
 * Keeps a process-wide table from unit numbers to C streams and carries out sequential, direct and
 * stream transfers on them. A transfer looks up its unit, checks that it was opened for that
 * access, and prepares the stream through switch_to or before_write so that reads and writes may
 * alternate. Each unit also remembers its last operation, an end-of-file mark, a count of records
 * read and a pending truncation. These make sequential units behave as in Fortran: a write after
 * opening at the start, reading, rewinding or backspacing drops everything behind the written
 * record.
 */
#include "recio/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace kv::recio {

namespace {

enum class last_op { none, read, write };

// Connection state of one unit. The table entry owns the stream unless `standard` is set.
struct unit_state {
  FILE* f = nullptr;
  std::string path;
  open_options o;
  bool writable = true;
  bool standard = false;  // a standard stream: never closed here
  // The next write must first cut the file at the current position. It is set only for sequential
  // units, and before_write clears it so that later writes simply follow on.
  bool truncate_on_write = false;
  // The last read met the end of the file; backspace_unit then steps back over that end and not
  // over a record.
  bool at_eof = false;
  last_op last = last_op::none;
  // Records read since opening or rewinding, less those backspaced over; writes do not count.
  long records = 0;
};

// Built on first use, so it is ready for other static initialisers. Element addresses in an
// unordered_map survive insertions, so a pointer from find stays good until its unit is closed.
// Calls from several threads must be serialised by the caller.
std::unordered_map<int, unit_state>& table() {
  static std::unordered_map<int, unit_state> t;
  return t;
}

std::string sys_text(int err) { return std::strerror(err); }

// The error number comes in as a value, so the string building here cannot disturb it.
io_status sys_error(const unit_state& u, const char* what, int err) {
  return io_error(io_code::system, std::string(what) + " \"" + u.path + "\": " + sys_text(err));
}

io_status not_open(int unit) {
  return io_error(io_code::not_open, "unit " + std::to_string(unit) + " is not open");
}

// Units 0, 5 and 6 are connected to the standard streams on first lookup, unless the table already
// holds a file for them. Once such a file is closed, the next lookup connects the standard stream
// again.
unit_state* find(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  if (it != t.end()) return &it->second;
  if (unit == 0 || unit == 5 || unit == 6) {
    unit_state u;
    u.f = unit == 0 ? stderr : unit == 5 ? stdin : stdout;
    u.path = unit == 0 ? "stderr" : unit == 5 ? "stdin" : "stdout";
    u.standard = true;
    u.writable = unit != 5;
    return &t.emplace(unit, u).first->second;
  }
  return nullptr;
}

// The C library needs a seek between reading and writing on one stream.
void switch_to(unit_state& u, last_op op) {
  // last_op::none, as after opening or rewinding, asks for no seek.
  if (u.last != op && u.last != last_op::none && !u.standard) std::fseek(u.f, 0, SEEK_CUR);
  u.last = op;
}

// Both form and access must match what the unit was opened with. The direct and stream calls do
// their own test, on access alone.
io_status check(int unit, unit_state*& u, file_form form, file_access access) {
  u = find(unit);
  if (!u) return not_open(unit);
  if (u->o.form != form || u->o.access != access)
    return io_error(io_code::not_open,
                    "unit " + std::to_string(unit) + " is not connected for this kind of transfer");
  return {};
}

io_status before_write(unit_state& u) {
  if (!u.writable) return io_error(io_code::system, "\"" + u.path + "\" is open for reading only");
  switch_to(u, last_op::write);
  if (u.truncate_on_write && !u.standard) {
    // The position is taken first, then the buffer is flushed, because ftruncate works on the
    // descriptor beneath the stream. After two 10-byte lines have been read from a 50-byte file, p
    // is 20 and the remaining 30 bytes go.
    long p = std::ftell(u.f);
    std::fflush(u.f);
    if (p >= 0 && ftruncate(fileno(u.f), p) != 0) return sys_error(u, "cannot truncate", errno);
    std::fseek(u.f, p, SEEK_SET);
  }
  u.truncate_on_write = false;
  u.at_eof = false;
  return {};
}

// Fixes the byte order of record lengths independently of the machine: 258 is stored as 2, 1, 0,
// 0.
void put_le32(unsigned char* b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
}
uint32_t get_le32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Returns null with the reason in err. An unset or empty TMPDIR falls back to /tmp.
FILE* open_scratch(std::string& err) {
  const char* dir = std::getenv("TMPDIR");
  std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/kv_scratch_XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  // mkstemp replaces the X's in place, so it needs a writable, NUL-terminated buffer.
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    err = sys_text(errno);
    return nullptr;
  }
  unlink(name.data());  // the file lives only as long as the unit
  FILE* f = fdopen(fd, "w+");
  if (!f) {
    err = sys_text(errno);
    // A failed fdopen does not take over the descriptor; the error text is taken before close can
    // change errno.
    close(fd);
  }
  return f;
}

}  // namespace

// True for a path of any type, directories included. A path that cannot be examined counts as
// absent.
bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// On null, `regular` tells the cases apart: false when the path was opened but did not prove to be
// a regular file, true when opening itself failed, with errno giving the cause.
FILE* open_regular_input(const std::string& path, bool& regular) {
  regular = true;
  // O_NONBLOCK keeps open() from waiting for a writer of a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Testing the open descriptor instead of the path makes sure that the file tested is the one
  // that will be read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // close may overwrite errno, which the caller is to see.
    const int err = errno;
    regular = false;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

// stat follows symbolic links, so a link to a regular file passes.
bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A unit already in use is closed first, and a failure there stops the opening. The old connection
// is gone even if the new one then fails.
io_status open_unit(int unit, const std::string& path, const open_options& o) {
  if (unit_is_open(unit)) {
    io_status st = close_unit(unit);
    if (!st.ok()) return st;
  }
  if (o.access == file_access::direct && o.recl <= 0)
    return io_error(io_code::open_failed, "direct access needs a record length", path);
  unit_state u;
  u.o = o;
  u.path = o.status == file_status::scratch ? std::string() : path;
  const bool exists = o.status != file_status::scratch && file_exists(path);
  FILE* f = nullptr;
  int err = 0;
  // errno is captured at once, before other calls can change it; err always belongs to the latest
  // attempt.
  auto try_open = [&](const char* mode) {
    f = std::fopen(path.c_str(), mode);
    err = f ? 0 : errno;
  };
  switch (o.status) {
    case file_status::scratch: {
      std::string why;
      f = open_scratch(why);
      if (!f) return io_error(io_code::open_failed, "cannot create a scratch file: " + why);
      break;
    }
    case file_status::old:
    case file_status::unknown:
      // Only `old` insists on an existing regular file; `unknown` creates a missing one below,
      // unless it is opened read-only.
      if (o.status == file_status::old && !exists)
        return io_error(io_code::open_failed, "file \"" + path + "\" does not exist", path);
      // An input that is a device or a pipe may never end.
      if (o.status == file_status::old && !is_regular_file(path))
        return io_error(io_code::open_failed, "\"" + path + "\" is not a regular file", path);
      if (o.read_only) {
        try_open("r");
        u.writable = false;
      } else if (exists) {
        try_open("r+");
        // A file that may not be written is still opened for reading; before_write then refuses
        // writes to it.
        if (!f && (err == EACCES || err == EROFS)) {
          try_open("r");
          u.writable = false;
        }
      } else {
        try_open("w+");
      }
      break;
    case file_status::new_file: {
      // O_EXCL makes the test for existence and the creation a single step, so no other process
      // can create the file in between.
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
      if (fd < 0) {
        err = errno;
        if (err == EEXIST)
          return io_error(io_code::open_failed, "file \"" + path + "\" exists already", path);
      } else {
        f = fdopen(fd, "w+");
        if (!f) {
          err = errno;
          ::close(fd);
        }
      }
      break;
    }
    case file_status::replace:
      try_open("w+");
      break;
  }
  // Common exit for failed attempts that have not returned a message of their own.
  if (!f)
    return io_error(io_code::open_failed, "cannot open \"" + path + "\": " + sys_text(err), path);
  u.f = f;
  if (o.position == file_position::append) {
    std::fseek(f, 0, SEEK_END);
    // A last line without its newline would be joined to the first appended record.
    long size = std::ftell(f);
    if (o.form == file_form::formatted && o.access == file_access::sequential && size > 0 &&
        u.writable) {
      // Looks at the last byte, then seeks to the end again, which the C library also requires
      // between the fgetc and the fputc.
      std::fseek(f, size - 1, SEEK_SET);
      int last = std::fgetc(f);
      std::fseek(f, 0, SEEK_END);
      if (last != '\n') std::fputc('\n', f);
    }
  } else {
    // The first write replaces the old contents: opening an existing file at its start and writing
    // one line leaves just that line. An appending unit keeps the flag off.
    u.truncate_on_write = o.access == file_access::sequential;
  }
  // The unit enters the table only after everything has succeeded.
  table()[unit] = std::move(u);
  return {};
}

io_status close_unit(int unit, close_mode mode) {
  auto& t = table();
  // Searches the table directly, since find would connect a standard unit merely to close it.
  auto it = t.find(unit);
  if (it == t.end()) return {};  // closing a unit that is not open does nothing
  unit_state u = std::move(it->second);
  // The entry goes before the stream is closed, so the unit number is free even when closing
  // fails.
  t.erase(it);
  if (u.standard) {
    std::fflush(u.f);
    return {};
  }
  io_status st;
  // fclose writes out the buffer, so a failed write may first show here.
  if (std::fclose(u.f) != 0) st = sys_error(u, "cannot close", errno);
  // A scratch unit has an empty path and nothing left to delete. An error from closing takes
  // precedence over one from deleting.
  if (mode == close_mode::remove && !u.path.empty() && ::unlink(u.path.c_str()) != 0 && st.ok())
    st = sys_error(u, "cannot delete", errno);
  return st;
}

// Always true for 0, 5 and 6, because the lookup connects them.
bool unit_is_open(int unit) { return find(unit) != nullptr; }

// Empty for a unit that is not open, a standard stream or a scratch file.
std::string unit_path(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  return it == t.end() || it->second.standard ? std::string() : it->second.path;
}

long unit_records_read(int unit) {
  unit_state* u = find(unit);
  return u ? u->records : 0;
}

io_status rewind_unit(int unit) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->standard) return {};
  std::fflush(u->f);
  std::rewind(u->f);
  u->last = last_op::none;
  u->records = 0;
  u->at_eof = false;
  // A sequential unit written after this is replaced from its beginning; direct and stream units
  // keep their contents.
  u->truncate_on_write = u->o.access == file_access::sequential;
  return {};
}

io_status flush_unit(int unit) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (std::fflush(u->f) != 0) return sys_error(*u, "cannot write", errno);
  return {};
}

// Steps back one record on a sequential unit, and does nothing at the start of the file, on
// standard streams or for other kinds of access.
io_status backspace_unit(int unit) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->standard || u->o.access != file_access::sequential) return {};
  std::fflush(u->f);
  u->last = last_op::none;
  u->truncate_on_write = true;
  // After a read has met the end, the first backspace leaves the position behind the last record;
  // a second one passes over that record.
  if (u->at_eof) {  // back over the end of file only
    u->at_eof = false;
    return {};
  }
  long p = std::ftell(u->f);
  if (p <= 0) return {};
  if (u->o.form == file_form::unformatted) {
    unsigned char b[4];
    if (p < 8 || std::fseek(u->f, p - 4, SEEK_SET) != 0 || std::fread(b, 1, 4, u->f) != 4)
      return io_error(io_code::bad_record, "cannot back over a record of \"" + u->path + "\"");
    // A record is its length, the data and the length again, 4 bytes for each length. With p = 18
    // and a trailing length of 10, back is 18 - 8 - 10 = 0, the start of the record.
    long back = p - 8 - static_cast<long>(get_le32(b));
    if (back < 0) return io_error(io_code::bad_record, "damaged record in \"" + u->path + "\"");
    std::fseek(u->f, back, SEEK_SET);
  } else {
    // The previous record begins after the newline before the one that ends it.
    long k = p - 1;
    // In "ab\ncd\n" p is 6: the newline at 5 is skipped, the walk back stops at the one at 2, and
    // reading resumes at 3. For the first record k runs down to -1, giving offset 0.
    std::fseek(u->f, k, SEEK_SET);
    if (std::fgetc(u->f) == '\n') --k;
    while (k >= 0) {
      std::fseek(u->f, k, SEEK_SET);
      if (std::fgetc(u->f) == '\n') break;
      --k;
    }
    std::fseek(u->f, k + 1, SEEK_SET);
  }
  // The count can already be 0 here, since written records are not counted.
  if (u->records > 0) --u->records;
  return {};
}

// Delivers a last line without a newline as a normal record; end of file is reported only when no
// character at all was read.
io_status read_line(int unit, std::string& line) {
  unit_state* u = nullptr;
  io_status st = check(unit, u, file_form::formatted, file_access::sequential);
  if (!st.ok()) return st;
  switch_to(*u, last_op::read);
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(u->f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // The record stays in the file unread past the limit: a line without end must not take all
    // memory.
    if (line.size() >= max_line_length && c != '\r') {
      io_status e =
          io_error(io_code::bad_record, "line longer than " + std::to_string(max_line_length) +
                                            " characters in \"" + u->path + "\"");
      // The line in error has not been counted yet, hence the added one.
      e.record = u->records + 1;
      return e;
    }
    line.push_back(static_cast<char>(c));
  }
  if (c == EOF && std::ferror(u->f)) {
    std::clearerr(u->f);
    return sys_error(*u, "cannot read", errno);
  }
  if (!any) {
    // Clears the stream's own end mark so the unit stays usable; at_eof carries the fact on for
    // backspace_unit.
    std::clearerr(u->f);
    u->at_eof = true;
    io_status e = io_error(io_code::end_of_file, "end of file \"" + u->path + "\"");
    e.record = u->records;
    return e;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++u->records;
  // A write following this read ends the file after the record just read.
  u->truncate_on_write = true;
  return {};
}

// The text should hold no newline of its own, or it will read back as several records.
io_status write_line(int unit, std::string_view text) {
  unit_state* u = nullptr;
  io_status st = check(unit, u, file_form::formatted, file_access::sequential);
  if (!st.ok()) return st;
  st = before_write(*u);
  if (!st.ok()) return st;
  if (std::fwrite(text.data(), 1, text.size(), u->f) != text.size() ||
      std::fputc('\n', u->f) == EOF)
    return sys_error(*u, "cannot write", errno);
  return {};
}

io_status write_unit_items(int unit, std::string_view format_text, std::span<const fitem> items) {
  std::vector<std::string> records;
  // All records are rendered before the first is written, so a format_error leaves the unit
  // untouched. A write error can leave the earlier lines in place.
  write_records(cached_format(format_text), items, records);
  for (const std::string& r : records) {
    io_status st = write_line(unit, r);
    if (!st.ok()) return st;
  }
  return {};
}

io_status write_record(int unit, const void* data, std::size_t bytes) {
  unit_state* u = nullptr;
  io_status st = check(unit, u, file_form::unformatted, file_access::sequential);
  if (!st.ok()) return st;
  // Keeps lengths within the range that read_record accepts.
  if (bytes > 0x7fffffffu) return io_error(io_code::bad_record, "unformatted record too long");
  st = before_write(*u);
  if (!st.ok()) return st;
  unsigned char m[4];
  put_le32(m, static_cast<uint32_t>(bytes));
  if (std::fwrite(m, 1, 4, u->f) != 4 || std::fwrite(data, 1, bytes, u->f) != bytes ||
      std::fwrite(m, 1, 4, u->f) != 4)
    return sys_error(*u, "cannot write", errno);
  return {};
}

// Returns the data without its lengths. The count rises only when the record is complete; on an
// error `bytes` may already have been resized or partly filled.
io_status read_record(int unit, std::string& bytes) {
  unit_state* u = nullptr;
  io_status st = check(unit, u, file_form::unformatted, file_access::sequential);
  if (!st.ok()) return st;
  switch_to(*u, last_op::read);
  unsigned char m[4];
  std::size_t got = std::fread(m, 1, 4, u->f);
  // No bytes at all is a regular end of file; one to three mean that the length itself is cut off.
  if (got == 0) {
    std::clearerr(u->f);
    u->at_eof = true;
    return io_error(io_code::end_of_file, "end of file \"" + u->path + "\"");
  }
  std::string where = " in \"" + u->path + "\" after record " + std::to_string(u->records);
  if (got != 4) return io_error(io_code::bad_record, "truncated record" + where);
  uint32_t n = get_le32(m);
  if (n > 0x7fffffffu) return io_error(io_code::bad_record, "bad record length" + where);
  bytes.resize(n);
  if (std::fread(bytes.data(), 1, n, u->f) != n || std::fread(m, 1, 4, u->f) != 4)
    return io_error(io_code::bad_record, "truncated record" + where);
  // The two lengths must agree, which catches a position or contents out of step with the record
  // structure.
  if (get_le32(m) != n) return io_error(io_code::bad_record, "damaged record" + where);
  ++u->records;
  u->truncate_on_write = true;
  return {};
}

io_status write_direct(int unit, long rec, const void* data, std::size_t bytes) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->o.access != file_access::direct)
    return io_error(io_code::not_open, "unit " + std::to_string(unit) + " is not direct access");
  const long recl = u->o.recl;
  if (rec < 1) return io_error(io_code::bad_record, "record number " + std::to_string(rec));
  if (bytes > static_cast<std::size_t>(recl))
    return io_error(io_code::bad_record, "record longer than the record length");
  io_status st = before_write(*u);
  if (!st.ok()) return st;
  // Records are numbered from 1: with a record length of 80, record 3 starts at byte 160.
  if (std::fseek(u->f, (rec - 1) * recl, SEEK_SET) != 0) return sys_error(*u, "cannot seek", errno);
  // Zero bytes fill a short record to its full length, so the file does not end inside it.
  std::string pad(static_cast<std::size_t>(recl) - bytes, '\0');
  if (std::fwrite(data, 1, bytes, u->f) != bytes ||
      std::fwrite(pad.data(), 1, pad.size(), u->f) != pad.size())
    return sys_error(*u, "cannot write", errno);
  return {};
}

// May read fewer bytes than the record holds; the rest is passed over because each call seeks
// afresh.
io_status read_direct(int unit, long rec, void* data, std::size_t bytes) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->o.access != file_access::direct)
    return io_error(io_code::not_open, "unit " + std::to_string(unit) + " is not direct access");
  const long recl = u->o.recl;
  if (bytes > static_cast<std::size_t>(recl))
    return io_error(io_code::bad_record, "read longer than the record length");
  switch_to(*u, last_op::read);
  if (rec < 1 || std::fseek(u->f, (rec - 1) * recl, SEEK_SET) != 0 ||
      std::fread(data, 1, bytes, u->f) != bytes) {
    // A failed read must not leave the stream's end or error mark set for the next call.
    std::clearerr(u->f);
    return io_error(io_code::bad_record,
                    "record " + std::to_string(rec) + " of \"" + u->path + "\" does not exist");
  }
  return {};
}

// `pos` is a 1-based byte position; zero or less goes on from the current one. Stream units never
// carry a pending truncation, so bytes behind the written ones are kept.
io_status write_stream(int unit, const void* data, std::size_t bytes, long pos) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->o.access != file_access::stream)
    return io_error(io_code::not_open, "unit " + std::to_string(unit) + " is not stream access");
  io_status st = before_write(*u);
  if (!st.ok()) return st;
  if (pos > 0 && std::fseek(u->f, pos - 1, SEEK_SET) != 0)
    return sys_error(*u, "cannot seek", errno);
  if (std::fwrite(data, 1, bytes, u->f) != bytes) return sys_error(*u, "cannot write", errno);
  return {};
}

io_status read_stream(int unit, void* data, std::size_t bytes, long pos) {
  unit_state* u = find(unit);
  if (!u) return not_open(unit);
  if (u->o.access != file_access::stream)
    return io_error(io_code::not_open, "unit " + std::to_string(unit) + " is not stream access");
  switch_to(*u, last_op::read);
  if (pos > 0 && std::fseek(u->f, pos - 1, SEEK_SET) != 0)
    return sys_error(*u, "cannot seek", errno);
  // Anything short of the full count is end of file, though the first part of `data` may have been
  // filled.
  if (std::fread(data, 1, bytes, u->f) != bytes) {
    std::clearerr(u->f);
    return io_error(io_code::end_of_file, "end of file \"" + u->path + "\"");
  }
  return {};
}

}  // namespace kv::recio
