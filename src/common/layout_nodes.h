#pragma once
// Inside the record-layout interpreter: the compiled form of a layout and the walk over it.
// Shared by the compiler (layout.cpp), the writer (layout_write.cpp) and the reader
// (layout_read.cpp); nothing outside these three files includes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout.h"

namespace lunvo::layout_detail {

enum class NodeKind : std::uint8_t {
  kGroup,     // "r(": a parenthesised group repeated `repeat` times
  kGroupEnd,  // its ")"
  kInt,       // Iw
  kReal,      // Fw.d, Ew.d, Dw.d, Gw.d
  kText,      // A (w == 0) or Aw
  kSkip,      // nX: w is n
  kTab,       // Tn: w is n
  kSlash,     // "/", `repeat` times
  kLiteral,   // a quoted literal or kH: `text`
  kDollar,    // "$" at the end of the layout
};

struct Node {
  NodeKind kind = NodeKind::kSlash;
  char letter = 0;  // the descriptor letter in upper case (I, F, E, D, G, A), for messages
  int repeat = 1;
  int w = 0;
  int d = 0;
  std::string text;

  bool is_data() const {
    return kind == NodeKind::kInt || kind == NodeKind::kReal || kind == NodeKind::kText;
  }
};

// A compiled layout. The nodes lie between the outer parentheses, which are not nodes.
struct Layout {
  std::vector<Node> nodes;
  // Where the walk resumes when the closing parenthesis is reached and items remain: the
  // last group directly inside the outer parentheses, or the start.
  std::size_t revert_to = 0;
  // Whether the nodes from revert_to on hold a data descriptor: without one, a transfer
  // whose items remain at the closing parenthesis could never end.
  bool revert_has_data = false;
};

struct Compiled {
  std::optional<LayoutError> error;
  Layout layout;
};

// The compiled layout for this exact text, compiled on first use and as a rule kept for the
// run (see the cache in layout.cpp).
std::shared_ptr<const Compiled> compiled(std::string_view text);

// The position of a transfer in a compiled layout: the node it stands at, how many
// repetitions of that node are done, and the repeat counters of the open groups. The layout
// itself stays untouched, so one compiled layout serves any number of transfers.
class Walk {
 public:
  explicit Walk(const Layout& layout) : layout_(layout) {}

  // The next node to act on; a repeated node is returned once per repetition. Returns
  // nullptr at the closing parenthesis of the layout.
  const Node* next() {
    const std::vector<Node>& nodes = layout_.nodes;
    while (pc_ < nodes.size()) {
      const Node& n = nodes[pc_];
      if (n.kind == NodeKind::kGroup) {
        groups_.push_back({pc_, n.repeat});
        ++pc_;
      } else if (n.kind == NodeKind::kGroupEnd) {
        OpenGroup& g = groups_.back();
        if (--g.left > 0) {
          pc_ = g.node + 1;
        } else {
          groups_.pop_back();
          ++pc_;
        }
      } else {
        if (++done_ >= n.repeat) {
          done_ = 0;
          ++pc_;
        }
        return &n;
      }
    }
    return nullptr;
  }

  // Format reversion: the walk starts again at the last top-level group, with that group's
  // full repeat count, or at the start of the layout when it has no group.
  void revert() {
    groups_.clear();
    done_ = 0;
    pc_ = layout_.revert_to;
  }

 private:
  struct OpenGroup {
    std::size_t node;  // index of the group's kGroup node
    int left;          // passes still to make, this one included
  };
  const Layout& layout_;
  std::size_t pc_ = 0;
  int done_ = 0;
  std::vector<OpenGroup> groups_;
};

// The items of a transfer one at a time, a span counting as one item per element.
template <class Item>
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const Item> items) : items_(items) { settle(); }

  bool more() const { return arg_ < items_.size(); }
  const Item& item() const { return items_[arg_]; }
  std::size_t element() const { return elem_; }
  std::size_t flat_index() const { return flat_; }
  std::size_t argument() const { return arg_; }

  void advance() {
    ++elem_;
    ++flat_;
    if (elem_ >= count(items_[arg_])) {
      ++arg_;
      elem_ = 0;
      settle();
    }
  }

 private:
  static std::size_t count(const Item& it) {
    switch (it.kind) {
      case Item::Kind::kInts: return it.is.size();
      case Item::Kind::kReals: return it.fs.size();
      default: return 1;
    }
  }
  // Steps over empty spans: they hold no items.
  void settle() {
    while (arg_ < items_.size() && count(items_[arg_]) == 0) ++arg_;
  }

  std::span<const Item> items_;
  std::size_t arg_ = 0;
  std::size_t elem_ = 0;
  std::size_t flat_ = 0;
};

// The message of the logic_error thrown when an item does not suit its descriptor.
std::string mismatch_message(std::string_view layout, const Node& node, std::size_t flat,
                             std::size_t argument, std::string_view given);

}  // namespace lunvo::layout_detail
