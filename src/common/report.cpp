/*
 * Records each Sink call as an event and later replays the events in order to another Sink.
 * Console or listing text written in a row to the same stream merges into one event, so playback
 * makes fewer calls.
 */
#include "common/report.h"

namespace lunvo {

void Report::add(Kind kind, std::string_view text) {
  // Consecutive text for the same stream joins into one event.
  if ((kind == Kind::kConsole || kind == Kind::kListing) && !events_.empty() && events_.back().kind == kind) {
    events_.back().text += text;
    return;
  }
  events_.push_back({kind, std::string(text), {}});
}

void Report::write_file(std::string_view name, std::string_view content) {
  // Files never merge; each call stays its own event and keeps its name.
  events_.push_back({Kind::kFile, std::string(content), std::string(name)});
}

void Report::play(Sink& target) {
  for (const Event& e : events_) {
    switch (e.kind) {
      case Kind::kConsole: target.con_write(e.text); break;
      case Kind::kListing: target.lst_write(e.text); break;
      case Kind::kPause: target.wait_line(e.text); break;
      case Kind::kFile: target.write_file(e.name, e.text); break;
    }
  }
  // If a target call throws, such as a RunEnd from write_file, this line is not reached and the
  // events stay recorded.
  events_.clear();
}

}  // namespace lunvo
