#pragma once
// In-process runs of the stages: an Io over scripted console answers, with its output listing
// and log file in a temporary folder, the replay of an old log file, and the stop a call ends
// with.
#include <filesystem>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/io.h"
#include "common/run_end.h"
#include "support/support.h"

namespace lunvo::testing {

// The files of the run that the scripted Io opens in its folder ("out.txt", "log.txt").
enum class Opened { kListingAndLog, kListingOnly, kLogOnly, kNothing };

// An Io over scripted console answers, with its listing and log file in a temporary folder.
class ScriptedIo {
 public:
  explicit ScriptedIo(std::string answers = "", Opened opened = Opened::kListingAndLog);

  // Makes the run a replay of an old log file holding `old_log` ("old.txt"); the log file is
  // closed, as a replay writes none.
  void replay(std::string_view old_log);
  // A new exchange at the console: `answers` replace whatever is left unread, and the
  // transcript starts empty.
  void restart_console(std::string answers);

  // Everything written to the console.
  std::string console() const { return out_.str(); }
  // The console answers not yet read.
  std::istream& input() { return in_; }
  // The listing and the log file as written so far (flushed first).
  std::string listing();
  std::string log();
  std::vector<std::string> listing_lines();
  std::vector<std::string> log_lines();
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::istringstream in_;
  std::ostringstream out_;

 public:
  Io io{in_, out_};  // after the streams it reads and writes
};

// Runs f and returns the RunEnd it ended with, if any.
template <class F>
std::optional<RunEnd> stop_of(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

// The working folder changed to `folder` for the lifetime of the object (the stages open the
// files named in answers relative to it).
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

}  // namespace lunvo::testing
