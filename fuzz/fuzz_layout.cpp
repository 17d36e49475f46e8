// Fuzz target: the layout compiler, with a read and a write of one record under the layout.
// Input: the layout on the first line, the records to read after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/layout.h"

namespace {

class Records : public lunvo::RecordSource {
 public:
  explicit Records(std::string_view text) : records_(lunvo::split_records(text)) {}
  bool next_record(std::string& record) override {
    if (next_ >= records_.size()) return false;
    record = records_[next_++];
    return true;
  }

 private:
  std::vector<std::string> records_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view layout = input.substr(0, line_end);
  const std::string_view records = line_end == std::string_view::npos ? "" : input.substr(line_end + 1);

  int i = 0;
  float f = 0.0f;
  std::string text(8, ' ');
  std::array<float, 3> reals{};
  Records src(records);
  (void)lunvo::read(src, layout, i, f, text, std::span<float>(reals));
  Records free_src(records);
  (void)lunvo::read_free(free_src, f, i, text);

  // A write takes the items read; an item its descriptor cannot take is a programming error
  // of the caller (the program writes only under its own layouts), thrown as logic_error.
  if (lunvo::layout_compiles(layout)) {
    try {
      const std::string written = lunvo::fmt(layout, i, f, text);
      Records back(written);
      (void)lunvo::read(back, layout, i, f, text);
    } catch (const std::logic_error&) {
    }
  }
  return 0;
}
