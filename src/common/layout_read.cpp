// Reading records: under a compiled layout, and free form.
//
// A record is taken whole; columns beyond its end read as blanks. Numeric fields drop their
// blanks and tabs, then take the integer or real notation; a real is converted once, with
// std::from_chars, after any implied decimals have been turned into a shift of the exponent.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "common/layout_nodes.h"

namespace lunvo {

using layout_detail::ItemCursor;
using layout_detail::Node;
using layout_detail::NodeKind;

bool BufferSource::next_record(std::string& record) {
  if (taken_) return false;
  taken_ = true;
  record.assign(text_);
  return true;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An optional sign and one or more digits, the whole of s; empty reads as 0.
bool parse_int(std::string_view s, int& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) {
    if (i > 0) return false;  // a sign alone
    out = 0;
    return true;
  }
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;  // does not fit an integer
  }
  if (negative) v = -v;
  if (v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// An optional sign, digits with an optional decimal point, and an optional exponent (E, D, e
// or d followed by an optionally signed integer, or a sign followed by an integer), the whole
// of s; empty reads as 0. Without a decimal point the last `implied` digits are decimals.
// `scratch` is working space.
bool parse_real(std::string_view s, int implied, float& out, std::string& scratch) {
  if (s.empty()) {
    out = 0.0f;
    return true;
  }
  std::size_t i = 0;
  scratch.clear();
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') scratch += '-';
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    scratch += s[i];
  }
  if (digits == 0) return false;
  long exponent = 0;
  if (i < s.size()) {
    const char c = s[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int exp_digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++exp_digits) {
      exponent = std::min(exponent * 10 + (s[i] - '0'), 100'000'000L);
    }
    if (exp_digits == 0 || i != s.size()) return false;
    if (negative) exponent = -exponent;
  }
  if (!point) exponent -= implied;
  scratch += 'e';
  scratch += std::to_string(exponent);

  const char* first = scratch.data();
  const char* last = first + scratch.size();
  float v = 0.0f;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) {
    out = v;
    return true;
  }
  if (r.ec != std::errc::result_out_of_range) return false;
  // Too small for a float reads as zero (or the nearest subnormal); too large is an error.
  double dv = 0.0;
  const auto rd = std::from_chars(first, last, dv, std::chars_format::general);
  const bool tiny = rd.ec == std::errc() ? std::fabs(dv) < 1.0 : exponent < 0;
  if (!tiny) return false;
  out = static_cast<float>(dv);
  if (out == 0.0f && scratch[0] == '-') out = -0.0f;
  return true;
}

int* int_target(const ItemCursor<In>& items) {
  const In& it = items.item();
  if (it.kind == In::Kind::kInt) return it.i;
  if (it.kind == In::Kind::kInts) return &it.is[items.element()];
  return nullptr;
}

float* real_target(const ItemCursor<In>& items) {
  const In& it = items.item();
  if (it.kind == In::Kind::kReal) return it.f;
  if (it.kind == In::Kind::kReals) return &it.fs[items.element()];
  return nullptr;
}

// A record being read under a layout, with its column position.
class RecordReader {
 public:
  std::string& record() { return rec_; }
  void start() { pos_ = 0; }
  void skip(std::size_t n) { pos_ += n; }
  void column(std::size_t c) { pos_ = c - 1; }

  // The next w columns without their blanks and tabs (columns past the end are blanks).
  std::string_view numeric_field(std::size_t w) {
    field_.clear();
    for (char c : take(w)) {
      if (!is_blank(c)) field_ += c;
    }
    return field_;
  }
  // The part of the next w columns that lies inside the record.
  std::string_view take(std::size_t w) {
    const std::size_t from = std::min(pos_, rec_.size());
    const std::size_t to = std::min(pos_ + w, rec_.size());
    pos_ += w;
    return std::string_view(rec_).substr(from, to - from);
  }
  std::string& scratch() { return scratch_; }

 private:
  std::string rec_;
  std::size_t pos_ = 0;
  std::string field_;
  std::string scratch_;
};

// A or Aw into a text of fixed length len: with w >= len the rightmost len characters of the
// field, with w < len the w characters at the left and blanks after them.
void read_text(RecordReader& rd, std::string& s, int w) {
  const std::size_t len = s.size();
  const std::size_t width = w == 0 ? len : static_cast<std::size_t>(w);
  const std::string_view inside = rd.take(width);  // the field is inside, then blanks
  std::fill(s.begin(), s.end(), ' ');
  if (width >= len) {
    const std::size_t from = width - len;  // the field's column where the text starts
    for (std::size_t k = from; k < inside.size(); ++k) s[k - from] = inside[k];
  } else {
    std::copy(inside.begin(), inside.end(), s.begin());
  }
}

// One data item of a layout read: the empty text when it was read, else the message of the
// failed read. Layouts typed at run time may not suit the items they read (an A field for a
// number), so a mismatch fails the read instead of being a programming error.
std::string_view read_item(RecordReader& rd, const Node& n, const ItemCursor<In>& items) {
  switch (n.kind) {
    case NodeKind::kInt: {
      int* dst = int_target(items);
      if (dst == nullptr) return kItemMismatch;
      return parse_int(rd.numeric_field(static_cast<std::size_t>(n.w)), *dst) ? "" : kIllegalCharacter;
    }
    case NodeKind::kReal: {
      float* dst = real_target(items);
      if (dst == nullptr) return kItemMismatch;
      return parse_real(rd.numeric_field(static_cast<std::size_t>(n.w)), n.d, *dst, rd.scratch())
                 ? ""
                 : kIllegalCharacter;
    }
    case NodeKind::kText:
      if (items.item().kind != In::Kind::kText) return kItemMismatch;
      read_text(rd, *items.item().s, n.w);
      return "";
    default:
      return "";
  }
}

}  // namespace

ReadResult read_items(RecordSource& src, std::string_view layout, std::span<const In> items) {
  const auto held = layout_detail::compiled(layout);
  const layout_detail::Compiled& c = *held;
  if (c.error) return ReadResult::error(layout_error_text(*c.error));
  RecordReader rd;
  if (!src.next_record(rd.record())) return ReadResult::end();
  bool fresh = true;  // no data field has been read from the record yet
  ItemCursor<In> cursor(items);
  layout_detail::Walk walk(c.layout);
  while (true) {
    const Node* n = walk.next();
    if (n == nullptr) {
      if (!cursor.more()) break;
      if (!c.layout.revert_has_data) return ReadResult::error(layout_error_text(LayoutError::kErrorInFormat));
      if (!src.next_record(rd.record())) return ReadResult::end();
      fresh = true;
      rd.start();
      walk.revert();
      continue;
    }
    switch (n->kind) {
      case NodeKind::kInt:
      case NodeKind::kReal:
      case NodeKind::kText:
        if (!cursor.more()) return ReadResult::okay();
        if (fresh) {
          if (!src.value_record(rd.record())) return ReadResult::end();
          fresh = false;
        }
        if (const std::string_view failed = read_item(rd, *n, cursor); !failed.empty()) {
          return ReadResult::error(failed);
        }
        cursor.advance();
        break;
      case NodeKind::kSkip: rd.skip(static_cast<std::size_t>(n->w)); break;
      case NodeKind::kTab: rd.column(static_cast<std::size_t>(n->w)); break;
      case NodeKind::kSlash:
        if (!src.next_record(rd.record())) {
          // A slash after the last item only ends the record that held it: every value has
          // been read, so a source that ends there ends no read short.
          return cursor.more() ? ReadResult::end() : ReadResult::okay();
        }
        fresh = true;
        rd.start();
        break;
      // A literal is passed over on input, so that a layout that writes a record reads it back.
      case NodeKind::kLiteral: rd.skip(n->text.size()); break;
      case NodeKind::kDollar:
      case NodeKind::kGroup:
      case NodeKind::kGroupEnd: break;
    }
  }
  return ReadResult::okay();
}

// ---------------------------------------------------------------------------------------------
// Free form

namespace {

// One value of a free-form read: its text, and whether it was quoted.
struct FreeValue {
  std::string text;
  bool quoted = false;
};

// Stores a free-form value in the current item; false when it does not convert.
bool assign_free(const FreeValue& v, const ItemCursor<In>& items, std::string& scratch) {
  const In& it = items.item();
  if (it.kind == In::Kind::kText) {
    std::string& s = *it.s;
    const std::size_t n = std::min(s.size(), v.text.size());
    std::fill(std::copy_n(v.text.begin(), n, s.begin()), s.end(), ' ');
    return true;
  }
  if (v.quoted) return false;
  if (int* dst = int_target(items)) return parse_int(v.text, *dst);
  if (float* dst = real_target(items)) return parse_real(v.text, 0, *dst, scratch);
  return false;
}

}  // namespace

ReadResult read_free_items(RecordSource& src, std::span<const In> items) {
  std::string rec;
  if (!src.next_record(rec)) return ReadResult::end();
  std::size_t pos = 0;
  ItemCursor<In> cursor(items);
  // A value has just been taken, so a comma that follows is its separator, not an empty value.
  bool after_value = false;
  FreeValue value;
  std::string scratch;
  while (cursor.more()) {
    while (pos < rec.size() && is_blank(rec[pos])) ++pos;
    if (pos >= rec.size()) {  // values go on in the next record
      if (!src.next_record(rec)) return ReadResult::end();
      pos = 0;
      continue;
    }
    if (rec[pos] == '/') break;
    if (rec[pos] == ',') {
      ++pos;
      if (after_value) {
        after_value = false;
      } else {
        cursor.advance();  // an empty value: the item keeps its value
      }
      continue;
    }

    // An optional repeat count "r*".
    long repeat = 1;
    bool counted = false;
    std::size_t p = pos;
    while (p < rec.size() && is_digit(rec[p])) ++p;
    if (p > pos && p < rec.size() && rec[p] == '*') {
      repeat = 0;
      for (std::size_t k = pos; k < p; ++k) repeat = std::min(repeat * 10 + (rec[k] - '0'), 1'000'000L);
      if (repeat == 0) return ReadResult::error(kIllegalCharacter);
      counted = true;
      pos = p + 1;
    }

    // The value: quoted text, or characters up to a separator. "r*" with no value after it
    // stands for r empty values.
    const bool empty =
        counted && (pos >= rec.size() || is_blank(rec[pos]) || rec[pos] == ',' || rec[pos] == '/');
    value.text.clear();
    value.quoted = false;
    if (!empty && (rec[pos] == '\'' || rec[pos] == '"')) {
      const char delim = rec[pos++];
      value.quoted = true;
      while (pos < rec.size()) {
        const char c = rec[pos++];
        if (c == delim) {
          if (pos >= rec.size() || rec[pos] != delim) break;
          ++pos;
        }
        value.text += c;
      }
    } else if (!empty) {
      // An unquoted text may hold a slash (a file name); for a number the slash ends it.
      const bool text = cursor.item().kind == In::Kind::kText;
      while (pos < rec.size() && !is_blank(rec[pos]) && rec[pos] != ',' && (text || rec[pos] != '/')) {
        value.text += rec[pos++];
      }
    }

    for (long k = 0; k < repeat && cursor.more(); ++k) {
      if (!empty && !assign_free(value, cursor, scratch)) return ReadResult::error(kIllegalCharacter);
      cursor.advance();
    }
    after_value = true;
  }
  return ReadResult::okay();
}

}  // namespace lunvo
