// Items of record I/O: values written, variables read, and the status every read or unit call
// returns.
//
// Output calls take any mix of integers, float (REAL*4), double (REAL*8), bool (logical),
// texts (const char*, std::string, std::string_view, char) and sequences of those (std::span,
// std::vector, std::array, kv::fixed_array), each element being one item. Input calls take
// references to int, long, int16_t, float, double, bool, std::string, char[N] and the same
// sequences of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "recio/farray.hpp"

namespace kv::recio {

// Result of a read, a write or a unit operation, in the manner of IOSTAT: 0 success, negative
// end of file, positive an error. recio never prints or exits; the caller reports `message`
// (and `value`, the offending field or item) with its file and line.
enum class io_code : int {
  ok = 0,
  end_of_file = -1,
  bad_value = 1,      // a field or item that cannot be read as its type
  type_mismatch = 2,  // descriptor or item does not fit the variable
  bad_format = 3,     // format text cannot be parsed
  not_open = 4,       // unit not connected, or connected for another kind of transfer
  open_failed = 5,    // file missing (OLD), present (NEW), or not accessible
  system = 6,         // the operating system refused (read, write, seek)
  bad_record = 7,     // unformatted or direct record damaged, too short or out of range
};

struct io_status {
  io_code code = io_code::ok;
  std::string message;  // what went wrong, without file or line
  std::string value;    // the offending field text or item, when there is one
  int column = 0;       // 1-based column of the field in its record, 0 when not applicable
  long record = 0;      // 1-based number of the record in its file or text, 0 when not known
  long count = 0;       // list-directed reads: items transferred or passed before stopping

  bool ok() const { return code == io_code::ok; }
  bool eof() const { return code == io_code::end_of_file; }
  explicit operator bool() const { return ok(); }
};

inline io_status io_error(io_code c, std::string message, std::string value = {}, int column = 0) {
  io_status s;
  s.code = c;
  s.message = std::move(message);
  s.value = std::move(value);
  s.column = column;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Output items.

enum class item_kind : uint8_t { integer, real4, real8, logical, text };

struct fitem {
  item_kind kind = item_kind::integer;
  int64_t i = 0;   // integer value; integer width class (4 or 8 bytes) in `n` for lists
  double r = 0.0;  // real value (a float is widened exactly)
  const char* s = nullptr;
  std::size_t n = 0;  // text length; byte size of an integer

  static fitem integer(int64_t v, std::size_t bytes = 4) {
    fitem f;
    f.kind = item_kind::integer;
    f.i = v;
    f.n = bytes;
    return f;
  }
  static fitem real4(float v) {
    fitem f;
    f.kind = item_kind::real4;
    f.r = v;
    return f;
  }
  static fitem real8(double v) {
    fitem f;
    f.kind = item_kind::real8;
    f.r = v;
    return f;
  }
  static fitem logical(bool v) {
    fitem f;
    f.kind = item_kind::logical;
    f.i = v ? 1 : 0;
    return f;
  }
  static fitem text(std::string_view v) {
    fitem f;
    f.kind = item_kind::text;
    f.s = v.data();
    f.n = v.size();
    return f;
  }
  std::string_view str() const { return {s, n}; }
};

using item_list = std::vector<fitem>;

namespace detail {

template <class T>
struct is_fixed_array : std::false_type {};
template <class T, class... D>
struct is_fixed_array<kv::fixed_array<T, D...>> : std::true_type {};

template <class T>
void add_item(item_list& out, const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, fitem>) {
    out.push_back(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    out.push_back(fitem::logical(v));
  } else if constexpr (std::is_same_v<U, char>) {
    out.push_back(fitem::text(std::string_view(&v, 1)));
  } else if constexpr (std::is_integral_v<U>) {
    out.push_back(fitem::integer(static_cast<int64_t>(v), sizeof(U) > 4 ? 8 : 4));
  } else if constexpr (std::is_same_v<U, float>) {
    out.push_back(fitem::real4(v));
  } else if constexpr (std::is_floating_point_v<U>) {
    out.push_back(fitem::real8(static_cast<double>(v)));
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    out.push_back(fitem::text(std::string_view(v)));
  } else if constexpr (is_fixed_array<U>::value) {
    for (std::size_t k = 0; k < U::size(); ++k) add_item(out, v.data()[k]);
  } else {
    for (const auto& e : v) add_item(out, e);
  }
}

}  // namespace detail

template <class... Args>
item_list make_items(const Args&... args) {
  item_list out;
  out.reserve(sizeof...(Args));
  (detail::add_item(out, args), ...);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Input variables.

enum class ref_kind : uint8_t { i16, i32, i64, real4, real8, logical, string, chars };

struct fref {
  ref_kind kind = ref_kind::i32;
  void* p = nullptr;
  std::size_t n = 0;  // capacity of a char array
};

using ref_list = std::vector<fref>;

namespace detail {

template <class T>
void add_ref(ref_list& out, T& v) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, fref>) {
    out.push_back(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    out.push_back({ref_kind::logical, &v, 0});
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 2) {
    out.push_back({ref_kind::i16, &v, 0});
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 4) {
    out.push_back({ref_kind::i32, &v, 0});
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
    out.push_back({ref_kind::i64, &v, 0});
  } else if constexpr (std::is_same_v<U, float>) {
    out.push_back({ref_kind::real4, &v, 0});
  } else if constexpr (std::is_same_v<U, double>) {
    out.push_back({ref_kind::real8, &v, 0});
  } else if constexpr (std::is_same_v<U, std::string>) {
    out.push_back({ref_kind::string, &v, 0});
  } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, char>) {
    out.push_back({ref_kind::chars, &v[0], std::extent_v<U>});
  } else if constexpr (is_fixed_array<U>::value) {
    for (std::size_t k = 0; k < U::size(); ++k) add_ref(out, v.data()[k]);
  } else {
    for (auto& e : v) add_ref(out, e);
  }
}

}  // namespace detail

// Temporaries are accepted for views (std::span); scalars must be lvalues.
template <class... Args>
ref_list make_refs(Args&&... args) {
  ref_list out;
  out.reserve(sizeof...(Args));
  (detail::add_ref(out, args), ...);
  return out;
}

}  // namespace kv::recio
