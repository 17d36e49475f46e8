/*
 * Builds the RunEnd for each kind of stop and throws it, so control leaves at once for the run's
 * top level.
 */
#include "common/run_end.h"

#include "common/layout.h"

namespace lunvo {

void end_run(int status, std::string_view message) { throw RunEnd{status, std::string(message), {}}; }

void input_error(std::string_view message, std::string_view operation, std::string_view unit) {
  std::string text = " *** Input error: ";
  text += message;
  text += "\n *** while ";
  text += operation;
  text += " ";
  text += unit;
  // The listing part stays empty, so this report reaches only the console.
  throw RunEnd{kStatusInputError, text, {}};
}

void output_failure(std::string_view name, std::string_view failed, std::string_view reason) {
  RunEnd end{kStatusFailed, fmt("(/1x,'*** Output failure: the file ',a,' could not be ',a,': ',a)", name, failed, reason),
             fmt("(/t10,'*** Output failure: the file ',a,' could not be ',a,': ',a)", name, failed, reason)};
  // Only the console copy is trimmed; the listing copy keeps its full text.
  end.message.pop_back();  // the console line gets its line end when it is written
  throw end;
}

}  // namespace lunvo
