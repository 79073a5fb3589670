// Writers of the self-describing token files (".bdo"): file start, single tokens, identity.
#include "scoring/output/token_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>

#include "run/banner.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr bool little_endian = std::endian::native == std::endian::little;
// Numbers are written in the byte order of this machine, and this symbol in the type text tells
// the reader which one that is.
constexpr char endian_symbol = little_endian ? '<' : '>';
constexpr int max_debug_values = 22;  // values of a double token shown by the debug line
constexpr int name_buffer_size = 1024;

// A token starts with this head: the tag, a zero-padded type text of fixed size and the element
// count. The caller must write exactly count elements of that type next, or the reader loses its
// place. Copying one byte less than the field keeps a final zero.
void token_head(std::FILE* f, uint64_t tag, const char* type, uint64_t count) {
  char type_text[token_type_size] = {};
  std::strncpy(type_text, type, token_type_size - 1);
  std::fwrite(&tag, sizeof tag, 1, f);
  std::fwrite(type_text, 1, token_type_size, f);
  std::fwrite(&count, sizeof count, 1, f);
}

}  // namespace

void wf(std::FILE* f, uint64_t tag, const double* values, uint64_t count) {
  const char type[] = {endian_symbol, 'f', '8', '\0'};
  token_head(f, tag, type, count);
  std::fwrite(values, sizeof(double), count, f);
  for (uint64_t i = 0; i < count && i < max_debug_values; ++i)
    kv_debug("wf: %0lX : %lu %f\n", static_cast<unsigned long>(tag), static_cast<unsigned long>(i),
             values[i]);
}

void wi(std::FILE* f, uint64_t tag, const int64_t* values, uint64_t count) {
  const char type[] = {endian_symbol, 'i', '8', '\0'};
  token_head(f, tag, type, count);
  std::fwrite(values, sizeof(int64_t), count, f);
  // An empty array has no first value to show.
  if (count > 0)
    kv_debug("wi: %0lX : %li\n", static_cast<unsigned long>(tag), static_cast<long>(values[0]));
}

// The values are widened so that the file holds a single integer type, i8. The buffer takes three,
// enough for one value per axis; a larger count raises an error before anything is written.
void write_token_int(std::FILE* f, uint64_t tag, const int32_t* values, uint64_t count) {
  int64_t wide[3] = {};
  if (count > 3) kv_error(ex::software, "in write_token_int()\n");
  for (uint64_t i = 0; i < count; ++i) wide[i] = values[i];
  wi(f, tag, wide, count);
}

void write_token_string(std::FILE* f, uint64_t tag, const char* text) {
  const uint64_t length = std::strlen(text);
  // The text is one element whose size is the padded length, so the count is 1. The padding must
  // stay within the 8 zeros below.
  const uint64_t padded = token_text_size(length);
  char type[32] = {};  // "S" and at most 7 digits fit the 8-byte field
  std::snprintf(type, sizeof type, "S%lu", static_cast<unsigned long>(padded));
  token_head(f, tag, type, 1);
  std::fwrite(text, 1, length, f);
  static const char zeros[8] = {};
  std::fwrite(zeros, 1, padded - length, f);
  kv_debug("write data point %0lX >%s<  len: %u\n", static_cast<unsigned long>(tag), text,
           static_cast<unsigned>(padded));
}

void write_token_file_start(std::FILE* f) {
  std::fwrite(token_magic, 1, 6, f);
  std::fwrite(little_endian ? "II" : "MM", 1, 2, f);
  char major[version_part_size], minor[version_part_size];
  kv_get_version(major, minor);
  char text[2 * version_part_size + 2] = {};
  // The version text keeps its leading "v"; the field holds the bare numbers ("1.1").
  const char* bare = major[0] == 'v' ? major + 1 : major;
  std::snprintf(text, sizeof text, "%s.%s", bare, minor);
  char field[token_version_size] = {};
  // A version text that fills the field has no terminating zero, so readers must go by the field
  // size.
  std::memcpy(field, text, std::min<size_t>(std::strlen(text), token_version_size));
  std::fwrite(field, 1, token_version_size, f);
}

void write_token_identity(std::FILE* f, int64_t revision) {
  write_token_string(f, tag::version, kv_version_text());
  write_token_string(f, tag::build_date, kv_build_date_text());
  wi(f, tag::revision, &revision, 1);
  char when[128];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%a, %d %b %Y %H:%M:%S %z", &local);
  write_token_string(f, tag::save_time, when);
  char name[name_buffer_size];
  // User and host tokens are optional: a failed lookup leaves the token out.
  if (getlogin_r(name, sizeof name) == 0) write_token_string(f, tag::user, name);
  if (gethostname(name, sizeof name) == 0) {
    // gethostname may leave a truncated name without a terminator.
    name[sizeof name - 1] = '\0';
    write_token_string(f, tag::host, name);
  }
}

}  // namespace kv
