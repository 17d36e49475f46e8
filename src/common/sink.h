#pragma once
// Where a piece of work sends what it reports: console lines, listing lines, pauses whose
// answer it does not read, and whole output files. The run's streams (`Io`) write at once; a
// `Report` records the same calls in order and plays them later, so work done away from the
// run's streams (on another thread, say) still reaches them in the order one thread writes.
#include <string_view>

#include "common/layout.h"
#include "common/run_end.h"

namespace lunvo {

class Sink {
 public:
  virtual ~Sink() = default;

  // Console output: formatted text as it stands; a layout ending in '$' leaves the line open.
  virtual void con_write(std::string_view text) = 0;
  // Output listing.
  virtual void lst_write(std::string_view text) = 0;
  // A pause the caller does not act on: the message (when not empty) on a console line from
  // column 2, then one console line is read and dropped.
  virtual void wait_line(std::string_view message) = 0;
  // A whole output file: created or replaced, written with `content` and closed. A file that
  // cannot be created or written ends the run with the output-failure report.
  virtual void write_file(std::string_view name, std::string_view content) = 0;

  template <class... A>
  void con(std::string_view layout, const A&... a) {
    con_write(fmt(layout, a...));
  }
  template <class... A>
  void lst(std::string_view layout, const A&... a) {
    lst_write(fmt(layout, a...));
  }
};

// A stop that reports a failure: the message on the console and its twin in the listing (each
// under its own layout, with the same items), then the run ends with the failure status.
template <class... A>
[[noreturn]] void fail_with(Sink& out, std::string_view console, std::string_view listing, const A&... a) {
  out.con(console, a...);
  out.lst(listing, a...);
  end_run(kStatusFailed);
}

}  // namespace lunvo
