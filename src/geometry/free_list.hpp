// Composes the physics-core messages of the geometry in the free list form, line by line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recio/list_directed.hpp"

namespace kv {

// Texts, integers and reals in the free list form of recio; newline() starts a new line.
class message_line {
 public:
  message_line& operator<<(std::string_view s) {
    line_.t(s);
    return *this;
  }
  message_line& operator<<(const char* s) { return *this << std::string_view(s); }
  message_line& operator<<(const std::string& s) { return *this << std::string_view(s); }
  message_line& operator<<(int32_t v) {
    line_.i(v);
    return *this;
  }
  message_line& operator<<(int64_t v) {
    line_.i8(v);
    return *this;
  }
  message_line& operator<<(double v) {
    line_.d(v);
    return *this;
  }
  message_line& newline() {
    done_ += line_.str();
    done_ += '\n';
    line_ = recio::free_list();
    return *this;
  }
  std::string str() const { return done_ + line_.str(); }

 private:
  std::string done_;
  recio::free_list line_;
};

}  // namespace kv
