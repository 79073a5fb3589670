/*
 * Reads fixed-column records into typed variables under a parsed format. read_records() hands an
 * input_sink to format_walker, which calls back for each descriptor; the sink cuts the field out
 * of the current record, has it parsed and stores the value in the next variable. The sink carries
 * the state between callbacks: record, column position, blank mode and next variable. The first
 * failure stops the walk and stays in the sink's status, so variables before it keep their new
 * values.
 */
#include "recio/formatted_read.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kv::recio {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

bool is_real(ref_kind k) { return k == ref_kind::real4 || k == ref_kind::real8; }
bool is_integer(ref_kind k) {
  return k == ref_kind::i16 || k == ref_kind::i32 || k == ref_kind::i64;
}
bool is_text(ref_kind k) { return k == ref_kind::string || k == ref_kind::chars; }

// The field without blanks (BN) or with blanks after the first non-blank as zeros (BZ).
void compact(std::string_view field, bool blank_zero, std::string& c) {
  // Field " 1 2 " becomes "12" under BN and "1020" under BZ. Leading blanks are dropped in both
  // modes, so an all-blank field comes out empty, which the number parsers read as zero.
  c.clear();
  bool started = false;
  for (char ch : field) {
    if (blank(ch)) {
      if (blank_zero && started) c.push_back('0');
    } else {
      started = true;
      c.push_back(ch);
    }
  }
}

// A std::string takes the field as it is. A fixed buffer of r.n characters keeps the rightmost
// ones of a longer field ("ABCDE" into 3 gives "CDE") and pads a shorter one on the right; no
// terminator is written.
void store_text(const fref& r, std::string_view s) {
  if (r.kind == ref_kind::string) {
    static_cast<std::string*>(r.p)->assign(s);
    return;
  }
  char* p = static_cast<char*>(r.p);
  if (s.size() >= r.n) {
    std::memcpy(p, s.data() + (s.size() - r.n), r.n);
  } else {
    std::memcpy(p, s.data(), s.size());
    std::memset(p + s.size(), ' ', r.n - s.size());
  }
}

// next_ advances only after a value is stored, so it is both the index of the waiting variable and
// the count reported by result(). start() must load the first record before the walk begins.
class input_sink {
 public:
  input_sink(record_source& src, std::span<const fref> vars) : src_(src), vars_(vars) {}

  bool start() { return next_record(); }
  bool more() const { return next_ < vars_.size(); }

  bool data(const fnode& nd, int scale) {
    const fref& r = vars_[next_];
    std::size_t w;
    if (nd.w >= 0) {
      w = static_cast<std::size_t>(nd.w);
    } else if (r.kind == ref_kind::chars) {
      w = r.n;
    } else {
      w = rec_.size() > pos_ ? rec_.size() - pos_ : 0;  // A into a std::string: rest of record
    }
    std::string_view field = take(w);
    // take() has already advanced pos_, so w is subtracted again: a 5-column field from position
    // 10 leaves pos_ at 15 and is reported at column 11.
    int column = static_cast<int>(pos_ - w) + 1;
    io_status st;
    switch (nd.op) {
      case fop::I:
        if (!is_integer(r.kind)) return fail(type_error(nd, r), field, column);
        st = read_int(r, field);
        break;
      case fop::F:
      case fop::E:
      case fop::D:
      case fop::ES:
      case fop::EN:
        if (!is_real(r.kind)) return fail(type_error(nd, r), field, column);
        st = read_real(r, field, nd.d, scale);
        break;
      case fop::G:
        if (is_integer(r.kind)) {
          st = read_int(r, field);
        } else if (is_real(r.kind)) {
          st = read_real(r, field, nd.d, scale);
        } else if (r.kind == ref_kind::logical) {
          st = read_logical(r, field);
        } else {
          store_text(r, field);
        }
        break;
      case fop::A:
        if (!is_text(r.kind)) return fail(type_error(nd, r), field, column);
        store_text(r, field);
        break;
      case fop::L:
        if (r.kind != ref_kind::logical) return fail(type_error(nd, r), field, column);
        st = read_logical(r, field);
        break;
      default:
        break;
    }
    if (!st.ok()) return fail(std::move(st), field, column);
    ++next_;
    return true;
  }

  // A literal in an input format only skips its columns; the record's characters there are not
  // compared with it.
  void text(std::string_view s) { pos_ += s.size(); }

  void move(fop op, int n) { pos_ = moved_position(op, n, pos_); }

  bool next_record() {
    io_status st = src_.next(rec_);
    pos_ = 0;
    if (!st.ok()) {
      status_ = std::move(st);
      status_.record = src_.records_read();
      return false;
    }
    return true;
  }

  void blanks(bool zero) { blank_zero_ = zero; }
  void sign(fop) {}

  io_status result() {
    status_.count = static_cast<long>(next_);
    return std::move(status_);
  }

 private:
  // Fields reaching past the record's end are filled with blanks: 4 columns from position 3 of
  // "12345" give "45" and two blanks, and pos_ still moves to 7. The view points into rec_ or
  // padded_, so it holds only until the next take() or next_record().
  std::string_view take(std::size_t w) {
    std::size_t at = pos_;
    pos_ += w;
    std::size_t have = at < rec_.size() ? std::min(w, rec_.size() - at) : 0;
    if (have == w) return std::string_view(rec_).substr(at, w);
    padded_.assign(rec_, at < rec_.size() ? at : rec_.size(), have);
    padded_.append(w - have, ' ');
    return padded_;
  }

  static io_status type_error(const fnode& nd, const fref& r) {
    (void)nd;
    return io_error(io_code::type_mismatch,
                    is_text(r.kind)      ? "text variable under a numeric descriptor"
                    : is_real(r.kind)    ? "real variable under a non-real descriptor"
                    : is_integer(r.kind) ? "integer variable under a non-integer descriptor"
                                         : "logical variable under a non-logical descriptor");
  }

  // Copies the field text into the status, since the view will not outlive the sink's buffers. The
  // false it returns makes the walker stop.
  bool fail(io_status st, std::string_view field, int column) {
    st.value.assign(field);
    st.column = column;
    st.record = src_.records_read();
    status_ = std::move(st);
    return false;
  }

  io_status read_int(const fref& r, std::string_view field) {
    int64_t v = 0;
    io_status st = parse_integer_field(field, v, blank_zero_);
    if (!st.ok()) return st;
    return store_integer(r, v);
  }

  io_status read_real(const fref& r, std::string_view field, int d, int scale) {
    double v = 0;
    io_status st = parse_real_field(field, d, scale, blank_zero_, r.kind == ref_kind::real4, v);
    if (st.ok()) store_real(r, v);
    return st;
  }

  static io_status read_logical(const fref& r, std::string_view field) {
    // Only the first letter after leading blanks and an optional point decides, in either case:
    // ".TRUE." and "t" are both true. Unlike a number, a blank field is an error.
    std::size_t k = 0;
    while (k < field.size() && blank(field[k])) ++k;
    if (k < field.size() && field[k] == '.') ++k;
    char c = k < field.size()
                 ? static_cast<char>(std::toupper(static_cast<unsigned char>(field[k])))
                 : ' ';
    if (c != 'T' && c != 'F') return io_error(io_code::bad_value, "bad logical field");
    *static_cast<bool*>(r.p) = c == 'T';
    return {};
  }

  record_source& src_;
  std::span<const fref> vars_;
  std::size_t next_ = 0;
  std::string rec_;
  std::size_t pos_ = 0;
  std::string padded_;
  bool blank_zero_ = false;
  io_status status_;
};

}  // namespace

io_status text_records::next(std::string& record) {
  // The exception lets an empty text yield one empty record before end of file. A final newline
  // adds no record: "A\nB" and "A\nB\n" both give two.
  if (pos_ >= text_.size() && !(pos_ == 0 && count_ == 0)) {
    return io_error(io_code::end_of_file, "end of file");
  }
  std::size_t nl = text_.find('\n', pos_);
  if (nl == std::string_view::npos) {
    record.assign(text_.substr(pos_));
    pos_ = text_.size() + 1;
  } else {
    record.assign(text_.substr(pos_, nl - pos_));
    pos_ = nl + 1;
  }
  ++count_;
  return {};
}

io_status read_records(const parsed_format& f, record_source& src, std::span<const fref> vars) {
  input_sink sink(src, vars);
  if (!sink.start()) return sink.result();
  format_walker<input_sink> walker(f, sink);
  // The return value can be dropped because the sink has recorded why it stopped. A format_error
  // from the walker passes through to the caller.
  walker.run();
  return sink.result();
}

io_status parse_integer_field(std::string_view field, int64_t& v, bool blank_zero) {
  std::string c;
  compact(field, blank_zero, c);
  v = 0;
  if (c.empty()) return {};
  std::size_t k = 0;
  bool neg = false;
  if (c[0] == '+' || c[0] == '-') {
    neg = c[0] == '-';
    k = 1;
  }
  if (k == c.size()) return io_error(io_code::bad_value, "bad integer field");
  unsigned long long a = 0;
  for (; k < c.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(c[k])))
      return io_error(io_code::bad_value, "bad integer field");
    a = a * 10 + static_cast<unsigned>(c[k] - '0');
    if (a > 9223372036854775808ULL) return io_error(io_code::bad_value, "integer out of range");
  }
  if (!neg && a > 9223372036854775807ULL)
    return io_error(io_code::bad_value, "integer out of range");
  // Negating in unsigned arithmetic covers the lowest int64_t, whose magnitude 9223372036854775808
  // has no positive int64_t.
  v = neg ? static_cast<int64_t>(0ULL - a) : static_cast<int64_t>(a);
  return {};
}

// Rebuilds the field as digits plus one adjusted exponent, so the C library rounds only once. With
// d = 2, "12345" becomes "12345e-2", or 123.45, while "1.5" keeps its own point. The exponent
// letter may be missing if a sign is there: "1.5+3" is 1500.
io_status parse_real_field(std::string_view field, int d, int scale, bool blank_zero, bool single,
                           double& v) {
  std::string c;
  compact(field, blank_zero, c);
  v = 0;
  if (c.empty()) return {};
  std::size_t k = 0;
  std::string num;
  if (c[k] == '+' || c[k] == '-') num.push_back(c[k++]);
  std::size_t ndig = 0;
  bool point = false;
  for (; k < c.size(); ++k) {
    char ch = c[k];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      num.push_back(ch);
      ++ndig;
    } else if (ch == '.' && !point) {
      num.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (ndig == 0) return io_error(io_code::bad_value, "bad real field");
  long expo = 0;
  bool has_exp = false;
  if (k < c.size()) {
    char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(c[k])));
    if (ch == 'E' || ch == 'D' || ch == 'Q')
      ++k;
    else if (ch != '+' && ch != '-')
      return io_error(io_code::bad_value, "bad real field");
    bool eneg = false;
    if (k < c.size() && (c[k] == '+' || c[k] == '-')) eneg = c[k++] == '-';
    if (k == c.size()) return io_error(io_code::bad_value, "bad real field");
    for (; k < c.size(); ++k) {
      if (!std::isdigit(static_cast<unsigned char>(c[k])))
        return io_error(io_code::bad_value, "bad real field");
      // Once expo reaches 100000, further digits are still checked but no longer added, which
      // keeps it from overflowing.
      if (expo < 100000) expo = expo * 10 + (c[k] - '0');
    }
    if (eneg) expo = -expo;
    has_exp = true;
  }
  // Implied decimals apply even with an exponent, but the scale factor only without one: under 2P
  // "12.5" reads as 0.125 and "12.5E1" as 125.
  if (!point && d > 0) expo -= d;
  if (!has_exp) expo -= scale;
  num += 'e';
  num += std::to_string(expo);
  errno = 0;
  char* end = nullptr;
  if (single) {
    // Converting straight to float avoids rounding twice, first to double and then to float.
    float f = std::strtof(num.c_str(), &end);
    v = f;
  } else {
    v = std::strtod(num.c_str(), &end);
  }
  // Overflow shows up as infinity and is refused; a value too small to represent is accepted as
  // the library returns it.
  if (std::isinf(v)) return io_error(io_code::bad_value, "real out of range");
  return {};
}

// A value outside a 16- or 32-bit target's range is refused and leaves the variable untouched. The
// real cases convert, rounding where needed.
io_status store_integer(const fref& r, int64_t v) {
  switch (r.kind) {
    case ref_kind::i16:
      if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return io_error(io_code::bad_value, "integer out of range");
      *static_cast<int16_t*>(r.p) = static_cast<int16_t>(v);
      return {};
    case ref_kind::i32:
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return io_error(io_code::bad_value, "integer out of range");
      *static_cast<int32_t*>(r.p) = static_cast<int32_t>(v);
      return {};
    case ref_kind::i64:
      *static_cast<int64_t*>(r.p) = v;
      return {};
    case ref_kind::real4:
      *static_cast<float*>(r.p) = static_cast<float>(v);
      return {};
    case ref_kind::real8:
      *static_cast<double*>(r.p) = static_cast<double>(v);
      return {};
    default:
      return io_error(io_code::type_mismatch, "number read into a non-numeric variable");
  }
}

// Any kind but real4 is written as a double, so the caller must have checked that the variable is
// real, as input_sink::data() does.
void store_real(const fref& r, double v) {
  if (r.kind == ref_kind::real4)
    *static_cast<float*>(r.p) = static_cast<float>(v);
  else
    *static_cast<double*>(r.p) = v;
}

}  // namespace kv::recio
