// Composes the physics-core messages of the geometry in the free list form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kv {

// Items in order after one leading blank: texts joined directly, every integer preceded by one
// blank and right-aligned in 11 characters, a text after a number preceded by one blank.
class free_list {
 public:
  free_list() : text_(" ") {}
  free_list& operator<<(std::string_view s) {
    if (after_number_) text_ += ' ';
    text_ += s;
    after_number_ = false;
    return *this;
  }
  free_list& operator<<(const char* s) { return *this << std::string_view(s); }
  free_list& operator<<(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %11lld", static_cast<long long>(v));
    text_ += buf;
    after_number_ = true;
    return *this;
  }
  free_list& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }
  free_list& operator<<(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, " %.16G", v);
    text_ += buf;
    after_number_ = true;
    return *this;
  }
  free_list& newline() {
    text_ += "\n ";
    after_number_ = false;
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
  bool after_number_ = false;
};

}  // namespace kv
