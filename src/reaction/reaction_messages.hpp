// The generator's two message paths: a diagnostic line for the log, and a fatal diagnostic.
#pragma once

#include <string_view>

namespace kv {

// Puts the text (records joined by line ends) into message_text and writes it to the log only.
void generator_log(std::string_view text);
// Puts the text into message_text and ends the run with exit status 70.
[[noreturn]] void generator_stop(std::string_view text);

}  // namespace kv
