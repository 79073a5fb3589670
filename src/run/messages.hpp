// The one message system: console and log output, warning-repeat database, fatal exits.
#pragma once

#include <cstdarg>
#include <string_view>

namespace kv {

// Exit statuses (BSD sysexits numbers) used throughout the program.
namespace ex {
constexpr int ok = 0;
constexpr int physics = 1;       // surface not found, missing neutron data, unknown kind, grid
constexpr int dataerr = 65;      // bad data in an input file
constexpr int unavailable = 69;  // missing file or resource, allocation, unknown beam key
constexpr int software = 70;     // internal error
constexpr int ioerr = 74;        // input/output error
constexpr int config = 78;       // bad option or configuration value
}  // namespace ex

constexpr int message_buffer_size = 4096;
constexpr int message_text_limit = 4093;  // composed prefix and format are cut here

// Printf-style reporters of the run-control, beam and keyword-scoring layer.
[[noreturn]] void kv_error(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void kv_error_malloc(const char* object_name);
void kv_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kv_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kv_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kv_log_only(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Printf-style text on the console only, never in the log, whatever the message level:
// kv_console on standard output (the status lines the program prints as they stand),
// kv_console_err on standard error (errors that must be seen before the log exists).
void kv_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kv_console_err(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logger and warning-repeat database.
int kv_setup_logger(const char* file_name, int level);
int kv_close_logger();
int kv_message_get_level();
int kv_message_set_level(int level);
int kv_message_db(const char* key, int level);
void kv_message_db_init();
void kv_message_db_free();
void kv_message_db_print();
void kv_message_db_print_if_any();
bool kv_logging();               // true while the log file is open
const char* kv_log_file_name();  // the log's path, "" while no log is open

// Entry points of the physics core: the text is printed as it stands ("%" is an ordinary
// character); trailing blanks are removed.
[[noreturn]] void kv_err(std::string_view text, int status);
void kv_warn(std::string_view text);
void kv_info(std::string_view text);
void kv_log(std::string_view text);
[[noreturn]] void kv_exit_f(int status);

// C-string forms the entry points pass on to.
[[noreturn]] void kv_err_f(const char* text, int status);
void kv_warn_f(const char* text);
void kv_info_f(const char* text);
void kv_log_f(const char* text);

// message_text: the 4096-character block in which the physics core may compose a message.
struct message_text_block {
  char msgbuf[message_buffer_size];
};
inline message_text_block message_text;

}  // namespace kv
