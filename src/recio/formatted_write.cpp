/*
 * Renders a list of items into fixed-column text records. write_records lets a format_walker drive
 * an output_sink: for each data descriptor the sink takes the next item, edits it into a scratch
 * field and lays that field into the current record at the current column. Completed records go to
 * the caller's vector, and finish must follow the walk because the last record is still held in
 * the sink.
 */
#include "recio/formatted_write.hpp"

#include "recio/edit_output.hpp"

namespace kv::recio {

namespace {

const char* descriptor_name(fop op) {
  switch (op) {
    case fop::I:
      return "I";
    case fop::F:
      return "F";
    case fop::E:
      return "E";
    case fop::D:
      return "D";
    case fop::ES:
      return "ES";
    case fop::EN:
      return "EN";
    case fop::G:
      return "G";
    case fop::A:
      return "A";
    case fop::L:
      return "L";
    default:
      return "?";
  }
}

const char* kind_name(item_kind k) {
  switch (k) {
    case item_kind::integer:
      return "an integer";
    case item_kind::real4:
    case item_kind::real8:
      return "a real";
    case item_kind::logical:
      return "a logical";
    case item_kind::text:
      return "a text";
  }
  return "an item";
}

class output_sink {
 public:
  output_sink(std::span<const fitem> items, std::vector<std::string>& records)
      : items_(items), records_(records) {}

  bool more() const { return next_ < items_.size(); }

  // Needs more() to be true, since the index is not checked. The item is consumed before its kind
  // is tested, so next_ is already its 1-based number when mismatch reports it.
  bool data(const fnode& nd, int scale) {
    const fitem& it = items_[next_++];
    // The put_ functions append to their target, so the previous item's text has to go first.
    field_.clear();
    bool real = it.kind == item_kind::real4 || it.kind == item_kind::real8;
    switch (nd.op) {
      case fop::I:
        if (it.kind != item_kind::integer) mismatch(nd, it);
        put_int(field_, it.i, nd.w, nd.d, plus_);
        break;
      case fop::F:
      case fop::E:
      case fop::D:
      case fop::ES:
      case fop::EN:
        if (!real) mismatch(nd, it);
        if (nd.op == fop::F)
          put_f(field_, it.r, nd.w, nd.d, scale, plus_);
        else if (nd.op == fop::ES)
          put_es(field_, it.r, nd.w, nd.d, nd.e, plus_);
        else if (nd.op == fop::EN)
          put_en(field_, it.r, nd.w, nd.d, nd.e, plus_);
        else
          put_e(field_, it.r, nd.w, nd.d, nd.e, nd.op == fop::D ? 'D' : 'E', scale, plus_);
        break;
      case fop::G:
        if (real) {
          put_g_real(field_, it.r, nd.w, nd.d, nd.e, scale, plus_);
        } else if (it.kind == item_kind::integer) {
          put_int(field_, it.i, nd.w, -1, plus_);
        } else if (it.kind == item_kind::logical) {
          put_logical(field_, it.i != 0, nd.w);
        } else {
          put_text(field_, it.str(), nd.w == 0 ? -1 : nd.w);
        }
        break;
      case fop::A:
        if (it.kind != item_kind::text) mismatch(nd, it);
        put_text(field_, it.str(), nd.w);
        break;
      case fop::L:
        if (it.kind != item_kind::logical) mismatch(nd, it);
        put_logical(field_, it.i != 0, nd.w);
        break;
      default:
        break;
    }
    put(field_);
    return true;
  }

  void text(std::string_view s) { put(s); }

  // Only the column changes. Blanks appear when a later put lands beyond the end, so a trailing
  // move adds nothing to the record.
  void move(fop op, int n) { pos_ = moved_position(op, n, pos_); }

  bool next_record() {
    records_.push_back(std::move(rec_));
    // A moved-from string has an unspecified value, hence the explicit clear.
    rec_.clear();
    pos_ = 0;
    return true;
  }
  void finish() { records_.push_back(std::move(rec_)); }
  void blanks(bool) {}
  void sign(fop op) { plus_ = op == fop::SP; }

 private:
  [[noreturn]] void mismatch(const fnode& nd, const fitem& it) const {
    throw format_error(std::string(descriptor_name(nd.op)) + " descriptor for " +
                       kind_name(it.kind) + " item (item " + std::to_string(next_) + ")");
  }

  // Overwrites what lies under the field and appends the rest: with "ABCDE", column 3 and "xyz",
  // over is 2, "DE" is replaced and the record becomes "ABCxyz".
  void put(std::string_view s) {
    if (pos_ > rec_.size()) rec_.resize(pos_, ' ');
    std::size_t over = std::min(s.size(), rec_.size() - pos_);
    rec_.replace(pos_, over, s);
    pos_ += s.size();
  }

  std::span<const fitem> items_;
  std::vector<std::string>& records_;
  std::size_t next_ = 0;
  std::string rec_;
  std::size_t pos_ = 0;
  std::string field_;
  bool plus_ = false;
};

}  // namespace

// If a format_error is thrown midway, records already completed stay in the vector and the one
// being built is lost.
void write_records(const parsed_format& f, std::span<const fitem> items,
                   std::vector<std::string>& records) {
  output_sink sink(items, records);
  format_walker<output_sink> walker(f, sink);
  walker.run();
  sink.finish();
}

std::string format_items(std::string_view format_text, std::span<const fitem> items) {
  std::vector<std::string> records;
  write_records(cached_format(format_text), items, records);
  std::string out;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (k) out.push_back('\n');
    out += records[k];
  }
  return out;
}

}  // namespace kv::recio
