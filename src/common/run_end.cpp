#include "common/run_end.h"

namespace lunvo {

void end_run(int status, std::string_view message) { throw RunEnd{status, std::string(message)}; }

void input_error(std::string_view message, std::string_view operation, std::string_view unit) {
  std::string text = " *** Input error: ";
  text += message;
  text += "\n *** while ";
  text += operation;
  text += " ";
  text += unit;
  throw RunEnd{kStatusInputError, text};
}

}  // namespace lunvo
