// Placeholder until the interpreter lands.
#include "common/layout.h"

#include <stdexcept>

namespace lunvo {

std::string_view layout_error_text(LayoutError) { return "Error in format string"; }
bool BufferSource::next_record(std::string& record) {
  if (taken_) return false;
  taken_ = true;
  record.assign(text_);
  return true;
}
std::string format_items(std::string_view, std::span<const Out>) { throw std::logic_error("layout interpreter not built"); }
ReadResult read_items(RecordSource&, std::string_view, std::span<const In>) { throw std::logic_error("layout interpreter not built"); }
ReadResult read_free_items(RecordSource&, std::span<const In>) { throw std::logic_error("layout interpreter not built"); }
bool layout_compiles(std::string_view, LayoutError*) { return false; }

}  // namespace lunvo
