// The de-excitation's diagnostic lines.
#include "deexcitation/deex_messages.hpp"

#include <cstring>

#include "run/messages.hpp"

namespace kv {

void deex_console_records(const std::string& records) { kv_console("%s\n", records.c_str()); }

void deex_log(const std::string& line) {
  std::strncpy(message_text.msgbuf, line.c_str(), message_buffer_size - 1);
  // strncpy writes no terminator when the text fills its count, so a longer line is cut at
  // message_buffer_size - 1 characters and closed here.
  message_text.msgbuf[message_buffer_size - 1] = '\0';
  kv_log(message_text.msgbuf);
}

}  // namespace kv
