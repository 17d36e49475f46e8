// Writing records under a compiled layout.
//
// The record being written is a buffer with a column position. Literals and fields are written
// at the position, over what is there (a T back to an earlier column overwrites) and with
// blanks over any gap they are written beyond; X and T only move the position, so a record ends
// at the last character actually written.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "common/layout_nodes.h"

namespace lunvo {

using layout_detail::Node;
using layout_detail::NodeKind;

namespace {

class RecordWriter {
 public:
  // Writes `blanks` blanks, then a, then b, at the position.
  void put(std::size_t blanks, std::string_view a, std::string_view b = {}) {
    const std::size_t end = pos_ + blanks + a.size() + b.size();
    if (end > rec_.size()) rec_.resize(end, ' ');
    char* p = rec_.data() + pos_;
    p = std::fill_n(p, blanks, ' ');
    p = std::copy(a.begin(), a.end(), p);
    std::copy(b.begin(), b.end(), p);
    pos_ = end;
  }
  void put(std::string_view text) { put(0, text); }
  void put_stars(std::size_t w) {
    const std::size_t end = pos_ + w;
    if (end > rec_.size()) rec_.resize(end, ' ');
    std::fill_n(rec_.data() + pos_, w, '*');
    pos_ = end;
  }
  // Right-justifies text in a field of w columns (the caller has made sure it fits).
  void put_right(std::string_view text, std::size_t w) { put(w - text.size(), text); }

  void skip(std::size_t n) { pos_ += n; }
  void column(std::size_t c) { pos_ = c - 1; }
  void end_record() {
    out_ += rec_;
    out_ += '\n';
    rec_.clear();
    pos_ = 0;
  }
  std::string finish(bool open) {
    out_ += rec_;
    if (!open) out_ += '\n';
    return std::move(out_);
  }

  // Scratch space for number conversion, reused for every field of the transfer.
  std::string& scratch() { return scratch_; }

 private:
  std::string out_;
  std::string rec_;
  std::size_t pos_ = 0;
  std::string scratch_;
};

void write_int(RecordWriter& wr, std::int64_t v, int w) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  if (text.size() > static_cast<std::size_t>(w)) {
    wr.put_stars(static_cast<std::size_t>(w));
  } else {
    wr.put_right(text, static_cast<std::size_t>(w));
  }
}

// True when v lies exactly half-way between two multiples of 10^-d. Writing v as m * 2^e with
// m odd, v * 2 * 10^d = m * 5^d * 2^(e + d + 1) is an odd integer exactly when e = -(d + 1).
bool is_tie(float v, int d) {
  if (v == 0.0f) return false;
  int e = 0;
  const float frac = std::frexp(std::fabs(v), &e);  // |v| = frac * 2^e, frac in [0.5, 1)
  auto m = static_cast<std::uint32_t>(std::ldexp(frac, 24));
  e -= 24;
  e += std::countr_zero(m);
  return e == -(d + 1);
}

// Fw.d from the exact value of the float: rounded to d decimals, a tie away from zero.
// NaN is written "NaN" and an infinity "Inf" or "-Inf", right-justified; w asterisks when the
// field is too narrow for them.
void write_real(RecordWriter& wr, float v, int w, int d) {
  const auto width = static_cast<std::size_t>(w);
  if (std::isnan(v) || std::isinf(v)) {
    const std::string_view text = std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf";
    if (text.size() > width) {
      wr.put_stars(width);
    } else {
      wr.put_right(text, width);
    }
    return;
  }
  // At the least a decimal point and d digits.
  if (static_cast<std::size_t>(d) + 1 > width) {
    wr.put_stars(width);
    return;
  }
  // A negative value keeps its sign when it rounds to zero; -0.0 itself has none.
  const bool negative = v < 0.0f;
  double x = std::fabs(static_cast<double>(v));
  // Widened to double the float is exact. A tie's lowest bit is 2^-(d+1) and its highest at
  // most 2^(22-d), so adding 2^-(d+26) stays exact in the 53 bits of a double and lifts the
  // tie just above the half-way point, far below the next one: it rounds up. Every other
  // value is rounded to nearest from its exact value.
  if (is_tie(v, d)) x += std::ldexp(1.0, -(d + 26));
  std::string& buf = wr.scratch();
  buf.resize(static_cast<std::size_t>(d) + 48);  // a float has at most 39 integer digits
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, d);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  if (d == 0) buf += '.';
  std::string_view digits = buf;
  const std::size_t sign = negative ? 1 : 0;
  // Below 1 in magnitude the "0" before the point goes when the field has no room for it,
  // but not when it is the only digit (d = 0).
  if (digits.size() + sign > width && d > 0 && digits.starts_with("0.")) digits.remove_prefix(1);
  if (digits.size() + sign > width) {
    wr.put_stars(width);
    return;
  }
  wr.put(width - digits.size() - sign, negative ? "-" : "", digits);
}

// Aw: the first w characters of a longer text, a shorter one right-justified.
void write_text(RecordWriter& wr, std::string_view s, int w) {
  if (w == 0) {
    wr.put(s);
    return;
  }
  const auto width = static_cast<std::size_t>(w);
  if (s.size() >= width) {
    wr.put(s.substr(0, width));
  } else {
    wr.put_right(s, width);
  }
}

std::string_view kind_name(Out::Kind k) {
  switch (k) {
    case Out::Kind::kInt:
    case Out::Kind::kInts: return "an integer";
    case Out::Kind::kReal:
    case Out::Kind::kReals: return "a real";
    case Out::Kind::kText: return "a text";
  }
  return "?";
}

void write_item(RecordWriter& wr, std::string_view layout, const Node& n,
                const layout_detail::ItemCursor<Out>& items) {
  const Out& it = items.item();
  const std::size_t k = items.element();
  switch (n.kind) {
    case NodeKind::kInt:
      if (it.kind == Out::Kind::kInt) return write_int(wr, it.i, n.w);
      if (it.kind == Out::Kind::kInts) return write_int(wr, it.is[k], n.w);
      break;
    case NodeKind::kReal:
      if (it.kind == Out::Kind::kReal) return write_real(wr, it.f, n.w, n.d);
      if (it.kind == Out::Kind::kReals) return write_real(wr, it.fs[k], n.w, n.d);
      break;
    case NodeKind::kText:
      if (it.kind == Out::Kind::kText) return write_text(wr, it.s, n.w);
      break;
    default:
      break;
  }
  throw std::logic_error(layout_detail::mismatch_message(layout, n, items.flat_index(),
                                                         items.argument(), kind_name(it.kind)));
}

}  // namespace

std::string format_items(std::string_view layout, std::span<const Out> items) {
  const auto held = layout_detail::compiled(layout);
  const layout_detail::Compiled& c = *held;
  if (c.error) {
    throw std::logic_error("layout \"" + std::string(layout) +
                           "\": " + std::string(layout_error_text(*c.error)));
  }
  RecordWriter wr;
  layout_detail::ItemCursor<Out> cursor(items);
  layout_detail::Walk walk(c.layout);
  bool open = false;  // a "$" was reached: the last record stays open
  while (true) {
    const Node* n = walk.next();
    if (n == nullptr) {
      if (!cursor.more()) break;
      if (!c.layout.revert_has_data) {
        throw std::logic_error("layout \"" + std::string(layout) +
                               "\": items remain but the layout has no data descriptor to take them");
      }
      wr.end_record();
      open = false;
      walk.revert();
      continue;
    }
    switch (n->kind) {
      case NodeKind::kInt:
      case NodeKind::kReal:
      case NodeKind::kText:
        if (!cursor.more()) return wr.finish(false);
        write_item(wr, layout, *n, cursor);
        cursor.advance();
        break;
      case NodeKind::kSkip: wr.skip(static_cast<std::size_t>(n->w)); break;
      case NodeKind::kTab: wr.column(static_cast<std::size_t>(n->w)); break;
      case NodeKind::kSlash: wr.end_record(); break;
      case NodeKind::kLiteral: wr.put(n->text); break;
      case NodeKind::kDollar: open = true; break;
      case NodeKind::kGroup:
      case NodeKind::kGroupEnd: break;  // the walk steps over these itself
    }
  }
  return wr.finish(open);
}

}  // namespace lunvo
