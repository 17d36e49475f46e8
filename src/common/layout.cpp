// Compiling layout strings into nodes, and the cache of compiled layouts.
//
// Notation accepted (letters in either case; blanks and tabs outside literals are ignored,
// also inside numbers, so "1 0f8.2" is "10f8.2"):
//   rIw  rFw.d  rEw.d  rDw.d  rGw.d  rA  rAw   data descriptors, r an optional repeat count
//   nX (a bare X is 1X)  Tn  r/  'text'  "text"  kH<k characters>  r(...)  $ (last item only)
// Items are separated by commas; the comma may be left out before and after a slash and
// before and after a literal, and a comma before a closing parenthesis is ignored. Text after
// the closing parenthesis of the layout is not looked at. A layout whose repetitions multiply
// past the bound on the work of one pass (kMaxPassWork) is refused with "Illegal repeat count".
#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "common/layout_nodes.h"

namespace lunvo {

std::string_view layout_error_text(LayoutError e) {
  switch (e) {
    case LayoutError::kErrorInFormat: return "Error in format string";
    case LayoutError::kIllegalRepeat: return "Illegal repeat count";
    case LayoutError::kMissingOpen: return "Format string missing opening (";
    case LayoutError::kUnmatchedParens: return "Format string has unmatched parens";
    case LayoutError::kUnmatchedQuotes: return "Format string has unmatched quotes";
    case LayoutError::kNonRepeatable: return "Non-repeatable format descriptor";
    case LayoutError::kHollerithCount: return "Hollerith count exceeds remaining format string";
  }
  return "Error in format string";
}

namespace layout_detail {
namespace {

// Counts, widths and columns above this are refused: no record of the program comes near it,
// and a typed "(t2000000000,'x')" must not make the writer build a record of gigabytes.
constexpr long kMaxNumber = 1'000'000;

// The most work one pass through a layout may hold outside its data descriptors. Every
// repetition of a position, literal, slash or group end counts, as often as the counts of the
// groups around it multiply, and weighs the columns it moves over or writes (at least 1). Data
// descriptors do not count: each repetition takes an item, and a transfer ends when its items
// are used up. So a layout that passes costs at most this much per record read or written,
// besides its items; "(1000000(1000000(x)),2f8.2)" would otherwise step 10^12 times per record.
constexpr long kMaxPassWork = kMaxNumber;

Node make(NodeKind kind, int repeat = 1, int w = 0, std::string text = {}) {
  Node n;
  n.kind = kind;
  n.repeat = repeat;
  n.w = w;
  n.text = std::move(text);
  return n;
}

class Compiler {
 public:
  explicit Compiler(std::string_view s) : s_(s) {}

  std::optional<LayoutError> run(Layout& out) {
    skip_blanks();
    if (at_end() || s_[i_] != '(') return LayoutError::kMissingOpen;
    ++i_;
    if (auto e = items()) return e;
    if (pass_work() > kMaxPassWork) return LayoutError::kIllegalRepeat;
    finish(out);
    return std::nullopt;
  }

 private:
  // What may come next, given the item before it.
  enum class After {
    kOpen,      // "(": an item, or ")" for the empty layout "()"
    kComma,     // ",": an item, or ")" (an empty last item is ignored)
    kSlashLit,  // "/" or a literal: an item, a comma or ")"
    kItem,      // any other item: a comma, ")", "/" or a literal
  };

  bool at_end() const { return i_ >= s_.size(); }
  void skip_blanks() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  char peek_lower() {
    skip_blanks();
    return at_end() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(s_[i_])));
  }
  bool digit_next() {
    skip_blanks();
    return !at_end() && std::isdigit(static_cast<unsigned char>(s_[i_]));
  }
  // Digits (blanks between them ignored); values above kMaxNumber come back as kMaxNumber + 1.
  long number() {
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (s_[i_] - '0');
      if (v > kMaxNumber) v = kMaxNumber + 1;
      ++i_;
    }
    return v;
  }
  // A width, column or decimal count that must be there and must fit.
  bool required_number(long min, int& out) {
    if (!digit_next()) return false;
    const long v = number();
    if (v < min || v > kMaxNumber) return false;
    out = static_cast<int>(v);
    return true;
  }

  std::optional<LayoutError> items() {
    using E = LayoutError;
    int depth = 1;
    After after = After::kOpen;
    while (true) {
      skip_blanks();
      if (at_end()) return E::kUnmatchedParens;
      char c = s_[i_];

      if (c == ',') {
        if (after == After::kOpen || after == After::kComma) return E::kErrorInFormat;
        ++i_;
        after = After::kComma;
        continue;
      }
      if (c == ')') {
        ++i_;
        if (after == After::kOpen && depth > 1) return E::kErrorInFormat;  // "()" inside
        if (--depth == 0) return std::nullopt;
        nodes_.push_back(make(NodeKind::kGroupEnd));
        after = After::kItem;
        continue;
      }

      // An item, perhaps behind a number (a repeat count, or the count of nX and kH).
      const bool has_count = std::isdigit(static_cast<unsigned char>(c));
      long count = 1;
      if (has_count) {
        count = number();
        if (at_end()) return E::kUnmatchedParens;
        c = s_[i_];
      }
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const bool literal = c == '\'' || c == '"' || (lower == 'h' && has_count);
      if (after == After::kItem && lower != '/' && !literal) return E::kErrorInFormat;
      if (has_count && (c == '\'' || c == '"' || lower == 't' || c == '$')) return E::kNonRepeatable;
      if (has_count && (c == ',' || c == ')')) return E::kErrorInFormat;
      if (has_count && lower != 'h' && (count == 0 || count > kMaxNumber)) return E::kIllegalRepeat;
      const int r = static_cast<int>(count);
      ++i_;

      switch (lower) {
        case '(':
          if (depth == 1) last_top_group_ = nodes_.size();
          nodes_.push_back(make(NodeKind::kGroup, r));
          ++depth;
          after = After::kOpen;
          continue;
        case '/':
          nodes_.push_back(make(NodeKind::kSlash, r));
          after = After::kSlashLit;
          continue;
        case '\'':
        case '"':
          if (auto e = quoted(c)) return e;
          after = After::kSlashLit;
          continue;
        case 'h':
          if (!has_count) return E::kErrorInFormat;
          if (auto e = hollerith(count)) return e;
          after = After::kSlashLit;
          continue;
        case '$': {
          // Only as the last item: nothing but a comma may stand before the closing ")".
          if (depth != 1) return E::kErrorInFormat;
          if (peek_lower() == ',') ++i_;
          if (peek_lower() != ')') return at_end() ? E::kUnmatchedParens : E::kErrorInFormat;
          nodes_.push_back(make(NodeKind::kDollar));
          after = After::kItem;
          continue;
        }
        case 'x':
          nodes_.push_back(make(NodeKind::kSkip, 1, r));
          after = After::kItem;
          continue;
        case 't': {
          Node n = make(NodeKind::kTab);
          if (!required_number(1, n.w)) return E::kErrorInFormat;
          nodes_.push_back(std::move(n));
          after = After::kItem;
          continue;
        }
        case 'i': {
          Node n = make(NodeKind::kInt, r);
          n.letter = 'I';
          if (!required_number(1, n.w)) return E::kErrorInFormat;
          nodes_.push_back(std::move(n));
          after = After::kItem;
          continue;
        }
        case 'f':
        case 'e':
        case 'd':
        case 'g': {
          Node n = make(NodeKind::kReal, r);
          n.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (!required_number(1, n.w)) return E::kErrorInFormat;
          if (peek_lower() != '.') return E::kErrorInFormat;
          ++i_;
          if (!required_number(0, n.d)) return E::kErrorInFormat;
          nodes_.push_back(std::move(n));
          after = After::kItem;
          continue;
        }
        case 'a': {
          Node n = make(NodeKind::kText, r);
          n.letter = 'A';
          if (digit_next() && !required_number(1, n.w)) return E::kErrorInFormat;
          nodes_.push_back(std::move(n));
          after = After::kItem;
          continue;
        }
        default:
          return E::kErrorInFormat;
      }
    }
  }

  // A literal between delimiters; a doubled delimiter inside stands for one.
  std::optional<LayoutError> quoted(char delim) {
    Node n = make(NodeKind::kLiteral);
    while (true) {
      if (at_end()) return LayoutError::kUnmatchedQuotes;
      const char c = s_[i_++];
      if (c == delim) {
        if (at_end() || s_[i_] != delim) break;
        ++i_;
      }
      n.text.push_back(c);
    }
    nodes_.push_back(std::move(n));
    return std::nullopt;
  }

  // kH: the next k characters as they stand, blanks and quotes included.
  std::optional<LayoutError> hollerith(long k) {
    if (k == 0) return LayoutError::kErrorInFormat;
    if (static_cast<std::size_t>(k) > s_.size() - i_) return LayoutError::kHollerithCount;
    nodes_.push_back(make(NodeKind::kLiteral, 1, 0, std::string(s_.substr(i_, k))));
    i_ += static_cast<std::size_t>(k);
    return std::nullopt;
  }

  // The work of one pass (see kMaxPassWork), counted up to just past the bound.
  long pass_work() const {
    constexpr long kPast = kMaxPassWork + 1;
    const auto times = [](long a, long b) { return b > 0 && a > kPast / b ? kPast : a * b; };
    long work = 0;
    long passes = 1;                 // how often the node at hand is reached in one pass
    std::vector<long> outer;         // `passes` outside each open group
    for (const Node& n : nodes_) {
      long weight = 1;
      switch (n.kind) {
        case NodeKind::kGroup:
          outer.push_back(passes);
          passes = times(passes, n.repeat);
          continue;
        case NodeKind::kInt:
        case NodeKind::kReal:
        case NodeKind::kText:
          continue;
        case NodeKind::kSkip:
        case NodeKind::kTab: weight = n.w; break;
        case NodeKind::kLiteral: weight = std::max<long>(1, static_cast<long>(n.text.size())); break;
        case NodeKind::kGroupEnd:
        case NodeKind::kSlash:
        case NodeKind::kDollar: break;
      }
      work = std::min(kPast, work + times(times(passes, n.repeat), weight));
      if (n.kind == NodeKind::kGroupEnd) {
        passes = outer.back();
        outer.pop_back();
      }
    }
    return work;
  }

  void finish(Layout& out) {
    out.nodes = std::move(nodes_);
    out.revert_to = last_top_group_ == kNone ? 0 : last_top_group_;
    out.revert_has_data = false;
    for (std::size_t k = out.revert_to; k < out.nodes.size(); ++k) {
      if (out.nodes[k].is_data()) out.revert_has_data = true;
    }
  }

  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Node> nodes_;
  std::size_t last_top_group_ = kNone;
};

// Heterogeneous lookup, so that finding a layout already compiled allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

std::shared_ptr<const Compiled> compiled(std::string_view text) {
  // The cache: one compiled layout per distinct text, up to kMaxCached texts (the program's
  // own layouts are far fewer). Past that a layout is compiled for the one transfer that
  // asks, so that a stream of distinct typed layouts cannot make the cache grow without end.
  // A transfer holds its layout through the shared pointer. Each thread keeps a cache of its
  // own, so that the worker threads format side by side without locks or shared counts.
  constexpr std::size_t kMaxCached = 4096;
  thread_local std::unordered_map<std::string, std::shared_ptr<const Compiled>, TextHash, std::equal_to<>> cache;
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  auto c = std::make_shared<Compiled>();
  c->error = Compiler(text).run(c->layout);
  if (cache.size() < kMaxCached) cache.emplace(std::string(text), c);
  return c;
}

std::string mismatch_message(std::string_view layout, const Node& node, std::size_t flat,
                             std::size_t argument, std::string_view given) {
  std::string m = "layout \"";
  m += layout;
  m += "\": item ";
  m += std::to_string(flat + 1);
  m += " (argument ";
  m += std::to_string(argument + 1);
  m += ") is ";
  m += given;
  m += ", which descriptor ";
  m += node.letter;
  m += " cannot transfer";
  return m;
}

}  // namespace layout_detail

bool layout_compiles(std::string_view layout, LayoutError* error) {
  const auto c = layout_detail::compiled(layout);
  if (c->error && error) *error = *c->error;
  return !c->error;
}

}  // namespace lunvo
