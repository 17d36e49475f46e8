#pragma once
// The record-layout interpreter: every line the program reads or writes goes through it.
//
// A layout string in edit-descriptor notation, e.g. "(/1x,'Title: ',$)" or "(i5,10000f8.3)",
// is compiled once into a flat list of nodes and cached by its exact text. Writing walks the
// nodes and takes typed items (integers, reals, texts, spans of them); reading mirrors it into
// references. Format reversion, asterisk overflow, implied decimals and blank handling live here
// and nowhere else. Free-form reading (values separated by blanks or commas) is its sibling.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lunvo {

// ---------------------------------------------------------------------------------------------
// Errors

enum class LayoutError {
  kErrorInFormat,         // "Error in format string"
  kIllegalRepeat,         // "Illegal repeat count"
  kMissingOpen,           // "Format string missing opening ("
  kUnmatchedParens,       // "Format string has unmatched parens"
  kUnmatchedQuotes,       // "Format string has unmatched quotes"
  kNonRepeatable,         // "Non-repeatable format descriptor"
  kHollerithCount,        // "Hollerith count exceeds remaining format string"
};
// The exact message of a layout error.
std::string_view layout_error_text(LayoutError e);

inline constexpr std::string_view kIllegalCharacter = "Illegal character in numeric input";
inline constexpr std::string_view kPastEndOfFile = "Attempt to read past end of file";
inline constexpr std::string_view kItemMismatch = "Format descriptor does not match the data item";

// ---------------------------------------------------------------------------------------------
// Items

// A value handed to a write. A span counts as one item per element.
struct Out {
  enum class Kind { kInt, kReal, kText, kInts, kReals };
  Kind kind;
  std::int64_t i = 0;
  float f = 0.0f;
  std::string_view s;
  std::span<const int> is;
  std::span<const float> fs;

  Out(int v) : kind(Kind::kInt), i(v) {}
  Out(long v) : kind(Kind::kInt), i(v) {}
  Out(long long v) : kind(Kind::kInt), i(v) {}
  Out(float v) : kind(Kind::kReal), f(v) {}
  Out(double v) = delete;  // every real the program writes is a 32-bit real
  Out(char c) = delete;    // hand a one-character text as std::string_view(&c, 1)
  Out(std::string_view v) : kind(Kind::kText), s(v) {}
  Out(const char* v) : kind(Kind::kText), s(v) {}
  Out(const std::string& v) : kind(Kind::kText), s(v) {}
  Out(std::span<const int> v) : kind(Kind::kInts), is(v) {}
  Out(std::span<const float> v) : kind(Kind::kReals), fs(v) {}
  Out(const std::vector<int>& v) : kind(Kind::kInts), is(v) {}
  Out(const std::vector<float>& v) : kind(Kind::kReals), fs(v) {}
};

// A place a read stores into. A text's length is the string's size at the time of the read
// (it is not resized); a span counts as one item per element.
struct In {
  enum class Kind { kInt, kReal, kText, kInts, kReals };
  Kind kind;
  int* i = nullptr;
  float* f = nullptr;
  std::string* s = nullptr;
  std::span<int> is;
  std::span<float> fs;

  In(int& v) : kind(Kind::kInt), i(&v) {}
  In(float& v) : kind(Kind::kReal), f(&v) {}
  In(std::string& v) : kind(Kind::kText), s(&v) {}
  In(std::span<int> v) : kind(Kind::kInts), is(v) {}
  In(std::span<float> v) : kind(Kind::kReals), fs(v) {}
};

// ---------------------------------------------------------------------------------------------
// Writing

// Formats the items under the layout. Each record ends with '\n', except the last one when the
// layout ends with '$' (the record stays open for what comes next). A layout that does not
// compile, or an item of the wrong kind for its descriptor, is a programming error: it throws
// std::logic_error naming the layout and the item.
std::string format_items(std::string_view layout, std::span<const Out> items);

template <class... A>
std::string fmt(std::string_view layout, const A&... a) {
  const std::array<Out, sizeof...(A)> items{Out(a)...};
  return format_items(layout, items);
}

// ---------------------------------------------------------------------------------------------
// Reading

// A sequence of records (lines without their line end).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Takes the next record; false at the end of the source.
  virtual bool next_record(std::string& record) = 0;
  // Called once for each record a read takes, before the first data field the read takes from
  // it (a record that a slash, or the layout's end, takes and leaves without reading a field
  // from it is never seen here). A source may put the next record in its place: one that
  // passes blank records over where a value is due. False at the end of the source.
  virtual bool value_record(std::string& record) {
    (void)record;
    return true;
  }
};

// One record held in memory: an answer buffer read as a one-record source.
class BufferSource : public RecordSource {
 public:
  explicit BufferSource(std::string_view text) : text_(text) {}
  bool next_record(std::string& record) override;

 private:
  std::string_view text_;
  bool taken_ = false;
};

struct ReadResult {
  enum class Status { kOk, kError, kEnd };
  Status status = Status::kOk;
  std::string message;  // the exact error text for kError and kEnd

  bool ok() const { return status == Status::kOk; }
  static ReadResult okay() { return {}; }
  static ReadResult error(std::string_view m) { return {Status::kError, std::string(m)}; }
  static ReadResult end() { return {Status::kEnd, std::string(kPastEndOfFile)}; }
};

// Reads records from the source under the layout into the items. After the last item the rest
// of the record is skipped. A layout that does not compile fails the read with its message.
ReadResult read_items(RecordSource& src, std::string_view layout, std::span<const In> items);

// Free-form read: values separated by blanks, tabs or commas, r*v repeats, empty values between
// commas leave their item alone, a slash ends the read.
ReadResult read_free_items(RecordSource& src, std::span<const In> items);

template <class... A>
ReadResult read(RecordSource& src, std::string_view layout, A&&... a) {
  const std::array<In, sizeof...(A)> items{In(a)...};
  return read_items(src, layout, items);
}

template <class... A>
ReadResult read_free(RecordSource& src, A&&... a) {
  const std::array<In, sizeof...(A)> items{In(a)...};
  return read_free_items(src, items);
}

// Converts an answer buffer: the buffer read as a one-record source under a short layout.
template <class... A>
ReadResult convert(std::string_view buffer, std::string_view layout, A&&... a) {
  BufferSource src(buffer);
  return read(src, layout, std::forward<A>(a)...);
}

// Compiles a layout (cached); returns the error when it does not compile. Used by the test that
// compiles every layout of the program, and by callers that want to check a typed layout.
bool layout_compiles(std::string_view layout, LayoutError* error = nullptr);

}  // namespace lunvo
