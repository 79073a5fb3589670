/*
 * Turns a format text into a flat node list for format_walker and keeps each parsed result for
 * reuse. A single pass from left to right appends nodes in reading order; the two ends of a group
 * refer to each other by index, so nesting needs no tree. Literal characters collect in one string
 * that nodes address by offset. A fault throws before a result is returned, so the cache holds
 * complete formats only.
 */
#include "recio/format_text.hpp"

#include <cctype>
#include <memory>
#include <unordered_map>

namespace kv::recio {

namespace {

// Good for one parse() call, which moves f_ out at the end. t_ is only a view, so the text must
// outlive the parser.
class format_parser {
 public:
  explicit format_parser(std::string_view t) : t_(t) {}

  parsed_format parse() {
    skip_blanks();
    if (pos_ >= t_.size() || t_[pos_] != '(') fail("format must begin with '('");
    ++pos_;
    std::vector<int32_t> open;  // indices of open groups
    int32_t last_top_group = -1;
    for (;;) {
      skip_blanks();
      if (pos_ >= t_.size()) fail("missing ')' at the end");
      char c = t_[pos_];
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        ++pos_;
        if (open.empty()) break;
        int32_t o = open.back();
        open.pop_back();
        fnode nd;
        nd.op = fop::group_close;
        nd.match = o;
        // The close node is about to land at index nodes.size(), so the link is set before the
        // push. In "(2(I3),A)" the open node is 0, I3 is 1 and the close is 2; nodes 0 and 2 point
        // at each other.
        f_.nodes[o].match = static_cast<int32_t>(f_.nodes.size());
        f_.nodes.push_back(nd);
        // An empty stack means the group just closed was at top level; a later one replaces it, so
        // the last one wins.
        if (open.empty()) last_top_group = o;
        continue;
      }
      descriptor(open);
    }
    skip_blanks();
    if (pos_ != t_.size()) fail("text after the closing ')'");
    // "(I2,2(F5.1),3(A2))" stores nodes 0 to 6 and reverts to node 4, the opening of "3(".
    f_.reversion = last_top_group >= 0 ? last_top_group : 0;
    return std::move(f_);
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw format_error("bad format text \"" + std::string(t_) + "\" at character " +
                       std::to_string(pos_ + 1) + ": " + why);
  }

  void skip_blanks() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_blanks();
    return pos_ < t_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t_[pos_])))
                            : '\0';
  }
  bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

  // Unsigned number with blanks allowed between its digits; -1 when none.
  int32_t number() {
    if (!digit_next()) return -1;
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (t_[pos_] - '0');
      if (v > 100000000) fail("number too large");
      ++pos_;
    }
    return static_cast<int32_t>(v);
  }

  void add_text(std::string_view s) {
    fnode nd;
    nd.op = fop::text;
    nd.text_off = static_cast<uint32_t>(f_.texts.size());
    nd.text_len = static_cast<uint32_t>(s.size());
    f_.texts.append(s);
    f_.nodes.push_back(nd);
  }

  void quoted() {
    char q = t_[pos_++];
    std::string s;
    for (;;) {
      if (pos_ >= t_.size()) fail("unterminated text");
      char c = t_[pos_++];
      // A quote followed at once by the same quote stands for one character; the other kind of
      // quote is ordinary text. This loop skips no blanks, so they are kept.
      if (c == q) {
        if (pos_ < t_.size() && t_[pos_] == q) {
          s.push_back(q);
          ++pos_;
          continue;
        }
        break;
      }
      s.push_back(c);
    }
    add_text(s);
  }

  // Reads an optional signed count, then the descriptor letter. Controls and literals push their
  // own node and return early; letters that need an item go on to the second switch, with the
  // count as their repeat count.
  void descriptor(std::vector<int32_t>& open) {
    bool negative = false;
    char c = peek();
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++pos_;
      if (!digit_next()) fail("sign without a number");
    }
    int32_t count = number();
    c = peek();
    if (negative && c != 'P') fail("negative count");
    if (c == '\'' || c == '"') {
      if (count >= 0) fail("repeat count before a text");
      quoted();
      return;
    }
    if (c == '(') {
      ++pos_;
      fnode nd;
      nd.op = fop::group_open;
      nd.rep = count >= 0 ? count : 1;
      if (nd.rep == 0) fail("zero repeat count");
      open.push_back(static_cast<int32_t>(f_.nodes.size()));
      f_.nodes.push_back(nd);
      return;
    }
    if (c == '\0') fail("descriptor missing");
    ++pos_;
    fnode nd;
    switch (c) {
      case 'H': {
        // The text starts right after H and is cut by count alone, so blanks, quotes and
        // parentheses in it are plain characters: "3HA)B" gives "A)B".
        if (count <= 0) fail("Hollerith text without a count");
        if (pos_ + static_cast<std::size_t>(count) > t_.size()) fail("Hollerith text too short");
        add_text(t_.substr(pos_, static_cast<std::size_t>(count)));
        pos_ += static_cast<std::size_t>(count);
        return;
      }
      case 'X':
        nd.op = fop::X;
        // The count goes into n, not rep: 3X is one move by three columns.
        nd.n = count >= 0 ? count : 1;
        f_.nodes.push_back(nd);
        return;
      case 'P':
        if (count < 0) fail("P without a scale factor");
        nd.op = fop::P;
        nd.n = negative ? -count : count;
        f_.nodes.push_back(nd);
        return;
      case '/':
        nd.op = fop::slash;
        nd.rep = count >= 0 ? count : 1;
        f_.nodes.push_back(nd);
        return;
      case ':':
        nd.op = fop::colon;
        f_.nodes.push_back(nd);
        return;
      case 'T': {
        if (count >= 0) fail("repeat count before T");
        nd.op = fop::T;
        char c2 = peek();
        if (c2 == 'L' || c2 == 'R') {
          nd.op = c2 == 'L' ? fop::TL : fop::TR;
          ++pos_;
        }
        nd.n = number();
        // Columns count from 1 and moved_position() computes n - 1, so T0 is refused; TL0 and TR0
        // pass and move nothing.
        if (nd.n < 0 || (nd.op == fop::T && nd.n == 0)) fail("T, TL or TR without a position");
        f_.nodes.push_back(nd);
        return;
      }
      case 'B': {
        char c2 = peek();
        if (c2 != 'N' && c2 != 'Z') fail("unknown descriptor B");
        ++pos_;
        nd.op = c2 == 'N' ? fop::BN : fop::BZ;
        f_.nodes.push_back(nd);
        return;
      }
      case 'S': {
        char c2 = peek();
        nd.op = fop::S;
        if (c2 == 'P' || c2 == 'S') {
          nd.op = c2 == 'P' ? fop::SP : fop::SS;
          ++pos_;
        }
        f_.nodes.push_back(nd);
        return;
      }
      default:
        break;
    }
    nd.rep = count >= 0 ? count : 1;
    if (nd.rep == 0) fail("zero repeat count");
    switch (c) {
      case 'I':
        nd.op = fop::I;
        nd.w = number();
        if (nd.w < 0) fail("I without a width");
        if (peek() == '.') {
          ++pos_;
          nd.d = number();
          if (nd.d < 0) fail("Iw. without digits");
        }
        break;
      case 'A':
        nd.op = fop::A;
        // Stays -1 for a plain A, which leaves the width to the sink.
        nd.w = number();
        if (nd.w == 0) fail("A0");
        break;
      case 'L':
        nd.op = fop::L;
        nd.w = number();
        if (nd.w < 0) nd.w = 1;
        break;
      case 'F':
      case 'D':
      case 'E':
      case 'G': {
        nd.op = c == 'F' ? fop::F : c == 'D' ? fop::D : c == 'E' ? fop::E : fop::G;
        if (c == 'E') {
          char c2 = peek();
          if (c2 == 'S' || c2 == 'N') {
            nd.op = c2 == 'S' ? fop::ES : fop::EN;
            ++pos_;
          }
        }
        nd.w = number();
        if (nd.w < 0) fail("real descriptor without a width");
        if (peek() == '.') {
          ++pos_;
          nd.d = number();
          if (nd.d < 0) fail("real descriptor without decimals");
        } else if (nd.op != fop::G || nd.w != 0) {
          fail("real descriptor without decimals");
        }
        // F and D take no exponent width, so in "F5.2E10.3" the E starts the next descriptor.
        // After E, ES, EN or G it belongs to the exponent, so an E descriptor following those
        // needs a comma.
        if (nd.op != fop::F && nd.op != fop::D && peek() == 'E') {
          ++pos_;
          nd.e = number();
          if (nd.e <= 0) fail("exponent width missing");
        }
        break;
      }
      default:
        fail(std::string("unknown descriptor '") + c + "'");
    }
    // Lets the walker refuse a format that could never consume an item, where reversion would
    // otherwise repeat without progress.
    f_.has_data = true;
    f_.nodes.push_back(nd);
  }

  std::string_view t_;
  std::size_t pos_ = 0;
  parsed_format f_;
};

}  // namespace

parsed_format parse_format(std::string_view text) { return format_parser(text).parse(); }

const parsed_format& cached_format(std::string_view text) {
  // Node-based map: references stay valid while the cache grows.
  static std::unordered_map<std::string, std::unique_ptr<parsed_format>> cache;
  static std::string key;
  key.assign(text);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  auto p = std::make_unique<parsed_format>(parse_format(text));
  // Bound to the heap object before p moves into the map; the move passes on ownership and leaves
  // the address unchanged.
  const parsed_format& ref = *p;
  cache.emplace(key, std::move(p));
  return ref;
}

}  // namespace kv::recio
