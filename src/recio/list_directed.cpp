/*
 * Writes and reads free-form lists. On output a free_list appends items to one growing record and
 * looks at the previous item's kind to decide on a separating blank. On input read_list_items
 * pulls tokens from a list_scanner, which fetches records as it needs them, and store_value
 * converts each token for its variable. The scanner hands a repeat count back beside the token,
 * and the loop in read_list_items applies it, so one token can fill several variables.
 */
#include "recio/list_directed.hpp"

#include <cctype>
#include <cstring>

#include "recio/edit_output.hpp"

namespace kv::recio {

// ---------------------------------------------------------------------------------------------
// Output.

free_list& free_list::item(const fitem& it) {
  // The blank is left out only between two texts: "a", "b" and the integer 5 give " ab", one
  // blank, then 5 right-aligned in 11 columns.
  bool text = it.kind == item_kind::text;
  if (empty_) {
    rec_ = " ";
  } else if (!text || !after_text_) {
    rec_.push_back(' ');
  }
  empty_ = false;
  after_text_ = text;
  switch (it.kind) {
    case item_kind::text:
      rec_.append(it.str());
      break;
    case item_kind::integer: {
      // The longest 4-byte value, -2147483648, has exactly 11 characters. A larger value needs the
      // wide field even when it was passed as a 4-byte item.
      bool wide = it.n > 4 || it.i > 2147483647LL || it.i < -2147483648LL;
      put_int(rec_, it.i, wide ? 20 : 11);
      break;
    }
    case item_kind::real4:
      put_list_real(rec_, it.r, true);
      break;
    case item_kind::real8:
      put_list_real(rec_, it.r, false);
      break;
    case item_kind::logical:
      rec_.push_back(it.i ? 'T' : 'F');
      break;
  }
  return *this;
}

free_list& free_list::t(std::string_view s) { return item(fitem::text(s)); }
free_list& free_list::i(int64_t v) { return item(fitem::integer(v, 4)); }
free_list& free_list::i8(int64_t v) { return item(fitem::integer(v, 8)); }
free_list& free_list::r(float v) { return item(fitem::real4(v)); }
free_list& free_list::d(double v) { return item(fitem::real8(v)); }
free_list& free_list::l(bool v) { return item(fitem::logical(v)); }

std::string list_record(std::span<const fitem> items) {
  free_list fl;
  for (const fitem& it : items) fl.item(it);
  return fl.str();
}

// ---------------------------------------------------------------------------------------------
// Input.

namespace {

// Counting '\r' as a blank keeps a carriage return before the line end from sticking to the last
// value.
bool separator_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One scanned element. The text has its enclosing quotes removed and doubled quotes reduced, and
// `quoted` remembers them so that store_value can refuse a quoted number or logical.
struct token {
  enum kind_t { value, null, slash, end } kind = value;
  std::string text;
  bool quoted = false;
  int column = 0;
};

class list_scanner {
 public:
  explicit list_scanner(record_source& src) : src_(src) {}

  // Fetches the first record ahead of any token, so a read without variables still consumes one
  // record.
  io_status start() { return src_.next(rec_); }
  long record() const { return src_.records_read(); }

  // The next value, null, slash or end of file; repeat counts are expanded by the caller.
  io_status next(token& t, long& repeat) {
    repeat = 1;
    for (;;) {
      while (pos_ < rec_.size() && separator_blank(rec_[pos_])) ++pos_;
      if (pos_ >= rec_.size()) {
        io_status st = src_.next(rec_);
        // after_value_ is kept across the record change: a comma that opens the next record still
        // belongs to the value before it.
        pos_ = 0;
        if (!st.ok()) {
          t.kind = token::end;
          return st;
        }
        continue;
      }
      char c = rec_[pos_];
      if (c == ',') {
        ++pos_;
        // The first comma after a value only ends it; a comma with no value before it is a null.
        // In "1,,3" the first clears the flag and the second gives the null.
        if (after_value_) {
          after_value_ = false;
          continue;
        }
        t.kind = token::null;
        t.column = static_cast<int>(pos_);
        return {};
      }
      if (c == '/') {
        t.kind = token::slash;
        return {};
      }
      break;
    }
    t.kind = token::value;
    t.quoted = false;
    t.text.clear();
    t.column = static_cast<int>(pos_) + 1;
    // A repeat count: digits followed by '*'.
    std::size_t k = pos_;
    while (k < rec_.size() && std::isdigit(static_cast<unsigned char>(rec_[k]))) ++k;
    // "3*7" gives repeat 3 and text "7". Digits without '*' leave pos_ where it was and are read
    // below as the value itself.
    if (k > pos_ && k < rec_.size() && rec_[k] == '*') {
      std::string digits = rec_.substr(pos_, k - pos_);
      repeat = std::strtol(digits.c_str(), nullptr, 10);
      // Nine digits fit even a 32-bit long, so the length test refuses any count that strtol could
      // have clipped.
      if (repeat <= 0 || digits.size() > 9)
        return io_error(io_code::bad_value, "bad repeat count", rec_.substr(pos_, k + 1 - pos_),
                        t.column);
      pos_ = k + 1;
      if (pos_ >= rec_.size() || separator_blank(rec_[pos_]) || rec_[pos_] == ',' ||
          rec_[pos_] == '/') {
        t.kind = token::null;
        // A null written as r* takes its following comma like a value: "2*,5" passes over two
        // variables and stores 5 in the third.
        after_value_ = true;
        return {};
      }
    }
    char c = rec_[pos_];
    // A quote counts only at the start of a value; inside unquoted text it is an ordinary
    // character.
    if (c == '\'' || c == '"') return quoted(t, c);
    while (pos_ < rec_.size()) {
      char ch = rec_[pos_];
      if (separator_blank(ch) || ch == ',' || ch == '/') break;
      t.text.push_back(ch);
      ++pos_;
    }
    after_value_ = true;
    return {};
  }

 private:
  io_status quoted(token& t, char q) {
    t.quoted = true;
    ++pos_;
    for (;;) {
      if (pos_ >= rec_.size()) {
        // The text goes on in the next record.
        io_status st = src_.next(rec_);
        // Nothing is inserted at the join: records "'ab" and "cd'" give abcd.
        pos_ = 0;
        if (!st.ok()) {
          if (st.eof()) return io_error(io_code::bad_value, "unterminated quoted text", t.text);
          return st;
        }
        continue;
      }
      char ch = rec_[pos_++];
      if (ch == q) {
        // Both halves of a doubled quote must stand in the same record; a quote at the very end of
        // one closes the text.
        if (pos_ < rec_.size() && rec_[pos_] == q) {
          t.text.push_back(q);
          ++pos_;
          continue;
        }
        break;
      }
      t.text.push_back(ch);
    }
    after_value_ = true;
    return {};
  }

  record_source& src_;
  std::string rec_;
  std::size_t pos_ = 0;
  // True while the last value has not yet met its comma.
  bool after_value_ = false;
};

void store_list_text(const fref& r, std::string_view s) {
  if (r.kind == ref_kind::string) {
    static_cast<std::string*>(r.p)->assign(s);
    return;
  }
  char* p = static_cast<char*>(r.p);
  std::size_t n = std::min(s.size(), r.n);
  std::memcpy(p, s.data(), n);
  std::memset(p + n, ' ', r.n - n);
}

io_status store_value(const fref& r, const token& t) {
  switch (r.kind) {
    case ref_kind::string:
    case ref_kind::chars:
      store_list_text(r, t.text);
      return {};
    case ref_kind::logical: {
      std::size_t k = (!t.text.empty() && t.text[0] == '.') ? 1 : 0;
      // A lone point leaves no character at k; the blank used instead fails the test below.
      char c = k < t.text.size()
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(t.text[k])))
                   : ' ';
      if (t.quoted || (c != 'T' && c != 'F')) return io_error(io_code::bad_value, "bad logical");
      *static_cast<bool*>(r.p) = c == 'T';
      return {};
    }
    case ref_kind::real4:
    case ref_kind::real8: {
      double v = 0;
      io_status st;
      if (t.quoted)
        st = io_error(io_code::bad_value, "bad real");
      else
        st = parse_real_field(t.text, 0, 0, false, r.kind == ref_kind::real4, v);
      if (!st.ok()) return io_error(io_code::bad_value, "bad real");
      store_real(r, v);
      return {};
    }
    default: {
      int64_t v = 0;
      io_status st;
      if (t.quoted)
        st = io_error(io_code::bad_value, "bad integer");
      else
        st = parse_integer_field(t.text, v);
      if (!st.ok()) return io_error(io_code::bad_value, "bad integer");
      return store_integer(r, v);
    }
  }
}

}  // namespace

// The scanner lives only for this call, so whatever is left of the current record is dropped and
// the next read begins with a new record. After an error, variables before the failing one keep
// their new values.
io_status read_list_items(record_source& src, std::span<const fref> vars) {
  list_scanner sc(src);
  io_status st = sc.start();
  if (!st.ok()) {
    st.record = sc.record();
    return st;
  }
  std::size_t k = 0;
  token t;
  while (k < vars.size()) {
    long repeat = 1;
    st = sc.next(t, repeat);
    if (!st.ok()) {
      st.record = sc.record();
      st.count = static_cast<long>(k);
      return st;
    }
    if (t.kind == token::slash) break;
    // Repeats beyond the last variable are ignored: "5*0" with two variables left sets those two.
    // A null advances k as well, so it is included in count.
    for (long r = 0; r < repeat && k < vars.size(); ++r, ++k) {
      if (t.kind == token::null) continue;
      io_status vs = store_value(vars[k], t);
      if (!vs.ok()) {
        vs.value = t.text;
        vs.column = t.column;
        vs.record = sc.record();
        vs.count = static_cast<long>(k);
        return vs;
      }
    }
  }
  io_status ok;
  ok.count = static_cast<long>(k);
  return ok;
}

}  // namespace kv::recio
