// Format texts such as "(2X,A3,1X,I4,6D10.3)": parsing, the parse cache and the walk over the
// descriptors that formatted output and fixed-column input share.
//
// Supported: I, F, E, D, ES, EN, G, A, L, X, nX, Tn, TLn, TRn, "/", ":", kP, BN, BZ, S, SP, SS,
// quoted texts ('...' or "..." with doubled quotes), Hollerith nH..., repeat counts, nested
// groups, and the usual liberties of old texts: blanks anywhere outside quotes, missing commas
// between descriptors ("XE9.3", "1PE12.4", "'a''b'" is one text, "'a' 'b'" two), a comma after
// "/" and X without a count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::recio {

// A format text that cannot be parsed. Format texts are literals of the program, so this is a
// programming error; readers turn it into an io_status.
class format_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class fop : uint8_t {
  I,
  F,
  E,
  D,
  ES,
  EN,
  G,
  A,
  L,     // data edit descriptors (need an item)
  text,  // quoted or Hollerith text
  X,
  T,
  TL,
  TR,  // positioning
  slash,
  colon,
  P,
  BN,
  BZ,
  S,
  SP,
  SS,
  group_open,
  group_close,
};

inline bool is_data(fop op) { return op <= fop::L; }

struct fnode {
  fop op = fop::text;
  int32_t rep = 1;                      // repeat count (data descriptors, "/", groups)
  int32_t w = -1;                       // width; -1 when absent (A, X without count)
  int32_t d = -1;                       // decimals, or minimum digits m of Iw.m; -1 when absent
  int32_t e = -1;                       // exponent digits of Ew.dEe; -1 when absent
  int32_t n = 0;                        // X/T/TL/TR count, P scale factor
  uint32_t text_off = 0, text_len = 0;  // text of a literal in parsed_format::texts
  int32_t match = -1;                   // index of the matching group_close / group_open
};

struct parsed_format {
  std::vector<fnode> nodes;  // the outer parentheses are not stored
  std::string texts;         // literal texts, referenced by offset
  int32_t reversion = 0;     // node index where format reversion restarts
  bool has_data = false;     // any data edit descriptor at all
  std::string_view text_of(const fnode& f) const { return {texts.data() + f.text_off, f.text_len}; }
};

// Parses a format text; throws format_error with the position of the fault.
parsed_format parse_format(std::string_view text);

// The parsed form of a text, parsed on first use and kept for the rest of the run.
const parsed_format& cached_format(std::string_view text);

// Walks a format over items as formatted transfer does. The sink provides
//   bool more()                    another item is waiting
//   bool data(const fnode&, int scale)  transfer one item with this descriptor; false stops
//   void text(std::string_view)    a literal
//   void move(fop, int n)          X, T, TL, TR
//   bool next_record()             "/" or reversion; false stops (end of file on input)
//   void blanks(bool zero)         BN (false) / BZ (true)
//   void sign(fop)                 S, SP, SS
// Output stops at the first data descriptor that finds no item, at a colon with no item left,
// or at the end of the format with no item left; reversion starts a new record at the last
// top-level group (with its repeat count), or at the start when there is none.
template <class Sink>
class format_walker {
 public:
  format_walker(const parsed_format& f, Sink& s) : f_(f), s_(s) {}

  // Returns false when the sink stopped the walk (an error or end of file).
  bool run() {
    int32_t end = static_cast<int32_t>(f_.nodes.size());
    int r = walk(0, end);
    if (r != go) return r == done;
    while (s_.more()) {
      if (!f_.has_data) throw format_error("format has no data descriptor for the items");
      if (!s_.next_record()) return false;
      r = walk(f_.reversion, end);
      if (r != go) return r == done;
    }
    return true;
  }

 private:
  enum { go, done, failed };

  int walk(int32_t b, int32_t e) {
    for (int32_t k = b; k < e; ++k) {
      const fnode& nd = f_.nodes[k];
      switch (nd.op) {
        case fop::group_open: {
          for (int32_t r = 0; r < nd.rep; ++r) {
            int res = walk(k + 1, nd.match);
            if (res != go) return res;
          }
          k = nd.match;
          break;
        }
        case fop::group_close:
          break;
        case fop::text:
          s_.text(f_.text_of(nd));
          break;
        case fop::X:
        case fop::T:
        case fop::TL:
        case fop::TR:
          s_.move(nd.op, nd.n);
          break;
        case fop::slash:
          for (int32_t r = 0; r < nd.rep; ++r)
            if (!s_.next_record()) return failed;
          break;
        case fop::colon:
          if (!s_.more()) return done;
          break;
        case fop::P:
          scale_ = nd.n;
          break;
        case fop::BN:
        case fop::BZ:
          s_.blanks(nd.op == fop::BZ);
          break;
        case fop::S:
        case fop::SP:
        case fop::SS:
          s_.sign(nd.op);
          break;
        default:
          for (int32_t r = 0; r < nd.rep; ++r) {
            if (!s_.more()) return done;
            if (!s_.data(nd, scale_)) return failed;
          }
          break;
      }
    }
    return go;
  }

  const parsed_format& f_;
  Sink& s_;
  int scale_ = 0;
};

// Column position after a positioning descriptor (X, T, TL, TR) at position pos, counted from
// 0; TL stops at the record's start. Other descriptors leave the position unchanged.
inline std::size_t moved_position(fop op, int n, std::size_t pos) {
  switch (op) {
    case fop::X:
    case fop::TR:
      return pos + static_cast<std::size_t>(n);
    case fop::T:
      return static_cast<std::size_t>(n - 1);
    case fop::TL:
      return pos > static_cast<std::size_t>(n) ? pos - static_cast<std::size_t>(n) : 0;
    default:
      return pos;
  }
}

}  // namespace kv::recio
