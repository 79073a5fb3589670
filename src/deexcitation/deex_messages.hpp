// The de-excitation's diagnostic lines: formatted records to the console or the log, both
// through the message system.
#pragma once

#include <string>
#include <string_view>

#include "recio/formatted_write.hpp"

namespace kv {

// Hands the records (joined by '\n') to the console as they stand, one line each: no prefix,
// nothing in the log, whatever the message level.
void deex_console_records(const std::string& records);

// The format text's records on the console (see deex_console_records).
template <class... Args>
void deex_console(std::string_view format_text, const Args&... args) {
  deex_console_records(recio::format(format_text, args...));
}

// Composes the line in message_text and hands it to the log only.
void deex_log(const std::string& line);

}  // namespace kv
