#include "run/keyword_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "recio/units.hpp"
#include "run/messages.hpp"
#include "run/paths.hpp"

namespace kv {

namespace {

bool is_comment_char(char c) { return c == '!' || c == '#' || c == '*'; }
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one physical line into buf; false at the end. A line that does not fit the buffer
// (newline not included) ends the run: cutting it would hand out a piece as a line of its own.
bool read_physical_line(input_file& kvf, char* buf) {
  const std::int64_t start = ftello(kvf.fp);
  if (std::fgets(buf, kv_line_buffer_size, kvf.fp) == nullptr) return false;
  // The bytes taken, not the text length: NUL bytes inside a line must not hide its length.
  const std::int64_t taken = ftello(kvf.fp) - start;
  // The text of a line ends at a NUL byte; what follows it is lost, so say so.
  const std::int64_t text = static_cast<std::int64_t>(std::strlen(buf));
  if (text < taken)
    kv_warning("File %s, line %ld: a NUL byte ends the line's text; what follows it is not read.\n",
               kvf.filename ? kvf.filename : "?", kv_line_of(kvf, kv_line_number(kvf)));
  if (taken + 1 < kv_line_buffer_size || buf[taken - 1] == '\n') return true;
  const int next = std::fgetc(kvf.fp);
  if (next == '\n' || next == EOF) return true;
  kv_error(ex::dataerr, "File %s, line %ld: the line is longer than %d characters.\n",
           kvf.filename ? kvf.filename : "?", kv_line_of(kvf, kv_line_number(kvf)),
           kv_line_buffer_size - 1);
}

std::int64_t count_newlines(std::FILE* fp, std::int64_t* map) {
  std::int64_t n = 0;
  std::int64_t offset = 0;
  char chunk[1 << 14];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, fp)) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      if (chunk[i] != '\n') continue;
      if (map) map[n] = offset + static_cast<std::int64_t>(i) + 1;
      ++n;
    }
    offset += static_cast<std::int64_t>(got);
  }
  return n;
}

}  // namespace

int kv_fopen(input_file& kvf, const char* path) {
  // A device or a pipe may never end, and the line map reads the whole file first; a pipe is
  // refused without waiting in open() for a writer.
  bool regular = true;
  kvf.fp = recio::open_regular_input(path, regular);
  const int open_errno = errno;
  kvf.filename = strdup(path);
  if (!kvf.filename) kv_error_malloc("kv_fopen()");
  if (!regular) kv_error(ex::ioerr, "kv_fopen(): %s is not a regular file.\n", path);
  if (!kvf.fp)
    kv_error(ex::unavailable, "kv_fopen() cannot open file %s for reading: %s.\n", path,
             std::strerror(open_errno));
  kv_refuse_byte_order_mark(path);

  kvf.nl = count_newlines(kvf.fp, nullptr);
  if (kvf.nl == 0) kv_warning("Empty or no newlines found in file. Check your input files.\n");
  kvf.map = static_cast<std::int64_t*>(std::malloc(
      static_cast<std::size_t>(std::max<std::int64_t>(kvf.nl, 1)) * sizeof(std::int64_t)));
  if (!kvf.map) kv_error(ex::unavailable, "kv_readline: _mapfile(): could not allocate memory.\n");
  std::rewind(kvf.fp);
  // The file is read a second time; it may not have changed in between for the map to be right.
  kvf.nl = std::min(kvf.nl, count_newlines(kvf.fp, kvf.map));
  std::rewind(kvf.fp);
  return 1;
}

int kv_fclose(input_file* kvf) {
  if (kvf->fp) std::fclose(kvf->fp);
  std::free(kvf->filename);
  std::free(kvf->map);
  kvf->fp = nullptr;
  kvf->filename = nullptr;
  kvf->map = nullptr;
  kvf->nl = 0;
  return 1;
}

int kv_line_number(const input_file& kvf) {
  const std::int64_t p = ftello(kvf.fp);
  const std::int64_t* end = kvf.map + kvf.nl;
  const std::int64_t* hit = std::lower_bound(static_cast<const std::int64_t*>(kvf.map), end, p);
  if (hit == end) return -1;
  return static_cast<int>(hit - kvf.map) + 1;
}

int kv_readline(input_file& kvf, char*& line, int& lineno) {
  if (!kvf.fp) kv_error(ex::software, "kv_readline(): kvf->fp is NULL.\n");
  if (!line) {
    line = static_cast<char*>(std::malloc(kv_line_buffer_size));
    if (!line) kv_error_malloc("kv_readline()");
  }
  char buf[kv_line_buffer_size];
  while (read_physical_line(kvf, buf)) {
    const char* p = buf;
    while (is_space(*p)) ++p;
    // A NUL before any other character ends the line's text as a newline does: blank line.
    if (*p == '\0' || is_comment_char(*p)) continue;
    const char* end = p;
    while (*end != '\0' && *end != '\n' && !is_comment_char(*end)) ++end;
    while (end > p && is_space(end[-1])) --end;
    const int len = static_cast<int>(end - p);
    std::memcpy(line, p, static_cast<std::size_t>(len));
    line[len] = '\0';
    lineno = kv_line_number(kvf);
    return len;
  }
  line[0] = '\0';
  lineno = kv_line_number(kvf);
  return 0;
}

int kv_readline_key(input_file& kvf, char*& line, char*& key, char*& value, int& lineno) {
  char* buf = static_cast<char*>(std::malloc(kv_line_buffer_size));
  if (!buf) kv_error(ex::unavailable, "kv_readline_key(): could not allocate memory.\n");
  for (;;) {
    if (!read_physical_line(kvf, buf)) {
      std::free(buf);
      line = key = value = nullptr;
      return -1;
    }
    const int raw_length = static_cast<int>(std::strlen(buf));
    char* k = buf;
    while (is_space(*k)) ++k;
    if (*k == '\0' || is_comment_char(*k)) continue;
    char* after = k;
    while (*after != '\0' && !is_space(*after)) ++after;

    char* v;
    if (*after == '\0' || *after == '\n') {
      *after = '\0';  // the key ends the line (or the file)
      v = after;
    } else {
      *after = '\0';
      v = after + 1;
      while (is_space(*v)) ++v;
      if (is_comment_char(*v)) {
        v = nullptr;
      } else {
        char* end = v;
        while (*end != '\0' && !is_comment_char(*end)) ++end;
        while (end > v && is_space(end[-1])) --end;
        *end = '\0';
      }
    }
    line = buf;
    key = k;
    value = v;
    lineno = kv_line_number(kvf);
    return raw_length;
  }
}

}  // namespace kv
