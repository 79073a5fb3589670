/*
 * Composes prefixed messages, sends them to the console, the log file or both, and ends the run on
 * errors. The printf-style reporters and the plain-text entry points meet in emit, which first
 * lets the repeat database hold back a warning, then picks the console stream by message level and
 * writes to the log if one is open. Level, log stream and database are shared file-wide.
 * kv_setup_logger opens the log and empties the database; kv_close_logger prints the warning
 * summary before closing.
 */
#include "run/messages.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kv {
namespace {

// A kind reaches the console only when the level exceeds its threshold: 1 for errors, 2 for
// warnings, 3 for information, 4 for debug. The starting value 4 therefore shows all but debug.
int message_level = 4;
int logging_flag = 0;
FILE* log_stream = nullptr;
std::string log_filename;

struct message_db_t {
  std::vector<std::string> msg;
  std::vector<int> count;
  std::vector<int> level;
};
message_db_t message_db;

enum class kind { error, warning, info, debug, log_only };

const char* prefix_of(kind k) {
  switch (k) {
    case kind::error:
      return "*** Error: ";
    case kind::warning:
      return "*** Warning: ";
    case kind::info:
      return "  ";
    case kind::debug:
      return "Debug: ";
    case kind::log_only:
      return "";
  }
  return "";
}

// Prefix and text (cut at 4093 characters) composed into one cleared buffer.
void compose(char (&buf)[message_buffer_size], kind k, const char* text, bool newline) {
  // Clearing the buffer supplies the terminating NUL, since put stops at 4093 of the 4096 bytes.
  std::memset(buf, 0, sizeof buf);
  std::size_t n = 0;
  auto put = [&](const char* s) {
    for (; *s && n < static_cast<std::size_t>(message_text_limit); ++s) buf[n++] = *s;
  };
  put(prefix_of(k));
  put(text);
  if (newline) put("\n");
}

FILE* console_of(kind k) {
  switch (k) {
    case kind::error:
      return message_level > 1 ? stderr : nullptr;
    case kind::warning:
      return message_level > 2 ? stderr : nullptr;
    case kind::info:
      return message_level > 3 ? stdout : nullptr;
    case kind::debug:
      return message_level > 4 ? stderr : nullptr;
    case kind::log_only:
      return nullptr;
  }
  return nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Prints the composed buffer as a format with the caller's arguments, or as it stands when
// there are none (the physics core's texts, in which "%" is an ordinary character).
void print(FILE* stream, const char* buf, va_list* args) {
  if (args) {
    va_list a;
    // vfprintf uses up its argument list, and emit may print the same one to console and log, so
    // each print works on a copy.
    va_copy(a, *args);
    std::vfprintf(stream, buf, a);
    va_end(a);
  } else {
    std::fputs(buf, stream);
  }
}
#pragma GCC diagnostic pop

// A log that cannot be written (a full disk, a file-size limit) ends the run with status 74:
// its record of the run would otherwise be lost without a word.
void check_log_written(bool written) {
  // ferror also catches a write that failed earlier, which a successful last flush would not show.
  // Callers must have a log open.
  if (written && std::ferror(log_stream) == 0) return;
  const int err = errno;
  std::FILE* broken = log_stream;
  log_stream = nullptr;
  logging_flag = 0;
  std::fclose(broken);
  std::fprintf(stderr, "%scannot write the log %s: %s\n", "*** Error: ", log_filename.c_str(),
               std::strerror(err));
  std::exit(ex::ioerr);
}

void emit(kind k, const char* text, va_list* args, bool newline) {
  char buf[message_buffer_size];
  compose(buf, k, text, newline);
  // The key is the composed format before its arguments are filled in, so warnings that differ
  // only in their values share one count. A suppressed warning skips the log as well.
  if (k == kind::warning && kv_message_db(buf, 3) == 0) return;

  if (FILE* console = console_of(k)) {
    print(console, buf, args);
    if (console == stdout) std::fflush(stdout);
  }
  // The message level does not filter the log, except that debug text needs a level above 4 here
  // too.
  if (logging_flag && log_stream && (k != kind::debug || message_level > 4)) {
    print(log_stream, buf, args);
    check_log_written(std::fflush(log_stream) == 0);
  }
}

// The copy also gives the text the terminating NUL that a string_view need not have and the
// C-string forms rely on.
std::string trimmed(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text.substr(0, n));
}

// The text with one newline appended, cut to 4093 characters including the newline.
std::string with_newline(const char* text) {
  std::string s(text);
  // One place is kept for the newline: a text of 5000 characters becomes 4092 plus the newline,
  // 4093 in all.
  if (s.size() > static_cast<std::size_t>(message_text_limit) - 1) s.resize(message_text_limit - 1);
  s += '\n';
  return s;
}

}  // namespace

void kv_error(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(kind::error, format, &args, true);
  va_end(args);
  std::exit(status);
}

void kv_error_malloc(const char* object_name) {
  if (message_level > 1)
    std::fprintf(stderr, "%s Could not allocate memory. malloc() %s\n", "*** Error: ", object_name);
  if (logging_flag && log_stream) {
    std::fprintf(log_stream, "%s Could not allocate memory. malloc() %s\n",
                 "*** Error: ", object_name);
    check_log_written(std::fflush(log_stream) == 0);
  }
  std::exit(ex::unavailable);
}

// Unlike kv_error, these reporters add no newline; the caller's format carries its own.
#define KV_REPORTER(name, k)           \
  void name(const char* format, ...) { \
    va_list args;                      \
    va_start(args, format);            \
    emit(k, format, &args, false);     \
    va_end(args);                      \
  }
KV_REPORTER(kv_warning, kind::warning)
KV_REPORTER(kv_message, kind::info)
KV_REPORTER(kv_debug, kind::debug)
KV_REPORTER(kv_log_only, kind::log_only)
#undef KV_REPORTER

void kv_console(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
}

void kv_console_err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

int kv_setup_logger(const char* file_name, int level) {
  log_filename = file_name;
  log_stream = std::fopen(file_name, "w");
  if (!log_stream) {
    std::fprintf(stderr, "%scannot open >%s< for writing. %s\n", "*** Error: ", file_name,
                 std::strerror(errno));
    std::exit(ex::ioerr);
  }
  // The requested level and an empty database apply only once the open has succeeded; warnings
  // counted earlier are forgotten.
  message_level = level;
  logging_flag = 1;
  kv_message_db_init();
  return 1;
}

int kv_close_logger() {
  // The summary goes through kv_message, so it has to come before the log is closed to be recorded
  // in it.
  if (!message_db.msg.empty()) kv_message_db_print();
  if (!log_stream) {
    std::fprintf(stderr, "%scannot close %s for writing.\n", "*** Error: ", log_filename.c_str());
    std::exit(ex::ioerr);
  }
  check_log_written(std::fflush(log_stream) == 0);
  const bool closed = std::fclose(log_stream) == 0;
  log_stream = nullptr;
  logging_flag = 0;
  if (!closed) {
    std::fprintf(stderr, "%scannot write the log %s: %s\n", "*** Error: ", log_filename.c_str(),
                 std::strerror(errno));
    std::exit(ex::ioerr);
  }
  log_filename.clear();
  return 0;
}

int kv_message_get_level() { return message_level; }

int kv_message_set_level(int level) {
  if (!logging_flag) return 1;
  message_level = level;
  return 0;
}

bool kv_logging() { return logging_flag != 0; }

const char* kv_log_file_name() { return log_filename.c_str(); }

// Returns 1 when the warning may be printed, 0 when it is held back. A new key starts at count 1;
// the tenth offer prints the notice and then the warning itself, and from the eleventh on the
// result is 0. The notice is an information message, so it does not re-enter this database.
int kv_message_db(const char* key, int level) {
  for (std::size_t i = 0; i < message_db.msg.size(); ++i) {
    if (message_db.msg[i] == key) {
      // The count stops at the largest value instead of wrapping round on a warning offered
      // billions of times in a long run.
      if (message_db.count[i] < INT32_MAX) ++message_db.count[i];
      int c = message_db.count[i];
      if (c > 10) return 0;
      if (c == 10)
        kv_message(
            "The following warning message has been repeated %d times and further repetitions "
            "will be suppressed:\n",
            10);
      return 1;
    }
  }
  message_db.msg.emplace_back(key);
  message_db.count.push_back(1);
  message_db.level.push_back(level);
  return 1;
}

void kv_message_db_init() {
  message_db = message_db_t{};
  message_db.msg.reserve(1);
  message_db.count.reserve(1);
  message_db.level.reserve(1);
}

void kv_message_db_free() { message_db = message_db_t{}; }

void kv_message_db_print() {
  kv_message("\n");
  kv_message("Warning messages summary:\n");
  for (std::size_t i = 0; i < message_db.msg.size(); ++i) {
    std::string& key = message_db.msg[i];
    // The stored text normally ends in the warning's newline; removing it keeps the count on the
    // same line.
    if (!key.empty() && key.back() == '\n') key.pop_back();
    kv_message("\"%s \" - count:%d \n", key.c_str(), message_db.count[i]);
  }
}

void kv_message_db_print_if_any() {
  if (!message_db.msg.empty()) kv_message_db_print();
}

void kv_err(std::string_view text, int status) { kv_err_f(trimmed(text).c_str(), status); }
void kv_warn(std::string_view text) { kv_warn_f(trimmed(text).c_str()); }
void kv_info(std::string_view text) { kv_info_f(trimmed(text).c_str()); }
void kv_log(std::string_view text) { kv_log_f(trimmed(text).c_str()); }
void kv_exit_f(int status) { std::exit(status); }

void kv_err_f(const char* text, int status) {
  emit(kind::error, text, nullptr, true);
  std::exit(status);
}
void kv_warn_f(const char* text) {
  emit(kind::warning, with_newline(text).c_str(), nullptr, false);
}
void kv_info_f(const char* text) { emit(kind::info, with_newline(text).c_str(), nullptr, false); }
// Reaches no console at any level, so the text is dropped when no log is open.
void kv_log_f(const char* text) {
  emit(kind::log_only, with_newline(text).c_str(), nullptr, false);
}

}  // namespace kv
