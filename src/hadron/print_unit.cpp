/*
 * Splits text at its newlines and passes each piece to the message system.
 */
#include "hadron/print_unit.hpp"

#include <string>

#include "run/messages.hpp"

namespace kv {

void unit_print(const int& unit, std::string_view text) {
  for (;;) {
    const std::size_t nl = text.find('\n');
    // Without a newline nl is npos, and substr takes the whole rest.
    const std::string record(text.substr(0, nl));
    if (unit == 6)
      kv_info(record);
    else
      kv_log(record);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace kv
