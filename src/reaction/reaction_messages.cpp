// The generator's message paths through message_text.
#include "reaction/reaction_messages.hpp"

#include <algorithm>
#include <cstring>

#include "run/messages.hpp"

namespace kv {

namespace {

// Copies a message into the shared buffer message_text, cut to leave room for the closing zero,
// and passes that buffer to the log or to the call that ends the run.
void compose(std::string_view text) {
  const std::size_t n = std::min(text.size(), sizeof message_text.msgbuf - 1);
  std::memcpy(message_text.msgbuf, text.data(), n);
  message_text.msgbuf[n] = '\0';
}

}  // namespace

void generator_log(std::string_view text) {
  compose(text);
  kv_log(message_text.msgbuf);
}

void generator_stop(std::string_view text) {
  compose(text);
  kv_err(message_text.msgbuf, ex::software);
}

}  // namespace kv
