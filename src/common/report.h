#pragma once
// A recording sink: the calls made on it are kept in order and played to another sink later.
#include <string>
#include <string_view>
#include <vector>

#include "common/sink.h"

namespace lunvo {

class Report : public Sink {
 public:
  void con_write(std::string_view text) override { add(Kind::kConsole, text); }
  void lst_write(std::string_view text) override { add(Kind::kListing, text); }
  void wait_line(std::string_view message) override { add(Kind::kPause, message); }
  void write_file(std::string_view name, std::string_view content) override;

  // Plays every recorded call to the target in the order it was made, then forgets them.
  void play(Sink& target);
  bool empty() const { return events_.empty(); }
  void clear() { events_.clear(); }

 private:
  enum class Kind { kConsole, kListing, kPause, kFile };
  struct Event {
    Kind kind;
    std::string text;
    std::string name;  // files only
  };
  void add(Kind kind, std::string_view text);

  std::vector<Event> events_;
};

}  // namespace lunvo
