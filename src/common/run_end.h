#pragma once
// Ending a run. Every stop, from any depth, throws RunEnd; only the run's top level catches it
// and hands it to Io::end_of_run, which writes its messages, flushes and closes every open file
// and gives the exit status. Tests call a stage in-process and catch the RunEnd to see the stop.
#include <string>
#include <string_view>

namespace lunvo {

inline constexpr int kStatusDone = 0;         // a complete run, or a "/" stop
inline constexpr int kStatusFailed = 1;       // a stop that reports a failure
inline constexpr int kStatusInputError = -1;  // the input-error report (exit code 255)

struct RunEnd {
  int status = kStatusDone;
  std::string message;  // console text written before the files are closed; may be empty
  std::string listing;  // listing text written before the listing is closed; may be empty
};

// Stops the run. The message, when not empty, is written to the console as one line.
[[noreturn]] void end_run(int status, std::string_view message = {});

// The stop answer "/": the run ends at once without a message.
[[noreturn]] inline void stop_answer() { end_run(kStatusDone); }

// The input-error report: the message (e.g. "Illegal character in numeric input"), the kind of
// operation ("reading", "writing", "opening") and the file or answer buffer concerned.
[[noreturn]] void input_error(std::string_view message, std::string_view operation,
                              std::string_view unit);

// An output file that could not be created or written (`failed`: "created", "written"): a
// "***" line naming the file, with the system's reason, on the console and in the listing, and
// the run ends with the failure status.
[[noreturn]] void output_failure(std::string_view name, std::string_view failed, std::string_view reason);

}  // namespace lunvo
