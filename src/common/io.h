#pragma once
// The four streams of a run: the console, the output listing, the log file and the old log
// file, with the log mode. Everything a stage writes or reads at the console goes through here.
#include <iosfwd>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/sink.h"

namespace lunvo {

inline constexpr std::string_view kListingName = "lunvoOSX_out.txt";
inline constexpr std::string_view kLogName = "lunvoOSX_log.txt";

class Io : public Sink {
 public:
  Io(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // Console output: formatted text as it stands; a layout ending in '$' leaves the line open.
  void con_write(std::string_view text) override;
  // Output listing (written only once it is open).
  void lst_write(std::string_view text) override {
    if (listing.is_open()) listing.write(text);
  }
  void wait_line(std::string_view message) override { pause(message); }
  void write_file(std::string_view name, std::string_view content) override;

  // Reads one console line (without its line end). The end of console input ends the run
  // with a one-line message and the failure status: a question must never loop on it.
  std::string read_console_line();
  // As above, but the end of input counts as an empty line (the closing pause).
  std::string read_console_line_or_empty();

  // A pause: the message (when not empty) on a console line from column 2, then wait for a
  // line, which is returned. The end of console input ends the run as above.
  std::string pause(std::string_view message);
  // The pause that ends a complete run: here the end of console input counts as Return.
  std::string closing_pause(std::string_view message);

  // Replay mode is on once an old log file has been opened for replay.
  bool replay() const { return replay_; }
  void set_replay(bool on) { replay_ = on; }
  // The log mode character as the routines receive it ("Y" replay, "N" interactive).
  char log_mode() const { return replay_ ? 'Y' : 'N'; }

  // Writes formatted lines to the log file (interactive mode only; nothing in replay).
  void log_write(std::string_view text);
  // Adds formatted lines at the end of the old log file on disk (a replay that ran past its
  // end); what the replay reads is unchanged. A file that cannot be written to ends the run
  // with the output-failure report.
  void append_old_log(std::string_view text);

  // Closes the log file and the listing (in that order, so that a failure of the log can still
  // be reported in the listing); a failure stops the run. A complete run closes them before
  // its closing message, which is thus shown only when everything has been written.
  void close_outputs();

  // The end of a run, the one way out of it: writes the stop's console text and listing text,
  // then flushes and closes every file, and returns the exit status. A file that fails here
  // (the listing or the log, whose last records are written at their close) is reported on the
  // console, and in the listing while that stands, and turns a status of success into
  // failure; nothing is retried and no report starts another.
  int end_of_run(const RunEnd& end);

  OutFile listing;  // "lunvoOSX_out.txt"
  OutFile log;      // "lunvoOSX_log.txt" (interactive mode)
  InFile old_log;   // the old log file (replay mode)

  // Files opened by the stages that stay open to the end of the run (the data files).
  InFile predictor_file;
  InFile predictand_file;

 private:
  void show_pause(std::string_view message);
  // A failure met while the run is already ending.
  void report_late(const RunEnd& late, int& status);

  std::istream& in_;
  std::ostream& out_;
  bool replay_ = false;
};

}  // namespace lunvo
